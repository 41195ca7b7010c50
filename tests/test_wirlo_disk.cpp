// test_wirlo_disk.cpp -- the archive tool: pack, list, verify, which, extract
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "vdisk/disk.h"

namespace fs = std::filesystem;

namespace {

// Runs the wirlo-disk binary with the given arguments, stores its exit status in status, and
// returns everything it printed.
std::string tool(const std::string& args, int* status)
{
    std::string out;
    *status = run_command(wirlo_disk_binary() + " " + args, &out);
    return out;
}

}  // namespace

TEST(WirloDisk, PacksSortedVerifiesListsAndExtractsTheSameBytes)
{
    TempDir dir;
    // The relative paths here resolve inside the fresh folder the TempDir gives each test.
    fs::create_directories("src/news");
    write_text_file("src/index.bml", "<B>index\n");
    write_text_file("src/news/intro.bml", "intro\n");
    // The length 5 keeps the NUL and the high byte, so this member shows that non-text bytes go
    // through unchanged.
    write_text_file("src/font1.bmp", std::string("BM\0\x01\xFF", 5));

    int status = 0;
    std::string out = tool("pack src -o wirlo.res", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;

    ASSERT_EQ(disk_open("wirlo.res"), 1);
    // Entries are sorted by name: "font1.bmp" before "index.bml" before "news/intro.bml".
    ASSERT_EQ(disk_entry_count(), 3);
    EXPECT_STREQ(disk_entry_name(0), "font1.bmp");
    EXPECT_STREQ(disk_entry_name(1), "index.bml");
    EXPECT_STREQ(disk_entry_name(2), "news/intro.bml");
    disk_close();

    out = tool("verify wirlo.res", &status);
    EXPECT_EQ(status, 0) << out;
    out = tool("list wirlo.res", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("news/intro.bml"), std::string::npos) << out;

    out = tool("extract wirlo.res out", &status);
    ASSERT_EQ(status, 0) << out;
    for (const char* name : {"index.bml", "news/intro.bml", "font1.bmp"})
        EXPECT_EQ(read_text_file(std::string("out/") + name), read_text_file(std::string("src/") + name)) << name;

    std::string again;
    tool("pack src -o again.res", &status);
    // Packing the same folder again must give the very same bytes.
    EXPECT_EQ(read_text_file("again.res"), read_text_file("wirlo.res")) << "packing is not reproducible";
}

TEST(WirloDisk, OrderListDecidesWhichEntryAPrefixFinds)
{
    TempDir dir;
    fs::create_directories("src");
    write_text_file("src/panel.sdl", "<EMPTY>\n");
    write_text_file("src/panel1.sdl", "<EMPTY>\n");
    write_text_file("order.txt", "# lookups take the first match\npanel1.sdl\n");
    int status = 0;
    // Lines starting with # in order.txt are comments. A listed name is put before the others, so
    // panel1.sdl becomes entry 0, ahead of panel.sdl.
    ASSERT_EQ((tool("pack src -o wirlo.res --order order.txt", &status), status), 0);

    // The prefix "panel" finds the first entry that starts with it, the one the order list put
    // first. "PANEL.SDL" still finds panel.sdl, so this lookup ignores case.
    std::string out = tool("which wirlo.res panel", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("entry 0 'panel1.sdl'"), std::string::npos) << out;
    out = tool("which wirlo.res PANEL.SDL", &status);
    EXPECT_NE(out.find("entry 1 'panel.sdl'"), std::string::npos) << out;
    // history.log is reported as a loose file rather than an entry, and a name with ".." is never
    // opened.
    out = tool("which wirlo.res history.log", &status);
    EXPECT_NE(out.find("loose file"), std::string::npos) << out;
    out = tool("which wirlo.res ../x", &status);
    EXPECT_NE(out.find("not opened"), std::string::npos) << out;
}

TEST(WirloDisk, WarnsAboutTextMembersWithoutALineFeedAndShadowedNames)
{
    TempDir dir;
    fs::create_directories("src");
    // a.bml lacks its final line feed, and the order list puts a.bml.old first, so a lookup of
    // "a.bml" as a prefix finds the other file. Both are warnings only: the pack still exits 0.
    write_text_file("src/a.bml", "<B>no line feed");
    write_text_file("src/a.bml.old", "<B>old\n");
    write_text_file("order.txt", "a.bml.old\n");
    int status = 0;
    std::string out = tool("pack src -o wirlo.res --order order.txt", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("a.bml does not end with a line feed"), std::string::npos) << out;
    EXPECT_NE(out.find("a.bml is shadowed"), std::string::npos) << out;
}

TEST(WirloDisk, ReportsBadInputClearly)
{
    TempDir dir;
    // Text without the archive's magic is rejected the same way by verify, list and extract.
    write_text_file("junk.res", "this is not an archive at all");
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"verify junk.res", "bad magic"},
        {"verify missing.res", "cannot open"},
        {"list junk.res", "bad magic"},
        {"pack nowhere -o x.res", "not a folder"},
        {"pack", "usage"},
        {"frobnicate", "unknown command"},
        {"extract junk.res out", "bad magic"},
    };
    for (const auto& c : cases) {
        int status = 0;
        std::string out = tool(c.args, &status);
        // Every failure exits non-zero and says why; --help alone exits 0 and prints the usage.
        EXPECT_NE(status, 0) << c.args;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    }
    int status = 1;
    std::string out = tool("--help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("pack DIR -o FILE"), std::string::npos) << out;
}

