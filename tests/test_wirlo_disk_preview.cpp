// test_wirlo_disk_preview.cpp -- wirlo-disk render against the reader's own frame, and check
// on the sample issue and on an archive with one planted fault of each kind
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "harness.h"
#include "test_support.h"

namespace {

struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

Png read_png(const std::string& path)
{
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Png{};
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

std::string sample_issue()
{
    return std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
}

}  // namespace

TEST(Render, TheFirstPageMatchesTheReadersFrameInsideTheViewport)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    // The pointer rests outside the page and no link is framed, as in the render.
    reader.move(0, 0);
    reader.frames(1);
    const Display* d = display_current();
    ASSERT_NE(d, nullptr);
    const Rect viewport = d->viewportRect;
    std::string framePath = reader.folder() + "/frame.png";
    ASSERT_TRUE(reader.write_png(framePath));
    std::string renderPath = reader.folder() + "/render.png";
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " render " + sample_issue() + " index.bml -o " + renderPath +
                              " --two-columns --bits " + std::to_string(d->bitsPerPixel),
                          &out),
              0)
        << out;
    Png frame = read_png(framePath), render = read_png(renderPath);
    ASSERT_EQ(render.width, 640);
    ASSERT_EQ(render.height, 480);
    ASSERT_EQ(frame.width, 640);
    int differing = 0;
    for (int y = viewport.top; y < viewport.bottom; ++y)
        for (int x = viewport.left; x < viewport.right; ++x)
            for (int c = 0; c < 3; ++c) {
                std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3 + c;
                if (frame.rgb[i] != render.rgb[i]) ++differing;
            }
    EXPECT_EQ(differing, 0);
}

TEST(Render, RefusesWhatItCannotDraw)
{
    TempDir dir;
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"index.bml", 2, "-o OUT.png are needed"},
        {"index.bml -o x.png --bits 24", 2, "--bits must be 8, 16 or 32"},
        {"index.bml -o x.png --spread 1", 2, "--spread needs --two-columns"},
        {"index.bml -o x.png --two-columns --spread 0 --scroll 3", 2, "exclude each other"},
        {"nowhere.bml -o x.png", 1, "nowhere.bml not found"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(run_command(wirlo_disk_binary() + " render " + sample_issue() + " " + c.args, &out), c.status)
            << c.args;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    }
    // "-o -" is standard output, the same bytes as the file.
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " render " + sample_issue() + " info.bml -o file.png", &out), 0) << out;
    ASSERT_EQ(
        run_command("sh -c '" + wirlo_disk_binary() + " render " + sample_issue() + " info.bml -o - >piped.png'", &out),
        0)
        << out;
    EXPECT_FALSE(std::filesystem::exists("-"));
    EXPECT_EQ(read_text_file("piped.png"), read_text_file("file.png"));
    for (const char* bits : {"8", "16"}) {
        std::string out;
        EXPECT_EQ(run_command(wirlo_disk_binary() + " render " + sample_issue() +
                                  " art_letters.bml -o p.png --skin 1 --scroll 200 --bits " + bits,
                              &out),
                  0)
            << out;
        EXPECT_EQ(read_png("p.png").width, 640) << bits;
    }
}

TEST(Check, TheSampleIssueHasNoError)
{
    std::string out;
    EXPECT_EQ(run_command(wirlo_disk_binary() + " check " + sample_issue(), &out), 0) << out;
    EXPECT_EQ(out.find(": error: "), std::string::npos) << out;
    EXPECT_NE(out.find(" 0 errors"), std::string::npos) << out;
}

