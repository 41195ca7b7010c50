// test_export.cpp -- articles as 79-column text files: alignment, justification, dots, names
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

#include "base/document.h"
#include "base/memory.h"
#include "documents/export.h"
#include "test_support.h"
#include "vdisk/disk.h"

// A literal on the left as a std::string: GCC 12 at -O3 warns falsely (-Wrestrict) about
// const char* + std::string.
using namespace std::string_literals;

namespace {

// Checks the export of articles as text files. It covers export_file_name's mapping from article
// names to file names, the 79-column layout of single articles through ExportTest, the export of a
// whole archive, and the command lines of wirlo-disk and of the reader that drive it. ExportTest
// writes a one-member archive, opens it with disk_open, exports one Document and reads back
// Articles/art.txt; its TearDown closes the disk after every case. Expected texts are built with
// S, which repeats one character n times, so column counts can be read straight from the code.
// Every written line ends with a space before its newline, and aligned blocks begin with an empty
// line.
std::string S(int n, char c = ' ')
{
    return std::string(static_cast<std::size_t>(n), c);
}

// Each export_text call writes a fresh archive holding only art.bml and opens it again, so a case
// sees only its own source.
class ExportTest : public ::testing::Test {
protected:
    void TearDown() override { disk_close(); }
    // Exports source stored as "art.bml" and returns the text file.
    std::string export_text(const std::string& source)
    {
        write_archive(dir.file("wirlo.res"), {member("art.bml", source)});
        EXPECT_EQ(disk_open("wirlo.res"), 1);
        Document* doc = doc_create("art.bml");
        EXPECT_EQ(export_article(doc), 1);
        doc_destroy(doc);
        return read_text_file(dir.file("Articles/art.txt"));
    }
    TempDir dir;
};

}  // namespace

TEST(ExportFileName, TakesTheLastComponentAndNeverLeavesTheFolder)
{
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"intro.bml", "intro.txt"},
        {"sub/intro.bml", "intro.txt"},
        {"a.b.bml", "a.txt"},
        {"readme", "readme"},
        {"/intro.bml", "intro.txt"},
        {"a\\..\\b.bml", "b.txt"},
        {".bml", ""},
        {"..", ""},
        {".", ""},
        {"dir/", ""},
        {"", ""},
        {"x/../.bml", ""},
    };
    // The result is 1 exactly when a name comes out, and out must read "" on failure. Folders are
    // dropped with either kind of slash, and everything from the first dot is replaced by .txt, so
    // a.b.bml becomes a.txt and readme stays readme. A name with no base left, such as ".bml",
    // "..", "dir/" or "x/../.bml", yields nothing.
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(export_file_name(c.name, out, sizeof out), *c.file ? 1 : 0) << c.name;
        EXPECT_STREQ(out, c.file) << c.name;
    }
}

TEST_F(ExportTest, AlignmentsOfTheLine)
{
    struct Case {
        const char* source;
        std::string text;
    } cases[] = {
        {"Hello world<B>\n", "Hello world \n"},
        {"<R>ab cd</R>\n", "\n"s + S(73) + "ab cd \n"},
        {"<C>ab cd</C>\n", "\n"s + S(36) + "ab cd \n"},
        {"<J>abcde fgh ijkl</J>\n", "\nabcde fgh ijkl \n"},
        // Unlike the layout, which ends that line justified, the export left-aligns it first.
        {"<J>abcde fgh ijkl</L>\n", "\nabcde fgh ijkl \n"},
        {"a<LINE>b<L>c</L>\n", "a \nb \nc \n"},
        {"fish&nbsp;&amp;&nbsp;chips<B>\n", "fish_&_chips \n"},
        {"no closing tag at the end\n\n", "no closing tag at the end \n"},
        {"<R></R>\n", "\n"s + S(79) + "\n"},
        {"<IMG NAME=x.bmp><TITLE NAME=t><LINK NAME=y.bml>link text</LINK><B>\n", "link text \n"},
    };
    // Right-aligned "ab cd" gets 73 spaces, and 73 + 5 + the trailing space make 79 columns;
    // centred it gets 36. An empty right-aligned line is 79 spaces. &nbsp; becomes an underscore,
    // and the picture, title and link tags leave only the link text.
    for (const Case& c : cases) EXPECT_EQ(export_text(c.source), c.text) << c.source;
}

