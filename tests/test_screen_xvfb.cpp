// test_screen_xvfb.cpp -- the built reader full screen on a small and a large X screen (fitted
// where a whole factor wastes the screen, a whole factor where it does not), and PrintScreen and
// F12 writing the frame as a PNG among the user's pictures
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "test_support.h"
#include "xvfb_support.h"

namespace fs = std::filesystem;

namespace {

// The part of the X screen that is not black.
struct Lit {
    int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; -1 when all is black
};

// The whole X screen of width x height, as RGB bytes; empty when it cannot be taken.
std::vector<std::uint8_t> root_shot(const std::string& png, int width, int height)
{
    if (x_call("import -window root " + png) != 0) return {};
    std::string raw = png + ".rgb";
    if (run_command("convert " + png + " -depth 8 rgb:" + raw) != 0) return {};
    std::string bytes = read_text_file(raw);
    if (bytes.size() != static_cast<std::size_t>(width) * height * 3) return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Lit lit_area(const std::vector<std::uint8_t>& rgb, int width, int height)
{
    Lit lit;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            if (rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0) continue;
            if (lit.left < 0 || x < lit.left) lit.left = x;
            if (lit.top < 0) lit.top = y;
            lit.right = std::max(lit.right, x);
            lit.bottom = y;
        }
    return lit;
}

// The lit part of the screen once the reader shows full screen and two shots agree.
Lit full_screen_lit(const std::string& folder, int width, int height)
{
    EXPECT_TRUE(poll(10, [&] {
        ScreenArea f = reader_window_frame();
        return f.x == 0 && f.y == 0 && f.width == width && f.height == height;
    })) << "not full screen";
    Lit lit;
    poll(15, [&] {
        std::vector<std::uint8_t> a = root_shot(folder + "/root.png", width, height);
        std::vector<std::uint8_t> b = root_shot(folder + "/root.png", width, height);
        if (a.empty() || a != b) return false;
        lit = lit_area(a, width, height);
        return lit.top >= 0;
    });
    return lit;
}

ChildProcess start_reader(const std::string& folder, std::vector<std::string> args)
{
    args.insert(args.begin(), wirlo_binary());
    return spawn_process(args, folder,
                         {"XDG_CONFIG_HOME=" + folder + "/config", "HOME=" + folder, "SDL_AUDIODRIVER=dummy",
                          "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
}

// Starts the reader windowed and switches it to full screen; false (the reader stopped) when no
// window showed.
bool open_full_screen(ChildProcess& reader, const std::string& folder)
{
    int ended = -2;
    ScreenArea frame = wait_for_reader_window(reader, folder + "/started.png", 60, &ended);
    if (ended != -2 || frame.width == 0) {
        stop_process(reader, SIGTERM);
        ADD_FAILURE() << "no window showed the panel (status " << ended << ")";
        return false;
    }
    x_call("xdotool key alt+Return");
    return true;
}

// The one PNG in the pictures folder's Wirlo/, waited for until the log says it is written;
// "" when none came.
std::string wait_for_screenshot(const std::string& folder)
{
    std::string found;
    poll(10, [&] {
        if (read_text_file(folder + "/wirlo.log").find("] screenshot saved to '") == std::string::npos) return false;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder + "/pictures/Wirlo", ec))
            if (e.path().extension() == ".png") found = e.path().string();
        return !found.empty();
    });
    return found;
}

// Inside a 1366x768 X server: full screen fills the height, and PrintScreen saves the frame.
void run_small_screen(const std::string& folder)
{
    // Off every link: a framed link pulses, and the screen would never stand still.
    x_call("xdotool mousemove 0 0");
    ChildProcess reader = start_reader(folder, {"--run"});
    ASSERT_GT(reader.pid, 0);
    if (!open_full_screen(reader, folder)) return;
    // A whole factor (1x) would leave 288 of the 768 rows black; fitted, 1024x768 is shown.
    Lit lit = full_screen_lit(folder, 1366, 768);
    EXPECT_EQ(lit.top, 0);
    EXPECT_EQ(lit.bottom, 767);
    EXPECT_GE(lit.left, 171 - 2);
    EXPECT_LE(lit.right, 171 + 1024 + 1);
    EXPECT_GT(lit.right - lit.left, 1000) << "not fitted: " << lit.left << ".." << lit.right;

    // The pointer in the black bar rests on the screen's edge, off every link, as in the render.
    x_call("xdotool mousemove 5 5");
    x_call("xdotool mousemove 0 0");
    poll(2, [] { return false; });
    x_call("xdotool key Print");
    std::string shot = wait_for_screenshot(folder);
    EXPECT_NE(shot, "") << "PrintScreen saved nothing";
    if (!shot.empty()) fs::copy_file(shot, folder + "/shot.png");
    x_call("xdotool key q");
    expect_reader_exits(reader, "Q");
}

// Inside a 1920x1080 X server: full screen keeps 2x; with "fit" it fills the height, and F12
// saves the frame at the size shown.
void run_large_screen(const std::string& folder)
{
    x_call("xdotool mousemove 0 0");
    {
        ChildProcess reader = start_reader(folder, {"--run"});
        ASSERT_GT(reader.pid, 0);
        if (!open_full_screen(reader, folder)) return;
        Lit lit = full_screen_lit(folder, 1920, 1080);
        EXPECT_GE(lit.top, 60);
        EXPECT_LE(lit.bottom, 60 + 960 - 1);
        EXPECT_GE(lit.left, 320);
        EXPECT_LE(lit.right, 320 + 1280 - 1);
        EXPECT_GT(lit.bottom - lit.top, 900) << "not 2x: " << lit.top << ".." << lit.bottom;
        x_call("xdotool key q");
        expect_reader_exits(reader, "Q");
    }
    ChildProcess reader = start_reader(folder, {"--run", "--scale", "fit", "--screenshot-scale", "shown"});
    ASSERT_GT(reader.pid, 0);
    if (!open_full_screen(reader, folder)) return;
    Lit lit = full_screen_lit(folder, 1920, 1080);
    EXPECT_EQ(lit.top, 0);
    EXPECT_EQ(lit.bottom, 1079);
    EXPECT_GE(lit.left, 240 - 3);
    EXPECT_LE(lit.right, 240 + 1440 + 2);
    x_call("xdotool key F12");
    std::string shot = wait_for_screenshot(folder);
    EXPECT_NE(shot, "") << "F12 saved nothing";
    std::string size;
    if (!shot.empty()) run_command("identify -format '%wx%h' " + shot, &size);
    EXPECT_EQ(size, "1440x1080");
    x_call("xdotool key q");
    expect_reader_exits(reader, "Q");
}

// The sample issue, windowed settings with the system pointer, and the pictures folder named
// in user-dirs.dirs, in a fresh folder.
void prepare(const TempDir& dir, const std::string& issue)
{
    HarnessSettings s;
    s.cursor = 0;
    fs::copy_file(issue, dir.file("wirlo.res"));
    fs::create_directories(dir.file("config/wirlo5"));
    write_text_file(dir.file("config/wirlo5/settings.ini"), harness_settings_text(s));
    write_text_file(dir.file("config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/pictures\"\n");
}

}  // namespace

TEST(ScreenUnderXvfb, SmallScreenFullScreenIsFittedAndPrintScreenSavesTheRenderedFrame)
{
    WIRLO_XVFB_TEST_OPENING(run_small_screen);

    TempDir dir;
    prepare(dir, issue);
    std::string out;
    int status = run_test_in_xvfb("ScreenUnderXvfb.SmallScreenFullScreenIsFittedAndPrintScreenSavesTheRenderedFrame",
                                  dir.path(), &out, "1366x768x24");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

    // The screenshot is the frame wirlo-disk render draws of the page, named after the issue
    // (the folder) and the page.
    ASSERT_TRUE(fs::exists(dir.file("shot.png")));
    std::string log = read_text_file(dir.file("wirlo.log"));
    EXPECT_NE(log.find("] screenshot saved to '" + dir.path() + "/pictures/Wirlo/" +
                       fs::path(dir.path()).filename().string() + "-index-"),
              std::string::npos)
        << log;
    std::string render = dir.file("render.png");
    ASSERT_EQ(
        run_command(wirlo_disk_binary() + " render " + issue + " index.bml --two-columns --bits 32 -o " + render, &out),
        0)
        << out;
    std::vector<std::uint8_t> shot = read_rgb(dir.file("shot.png")), expected = read_rgb(render);
    ASSERT_FALSE(shot.empty()) << "not a 640x480 PNG";
    EXPECT_EQ(differing_pixels(shot, expected, kWholeScreen), 0);
    // Marked sRGB, and nothing about the machine, the user or the time inside.
    std::string bytes = read_text_file(dir.file("shot.png"));
    EXPECT_NE(bytes.find("sRGB"), std::string::npos);
    for (const char* chunk : {"tEXt", "zTXt", "iTXt", "tIME", "eXIf"})
        EXPECT_EQ(bytes.find(chunk), std::string::npos) << chunk;
}

TEST(ScreenUnderXvfb, LargeScreenFullScreenKeepsTwiceAndFitFillsTheHeight)
{
    WIRLO_XVFB_TEST_OPENING(run_large_screen);

    TempDir dir;
    prepare(dir, issue);
    std::string out;
    int status = run_test_in_xvfb("ScreenUnderXvfb.LargeScreenFullScreenKeepsTwiceAndFitFillsTheHeight", dir.path(),
                                  &out, "1920x1080x24");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}