TEST(Check, FindsEachPlantedFault)
{
    TempDir dir;
    const std::string skin =
        "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n<STARTCOVER FILE=cover.jpg>\n";
    std::string eightBit = bmp_filled(4, 4, 0x00FF0000);
    eightBit[10] = '\x36', eightBit[11] = '\x04';  // pixel data at 1078: a colour table
    write_archive("broken.res",
                  {member("index.bml",
                          "<LINK NAME=nowhere.bml>gone</LINK>\n<LINK NAME=#nosuch>here</LINK>\n"
                          "<LINK NAME=more.bml#top>more</LINK> <LINK NAME=music.xm>m</LINK>\n"),
                   member("info.bml", "<B>about\n"), member("error.bml", "<NP>\n<B>oops\n"),
                   member("more.bml", "<SECTION NAME=\"#other\">\n<B>more\n"),
                   member("pics.bml", "<IMG NAME=absent.bmp>\n<ANIM NAME=bg.bmp,gone.bmp>\n<FONT NAME=nofont.bmp>x\n"),
                   member("wide.bml", "<B>a\n<IMG NAME=wide.bmp ALIGN=left>\n"), member("noeol.bml", "<B>no line feed"),
                   member("notes.bml.bak", "<B>old\n"), member("notes.bml", "<B>new\n"), member("panel.sdl", skin),
                   member("panel1.sdl", skin), member("font1.bmp", font_bmp()),
                   member("bg.bmp", bmp_filled(640, 480, 0x00101020)), member("wide.bmp", bmp_filled(700, 8, 0xFF)),
                   member("eight.bmp", eightBit), member("broken.jpg", "\xFF\xD8\xFF\xE0 not really a jpeg")});
    std::string out;
    EXPECT_EQ(run_command(wirlo_disk_binary() + " check broken.res", &out), 1) << out;
    const char* expected[] = {
        "index.bml:1: error: the link to 'nowhere.bml' names no member",
        "index.bml:2: warning: the link to '#nosuch' has no SECTION",
        "index.bml:3: warning: the link to 'more.bml#top' has no SECTION",
        "pics.bml:1: error: the picture 'absent.bmp' is no member",
        "pics.bml:2: error: the animation frame 'gone.bmp' is no member",
        "pics.bml:3: error: the font 'nofont.bmp' is no member",
        "panel.sdl:3: error: the cover 'cover.jpg' is no member",
        "notes.bml:1: error: shadowed: the reader opens the earlier member 'notes.bml.bak'",
        "noeol.bml:1: error: does not end with a line feed",
        "dosfont.bmp: error: missing",
        "plazma.jpg: error: missing",
        "error.bml:1: warning: cannot be shown in two columns: it has an NP tag",
        "wide.bml:2: warning: cannot be shown in two columns: the picture wide.bmp is 700 pixels wide",
        "wide.bml:2: warning: the picture wide.bmp is 700 pixels wide, drawn clipped to its column (575 pixels show)",
        "eight.bmp: warning: the reader refuses this picture: pixel data at offset 1078",
        "broken.jpg: warning: libjpeg cannot decode it",
    };
    for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("music.xm"), std::string::npos) << "module targets are not documents";
    EXPECT_EQ(out.find("info.bml:"), std::string::npos) << out;
}

