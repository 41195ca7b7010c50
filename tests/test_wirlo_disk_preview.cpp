// test_wirlo_disk_preview.cpp -- wirlo-disk render against the reader's own frame, and check
// on the sample issue and on an archive with one planted fault of each kind
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "documents/visited.h"
#include "harness.h"
#include "navigation/nav.h"
#include "settings/settings.h"
#include "test_support.h"
#include "vdisk/disk.h"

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

namespace {

// The ways into a page the reader has besides the render's own (a link, as the tool opens it).
enum class WayIn { Link, Back, SwitchColumns, Reload, StartUp };

const char* name_of(WayIn way)
{
    switch (way) {
    case WayIn::Link:
        return "link";
    case WayIn::Back:
        return "back";
    case WayIn::SwitchColumns:
        return "F1";
    case WayIn::Reload:
        return "F5";
    case WayIn::StartUp:
        return "start-up";
    }
    return "";
}

// How many bytes inside the viewport differ between two frames of 640 x 480 (-1: not both read).
int viewport_differences(const Png& a, const Png& b, const Rect& viewport)
{
    if (a.width != 640 || b.width != 640 || a.rgb.size() != b.rgb.size()) return -1;
    int differing = 0;
    for (int y = viewport.top; y < viewport.bottom; ++y)
        for (int x = viewport.left; x < viewport.right; ++x)
            for (int c = 0; c < 3; ++c) {
                std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3 + c;
                if (a.rgb[i] != b.rgb[i]) ++differing;
            }
    return differing;
}

// Brings the reader to page in the column format (settings "format") by way. The visited list
// is left holding what a fresh run that opened only this page holds, as the render's does.
void enter(ReaderHarness& reader, const std::string& page, int format, WayIn way)
{
    Reader& run = reader.run();
    const char* other = page == "help.bml" ? "index.bml" : "help.bml";
    // A page already shown would not be opened again.
    if (way != WayIn::StartUp) {
        ASSERT_EQ(nav_open(run, other, NavMode::Push), 1);
    }
    switch (way) {
    case WayIn::Link:
        visited_reset();
        settings().format = format;
        ASSERT_EQ(nav_open(run, page.c_str(), NavMode::Push), 1);
        break;
    case WayIn::Back:
        settings().format = format;
        ASSERT_EQ(nav_open(run, page.c_str(), NavMode::Push), 1);
        ASSERT_EQ(nav_open(run, other, NavMode::Push), 1);
        visited_reset();
        reader.key(Key::Escape);
        break;
    case WayIn::SwitchColumns:
        // Opened in the other format, F1 switches to this one where the page has columns.
        settings().format = 1 - format;
        ASSERT_EQ(nav_open(run, page.c_str(), NavMode::Push), 1);
        visited_reset();
        visited_add(page.c_str());
        reader.key(Key::F1);
        break;
    case WayIn::Reload:
        settings().format = format;
        ASSERT_EQ(nav_open(run, page.c_str(), NavMode::Push), 1);
        visited_reset();
        reader.key(Key::F5);
        break;
    case WayIn::StartUp:
        break;
    }
    const NavEntry* entry = nav_current(run.nav);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(std::string(entry->path), page);
    // The pointer rests outside the page and no link is framed, as in the render.
    reader.move(0, 0);
    reader.frames(1);
}

}  // namespace

