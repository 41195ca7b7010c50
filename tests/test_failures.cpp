// test_failures.cpp -- how runs of the real reader end when something goes wrong: the exit
// status, the one line on stderr and what is left in the folder
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the real reader binary through a shell, in a fresh TempDir for each case, and checks how
// each failing run ends: its exit status, its exact stderr text and the set of files left in the
// issue folder. run_reader makes the run headless and points config and state beside the issue
// folder. It captures stdout, stderr and the status in files, with a KILL timeout of kHangSeconds
// so a hanging reader still yields a status. Damaged archives are made from the bytes of
// small_issue: two pages, a font, a panel description and its background picture. The other two
// tests read wirlo.log itself, to show it is written as the run goes and how a failing page ends
// it.
constexpr double kHangSeconds = 30;

// One settings file for every run, with covers, page effects, music and history all 0.
const char* const kSettings =
    "[wirlo5]\npanel=0\nformat=1\nmusic=0\nmode=0\ncursor=0\nsleep=2000\npagefx=0\n"
    "covers=0\nhistory=0\nbta=1\nbtb=0\nbtc=2\n";

// info lets a case replace the second page, as the cases with a missing picture do.
std::vector<ArchiveMember> small_issue(const std::string& info = "<B>about\n")
{
    return {member("index.bml", "<B>hello\n"), member("info.bml", info), member("font1.bmp", font_bmp()),
            member("panel.sdl", "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n"),
            member("bg.bmp", bmp_filled(640, 480, 0x00336699))};
}

// The archive bytes of small_issue, to be damaged by a case.
std::string small_issue_bytes()
{
    // The archive is written by its relative name inside a scratch TempDir and read back as a
    // string of bytes.
    TempDir scratch;
    write_archive("wirlo.res", small_issue());
    return read_text_file("wirlo.res");
}

struct ReaderRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the reader in the issue folder dir/issue with args; config and state live beside it,
// so the issue folder holds only what the run left.
ReaderRun run_reader(const TempDir& dir, const std::string& args, const std::string& extraEnv)
{
    // extraEnv comes after the defaults, so a case can override SDL_VIDEODRIVER and DISPLAY, or
    // clear them with an empty assignment.
    std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + dir.file("config") +
                      " XDG_STATE_HOME=" + dir.file("state") + " " + extraEnv + " ";
    // timeout sends KILL after kHangSeconds, and $? is written to status.txt whether the reader
    // ends or is killed.
    std::string command = "cd " + dir.file("issue") + " && " + env + "timeout -s KILL " +
                          std::to_string(static_cast<int>(kHangSeconds)) + " " + wirlo_binary() + " " + args + " >" +
                          dir.file("out.txt") + " 2>" + dir.file("err.txt") + "; echo $? >" + dir.file("status.txt");
    ReaderRun run;
    run_command("(" + command + ")");
    // The "0" prefix makes an empty status file read as 0 instead of making stoi throw; "1\n"
    // reads as "01", that is 1.
    run.status = std::stoi("0" + read_text_file(dir.file("status.txt")));
    run.out = read_text_file(dir.file("out.txt"));
    run.err = read_text_file(dir.file("err.txt"));
    return run;
}

std::set<std::string> files_in(const std::string& folder)
{
    std::set<std::string> names;
    // Names only, with no path, so the sets compare against plain file names.
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

}  // namespace

