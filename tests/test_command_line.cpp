// test_command_line.cpp -- the reader's arguments: options, the issue's folder, the state folder
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/command_line.h"
#include "platform/presentation.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// Builds an argv the way main receives it and hands it to command_line_parse. Because args is a
// copy taken by value, a.data() gives the writable char* that argv needs. Those pointers stay
// valid until the call returns.
CommandLine parse(std::vector<std::string> args)
{
    // Puts a program name in argv[0], so the options under test begin at index 1 as they would
    // from a shell.
    args.insert(args.begin(), "wirlo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return command_line_parse(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(CommandLine, OptionsFoldersAndTheTailLeftOver)
{
    // The expectations treat "issue" and "issue/wirlo.res" as existing paths, so the relative
    // names in the cases resolve against the folder made here.
    TempDir dir;
    std::filesystem::create_directories(dir.file("issue"));
    write_text_file(dir.file("issue/wirlo.res"), "x");
    write_text_file(dir.file("issue/other.res"), "x");
    // Puts a real file named "-x" beside the issue. The cases still expect "-x" to land in the
    // tail, so the switch is never taken for an issue path.
    write_text_file(dir.file("-x"), "a file named like the switch");
    // One row per argument list. folder is the issue folder found, tail is the leftover -x
    // switches joined by single spaces, and run is the expected skipSetupDialog. For example,
    // {"-x", "issue", "--run"} gives folder "issue", tail "-x" and run 1, because switches may
    // stand before or after the folder.
    struct Case {
        std::vector<std::string> args;
        std::string folder;
        std::string tail;
        int run;
    } cases[] = {
        {{}, "", "", 0},
        {{"-x"}, "", "-x", 0},
        {{"issue"}, "issue", "", 0},
        {{"issue", "-x"}, "issue", "-x", 0},
        {{"-x", "issue", "--run"}, "issue", "-x", 1},
        {{"issue/wirlo.res"}, "issue", "", 0},
        {{"issue/other.res"}, "issue", "", 0},
        {{"--run"}, "", "", 1},
        {{"--scale", "2", "issue"}, "issue", "", 0},
        {{"--default-issue", "issue"}, "issue", "", 0},
        {{"--default-issue=issue", "-x"}, "issue", "-x", 0},
        {{"-x", "-x"}, "", "-x -x", 0},
    };
    for (const auto& c : cases) {
        CommandLine line = parse(c.args);
        std::string shown;
        // Joins the arguments into one string so a failing expectation names the case that broke.
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(line.folder, c.folder) << shown;
        EXPECT_EQ(line.tail, c.tail) << shown;
        EXPECT_EQ(line.skipSetupDialog, c.run) << shown;
        // Adds help and version together so a single check proves both stay 0 for every ordinary
        // argument list.
        EXPECT_EQ(line.help + line.version, 0) << shown;
        // The concatenation is empty only when usageError and issueError are both empty.
        EXPECT_EQ(line.usageError + line.issueError, "") << shown;
    }
    // The desktop entry's way: --run, and the setup dialog all the same on a first run.
    CommandLine desktop = parse({"--run", "--first-run-setup"});
    // --first-run-setup is its own flag: it is set beside --run, and the next line shows that
    // --run alone leaves it 0.
    EXPECT_EQ(desktop.skipSetupDialog, 1);
    EXPECT_EQ(desktop.firstRunSetup, 1);
    EXPECT_EQ(parse({"--run"}).firstRunSetup, 0);
    // namedFile keeps the archive path exactly as given. diskName keeps only its last component,
    // and a bare folder gets wirlo.res.
    EXPECT_EQ(parse({"issue/wirlo.res"}).namedFile, "issue/wirlo.res");
    EXPECT_EQ(parse({"issue/wirlo.res"}).diskName, "wirlo.res");
    EXPECT_EQ(parse({"issue"}).diskName, "wirlo.res");
    // An archive of any name is the archive read (a file manager opens any issue).
    EXPECT_EQ(parse({"issue/other.res"}).diskName, "other.res");
    // The issue named wins over the default one, whichever comes first.
    EXPECT_EQ(parse({"--default-issue", "nothing-here", "issue/other.res"}).diskName, "other.res");
    // The named archive makes a missing default issue harmless: no issueError is set, even when
    // --default-issue comes after the archive.
    EXPECT_EQ(parse({"issue/other.res", "--default-issue", "nothing-here"}).issueError, "");
    EXPECT_EQ(parse({"--default-issue", "issue/other.res"}).diskName, "other.res");
    // -1 marks a scale that was not given. 0 to 8 and fit are accepted; the table of wrong input
    // rejects 9, -1, "2x", an empty value and "Fit".
    EXPECT_EQ(parse({}).scale, -1);
    EXPECT_EQ(parse({"--scale", "0"}).scale, 0);
    EXPECT_EQ(parse({"--scale=8"}).scale, 8);
    EXPECT_EQ(parse({"--scale", "fit"}).scale, kScaleFit);
    // screenshotScale follows the same pattern: -1 when absent, 0 for raw and kScreenshotShown for
    // shown.
    EXPECT_EQ(parse({}).screenshotScale, -1);
    EXPECT_EQ(parse({"--screenshot-scale", "raw"}).screenshotScale, 0);
    EXPECT_EQ(parse({"--screenshot-scale=shown"}).screenshotScale, kScreenshotShown);
    // --help is still reported when a later switch follows it.
    EXPECT_EQ(parse({"--help", "-x"}).help, 1);
    EXPECT_EQ(parse({"-h"}).help, 1);
    EXPECT_EQ(parse({"--version"}).version, 1);
    EXPECT_EQ(parse({"--window"}).screen, ScreenChoice::Window);
    EXPECT_EQ(parse({"--fullscreen", "issue"}).screen, ScreenChoice::FullScreen);
    EXPECT_EQ(parse({"--verbose"}).verbose, 1);

    // What cannot be read is an error of the issue; what cannot be meant, of the usage.
    std::filesystem::create_directories(dir.file("empty"));
    // Makes a FIFO so the parser can be fed a path that exists but is no regular file. ASSERT
    // stops the test here if mkfifo fails.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.file("fifo-holder"));
    ASSERT_EQ(mkfifo(dir.file("fifo-holder/wirlo.res").c_str(), 0600), 0);
    // A folder named wirlo.res inside a folder. The holder exists, but its archive is no regular
    // file.
    std::filesystem::create_directories(dir.file("folder-holder/wirlo.res"));
    // issueError covers paths that exist or not but cannot be read as an archive. usageError
    // covers arguments the parser cannot accept at all. Each row expects exactly one of the two to
    // be non-empty.
    struct Wrong {
        std::vector<std::string> args;
        const char* issueError;
        const char* usageError;
    } wrong[] = {
        {{"nothing-here"}, "nothing-here does not exist", ""},
        {{"-x", "nothing-here"}, "nothing-here does not exist", ""},
        {{"empty"}, "empty is not a folder holding wirlo.res", ""},
        // Neither a device, a FIFO nor a folder is an archive, named or in the folder named.
        {{"/dev/zero"}, "/dev/zero is not a regular file", ""},
        {{"fifo"}, "fifo is not a regular file", ""},
        {{"fifo-holder"}, "fifo-holder/wirlo.res is not a regular file", ""},
        {{"folder-holder"}, "folder-holder/wirlo.res is not a regular file", ""},
        {{"--default-issue", "/dev/null"}, "/dev/null is not a regular file", ""},
        {{"--bogus"}, "", "unknown option '--bogus'"},
        {{"-X"}, "", "unknown option '-X'"},
        {{"issue", "."}, "", "one issue at a time: '.' is one too many"},
        {{"--default-issue", "nothing-here"}, "nothing-here does not exist", ""},
        {{"--scale", "9"}, "", "--scale takes a whole number from 0 to 8 or fit, not '9'"},
        {{"--scale", "-1"}, "", "--scale takes a whole number from 0 to 8 or fit, not '-1'"},
        {{"--scale=2x"}, "", "--scale takes a whole number from 0 to 8 or fit, not '2x'"},
        {{"--scale="}, "", "--scale takes a whole number from 0 to 8 or fit, not ''"},
        {{"--scale"}, "", "--scale needs a value: --scale N|fit"},
        {{"--scale", "Fit"}, "", "--scale takes a whole number from 0 to 8 or fit, not 'Fit'"},
        {{"--screenshot-scale", "big"}, "", "--screenshot-scale takes raw or shown, not 'big'"},
        {{"--run="}, "", "unknown option '--run='"},
    };
    for (const auto& w : wrong) {
        CommandLine line = parse(w.args);
        // Only the first argument goes into the failure message, which is enough to tell the rows
        // apart.
        EXPECT_EQ(line.issueError, w.issueError) << w.args[0];
        EXPECT_EQ(line.usageError, w.usageError) << w.args[0];
    }
}

TEST(CommandLine, StateFolderFollowsXdgStateHomeThenHome)
{
    // Saves both variables first because setenv and unsetenv change the environment of the whole
    // test process, which later tests read.
    std::string savedState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct Case {
        // A null state leaves XDG_STATE_HOME unset. The rows show that an unset, empty or relative
        // value all fall back to HOME/.local/state, and that with neither variable set the result
        // is an empty string.
        const char* state;  // null: unset
        const char* home;
        const char* expected;
    } cases[] = {
        {"/s", "/h", "/s/wirlo5"},
        {nullptr, "/h", "/h/.local/state/wirlo5"},
        {"relative", "/h", "/h/.local/state/wirlo5"},  // a relative XDG path is to be ignored
        {"", "/h", "/h/.local/state/wirlo5"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        if (c.state) setenv("XDG_STATE_HOME", c.state, 1);
        else unsetenv("XDG_STATE_HOME");
        if (c.home) setenv("HOME", c.home, 1);
        else unsetenv("HOME");
        EXPECT_EQ(command_line_state_folder(), c.expected) << (c.state ? c.state : "(unset)");
    }
    // Restores the saved values. A value that was saved as empty comes back unset rather than set
    // to an empty string.
    if (savedState.empty()) unsetenv("XDG_STATE_HOME");
    else setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(ReaderArguments, HelpAndVersionPrintAndExitZero)
{
    std::string out;
    // run_command returns the exit status of the built binary and captures its output in out.
    EXPECT_EQ(run_command(wirlo_binary() + " --help", &out), 0);
    // The usage names every option, as the README's synopsis does.
    EXPECT_EQ(
        out.rfind(
            "usage: wirlo [DIR | FILE.res] [--run] [--first-run-setup] [--window | --fullscreen] [--scale N|fit]\n"
            "             [--screenshot-scale raw|shown] [--default-issue ISSUE] [--verbose] [-x]\n",
            0),
        0u)
        << out;
    // The README holds the same synopsis as an indented block, with the second line aligned under
    // the name instead of under "usage:".
    const std::string readme = read_text_file(std::string(WIRLO_SOURCE_DIR) + "/README.md");
    EXPECT_NE(
        readme.find("    wirlo [DIR | FILE.res] [--run] [--first-run-setup] [--window | --fullscreen] [--scale N|fit]\n"
                    "          [--screenshot-scale raw|shown] [--default-issue ISSUE] [--verbose] [-x]\n"),
        std::string::npos);
    EXPECT_NE(out.find("--run"), std::string::npos) << out;
    EXPECT_EQ(run_command(wirlo_binary() + " -h", &out), 0);
    EXPECT_NE(out.find("--fullscreen"), std::string::npos) << out;
    EXPECT_EQ(run_command(wirlo_binary() + " --version", &out), 0);
    EXPECT_EQ(out.rfind("wirlo ", 0), 0u) << out;
    // One name: the reader the issues are made for, as the window's title and the log name it.
    EXPECT_NE(out.find("reads issues made for DWirlo 0.2.38"), std::string::npos) << out;
    // kVersionText must begin with the same reader name and version that --version prints.
    EXPECT_EQ(std::string(kVersionText).rfind("DWirlo 0.2.38 ", 0), 0u);
}

TEST(ReaderArguments, ANamedFolderIsEnteredSoTheLogGoesBesideTheIssue)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("issue"));
    // Dummy SDL drivers let the binary start without a display or sound device. XDG_CONFIG_HOME
    // keeps its settings inside the temporary folder.
    std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + dir.file("config") + " ";
    // A damaged archive there: the reader says so in the log of that folder.
    write_text_file(dir.file("issue/wirlo.res"), "not an archive");
    std::string out;
    // A damaged archive makes the binary exit with status 1.
    EXPECT_EQ(run_command(env + wirlo_binary() + " " + dir.file("issue"), &out), 1) << out;
    EXPECT_NE(read_text_file(dir.file("issue/wirlo.log")).find("wasnt found!"), std::string::npos);
    // No log appears in the temporary folder itself, which shows the log follows the issue's
    // folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("wirlo.log")));
    // A file of another name is the archive read, and the one blamed when it is no issue.
    write_text_file(dir.file("issue/notes.txt"), "x");
    EXPECT_EQ(run_command(env + wirlo_binary() + " " + dir.file("issue/notes.txt"), &out), 1) << out;
    EXPECT_NE(out.find(dir.file("issue/notes.txt") + " is damaged"), std::string::npos) << out;
    // The log names the disk by its file name alone, not by the whole path.
    EXPECT_NE(read_text_file(dir.file("issue/wirlo.log")).find("loading virtual disk 'notes.txt'"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("wirlo.log")));
}

// Installed, the archive is read-only in a folder its owner may write (so that a prefix of
// one's own can be removed); even where the folder can be written, as by root, nothing is
// written beside an archive nobody may write.
TEST(ReaderArguments, AReadOnlyArchiveSendsTheLogToTheStateFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("issue"));
    write_text_file(dir.file("issue/sample.res"), "not an archive");
    // Read-only for everyone, while the folder that holds the archive stays writable. The log must
    // still leave the issue's folder.
    std::filesystem::permissions(dir.file("issue/sample.res"), std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::group_read |
                                                                   std::filesystem::perms::others_read);
    std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + dir.file("config") +
                      " XDG_STATE_HOME=" + dir.file("state") + " ";
    std::string out;
    EXPECT_EQ(run_command(env + wirlo_binary() + " --default-issue " + dir.file("issue/sample.res"), &out), 1) << out;
    EXPECT_NE(out.find("holds a read-only issue; the log and history.log go to " + dir.file("state") + "/wirlo5"),
              std::string::npos)
        << out;
    // The state folder is XDG_STATE_HOME plus "/wirlo5", the same rule that
    // command_line_state_folder was tested on above.
    EXPECT_NE(read_text_file(dir.file("state/wirlo5/wirlo.log")).find("wasnt found!"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("issue/wirlo.log")));
}

TEST(ReaderArguments, AReadOnlyIssueFolderSendsTheLogToTheStateFolder)
{
    // Root may create files in a folder without write permission, so the redirect would never
    // happen for root.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    std::filesystem::create_directories(dir.file("issue"));
    write_text_file(dir.file("issue/wirlo.res"), "not an archive");
    // Read and search only: the archive can be opened, but nothing can be created beside it.
    std::filesystem::permissions(dir.file("issue"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + dir.file("config") +
                      " XDG_STATE_HOME=" + dir.file("state") + " ";
    std::string out;
    EXPECT_EQ(run_command(env + wirlo_binary() + " " + dir.file("issue"), &out), 1) << out;
    EXPECT_NE(out.find(dir.file("state") + "/wirlo5"), std::string::npos) << out;
    EXPECT_NE(read_text_file(dir.file("state/wirlo5/wirlo.log")).find("wasnt found!"), std::string::npos);
    // Gives write permission back so the entries in the folder can be removed again.
    std::filesystem::permissions(dir.file("issue"), std::filesystem::perms::owner_all);
}

// The state folder takes the log only when it is a real folder of the user's own: a planted
// link would send the log (and a chmod) wherever it points.
TEST(CommandLine, TheStateFolderMustBeARealFolderOfTheUsersOwn)
{
    TempDir dir;
    std::string reason;
    // The parent "state" does not exist yet, so success here means any missing folders above
    // wirlo5 are created too.
    EXPECT_TRUE(command_line_make_state_folder(dir.file("state/wirlo5"), &reason)) << reason;
    // The folder made is limited to owner read, write and search, with no bits for group or
    // others.
    EXPECT_EQ(std::filesystem::status(dir.file("state/wirlo5")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    std::filesystem::create_directories(dir.file("target"));
    // Opens the target to everyone first, so that any chmod made through the link would show up as
    // a change.
    std::filesystem::permissions(dir.file("target"), std::filesystem::perms::all);
    std::filesystem::create_directory_symlink(dir.file("target"), dir.file("linked"));
    EXPECT_FALSE(command_line_make_state_folder(dir.file("linked"), &reason));
    EXPECT_EQ(reason, "it is not a folder but a link or a file");
    EXPECT_EQ(std::filesystem::status(dir.file("target")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::all)
        << "the link's target is left alone";

    // Only root can hand a folder to another user.
    if (geteuid() == 0) {
        std::filesystem::create_directories(dir.file("theirs"));
        // Hands the folder to another numeric user and group, which only root can do.
        ASSERT_EQ(chown(dir.file("theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(command_line_make_state_folder(dir.file("theirs"), &reason));
        EXPECT_EQ(reason, "it belongs to another user");
    }
}