TEST(WirloDisk, ExtractWritesEmptyMembersAndCountsWhatItWrote)
{
    TempDir dir;
    // Members of zero bytes, one at the top that sorts first and one in a subfolder, are written
    // as empty files and counted with the rest.
    write_archive("wirlo.res", {member("0empty.txt", ""), member("a.txt", "alpha\n"), member("sub/b.txt", "beta\n"),
                                member("sub/empty.bml", "")});
    int status = 1;
    std::string out = tool("extract wirlo.res out", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("extracted 4 members into out"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_regular_file("out/0empty.txt"));
    EXPECT_EQ(fs::file_size("out/0empty.txt"), 0u);
    EXPECT_EQ(fs::file_size("out/sub/empty.bml"), 0u);
    EXPECT_EQ(read_text_file("out/a.txt"), "alpha\n");
    EXPECT_EQ(read_text_file("out/sub/b.txt"), "beta\n");
}

// Each case puts something in the way of one member; that member is refused with a message,
// nothing outside the folder changes, and every other member is still written.
TEST(WirloDisk, ExtractRefusesWhatIsInTheWayAndWritesTheRest)
{
    // Each case starts in its own TempDir with empty out/ and outside/ folders. It prepares one
    // obstacle, then extracts an archive whose middle member must be refused while first.txt and
    // last.txt are written.
    struct Case {
        const char* what;
        const char* name;  // the member that must be refused
        void (*prepare)();
        const char* says;
    } cases[] = {
        {"symlink to a file outside", "link.txt", [] { fs::create_symlink("../outside/victim.txt", "out/link.txt"); },
         "out/link.txt"},
        {"dangling symlink pointing outside", "dangling.txt",
         [] { fs::create_symlink("../outside/new.txt", "out/dangling.txt"); }, "out/dangling.txt"},
        {"symlinked folder pointing outside", "sub/inner.txt",
         [] { fs::create_directory_symlink("../outside", "out/sub"); }, "out/sub/inner.txt"},
        {"file already there", "exists.txt", [] { write_text_file("out/exists.txt", "mine\n"); }, "out/exists.txt"},
        {"file where a folder is needed", "plain/inner.txt", [] { write_text_file("out/plain", "mine\n"); },
         "out/plain/inner.txt"},
        {"name leaving the folder", "../escape.txt", [] {}, "unsafe name '../escape.txt'"},
        {"name leaving through a folder", "a/../../escape2.txt", [] {}, "unsafe name 'a/../../escape2.txt'"},
        {"absolute name", "/tmp/wirlo-disk-absolute.txt", [] {}, "unsafe name '/tmp/wirlo-disk-absolute.txt'"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directories("out");
        fs::create_directories("outside");
        write_text_file("outside/victim.txt", "victim\n");
        c.prepare();
        write_archive("wirlo.res",
                      {member("first.txt", "1\n"), member(c.name, "HOSTILE\n"), member("last.txt", "2\n")});
        int status = 0;
        std::string out = tool("extract wirlo.res out", &status);
        EXPECT_NE(status, 0) << c.what << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find("extracted 2 members into out"), std::string::npos) << c.what << ": " << out;
        EXPECT_EQ(read_text_file("out/first.txt"), "1\n") << c.what;
        EXPECT_EQ(read_text_file("out/last.txt"), "2\n") << c.what;
        EXPECT_EQ(read_text_file("outside/victim.txt"), "victim\n") << c.what;
        // Every regular file under the folder except the archive is searched for the refused
        // member's content, which catches a write that went through a link to somewhere else.
        for (const auto& entry : fs::recursive_directory_iterator(".")) {
            if (entry.is_regular_file() && entry.path().filename() != "wirlo.res") {
                EXPECT_NE(read_text_file(entry.path().string()), "HOSTILE\n") << c.what << ": " << entry.path();
            }
        }
        // The absolute-name case must create nothing outside the test folder either.
        EXPECT_FALSE(fs::exists("/tmp/wirlo-disk-absolute.txt")) << c.what;
    }
}

TEST(WirloDisk, ExtractKeepsTheFirstOfTwoEqualNamesAndSaysSo)
{
    TempDir dir;
    // With two members named page.bml, the first is written, the duplicate is reported with a
    // non-zero status, and the count covers only the two members written.
    write_archive("wirlo.res",
                  {member("page.bml", "first\n"), member("other.bml", "o\n"), member("page.bml", "second\n")});
    int status = 0;
    std::string out = tool("extract wirlo.res out", &status);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("duplicate member name 'page.bml'"), std::string::npos) << out;
    EXPECT_NE(out.find("extracted 2 members into out"), std::string::npos) << out;
    // The reader opens the first entry of the name, so that is the copy on disk.
    EXPECT_EQ(read_text_file("out/page.bml"), "first\n");
}

