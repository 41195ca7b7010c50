// xvfb_support.h -- the built reader run under Xvfb: X calls, screenshots of its window, polls
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "test_support.h"

// A rectangle in screen or window pixels; width 0 means none.
struct ScreenArea {
    int x = -1, y = -1, width = 0, height = 0;
};

constexpr int kReaderWidth = 640;
constexpr int kReaderHeight = 480;
// The reader's whole 640x480 screen.
constexpr ScreenArea kWholeScreen{0, 0, kReaderWidth, kReaderHeight};

// True when xvfb-run, xdotool and ImageMagick's import can all be run.
bool xvfb_tools_present();
// Where the skin puts button `name` and how big one of its two pictures is, read the way the
// reader reads it (the archive must be open); width 0 when the skin has no such button.
ScreenArea skin_button(const char* skin, const char* name);
// A 640x480 picture file as packed RGB bytes; empty when it cannot be read or has another size.
std::vector<std::uint8_t> read_rgb(const std::string& png);
// How many pixels of area differ in any byte between two 640x480 RGB pictures.
int differing_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const ScreenArea& area);
// Asks done() every tenth of a second until it holds or seconds have passed; whether it held.
bool poll(double seconds, const std::function<bool()>& done);
// Runs an X command line, bounded so that a lost window fails instead of hanging; its status.
int x_call(const std::string& command, std::string* output = nullptr);
// What the screen shows in frame (also kept as png), or empty when it cannot be taken whole. A
// frame of a window shown at a whole factor is sampled down to the reader's 640x480 pixels.
std::vector<std::uint8_t> screenshot(const ScreenArea& frame, const std::string& png);
// True when the panel and viewport background is drawn (a band across them is not black).
bool panel_drawn(const std::vector<std::uint8_t>& rgb);
// The setup dialog's caption, by which tests find its window.
constexpr const char* kSetupDialogCaption = "Wirlo #5 - Setup";
// A visible window whose name holds name, or "" (the last one xdotool lists).
std::string visible_window(const char* name);
// Presses the setup dialog's default button when its window shows; whether it showed.
bool answer_setup_dialog();
// Waits up to seconds for the reader's window (640x480 or a whole multiple) to show its panel,
// answering the setup dialog; where the window lies, or width 0 when the reader ended first
// (*ended then holds its status) or nothing showed.
ScreenArea wait_for_reader_window(ChildProcess& reader, const std::string& png, double seconds, int* ended);
// Runs test `test` of this same test program again inside a fresh X server (of screen, as
// Xvfb's -screen takes it), with WIRLO_XVFB_SESSION=folder in its environment; its exit
// status, its output into *output.
int run_test_in_xvfb(const std::string& test, const std::string& folder, std::string* output,
                     const std::string& screen = "1024x768x24");
// The reader's window found by its title: its place, or width 0.
ScreenArea reader_window_frame();
// The folder of the session when this run is the one inside the X server, otherwise null.
const char* xvfb_session_folder();
// Waits up to 20 s for the reader to end by itself after `what` (a key or a button) and
// expects the status of a normal run; a reader still running is stopped and fails the test.
void expect_reader_exits(ChildProcess& reader, const char* what);

// The opening of every test that drives the real reader under Xvfb. Inside the X server's
// session the test body is session(folder) and nothing more, with this build's dialog module;
// outside it the test skips without the Xvfb tools and needs the packed sample issue, whose path
// it leaves in `issue`.
#define WIRLO_XVFB_TEST_OPENING(session)                                          \
    if (const char* sessionFolder = xvfb_session_folder()) {                      \
        platform_dialogs_use_module_folder(WIRLO_BINARY_DIR);                     \
        session(sessionFolder);                                                   \
        return;                                                                   \
    }                                                                             \
    const std::string issue = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res"; \
    if (!xvfb_tools_present()) GTEST_SKIP() << "no Xvfb tools";                   \
    ASSERT_TRUE(std::filesystem::exists(issue)) << "build the wirlo-issue target first: " << issue