// Every way into every page of the sample issue, in both column formats, shows the page as
// wirlo-disk render draws it: the ways in share one way to open a page.
TEST(Render, EveryWayIntoEveryPageShowsTheRendersFrame)
{
    HarnessSettings settings;
    settings.history = 0;
    ReaderHarness reader(settings);
    ASSERT_TRUE(reader.started());
    const Display* d = display_current();
    ASSERT_NE(d, nullptr);
    const Rect viewport = d->viewportRect;
    const int bits = d->bitsPerPixel;
    std::vector<std::string> pages;
    for (int i = 0; i < disk_entry_count(); ++i) {
        std::string name = disk_entry_name(i);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bml") == 0) pages.push_back(name);
    }
    ASSERT_GE(pages.size(), 10u);

    const std::string folder = reader.folder();
    auto render = [&](const std::string& page, int format) {
        std::string path = folder + "/render-" + std::to_string(format) + "-" + page + ".png";
        std::string out;
        EXPECT_EQ(run_command(wirlo_disk_binary() + " render " + sample_issue() + " " + page + " -o " + path +
                                  (format ? " --two-columns" : " --one-column") + " --bits " + std::to_string(bits),
                              &out),
                  0)
            << out;
        return read_png(path);
    };
    auto check = [&](ReaderHarness& run, const Png& expected, const std::string& page, int format, WayIn way) {
        SCOPED_TRACE(page + ", format " + std::to_string(format) + ", " + name_of(way));
        enter(run, page, format, way);
        std::string framePath = folder + "/frame.png";
        ASSERT_TRUE(run.write_png(framePath));
        EXPECT_EQ(viewport_differences(read_png(framePath), expected, viewport), 0);
    };
    for (int format : {1, 0}) {
        for (const std::string& page : pages) {
            const Png expected = render(page, format);
            for (WayIn way : {WayIn::Link, WayIn::Back, WayIn::SwitchColumns, WayIn::Reload})
                check(reader, expected, page, format, way);
        }
    }
    reader.stop();
    for (int format : {1, 0}) {
        HarnessSettings firstRun = settings;
        firstRun.format = format;
        ReaderHarness fresh(firstRun);
        ASSERT_TRUE(fresh.started());
        check(fresh, render("index.bml", format), "index.bml", format, WayIn::StartUp);
    }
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
        {"index.bml -o x.png --one-column --spread 1", 2, "--spread needs two columns"},
        {"index.bml -o x.png --two-columns --one-column", 2, "--one-column and --two-columns exclude each other"},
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
    // Untold, the page is laid out as the reader lays it out by default: in two columns; a
    // page that cannot have two is drawn in one without a word.
    for (const char* page : {"art_editor.bml", "music.bml"}) {
        std::string said;
        ASSERT_EQ(
            run_command(wirlo_disk_binary() + " render " + sample_issue() + " " + page + " -o default.png", &said), 0);
        EXPECT_EQ(said, "") << page;
        ASSERT_EQ(
            run_command(wirlo_disk_binary() + " render " + sample_issue() + " " + page + " -o two.png --two-columns"),
            0);
        EXPECT_EQ(read_text_file("default.png"), read_text_file("two.png")) << page;
    }
    ASSERT_EQ(
        run_command(wirlo_disk_binary() + " render " + sample_issue() + " art_editor.bml -o one.png --one-column"), 0);
    EXPECT_NE(read_text_file("one.png"), read_text_file("default.png"));
    for (const char* bits : {"8", "16"}) {
        std::string out;
        EXPECT_EQ(run_command(wirlo_disk_binary() + " render " + sample_issue() +
                                  " art_letters.bml -o p.png --skin 1 --one-column --scroll 200 --bits " + bits,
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
    EXPECT_EQ(out.find("run together"), std::string::npos) << "its pages keep a gutter\n" << out;
    EXPECT_EQ(out.find("unused"), std::string::npos) << "it carries nothing it does not use\n" << out;
}

// Justified text fills its column to both edges: in two columns its words meet the next
// column's. A margin on either side, or text that never reaches the edges, is enough.
TEST(Check, WarnsAboutTextThatRunsIntoTheNextColumn)
{
    TempDir dir;
    const std::string skin = "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n";
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
    const std::string text = "<J>" + words + "</J>\n";
    write_archive("gutter.res",
                  {member("index.bml", "<TITLE NAME=\"Full\">\n<B>top\n" + text),
                   member("info.bml", "<PAGE START=3 END=97>\n" + text), member("error.bml", "<PAGE END=96>\n" + text),
                   member("short.bml", "<C>a centred line</C>\n<B>left\n"), member("one.bml", "<NP>\n" + text),
                   member("panel.sdl", skin), member("panel1.sdl", skin), member("font1.bmp", font_bmp()),
                   member("bg.bmp", bmp_filled(640, 480, 0x00101020))});
    std::string out;
    run_command(wirlo_disk_binary() + " check gutter.res", &out);  // an error too: dosfont.bmp is missing
    EXPECT_NE(out.find("index.bml:3: warning: in two columns its text runs from x 0 to 288 of a 288-pixel column, so "
                       "the words of two columns side by side run together"),
              std::string::npos)
        << out;
    for (const char* page : {"info.bml", "error.bml", "short.bml", "one.bml"})
        EXPECT_EQ(out.find(std::string(page) + ":1: warning: in two columns"), std::string::npos) << page << "\n"
                                                                                                  << out;
    EXPECT_EQ(out.find("run together", out.find("run together") + 1), std::string::npos) << out;
}

// A member is used when a page, a skin or the reader asks for it by a name its lookup takes
// (a prefix too); pages (the search finds them) and .txt notes never count as unused.
TEST(Check, NamesTheMembersThatNothingUses)
{
    TempDir dir;
    const std::string skin =
        "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n"
        "<BUTTON FILE=none NAME=music01 MUSIC=tune1.xm>\n<STARTMUSIC FILE=start.mo3>\n";
    const std::string tiny = bmp_filled(4, 4, 0x00FF0000);
    write_archive("used.res", {member("index.bml", "<IMG NAME=pic_used.bmp>\n<LINK NAME=song.xm>song</LINK>\n"),
                               member("info.bml", "<ANIM NAME=frame1.bmp,frame2.bmp>\n"),
                               member("error.bml", "<B>oops\n"),
                               member("orphan.bml", "<B>linked from nowhere\n"),
                               member("index.hdp", "<IMG NAME=secret>\n"),
                               member("panel.sdl", skin),
                               member("panel1.sdl", skin),
                               member("font1.bmp", font_bmp()),
                               member("dosfont.bmp", font_bmp()),
                               member("plazma.jpg", "not decoded here"),
                               member("bg.bmp", bmp_filled(640, 480, 0x00101020)),
                               member("pic_used.bmp", tiny),
                               member("frame1.bmp", tiny),
                               member("frame2.bmp", tiny),
                               member("secret.bmp", tiny),
                               member("song.xm", "a tune"),
                               member("tune1.xm", "a tune"),
                               member("start.mo3", "a tune"),
                               member("notes.txt", "the maker's\n"),
                               member("old_pic.bmp", tiny),
                               member("unplayed.xm", "a tune"),
                               member("picture.psd", "a source file")});
    std::string out;
    run_command(wirlo_disk_binary() + " check used.res", &out);
    std::vector<std::string> unused;
    for (std::size_t at = out.find(": warning: unused"); at != std::string::npos;
         at = out.find(": warning: unused", at + 1))
        unused.push_back(out.substr(out.rfind('\n', at) + 1, at - out.rfind('\n', at) - 1));
    EXPECT_EQ(unused, (std::vector<std::string>{"old_pic.bmp", "picture.psd", "unplayed.xm"})) << out;
    EXPECT_NE(out.find("old_pic.bmp: warning: unused: no page, skin or music list names it\n"), std::string::npos)
        << out;
}

TEST(Check, FindsEachPlantedFault)
{
    TempDir dir;
    const std::string skin =
        "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n<STARTCOVER FILE=cover.jpg>\n";
    std::string eightBit = bmp_filled(4, 4, 0x00FF0000);
    eightBit[10] = '\x36', eightBit[11] = '\x04';  // pixel data at 1078: a colour table
    std::string topDown = bmp_filled(4, 4, 0x00FF0000);
    topDown[22] = '\xFC', topDown[23] = topDown[24] = topDown[25] = '\xFF';  // height -4
    std::string rowsMissing = bmp_filled(64, 64, 0x00FF0000);
    rowsMissing.resize(54 + 62 * 64 * 3);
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
                   member("eight.bmp", eightBit), member("broken.jpg", "\xFF\xD8\xFF\xE0 not really a jpeg"),
                   member("topdown.bmp", topDown), member("rows.bmp", rowsMissing)});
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
        // The loader's own reasons, not a guess from the header.
        "topdown.bmp: warning: the reader refuses this picture: rows stored top-down\n",
        "rows.bmp: warning: the reader refuses this picture: its data ends before its last row\n",
        // No page names the pictures planted for the loader, nor the shadowing member.
        "broken.jpg: warning: unused",
        "eight.bmp: warning: unused",
        "notes.bml.bak: warning: unused",
        "rows.bmp: warning: unused",
        "topdown.bmp: warning: unused",
    };
    for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Sorted by member and line (pictures, missing members and pages were found in another
    // order); the two findings of wide.bml:2 keep the order they were found in.
    std::vector<std::pair<std::string, int>> keys;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.rfind("broken.res:", 0) == 0) continue;
        const int number =
            std::isdigit(static_cast<unsigned char>(line[colon + 1])) ? std::stoi(line.substr(colon + 1)) : 0;
        keys.emplace_back(line.substr(0, colon), number);
    }
    EXPECT_EQ(keys.size(), std::size(expected) + 1) << out;  // and notes.bml.bak's shadowing
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << out;
    EXPECT_LT(out.find("wide.bml:2: warning: cannot be shown"), out.find("wide.bml:2: warning: the picture")) << out;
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