// Two packs of different folders into one output, again and again: each says it wrote the
// archive, and what is left is always one of the two archives whole, with no temporary file.
TEST(WirloDisk, ConcurrentPacksToOneOutputLeaveOneWholeArchive)
{
    TempDir dir;
    // Two folders of four 1 MiB members each, filled with bytes that differ per folder and per
    // member ('a'+i, 'b'+i), so a mix of the two archives would not equal either one.
    for (const char* side : {"a", "b"}) {
        fs::create_directories(side);
        // Large enough that the two writes overlap.
        for (int i = 0; i < 4; ++i)
            write_text_file(std::string(side) + "/member" + std::to_string(i) + ".bin",
                            std::string(1 << 20, static_cast<char>(side[0] + i)));
    }
    int status = 0;
    // Reference archives, packed alone, to compare each raced result against.
    ASSERT_EQ((tool("pack a -o a.res", &status), status), 0);
    ASSERT_EQ((tool("pack b -o b.res", &status), status), 0);
    const std::string wholeA = read_text_file("a.res"), wholeB = read_text_file("b.res");
    const std::string disk = wirlo_disk_binary();
    for (int round = 0; round < 8; ++round) {
        std::string out;
        // The shell starts pack a in the background and pack b in the foreground, both writing
        // both.res, waits for a, and prints "status A B"; both must be 0.
        int shell = run_command("sh -c '" + disk + " pack a -o both.res >a.log 2>&1 & p=$!; " + disk +
                                    " pack b -o both.res >b.log 2>&1; q=$?; wait $p; echo status $? $q'",
                                &out);
        ASSERT_EQ(shell, 0) << out;
        EXPECT_NE(out.find("status 0 0"), std::string::npos)
            << out << read_text_file("a.log") << read_text_file("b.log");
        std::string both = read_text_file("both.res");
        // After each round the output must equal one of the reference archives exactly and must
        // verify.
        EXPECT_TRUE(both == wholeA || both == wholeB)
            << "round " << round << ": a torn archive of " << both.size() << " bytes";
        out = tool("verify both.res", &status);
        EXPECT_EQ(status, 0) << out;
    }
    // Leftovers would be named both.res. followed by something, so no file name may contain that.
    for (const auto& entry : fs::directory_iterator(".")) {
        EXPECT_EQ(entry.path().filename().string().find("both.res."), std::string::npos)
            << "left behind: " << entry.path();
    }
}