TEST_F(ExportTest, JustifiedLinesEndAtTheRightEdge)
{
    std::string a = S(10, 'a'), b = S(20, 'b'), c = S(60, 'c');
    // 10 + 49 + 20 = 79 fills the first line. The 60 c's do not fit beside it and, as the last
    // line, are left-aligned. A single word on a justified line is pushed to the right edge: 29 +
    // 50 = 79.
    EXPECT_EQ(export_text("<J>"s + a + " " + b + " " + c + "</J>\n"), "\n"s + a + S(49) + b + "\n" + c + " \n");
    std::string x = S(50, 'x'), y = S(40, 'y');
    EXPECT_EQ(export_text("<J>"s + x + " " + y + "</J>\n"), "\n"s + S(29) + x + "\n" + y + " \n");
    // Three gaps share the spare columns in fixed point: 79 - 12 = 67 over 2 gaps.
    std::string d = S(70, 'd');
    // The odd spare column goes to the later gap, giving 33 and then 34.
    EXPECT_EQ(export_text("<J>aaaa bbbb cccc "s + d + "</J>\n"),
              "\naaaa"s + S(33) + "bbbb" + S(34) + "cccc\n" + d + " \n");
}

TEST_F(ExportTest, LeaderDotsFillTheLine)
{
    // "Intro " is 6 columns, and with 69 dots and " 12 " the line is 79; with the newline the file
    // is 80 bytes.
    std::string text = export_text("Intro<DOTS>12</DOTS>\n");
    EXPECT_EQ(text, "Intro "s + S(69, '.') + " 12 \n");
    EXPECT_EQ(text.size(), 80u);
    // Too little room: no dots at all.
    std::string longWord = S(75, 'w');
    // 75 + 4 = 79 columns leaves no room for even one dot.
    EXPECT_EQ(export_text(longWord + "<DOTS>12</DOTS>\n"), longWord + " 12 \n");
    // Dots before any text fill from the start of the line.
    EXPECT_EQ(export_text("<DOTS>7</DOTS>\n"), S(74, '.') + " 7 \n");
}

TEST_F(ExportTest, LongPreLineIsWrittenWhole)
{
    // A 100-column preformatted line is longer than 79 and is still not wrapped. Its inner double
    // space is kept, and the block is framed by empty lines.
    std::string line = S(100, 'p');
    EXPECT_EQ(export_text("<PRE>"s + line + "\nab  cd\n</PRE>\n"), "\n"s + line + " \n\nab  cd \n\n");
}

