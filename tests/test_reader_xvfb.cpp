// test_reader_xvfb.cpp -- the real reader on the sample issue under Xvfb: panel, pressed button, exit
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "markup/bml.h"
#include "base/document.h"
#include "images/image.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace fs = std::filesystem;

namespace {

struct Button {
    int x = -1, y = -1, width = 0, height = 0;
};

std::string attribute(const Item* item, const char* name)
{
    for (const Attribute* a = item->firstAttribute; a; a = a->next)
        if (!std::strcmp(a->name, name) && a->value) return a->value;
    return "";
}

// Where the skin puts a button, read the way the reader reads it.
Button find_button(const char* skin, const char* name)
{
    Button b;
    Document* doc = doc_create(skin);
    if (!doc || !bml_parse(doc)) return b;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind != 2 || std::strcmp(item->text, "BUTTON") || attribute(item, "NAME") != name) continue;
        b.x = std::atoi(attribute(item, "X").c_str());
        b.y = std::atoi(attribute(item, "Y").c_str());
        if (Image* picture = load_image(attribute(item, "FILE").c_str())) {
            b.width = picture->width;
            b.height = picture->height / 2;
            image_free(picture);
        }
    }
    doc_destroy(doc);
    return b;
}

// A 640x480 screenshot as packed RGB bytes.
std::vector<std::uint8_t> read_rgb(const std::string& png)
{
    std::string raw = png + ".rgb";
    if (run_command("convert " + png + " -depth 8 rgb:" + raw) != 0) return {};
    std::string bytes = read_text_file(raw);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

int differing_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const Button& r)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3;
            if (i + 2 < a.size() && i + 2 < b.size() && (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])) ++n;
        }
    return n;
}

constexpr int kWidth = 640;
constexpr int kHeight = 480;
const Button kScreen{0, 0, kWidth, kHeight};
// A band across the top of the panel and the viewport: none of it is black once they are drawn.
const Button kBackground{0, 60, kWidth, 10};

// Asks done() every tenth of a second until it holds or seconds have passed; whether it held.
bool poll(double seconds, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        timespec pause{0, 100000000};
        nanosleep(&pause, nullptr);
    }
}

// Every X call is bounded, so that a lost window fails instead of hanging.
int x_call(const std::string& command, std::string* output = nullptr)
{
    return run_command("timeout 10 " + command, output);
}

// Where the window lies on the screen; width 0 when it is gone.
Button window_frame(const std::string& window)
{
    Button frame;
    std::string out;
    if (x_call("xdotool getwindowgeometry --shell " + window + " 2>/dev/null", &out) != 0) return Button{};
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        int value = std::atoi(line.c_str() + eq + 1);
        std::string key = line.substr(0, eq);
        if (key == "X") frame.x = value;
        if (key == "Y") frame.y = value;
        if (key == "WIDTH") frame.width = value;
        if (key == "HEIGHT") frame.height = value;
    }
    return frame;
}

// What the screen shows in frame (also kept as png), or empty when it cannot be taken whole.
// The shot is of the root window: a window that SDL has just replaced would keep import
// retrying for seconds.
std::vector<std::uint8_t> screenshot(const Button& frame, const std::string& png)
{
    if (x_call("import -window root -crop " + std::to_string(frame.width) + "x" + std::to_string(frame.height) + "+" +
               std::to_string(frame.x) + "+" + std::to_string(frame.y) + " +repage " + png) != 0)
        return {};
    std::vector<std::uint8_t> rgb = read_rgb(png);
    if (rgb.size() != static_cast<std::size_t>(kWidth) * kHeight * 3) return {};
    return rgb;
}

bool panel_drawn(const std::vector<std::uint8_t>& rgb)
{
    return !rgb.empty() && differing_pixels(rgb, std::vector<std::uint8_t>(rgb.size(), 0), kBackground) > 6000;
}

// Takes shots into png until two in a row agree on every pixel of region (the cursor has
// finished fading in there) and on all but a few elsewhere, for at most seconds; the last one.
std::vector<std::uint8_t> still_screenshot(const Button& frame, const std::string& png, const Button& region,
                                           double seconds)
{
    std::vector<std::uint8_t> last = screenshot(frame, png);
    poll(seconds, [&] {
        std::vector<std::uint8_t> shot = screenshot(frame, png);
        bool still = !shot.empty() && !last.empty() && differing_pixels(last, shot, region) == 0 &&
                     differing_pixels(last, shot, kScreen) < kWidth * kHeight / 100;
        last = std::move(shot);
        return still;
    });
    return last;
}