namespace {

// The bytes of member name in the archive at path ("" when it has none).
std::string member_bytes(const std::string& path, const std::string& name)
{
    std::string bytes;
    if (disk_open(path.c_str()) != 1) return bytes;
    for (int i = 0; i < disk_entry_count(); ++i) {
        if (name != disk_entry_name(i)) continue;
        bytes.resize(disk_entry_size(i));
        if (!bytes.empty()) disk_read_entry(i, bytes.data());
    }
    disk_close();
    return bytes;
}

// Names in archive order, or none when the archive does not open.
std::vector<std::string> member_list(const std::string& path)
{
    std::vector<std::string> names;
    if (disk_open(path.c_str()) != 1) return names;
    for (int i = 0; i < disk_entry_count(); ++i) names.push_back(disk_entry_name(i));
    disk_close();
    return names;
}

// "Zażółć gęślą jaźń" in UTF-8 and in Windows-1250.
const std::string kPolishUtf8 = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84\n";
const std::string kPolish1250 = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1\n";

}  // namespace

TEST(WirloDisk, PacksUtf8TextMembersAsWindows1250)
{
    TempDir dir;
    // Text members (.bml, .sdl, .hdp, .txt, .log) are converted and a leading byte order mark is
    // dropped. Text that is not UTF-8, plain ASCII and a .bmp member stay as they are. With --raw,
    // every member keeps its source bytes.
    struct Case {
        const char* name;
        std::string source;
        std::string packed;  // without --raw
    } cases[] = {
        {"page.bml", "<B>" + kPolishUtf8, "<B>" + kPolish1250},
        {"panel.sdl", kPolishUtf8, kPolish1250},
        {"index.hdp", kPolishUtf8, kPolish1250},
        {"notes.txt", kPolishUtf8, kPolish1250},
        {"saved/history.log", "l\xC4\x85ka.bml\r\n", "l\xB9ka.bml\r\n"},
        {"bom.bml", "\xEF\xBB\xBF" + kPolishUtf8, kPolish1250},  // an editor's byte order mark goes
        {"old.bml", kPolish1250, kPolish1250},                   // no UTF-8: Windows-1250 already
        {"ascii.bml", "<B>plain\n", "<B>plain\n"},
        {"picture.bmp", kPolishUtf8, kPolishUtf8},  // not text
        {"sub/deep.bml", kPolishUtf8, kPolish1250},
    };
    // Parent folders are made first so that names like saved/history.log and sub/deep.bml can be
    // written.
    for (const auto& c : cases) {
        fs::create_directories(fs::path("src" / fs::path(c.name)).parent_path());
        write_text_file(std::string("src/") + c.name, c.source);
    }
    int status = 0;
    std::string out = tool("pack src -o wirlo.res", &status);
    ASSERT_EQ(status, 0) << out;
    out = tool("pack src -o raw.res --raw", &status);
    ASSERT_EQ(status, 0) << out;
    for (const auto& c : cases) {
        EXPECT_EQ(member_bytes("wirlo.res", c.name), c.packed) << c.name;
        EXPECT_EQ(member_bytes("raw.res", c.name), c.source) << c.name << " with --raw";
    }
}