TEST(Failures, EachEndsWithItsStatusOneStderrLineAndNothingStray)
{
    // The intact archive bytes, made once; the damage cases write altered copies of them.
    const std::string sound = small_issue_bytes();
    struct Case {
        const char* what;
        std::function<void()> make;  // run in the issue folder
        std::string args;
        int status;
        std::string err;  // the stderr line; "%D" stands for the issue folder
        std::set<std::string> left;
        std::string env = "";  // more environment, after the headless defaults
    };
    // A folder, FIFO or device given as the issue fails before any log exists, hence "(log: none
    // written)". Failures inside a readable folder name the log in the issue folder.
    std::vector<Case> cases = {
        {"missing archive",
         [] {},
         "--run",
         1,
         "wirlo: %D/wirlo.res was not found (log: %D/wirlo.log)\n",
         {"wirlo.log"}},
        {"damaged magic",
         [&] { write_text_file("wirlo.res", "|QVXfs1.0|" + sound.substr(10)); },
         "--run",
         1,
         "wirlo: %D/wirlo.res is damaged: not a Wirlo archive (bad magic) (log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log"}},
        // Without a screen the line is all: no second line for the box that cannot show.
        {"damaged, with no display",
         [&] { write_text_file("wirlo.res", "|QVXfs1.0|" + sound.substr(10)); },
         "--run",
         1,
         "wirlo: %D/wirlo.res is damaged: not a Wirlo archive (bad magic) (log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log"},
         "SDL_VIDEODRIVER= DISPLAY= WAYLAND_DISPLAY="},
        {"damaged, with a display that does not answer",
         [&] { write_text_file("wirlo.res", "|QVXfs1.0|" + sound.substr(10)); },
         "--run",
         1,
         "wirlo: %D/wirlo.res is damaged: not a Wirlo archive (bad magic) (log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log"},
         "SDL_VIDEODRIVER= DISPLAY=:59999 WAYLAND_DISPLAY="},
        {"bad CRC",
         [&] {
             std::string bad = sound;
             // The flipped byte keeps the file's length, so only the CRC check can catch it.
             bad[bad.size() - 10] ^= 0x55;
             write_text_file("wirlo.res", bad);
         },
         "--run",
         1,
         "wirlo: %D/wirlo.res is damaged: CRC-32 trailer does not match (log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log"}},
        {"truncated",
         [&] { write_text_file("wirlo.res", sound.substr(0, 300)); },
         "--run",
         1,
         "wirlo: %D/wirlo.res is damaged: file shorter than its directory (log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log"}},
        {"a folder named wirlo.res",
         [] { fs::create_directory("wirlo.res"); },
         "--run",
         1,
         "wirlo: %D/wirlo.res is not a regular file (log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log"}},
        {"missing picture of a page",
         [] { write_archive("wirlo.res", small_issue("<IMG NAME=missing.bmp>\n")); },
         "--run",
         1,
         "wirlo: Error while loading bitmap - [missing.bmp] - probably file not found (log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log"}},
        {"an export that cannot write its articles",
         [] {
             // Articles is a symbolic link to a real folder, which the export will not write
             // through. Both names stay behind.
             write_archive("wirlo.res", small_issue());
             fs::create_directory("elsewhere");
             fs::create_directory_symlink("elsewhere", "Articles");
         },
         "-x --run",
         1,
         "Wirlo engine: Wirlo will extract all articles... click ok\n"
         "wirlo: Could not write the article 'index.bml' to Articles/index.txt: the folder is a symbolic link "
         "(log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log", "Articles", "elsewhere"}},
        {"no display",
         [] { write_archive("wirlo.res", small_issue()); },
         "--run",
         1,
         "wirlo: cannot open a display: x11 not available (log: %D/wirlo.log)\n",
         {"wirlo.res", "wirlo.log"},
         "SDL_VIDEODRIVER=x11 DISPLAY= WAYLAND_DISPLAY="},
        {"a FIFO named as the issue",
         [] { ASSERT_EQ(mkfifo("fifo", 0600), 0); },
         "fifo",
         1,
         "wirlo: fifo is not a regular file (log: none written)\n",
         {"fifo"}},
        {"a device named as the issue",
         [] {},
         "/dev/zero",
         1,
         "wirlo: /dev/zero is not a regular file (log: none written)\n",
         {}},
        {"a FIFO in the archive's place of the folder named",
         [] { ASSERT_EQ(mkfifo("wirlo.res", 0600), 0); },
         ".",
         1,
         "wirlo: ./wirlo.res is not a regular file (log: none written)\n",
         {"wirlo.res"}},
        {"-h", [] {}, "-h", 0, "", {}},
        {"a folder that does not exist",
         [] {},
         "/nonexistent",
         1,
         "wirlo: /nonexistent does not exist (log: none written)\n",
         {}},
        {"an unknown option",
         [] {},
         "--bogus",
         2,
         "wirlo: unknown option '--bogus'\n"
         "usage: wirlo [DIR | FILE.res] [--run] [--first-run-setup] [--window | --fullscreen] [--scale N|fit]\n"
         "             [--screenshot-scale raw|shown] [--default-issue ISSUE] [--verbose] [-x]\n"
         "Try 'wirlo --help' for more.\n",
         {}},
    };
    // Root reads any file: an unreadable archive can only be made for another user.
    if (geteuid() != 0) {
        // Skipped when running as root: chmod 0 only stops a non-root user from reading the file.
        cases.push_back({"unreadable archive",
                         [&] {
                             write_text_file("wirlo.res", sound);
                             chmod("wirlo.res", 0);
                         },
                         "--run",
                         1,
                         "wirlo: %D/wirlo.res cannot be read: Permission denied (log: %D/wirlo.log)\n",
                         {"wirlo.res", "wirlo.log"}});
    }
    // Each case gets fresh folders and settings. make runs inside the issue folder, then the
    // working folder moves back to the root of dir before the reader runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir.file("issue"));
        fs::create_directories(dir.file("config/wirlo5"));
        write_text_file(dir.file("config/wirlo5/settings.ini"), kSettings);
        fs::current_path(dir.file("issue"));
        c.make();
        fs::current_path(dir.path());
        fs::remove(dir.file("out.txt"));
        ReaderRun run = run_reader(dir, c.args, c.env);
        EXPECT_EQ(run.status, c.status) << run.err;
        std::string expected = c.err;
        // Every %D is replaced, since the folder usually appears twice in a line.
        for (std::size_t at; (at = expected.find("%D")) != std::string::npos;)
            expected.replace(at, 2, dir.file("issue"));
        EXPECT_EQ(run.err, expected);
        // The issue folder must hold exactly c.left, and neither a log nor a state folder may
        // appear at the root of dir.
        EXPECT_EQ(files_in(dir.file("issue")), c.left);
        EXPECT_FALSE(fs::exists(dir.file("wirlo.log"))) << "a log outside the issue's folder";
        EXPECT_FALSE(fs::exists(dir.file("state"))) << "the state folder is for read-only issues";
    }
}

