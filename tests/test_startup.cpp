// test_startup.cpp -- the command tail and whole runs of the reader without a screen
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/main_loop.h"
#include "app/reader.h"
#include "app/startup.h"
#include "platform/window.h"
#include "test_support.h"

// The tail starts at the first non-blank after the program name, whether the name is bare or
// quoted, and a quoted name may be followed directly by the switch. The export switch is
// recognised only when the tail is exactly "-x": a trailing blank, upper case or extra letters all
// give 0, and so does an empty line.
TEST(CommandTail, SkipsTheProgramNameAndTheBlanksAfterIt)
{
    struct Case {
        const char* line;
        const char* tail;
        // The value command_tail_is_export is expected to return for this line's tail: 1 or 0.
        int exportSwitch;
    } cases[] = {
        {"wirlo -x", "-x", 1},
        {"wirlo   -x", "-x", 1},
        {"\"C:\\Program Files\\wirlo.exe\" -x", "-x", 1},
        {"\"C:\\Program Files\\wirlo.exe\"-x", "-x", 1},
        {"wirlo -x ", "-x ", 0},
        {"wirlo -X", "-X", 0},
        {"wirlo -xy", "-xy", 0},
        {"wirlo", "", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(command_tail(c.line), c.tail) << c.line;
        EXPECT_EQ(command_tail_is_export(command_tail(c.line)), c.exportSwitch) << c.line;
    }
}

// A program name with a blank in it comes back quoted, so command_tail can skip it whole and still
// find the switch after the single blank that joins the arguments.
TEST(CommandTail, RebuildsTheLineFromArguments)
{
    char name[] = "/opt/my games/wirlo";
    char x[] = "-x";
    char* argv[] = {name, x};
    std::string line = command_line_from_args(2, argv);
    EXPECT_EQ(line, "\"/opt/my games/wirlo\" -x");
    EXPECT_STREQ(command_tail(line.c_str()), "-x");
}

namespace {

// Dummy SDL video and audio drivers let the child run with no screen or sound device, and the
// config home inside the temporary folder keeps its settings out of the real one.
std::vector<std::string> headless_environment(const TempDir& dir)
{
    return {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + dir.file("config")};
}

}  // namespace

// GTK, GDK and GIO are loaded only with the dialog module, when a dialog or the desktop's
// opener is first needed: a run that needs neither starts without them.
TEST(ReaderBinary, LinksNoGtkNorGioOnlyItsDialogModuleDoes)
{
    std::string libraries, module;
    // ldd lists the shared libraries resolved when the binary loads. Finding SDL2 shows that the
    // listing worked before the absence of GTK, GDK, GIO and GObject is checked.
    ASSERT_EQ(run_command("ldd " + wirlo_binary(), &libraries), 0) << libraries;
    ASSERT_NE(libraries.find("libSDL2"), std::string::npos) << libraries;
    for (const char* name : {"libgtk-3", "libgdk-3", "libgio-2.0", "libgobject-2.0"})
        EXPECT_EQ(libraries.find(name), std::string::npos) << name << " in\n" << libraries;
    // readelf -d prints the module's NEEDED entries in brackets, so these finds check that the
    // dialog module itself links GTK and GIO.
    ASSERT_EQ(run_command("readelf -d " + std::string(WIRLO_BINARY_DIR) + "/wirlo-dialogs.so", &module), 0) << module;
    EXPECT_NE(module.find("[libgtk-3.so.0]"), std::string::npos) << module;
    EXPECT_NE(module.find("[libgio-2.0.so.0]"), std::string::npos) << module;
}

TEST(ReaderRun, WithoutTheDiskItEndsWithStatusOneAndSaysWhy)
{
    TempDir dir;
    ChildProcess reader = spawn_process({wirlo_binary()}, dir.path(), headless_environment(dir));
    // The temporary folder is the child's working folder and holds no wirlo.res, so the run must
    // end by itself with status 1 within the 20-second wait.
    EXPECT_EQ(wait_process(reader, 20), 1);
    std::string log = read_text_file("wirlo.log");
    EXPECT_NE(log.find("] ===> DWirlo 0.2.38 win32 (15.09.2002)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] loading virtual disk 'wirlo.res'\n"), std::string::npos) << log;
    const std::string last = "] virtual disk 'wirlo.res' wasnt found!\n";
    // Keeps the subtraction below from going past the start of a short log, where substr would
    // throw.
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    // No window is created, so the archive check comes before any window.
    EXPECT_EQ(log.find("creating window"), std::string::npos);
}

TEST(ReaderRun, OpensItsWindowAndShutsDownInOrderOnSigterm)
{
    TempDir dir;
    // The members a full start loads: the index and info pages, the font, a panel naming the
    // background bitmap and a 576x384 viewport at 32,48, and the 640x480 background itself.
    write_archive("wirlo.res",
                  {member("index.bml", "<B>hello\n"), member("info.bml", "<B>about\n"), member("font1.bmp", font_bmp()),
                   member("panel.sdl", "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n"),
                   member("bg.bmp", bmp_filled(640, 480, 0x00336699))});
    ChildProcess reader = spawn_process({wirlo_binary()}, dir.path(), headless_environment(dir));
    // -2 means the two-second wait ran out with the reader still running, which is what a started
    // reader should do.
    EXPECT_EQ(wait_process(reader, 2.0), -2) << "the reader ended by itself";
    // SIGTERM after the window is up must give exit status 0.
    EXPECT_EQ(stop_process(reader, SIGTERM), 0) << "after the window a stop closes it as the user would";
    std::string log = read_text_file("wirlo.log");
    EXPECT_NE(log.find("] creating window\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] loading bitmap 'bg.bmp' 640x480\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] shutting down directdraw\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // A final newline shows that the last log line was written whole.
    EXPECT_EQ(log.back(), '\n') << log;
}

namespace {

// The file that stderr is pointed at during each case; record_box reads it back.
std::string errFile;
std::string boxText;
std::string stderrAtBox;

// Installed as the message-box hook: it keeps the box text and flushes stderr first, so
// stderrAtBox holds everything written to the file at the moment the box opened.
void record_box(const char* text, const char*, int)
{
    boxText = text;
    std::fflush(stderr);
    stderrAtBox = read_text_file(errFile);
}

}  // namespace

// The stderr line of a failure is written before its box opens; the box says "Disk not found"
// for a missing archive and why for one that is there but cannot be read as an issue.
TEST(ReaderStart, TheBoxComesAfterTheLineAndNamesWhyTheArchiveIsNotRead)
{
    TempDir dir;
    // Absolute, because the reader names the full archive path both in its stderr line and in the
    // damaged-archive box.
    const std::string archive = std::filesystem::current_path().string() + "/wirlo.res";
    struct Case {
        const char* what;
        std::string content;  // "" for no archive at all
        std::string box;
    } cases[] = {
        {"missing", "", "Disk not found"},
        {"damaged", "|QVXfs1.0| and then nothing", archive + " is damaged: shorter than the archive header"},
    };
    errFile = dir.file("err.txt");
    platform_set_message_box_hook(record_box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's archive so that the missing case really has none.
        std::filesystem::remove("wirlo.res");
        if (!c.content.empty()) write_text_file("wirlo.res", c.content);
        boxText.clear();
        // Flushed before the redirect so that earlier output does not land in the case's file.
        std::fflush(stderr);
        // Saves descriptor 2, points it at the truncated file, then closes the spare descriptor;
        // the file stays open through fd 2.
        int saved = dup(2);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        close(err);
        int status = -1;
        // A fresh Reader for each case, so no state carries over from the one before.
        auto reader = std::make_unique<Reader>();
        // A failed start returns 0 and leaves exit status 1 in status.
        EXPECT_EQ(reader_start(*reader, "", &status), 0);
        // Flushed before descriptor 2 is restored, so every byte of the failure line reaches the
        // file.
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(boxText, c.box);
        const std::string line = read_text_file(errFile);
        // rfind at position 0 is a prefix test: the line must begin with "wirlo: " and the full
        // archive path.
        EXPECT_EQ(line.rfind("wirlo: " + archive, 0), 0u) << line;
        // Equality with the whole file shows that the line was complete before the box opened and
        // that nothing was added after it.
        EXPECT_EQ(stderrAtBox, line) << "the line, whole, before the box";
    }
    // Unhooks, so later tests open real boxes again.
    platform_set_message_box_hook(nullptr);
}