TEST_F(ExportTest, AllArticlesOnlyBmlNamesAndTheFolderIsRestored)
{
    // Of the five members, only intro.bml and sub/intro.bml give a usable name, and "..bml" maps
    // to none, so written is 2. Both go to Articles/intro.txt, and it ends with sub/intro.bml's
    // text.
    write_archive(dir.file("wirlo.res"),
                  {member("intro.bml", "first<B>\n"), member("index.hdp", "hidden<B>\n"),
                   member("sub/intro.bml", "second<B>\n"), member("readme", "r<B>\n"), member("..bml", "evil<B>\n")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    // The allocation balance and the working folder are taken before the export and must be the
    // same after it. No Articles folder may be nested inside Articles.
    int balance = mem_alloc_count() - mem_free_count();
    std::string before = std::filesystem::current_path().string();
    ExportReport report{};
    EXPECT_EQ(export_all_articles(&report), 1);
    EXPECT_EQ(report.written, 2);
    EXPECT_STREQ(report.failedArticle, "");
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    EXPECT_EQ(mem_alloc_count() - mem_free_count(), balance);
    EXPECT_EQ(read_text_file(dir.file("Articles/intro.txt")), "second \n") << "same base names overwrite";
    EXPECT_FALSE(std::filesystem::exists(dir.file("Articles/index.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Articles/readme")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Articles/.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Articles/Articles")));
}

TEST_F(ExportTest, FailuresLeaveTheFolderAsItWas)
{
    write_archive(dir.file("wirlo.res"), {member("a.bml", "x<B>\n")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    std::string before = std::filesystem::current_path().string();
    // A null document and one whose article is not in the archive both return 0, and the working
    // folder is left as it was.
    EXPECT_EQ(export_article(nullptr), 0);
    Document* missing = doc_create("missing.bml");
    EXPECT_EQ(export_article(missing), 0);
    doc_destroy(missing);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    // "Articles" is a file: nothing can be written, and we stay where we were.
    write_text_file(dir.file("Articles"), "not a folder");
    Document* doc = doc_create("a.bml");
    EXPECT_EQ(export_article(doc), 0);
    doc_destroy(doc);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

TEST_F(ExportTest, LooseArticleIsFoundFromTheStartingFolder)
{
    // No archive is opened here: the article is a plain file in the folder, and the export still
    // finds it and writes it.
    write_text_file(dir.file("loose.bml"), "loose text<B>\n");
    Document* doc = doc_create("loose.bml");
    EXPECT_EQ(export_article(doc), 1);
    doc_destroy(doc);
    EXPECT_EQ(read_text_file(dir.file("Articles/loose.txt")), "loose text \n");
}

namespace {

std::vector<ArchiveMember> sample_pages()
{
    // Two .bml pages, one .hdp page and a picture. Only the two .bml pages become text files.
    return {member("index.bml", "<C>Contents</C>\nIntro<DOTS>1</DOTS>\n"),
            member("news/intro.bml", "<J>Words of the intro</J>\n"), member("index.hdp", "hidden<B>\n"),
            member("font1.bmp", "BM")};
}

}  // namespace

TEST(ExportCommands, WirloDiskArticlesWritesOneFilePerArticle)
{
    TempDir dir;
    write_archive(dir.file("wirlo.res"), sample_pages());
    std::string output;
    // The command's last argument names the output folder, under which Articles is made. Its
    // output lists each article with its file, and exactly two files result.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " articles wirlo.res out", &output), 0) << output;
    EXPECT_NE(output.find("index.bml -> Articles/index.txt"), std::string::npos) << output;
    EXPECT_NE(output.find("news/intro.bml -> Articles/intro.txt"), std::string::npos) << output;
    EXPECT_EQ(read_text_file(dir.file("out/Articles/index.txt")),
              "\n"s + S(35) + "Contents \nIntro " + S(70, '.') + " 1 \n");
    EXPECT_EQ(read_text_file(dir.file("out/Articles/intro.txt")), "\nWords of the intro \n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/Articles/index.txt.hdp")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("out/Articles")), {}), 2);
    // A missing archive makes the command fail; its stderr is discarded.
    EXPECT_NE(run_command(wirlo_disk_binary() + " articles missing.res 2>/dev/null"), 0);
}

TEST(ExportCommands, WirloDiskArticlesInUtf8OnlyWhenAsked)
{
    TempDir dir;
    // "Łódź" and a byte Windows-1250 leaves without a character.
    write_archive(dir.file("wirlo.res"), {member("city.bml", "\xA3\xF3\x64\x9F \x98\n\n")});
    std::string output;
    // Without --utf8 the bytes are copied as they are. With it they are converted, and the byte
    // that has no character becomes the UTF-8 replacement character EF BF BD.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " articles wirlo.res plain", &output), 0) << output;
    EXPECT_EQ(read_text_file(dir.file("plain/Articles/city.txt")), "\xA3\xF3\x64\x9F \x98 \n");
    ASSERT_EQ(run_command(wirlo_disk_binary() + " articles --utf8 wirlo.res utf8", &output), 0) << output;
    EXPECT_EQ(read_text_file(dir.file("utf8/Articles/city.txt")), "\xC5\x81\xC3\xB3\x64\xC5\xBA \xEF\xBF\xBD \n");
}

TEST(ExportCommands, ReaderWithDashXWritesTheArticlesBeforeItsWindowOpens)
{
    TempDir dir;
    write_archive(dir.file("wirlo.res"), sample_pages());
    ChildProcess reader =
        spawn_process({wirlo_binary(), "-x"}, dir.path(),
                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME="s + dir.file("config")});
    ASSERT_GT(reader.pid, 0);
    // Polls up to 100 times, 0.05 s each, until settings.ini appears. A result other than -2 from
    // wait_process means the reader has ended, which also stops the wait.
    for (int i = 0; i < 100 && !std::filesystem::exists(dir.file("config/wirlo5/settings.ini")); ++i)
        if (wait_process(reader, 0.05) != -2) break;
    // The settings' first run comes after the export, so the articles are complete by now.
    EXPECT_TRUE(std::filesystem::exists(dir.file("config/wirlo5/settings.ini")));
    EXPECT_EQ(read_text_file(dir.file("Articles/intro.txt")), "\nWords of the intro \n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("Articles/index.txt")));
    // The reader gets three more seconds, then SIGTERM ends it, and the folder and log are checked
    // after that.
    wait_process(reader, 3);
    stop_process(reader, SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Articles/Articles")));
    // The run went on to open its window after the export (this archive has no skin, so it
    // ends there).
    EXPECT_NE(read_text_file(dir.file("wirlo.log")).find("creating window"), std::string::npos);
}