TEST(Check, FindingsAboutAPageNameItsLine)
{
    TempDir dir;
    // The broken link on line 7 comes after CR LF lines, a tag written over two lines, a PRE
    // block with a tab and an https link; the page left in UTF-8 is the warning of line 4.
    const std::string page =
        "<TITLE NAME=\"Lines\">\r\n<FONT\r\n NAME=font1.bmp>\r\nZa\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n"
        "<PRE>\ta\n</PRE>\n<LINK NAME=https://wirlo.example/>web</LINK> <LINK NAME=gone.bml>gone</LINK>\n";
    const std::string skin = "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n";
    write_archive("lines.res", {member("index.bml", page), member("panel.sdl", skin), member("panel1.sdl", skin),
                                member("font1.bmp", font_bmp()), member("bg.bmp", bmp_filled(640, 480, 0x00101020))});
    std::string out;
    EXPECT_EQ(run_command(wirlo_disk_binary() + " check lines.res", &out), 1) << out;
    EXPECT_NE(out.find("index.bml:7: error: the link to 'gone.bml' names no member"), std::string::npos) << out;
    EXPECT_NE(out.find("index.bml:4: warning: looks like UTF-8; pack it with wirlo-disk pack to convert"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("https"), std::string::npos) << "https goes to the desktop like http\n" << out;
}

TEST(NewIssue, PacksChecksAndRendersWithoutAFinding)
{
    TempDir dir;
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " new issue", &out), 0) << out;
    for (const char* name : {"index.bml", "first.bml", "second.bml", "info.bml", "error.bml", "README.txt", "panel.sdl",
                             "panel1.sdl", "font1.bmp", "dosfont.bmp", "plazma.jpg", "cover1.jpg"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string("issue/") + name)) << name;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " pack issue -o issue/wirlo.res", &out), 0) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " check issue/wirlo.res", &out), 0) << out;
    EXPECT_NE(out.find("issue/wirlo.res: 0 errors, 0 warnings"), std::string::npos) << out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " render issue/wirlo.res index.bml -o index.png --two-columns", &out),
              0)
        << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(read_png("index.png").width, 640);
    // Its pages are the maker's UTF-8; in the archive they are the reader's Windows-1250.
    EXPECT_NE(read_text_file("issue/first.bml").find("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"), std::string::npos);
    EXPECT_NE(read_text_file("issue/wirlo.res").find("Za\xBF\xF3\xB3\xE6"), std::string::npos);

    // A folder that holds anything is never written into.
    EXPECT_EQ(run_command(wirlo_disk_binary() + " new issue", &out), 1) << out;
    EXPECT_NE(out.find("issue is not an empty folder"), std::string::npos) << out;
    EXPECT_EQ(run_command(wirlo_disk_binary() + " new", &out), 2) << out;
}

// An empty name is no folder: the current one, not empty, is never written into.
TEST(NewIssue, AnEmptyNameIsAUsageError)
{
    TempDir dir;
    write_text_file("mine.txt", "mine\n");
    std::string out;
    EXPECT_EQ(run_command(wirlo_disk_binary() + " new '' 2>&1", &out), 2) << out;
    EXPECT_NE(out.find("usage: wirlo-disk new DIR"), std::string::npos) << out;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"mine.txt"});
}

// A write that fails says what failed on which path with the system's reason, and what new
// wrote before is removed again: the folder it made is gone.
TEST(NewIssue, AFailedWriteNamesThePathAndLeavesNothing)
{
    struct Case {
        const char* what;
        SmallMount::Kind mount;  // a tmpfs at "m", when the case needs one
        bool needsMount;
        std::string command;
        const char* says;
        const char* made;  // the folder new was asked for
    } cases[] = {
        {"an unwritable parent", SmallMount::kReadOnly, true, wirlo_disk_binary() + " new m/issue",
         "wirlo-disk: new: cannot make the folder m/issue: Read-only file system; nothing written\n", "m/issue"},
        {"a full disk", SmallMount::kFull, true, wirlo_disk_binary() + " new m/issue",
         ": No space left on device; nothing written\n", "m/issue"},
        // Without the right to mount: a file size limit of 0 fails every write the same way.
        {"a file size limit", SmallMount::kFull, false,
         "trap '' XFSZ; ulimit -f 0; exec " + wirlo_disk_binary() + " new issue", ": File too large; nothing written\n",
         "issue"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::unique_ptr<SmallMount> mount;
        if (c.needsMount) {
            mount = std::make_unique<SmallMount>(dir.file("m"), c.mount);
            if (!mount->mounted()) {
                std::printf("%s: skipped, no right to mount a tmpfs\n", c.what);
                continue;
            }
        }
        std::string out;
        EXPECT_EQ(run_command("sh -c \"" + c.command + "\" 2>&1", &out), 1) << c.what;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find(std::string(" ") + c.made), std::string::npos) << c.what << ": the path\n" << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.what << ": " << out;
        EXPECT_FALSE(std::filesystem::exists(c.made)) << c.what;
    }
}