// Inside the X server: starts the reader in folder, waits for its panel, holds the menu button
// down for held.png (normal.png just before), then presses exit and waits for the reader to end.
void run_session(const std::string& folder)
{
    ASSERT_EQ(disk_open((folder + "/wirlo.res").c_str()), 1);
    const Button menu = find_button("panel.sdl", "menu");
    const Button exit = find_button("panel.sdl", "exit");
    disk_close();
    ASSERT_GT(menu.width, 0);
    ASSERT_GT(exit.width, 0);

    // SDL's X11 back end leaves a libdbus block behind, which a leak check would count.
    ChildProcess reader = spawn_process({wirlo_binary()}, folder,
                                        {"XDG_CONFIG_HOME=" + folder + "/config", "SDL_AUDIODRIVER=dummy",
                                         "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(reader.pid, 0);
    // SDL may make the window anew when it sets up its renderer, so the reader's window is the
    // visible one whose picture shows the panel.
    Button frame;
    int ended = -2;
    bool shown = poll(60, [&] {
        ended = wait_process(reader, 0);
        if (ended != -2) return true;
        std::string found, window;
        x_call("xdotool search --onlyvisible --name DWirlo 2>/dev/null", &found);
        std::istringstream lines(found);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) window = line;
        if (window.empty()) return false;
        frame = window_frame(window);
        return frame.width == kWidth && frame.height == kHeight && panel_drawn(screenshot(frame, folder + "/first.png"));
    });
    if (ended != -2) FAIL() << "the reader ended before its panel showed, status " << ended;
    if (!shown) {
        stop_process(reader, SIGTERM);
        FAIL() << "no window showed the panel";
    }

    // The pointer moves in screen coordinates; the buttons press whatever window is under it.
    auto move_to = [&](const Button& b) {
        x_call("xdotool mousemove " + std::to_string(frame.x + b.x + b.width / 2) + " " +
               std::to_string(frame.y + b.y + b.height / 2));
    };
    move_to(menu);
    std::vector<std::uint8_t> normal = still_screenshot(frame, folder + "/normal.png", menu, 10);
    x_call("xdotool mousedown 1");
    // The assertions outside judge by how much; here it is enough that the button changed.
    poll(10, [&] {
        std::vector<std::uint8_t> held = screenshot(frame, folder + "/held.png");
        return !held.empty() && !normal.empty() && differing_pixels(normal, held, menu) > menu.width * menu.height / 4;
    });
    x_call("xdotool mouseup 1");
    move_to(exit);
    x_call("xdotool click 1");
    int status = wait_process(reader, 20);
    if (status == -2) {
        stop_process(reader, SIGTERM);
        FAIL() << "the reader is still running after exit was pressed";
    }
    EXPECT_EQ(status, 1) << "reader status";
}

}  // namespace

TEST(ReaderUnderXvfb, DrawsThePanelPressesAButtonAndExits)
{
    if (const char* folder = std::getenv("WIRLO_XVFB_SESSION")) {
        run_session(folder);
        return;
    }
    const std::string issue = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
    if (run_command("command -v xvfb-run && command -v xdotool && command -v import") != 0) GTEST_SKIP() << "no Xvfb tools";
    ASSERT_TRUE(fs::exists(issue)) << "build the wirlo-issue target first: " << issue;

    TempDir dir;
    fs::copy_file(issue, "wirlo.res");
    fs::create_directories("config/wirlo5");
    // Windowed, silent, covers off so that "exit" ends the reader at once.
    write_text_file("config/wirlo5/settings.ini",
                    "[wirlo5]\npanel=0\nformat=1\nmusic=0\nmode=0\ncursor=1\nsleep=2000\npagefx=1\ncovers=0\nhistory=1\n"
                    "bta=1\nbtb=0\nbtc=2\n");

    ASSERT_EQ(disk_open("wirlo.res"), 1);
    Button menu = find_button("panel.sdl", "menu");
    disk_close();
    ASSERT_GT(menu.width, 0);

    // The session runs as this same test inside the X server, where every wait is a poll.
    std::string out;
    int status = run_command("timeout -k 5 150 xvfb-run -a -n 150 -s '-screen 0 1024x768x24' env WIRLO_XVFB_SESSION=" +
                                 dir.path() + " /proc/" + std::to_string(getpid()) +
                                 "/exe --gtest_filter=ReaderUnderXvfb.DrawsThePanelPressesAButtonAndExits",
                             &out);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

    auto normal = read_rgb("normal.png");
    auto held = read_rgb("held.png");
    ASSERT_EQ(normal.size(), 640u * 480 * 3) << out;
    ASSERT_EQ(held.size(), normal.size());
    EXPECT_TRUE(panel_drawn(normal)) << "the panel background is not drawn";
    EXPECT_GT(differing_pixels(normal, held, menu), menu.width * menu.height / 4) << "the held button looks the same";
    EXPECT_LT(differing_pixels(normal, held, kScreen), 640 * 480 / 8);

    std::string log = read_text_file("wirlo.log");
    EXPECT_NE(log.find("] creating window\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] ddlib was initialized succesfully =]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] shutting down directdraw\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}
