// test_presentation_xvfb.cpp -- the built reader on a 1920x1080 X server: a window at 2x by
// default and 1x when asked, a click at the scaled place of a link, Alt+Enter to full screen and back
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "test_support.h"
#include "xvfb_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScreen = "1920x1080x24";
constexpr const char* kLink = "art_city.bml";  // "Kraków by night" on the contents page
// Where the 2x screen lies on the 1920x1080 desktop, windowed (centred) and full screen alike.
constexpr ScreenArea kTwiceShown{320, 60, 1280, 960};
// The skin's page area (the "viewport" of panel.sdl): the page and its position.
constexpr ScreenArea kViewport{32, 48, 576, 384};

// Windowed, the system pointer, no covers, page effect or music; the visited pages are kept.
HarnessSettings window_settings()
{
    HarnessSettings s;  // windowed, no covers, page effect or music already
    s.cursor = 0;
    return s;
}

ChildProcess start_reader(const std::string& folder, std::vector<std::string> args)
{
    args.insert(args.begin(), wirlo_binary());
    // SDL's X11 back end leaves a libdbus block behind, which a leak check would count.
    return spawn_process(args, folder,
                         {"XDG_CONFIG_HOME=" + folder + "/config", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11",
                          "ASAN_OPTIONS=detect_leaks=0"});
}

// Gives the reader time to draw the frames that follow an input.
void let_frames_pass(double seconds)
{
    poll(seconds, [] { return false; });
}

bool same_area(const ScreenArea& a, const ScreenArea& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Waits for the reader's window to lie at frame.
bool window_at(const ScreenArea& frame)
{
    return poll(10, [&] { return same_area(reader_window_frame(), frame); });
}

// Shots of the area, 640x480, until two in a row agree (the focus frame has faded, the page
// stands still); the last one.
std::vector<std::uint8_t> still_shot(const ScreenArea& area, const std::string& png)
{
    std::vector<std::uint8_t> last = screenshot(area, png);
    poll(15, [&] {
        std::vector<std::uint8_t> shot = screenshot(area, png);
        bool still = !shot.empty() && !last.empty() && differing_pixels(last, shot, kWholeScreen) == 0;
        last = std::move(shot);
        return still;
    });
    return last;
}

// A window of the given factor opens on the issue in folder; its frame, width 0 on failure.
ScreenArea open_window(ChildProcess& reader, const std::string& folder, int factor)
{
    int ended = -2;
    ScreenArea frame = wait_for_reader_window(reader, folder + "/started.png", 60, &ended);
    if (ended != -2 || frame.width == 0) {
        stop_process(reader, SIGTERM);
        ADD_FAILURE() << "no window showed the panel (status " << ended << ")";
        return ScreenArea{};
    }
    EXPECT_EQ(frame.width, 640 * factor);
    EXPECT_EQ(frame.height, 480 * factor);
    return frame;
}

// Inside the X server.
void run_session(const std::string& folder)
{
    int linkX = 0, linkY = 0;
    std::istringstream(read_text_file(folder + "/link.txt")) >> linkX >> linkY;
    ASSERT_GT(linkX, 0);
    x_call("xdotool mousemove 0 0");

    // Asked for 1x, the window is the screen's own size.
    {
        ChildProcess reader = start_reader(folder, {"--run", "--scale", "1"});
        ASSERT_GT(reader.pid, 0);
        ScreenArea frame = open_window(reader, folder, 1);
        if (frame.width == 0) return;
        x_call("xdotool key q");
        expect_reader_exits(reader, "Q");
        EXPECT_NE(read_text_file(folder + "/wirlo.log").find("] window shown at 1x: 640x480\n"), std::string::npos);
    }

    ChildProcess reader = start_reader(folder, {"--run"});
    ASSERT_GT(reader.pid, 0);
    const ScreenArea frame = open_window(reader, folder, 2);
    if (frame.width == 0) return;
    EXPECT_TRUE(same_area(frame, kTwiceShown)) << frame.x << "," << frame.y;

    // Alt+Enter with a link selected from the keyboard: the window goes full screen and comes
    // back, and Enter reaches no link (history.log would list the page it opened).
    x_call("xdotool key Down");
    x_call("xdotool key alt+Return");
    EXPECT_TRUE(window_at(ScreenArea{0, 0, 1920, 1080})) << "not full screen";
    x_call("xdotool key alt+Return");
    EXPECT_TRUE(window_at(frame)) << "not back in its place";

    // The link is where the screen shows it: at twice its place in the 640x480 screen.
    x_call("xdotool mousemove " + std::to_string(frame.x + 2 * linkX + 1) + " " +
           std::to_string(frame.y + 2 * linkY + 1));
    let_frames_pass(1);
    x_call("xdotool click 1");
    // A page further, then the pointer rests on the panel's top bar, off every link.
    let_frames_pass(1);
    x_call("xdotool key Next");
    x_call("xdotool mousemove " + std::to_string(frame.x + 2 * 100) + " " + std::to_string(frame.y + 2 * 20));

    // Full screen and back show the same page at the same position, pixel for pixel.
    const std::vector<std::uint8_t> windowed = still_shot(frame, folder + "/windowed.png");
    x_call("xdotool key alt+Return");
    EXPECT_TRUE(window_at(ScreenArea{0, 0, 1920, 1080})) << "not full screen";
    const std::vector<std::uint8_t> full = still_shot(kTwiceShown, folder + "/full.png");
    x_call("xdotool key F11");
    EXPECT_TRUE(window_at(frame)) << "not back in its place";
    const std::vector<std::uint8_t> back = still_shot(frame, folder + "/back.png");
    ASSERT_FALSE(windowed.empty());
    EXPECT_EQ(differing_pixels(windowed, full, kViewport), 0) << "full screen shows another page or position";
    EXPECT_EQ(differing_pixels(windowed, back, kViewport), 0) << "back in the window, another page or position";

    x_call("xdotool key q");
    expect_reader_exits(reader, "Q");
}

}  // namespace

TEST(PresentationUnderXvfb, ScaledWindowClickAndFullScreenAtAKey)
{
    WIRLO_XVFB_TEST_OPENING(run_session);

    TempDir dir;
    int linkX = 0, linkY = 0;
    {
        ReaderHarness harness(window_settings());
        ASSERT_TRUE(harness.started());
        harness.frames(2);
        ASSERT_TRUE(harness_link_centre(harness.run(), harness_link_named(harness.run(), kLink), &linkX, &linkY));
    }
    write_text_file(dir.file("link.txt"), std::to_string(linkX) + " " + std::to_string(linkY) + "\n");
    fs::copy_file(issue, dir.file("wirlo.res"));
    fs::create_directories(dir.file("config/wirlo5"));
    write_text_file(dir.file("config/wirlo5/settings.ini"), harness_settings_text(window_settings()));

    std::string out;
    int status =
        run_test_in_xvfb("PresentationUnderXvfb.ScaledWindowClickAndFullScreenAtAKey", dir.path(), &out, kScreen);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

    // The clicked link was followed, and nothing else: Alt+Enter followed no selected link.
    EXPECT_EQ(read_text_file(dir.file("history.log")), std::string("index.bml\r\n") + kLink + "\r\n");
    std::string log = read_text_file(dir.file("wirlo.log"));
    EXPECT_NE(log.find("] window shown at 2x: 1280x960\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] shown full screen\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}