TEST(WirloDisk, EveryCharacterWithoutAWindows1250FormIsNamedAndNothingIsPacked)
{
    TempDir dir;
    fs::create_directories("src");
    // a.bml converts cleanly, so only b.bml and c.bml are reported, yet nothing at all is packed.
    write_text_file("src/a.bml", "<B>" + kPolishUtf8);
    // U+03A9 (Greek Omega) on line 3, column 5, after two-byte letters on the same line; a
    // second on the same line and a third in another file.
    write_text_file("src/b.bml",
                    "one\ntwo\n\xC5\x82\xC3\xB3"
                    "d \xCE\xA9 x \xE2\x82\xBD\n");
    write_text_file("src/c.bml", "\xF0\x9F\x99\x82\n");
    int status = 0;
    std::string out = tool("pack src -o wirlo.res", &status);
    // Columns count characters, not bytes. Two two-byte letters, "d" and a space put U+03A9 at
    // column 5, and " x " after it puts U+20BD at column 9.
    EXPECT_EQ(status, 1) << out;
    // check's FILE:LINE:COLUMN: error: lines, in the order of the files and within each.
    EXPECT_NE(out.find("src/b.bml:3:5: error: '\xCE\xA9' (U+03A9) has no Windows-1250 form\n"
                       "src/b.bml:3:9: error: '\xE2\x82\xBD' (U+20BD) has no Windows-1250 form\n"
                       "src/c.bml:1:1: error: '\xF0\x9F\x99\x82' (U+1F642) has no Windows-1250 form\n"
                       "wirlo-disk: pack: 3 characters have no Windows-1250 form; nothing written\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists("wirlo.res"));
    // No output file and no temporary: no name in the folder contains wirlo.res.
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("wirlo.res"), std::string::npos);

    // An archive already there stays as it was.
    write_text_file("wirlo.res", "the archive of yesterday");
    // The failed pack exits 1 again and leaves the existing archive's bytes as they were.
    EXPECT_EQ((tool("pack src -o wirlo.res", &status), status), 1);
    EXPECT_EQ(read_text_file("wirlo.res"), "the archive of yesterday");
}

TEST(WirloDisk, LeavesOutHiddenFilesBackupsTheReadersOwnFilesAndTheArchiveBeingWritten)
{
    TempDir dir;
    fs::create_directories("issue/.git/objects");
    fs::create_directories("issue/sub");
    write_text_file("issue/index.bml", "<B>index\n");
    write_text_file("issue/sub/page.bml", "<B>page\n");
    // Hidden files and folders, editor swap and ~ backups, wirlo.log, history.log and its
    // temporaries, and a file named like the archive with a suffix are all left out.
    for (const char* name : {".git/objects/ab", ".index.bml.swp", "index.bml~", "sub/.hidden.bml", "wirlo.log",
                             "history.log", "history.log.123.0.tmp", "wirlo.res.Ab12Cd"})
        write_text_file(std::string("issue/") + name, "not a member\n");
    int status = 0;
    // The second round runs with the first round's wirlo.res inside the folder, and that archive
    // is still not packed into itself.
    for (int round = 0; round < 2; ++round) {
        std::string out = tool("pack issue -o issue/wirlo.res", &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(member_list("issue/wirlo.res"), (std::vector<std::string>{"index.bml", "sub/page.bml"}))
            << "round " << round;
    }
    // Written elsewhere, the archive of the folder and its look-alike are files like any other
    // (an archive is packed only with --raw).
    std::string out = tool("pack issue -o other.res --raw", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(member_list("other.res"),
              (std::vector<std::string>{"index.bml", "sub/page.bml", "wirlo.res", "wirlo.res.Ab12Cd"}));
}

// An archive (by its magic, whatever its name) or an exported site below the folder is no page
// of the issue: each is named and nothing is written, unless --raw asks for the bytes as they are.
TEST(WirloDisk, PacksNoArchiveAndNoExportedSiteWithoutRaw)
{
    TempDir dir;
    fs::create_directories("issue/old");
    fs::create_directories("issue/site/img");
    write_text_file("issue/index.bml", "<B>index\n");
    // An archive stored under an unrelated name, found by its magic, and a site/ folder marked by
    // its manifest.
    write_archive("issue/old/backup.bin", {member("index.bml", "<B>yesterday\n")});
    write_text_file("issue/site/wirlo-web.manifest", "made by web\n");
    write_text_file("issue/site/index.html", "<p>page</p>\n");
    write_text_file("issue/site/img/index-0.png", "not really a picture\n");
    // notes.txt begins with only part of the magic, so it is packed as ordinary text and never
    // mentioned.
    write_text_file("issue/notes.txt", "|QVX is only the start of the magic\n");
    int status = 0;
    std::string out = tool("pack issue -o wirlo.res", &status);
    // Both problems are named, counted in one summary line, and nothing is written.
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("issue/old/backup.bin: error: a Wirlo archive, no member of an issue (--raw packs it)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("issue/site/wirlo-web.manifest: error: the folder site/ is a site exported by wirlo-disk web, "
                       "no part of an issue (--raw packs it)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("wirlo-disk: pack: 2 archives or sites are no part of an issue; nothing written\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("notes.txt"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists("wirlo.res"));

    // The folder itself an exported site.
    out = tool("pack issue/site -o site.res", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("issue/site/wirlo-web.manifest: error: the folder is a site exported by"), std::string::npos)
        << out;

    // With --raw, every file is packed, sorted by name, including the archive and the site.
    out = tool("pack issue -o wirlo.res --raw", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(member_list("wirlo.res"),
              (std::vector<std::string>{"index.bml", "notes.txt", "old/backup.bin", "site/img/index-0.png",
                                        "site/index.html", "site/wirlo-web.manifest"}));
}

// The timeouts here only keep a broken watch from hanging the run; they measure nothing.
TEST(WirloDisk, PackWatchPacksAgainAfterEachChange)
{
    TempDir dir;
    fs::create_directories("issue");
    write_text_file("issue/index.bml", "<B>index\n");
    // exec makes the watched pid the tool itself, so the SIGINT later reaches it and not only the
    // shell; all output goes to watch.log.
    ChildProcess watch = spawn_process(
        {"/bin/sh", "-c", "exec " + wirlo_disk_binary() + " pack --watch issue -o issue/wirlo.res >watch.log 2>&1"},
        dir.path(), {});
    ASSERT_GT(watch.pid, 0);
    // Polls every 10 ms, at most 3000 times (30 s), and on failure shows the log.
    auto wait_for = [&](const char* what, auto done) {
        for (int i = 0; i < 3000 && !done(); ++i) usleep(10000);
        EXPECT_TRUE(done()) << what << "\n" << read_text_file("watch.log");
    };
    // Counts lines in the log; each pack, whether it succeeds or fails, adds its own line.
    auto lines = [] {
        std::string log = read_text_file("watch.log");
        return std::count(log.begin(), log.end(), '\n');
    };
    wait_for("the first pack", [] { return member_bytes("issue/wirlo.res", "index.bml") == "<B>index\n"; });
    wait_for("its line", [&] { return lines() >= 1; });
    // Writing the archive into the folder it watches starts no pack of its own; such a loop
    // would have packed again many times within this second.
    sleep(1);
    EXPECT_EQ(lines(), 1) << read_text_file("watch.log");

    // A new page triggers another pack, and its UTF-8 text arrives converted.
    write_text_file("issue/news.bml", "<B>" + kPolishUtf8);
    wait_for("the pack after a new page",
             [] { return member_bytes("issue/wirlo.res", "news.bml") == "<B>" + kPolish1250; });

    // A page that cannot be converted makes the pack fail. The archive keeps the two members of
    // the last successful pack, and bad.bml is not added.
    write_text_file("issue/bad.bml", "\xCE\xA9\n");
    wait_for("the line of a failed pack",
             [] { return read_text_file("watch.log").find("not packed") != std::string::npos; });
    EXPECT_EQ(member_list("issue/wirlo.res"), (std::vector<std::string>{"index.bml", "news.bml"}));

    // The watch ends on SIGINT with a result of 0 from stop_process. The log's pack lines all end
    // in "] ...", after a bracketed prefix.
    EXPECT_EQ(stop_process(watch, SIGINT), 0);
    const std::string log = read_text_file("watch.log");
    EXPECT_NE(log.find("] packed 1 members into issue/wirlo.res\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] packed 2 members into issue/wirlo.res\n"), std::string::npos) << log;
    EXPECT_NE(log.find("issue/bad.bml:1:1: error: '\xCE\xA9' (U+03A9) has no Windows-1250 form\n["), std::string::npos)
        << log;
    EXPECT_NE(log.find("] not packed: 1 character has no Windows-1250 form; nothing written\n"), std::string::npos)
        << log;
}

// The output replaces only a regular file (or a link to one) that is none of the files packed,
// and the order list is a regular file of bounded size: a FIFO, a device or a source page named
// by mistake is refused with one line and status 1, before anything is read or written.
TEST(WirloDisk, RefusesOutputsAndOrderListsItMustNotUse)
{
    TempDir dir;
    fs::create_directories("src");
    write_text_file("src/index.bml", "<B>index\n");
    write_text_file("src/first.bml", "<B>first\n");
    // The FIFO serves both as an output and as an order list; neither may be opened for reading or
    // writing.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    // Generated here: an order list of comments past the bound (2 MiB).
    write_text_file("big.txt", std::string(2 * 1024 * 1024, '#'));
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"src -o fifo", "fifo exists and is not a regular file; it is not replaced"},
        {"src -o src/first.bml", "src/first.bml is one of the files being packed (no archive); it is not replaced"},
        {"src -o x.res --order fifo", "the order list fifo is not a regular file"},
        {"src -o x.res --order /dev/zero", "the order list /dev/zero is not a regular file"},
        {"src -o x.res --order big.txt", "the order list big.txt is larger than 1024 KiB"},
        {"src -o x.res --order missing.txt", "cannot read the order list missing.txt: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The timeout only keeps a reader of a FIFO or a device from hanging the run.
        int status = run_command("timeout -s KILL 20 " + wirlo_disk_binary() + " pack " + c.args + " 2>&1", &out);
        // Each refusal must be exactly one line with status 1.
        EXPECT_EQ(status, 1) << c.args;
        EXPECT_EQ(out, std::string("wirlo-disk: pack: ") + c.says + "\n") << c.args;
    }
    // lstat checks the FIFO itself: it is still a FIFO, the source page is unchanged, and x.res
    // was never created.
    struct stat st {};
    ASSERT_EQ(lstat("fifo", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(read_text_file("src/first.bml"), "<B>first\n");
    EXPECT_FALSE(fs::exists("x.res"));

    // A link to a regular file, and the archive packed into the folder before, are replaced.
    write_text_file("old.res", "yesterday");
    // A link to a regular file is an allowed output. The archive inside the source folder is
    // packed twice, so the second run replaces an archive that already lies in the folder being
    // packed.
    fs::create_symlink("old.res", "link.res");
    int status = 0;
    for (const char* args : {"pack src -o link.res", "pack src -o src/wirlo.res", "pack src -o src/wirlo.res"}) {
        std::string out = tool(args, &status);
        EXPECT_EQ(status, 0) << args << ": " << out;
    }
    // Reading through the link gives the new archive: the source pages only, sorted, with no
    // "yesterday" text.
    EXPECT_EQ(member_list("link.res"), (std::vector<std::string>{"first.bml", "index.bml"}));
}

// A watched folder deleted and made again (a checkout, a restore) is said once and watched
// again when it is back: later saves are packed as before.
TEST(WirloDisk, PackWatchWatchesAFolderMadeAgain)
{
    TempDir dir;
    fs::create_directories("issue");
    write_text_file("issue/index.bml", "<B>index\n");
    // Here the output lies outside the watched folder, so deleting the folder leaves the archive
    // in place.
    ChildProcess watch = spawn_process(
        {"/bin/sh", "-c", "exec " + wirlo_disk_binary() + " pack --watch issue -o wirlo.res >watch.log 2>&1"},
        dir.path(), {});
    ASSERT_GT(watch.pid, 0);
    auto wait_for = [&](const char* what, auto done) {
        for (int i = 0; i < 3000 && !done(); ++i) usleep(10000);
        EXPECT_TRUE(done()) << what << "\n" << read_text_file("watch.log");
    };
    auto said = [](const char* text) {
        return [text] { return read_text_file("watch.log").find(text) != std::string::npos; };
    };
    wait_for("the first pack", [] { return member_bytes("wirlo.res", "index.bml") == "<B>index\n"; });
    fs::remove_all("issue");
    // Removing the folder must be reported once, and the watch waits for the folder to come back.
    wait_for("the line of the folder gone", said("] issue is gone; packing again when it comes back\n"));
    fs::create_directories("issue");
    write_text_file("issue/index.bml", "<B>again\n");
    // The folder made again is watched: both the restored page and a later save get packed.
    wait_for("the pack of the folder made again",
             [] { return member_bytes("wirlo.res", "index.bml") == "<B>again\n"; });
    write_text_file("issue/news.bml", "<B>news\n");
    wait_for("the pack after a save", [] { return member_bytes("wirlo.res", "news.bml") == "<B>news\n"; });
    EXPECT_EQ(stop_process(watch, SIGINT), 0);
    const std::string log = read_text_file("watch.log");
    // Searching for "gone" again after its first match must find nothing, so the line appeared
    // only once.
    EXPECT_EQ(log.find("gone", log.find("gone") + 1), std::string::npos) << "said once\n" << log;
}