// The log is written through as the run goes: a reader killed outright leaves every line it
// wrote up to then, here all of start-up.
TEST(Failures, AKilledReaderLeavesItsLogCompleteUpToThatMoment)
{
    TempDir dir;
    write_archive("wirlo.res", small_issue());
    fs::create_directories(dir.file("config/wirlo5"));
    write_text_file(dir.file("config/wirlo5/settings.ini"), kSettings);
    ChildProcess reader =
        spawn_process({wirlo_binary(), "--run"}, dir.path(),
                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + dir.file("config")});
    // A buffered log would stay empty here until the reader ends.
    const std::string lastStartUpLine = "] loading bitmap 'bg.bmp' 640x480\n";
    std::string log;
    // Polls every 50 ms, up to 400 times (about 20 s), until the last start-up line is in the log.
    for (int i = 0; i < 400 && log.find(lastStartUpLine) == std::string::npos; ++i) {
        usleep(50 * 1000);
        log = read_text_file(dir.file("wirlo.log"));
    }
    // Start-up ends soon after the skin; the reader then idles and writes nothing more.
    ASSERT_EQ(wait_process(reader, 1.0), -2) << "the reader ended by itself";
    std::string before = read_text_file(dir.file("wirlo.log"));
    EXPECT_EQ(stop_process(reader, SIGKILL), 128 + SIGKILL);
    std::string after = read_text_file(dir.file("wirlo.log"));
    EXPECT_EQ(after, before);
    EXPECT_NE(after.find("] creating window\n"), std::string::npos) << after;
    EXPECT_NE(after.find(lastStartUpLine), std::string::npos) << after;
    // The log ends on a whole line, with no partial write left.
    EXPECT_EQ(after.back(), '\n') << after;
}

// A page that fails is ended at the reader's top, yet its log reads as when the failure ended
// the run on the spot: the line of the picture left open, the ERROR line right after it.
TEST(Failures, APageThatFailsEndsTheLogWithItsPictureAndTheErrorLine)
{
    TempDir dir;
    fs::create_directories(dir.file("issue"));
    fs::create_directories(dir.file("config/wirlo5"));
    write_text_file(dir.file("config/wirlo5/settings.ini"), kSettings);
    fs::current_path(dir.file("issue"));
    // info.bml is given the missing picture, so the failure comes from a page and not from the
    // skin.
    write_archive("wirlo.res", small_issue("<B>about<IMG NAME=missing.bmp>\n"));
    fs::current_path(dir.path());
    ReaderRun run = run_reader(dir, "--run", "");
    EXPECT_EQ(run.status, 1);
    const std::string log = read_text_file(dir.file("issue/wirlo.log"));
    // The loading line for the missing picture ends with a space and no size. The next line is the
    // ERROR line with an eight-character time stamp, and no deleting line for that picture may
    // follow.
    const std::regex end(
        "\\] loading bitmap 'missing\\.bmp' \n\\[[0-9:]{8}\\] ERROR: Error while loading bitmap - "
        "\\[missing\\.bmp\\] - probably file not found\n");
    EXPECT_TRUE(std::regex_search(log, end)) << log;
    EXPECT_EQ(log.find("deleting bitmap 'missing.bmp'"), std::string::npos) << log;
}
