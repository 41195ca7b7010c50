// test_presentation.cpp -- the scaled window, the screen's place in it, pointer positions mapped
// back to 640x480, and Alt+Enter / F11 switching to full screen (SDL's dummy driver)
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "display/display.h"
#include "platform/device_backend.h"
#include "platform/presentation.h"
#include "platform/window.h"
#include "test_support.h"

namespace {

std::string shown(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

}  // namespace

TEST(Presentation, TheWindowTakesTheLargestWholeFactorThatFits90PercentOrTheOneAsked)
{
    struct Case {
        int requested, usableW, usableH, factor;
    } cases[] = {
        {0, 1920, 1080, 2},  // 1280x960 fits 1728x972
        {0, 1920, 1050, 1},  // a panel takes 30 rows: 960 > 945
        {0, 1024, 768, 1},      {0, 3840, 2160, 4}, {0, 2560, 1400, 2},
        {0, 600, 400, 1},                                                // smaller than the screen: still 1
        {0, 0, 0, 1},                                                    // the desktop unknown
        {0, 100000, 100000, 8}, {3, 1024, 768, 3},                       // asked for: as asked, whether it fits or not
        {1, 3840, 2160, 1},     {8, 1920, 1080, 8}, {9, 1920, 1080, 2},  // out of range: the automatic choice
        {-1, 1920, 1080, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(presentation_window_factor(c.requested, c.usableW, c.usableH, 640, 480), c.factor)
            << c.requested << " on " << c.usableW << "x" << c.usableH;
}

TEST(Presentation, TheScreenLiesAtAWholeMultipleCentredOrFittedWhereNoneFits)
{
    struct Case {
        int outW, outH;
        const char* area;
    } cases[] = {
        {640, 480, "0,0 640x480"},       {1280, 960, "0,0 1280x960"},
        {1920, 1080, "320,60 1280x960"}, {1024, 768, "192,144 640x480"},
        {1279, 959, "319,239 640x480"},  {3840, 2160, "640,120 2560x1920"},
        {320, 240, "0,0 320x240"},       {800, 400, "133,0 533x400"},
        {600, 800, "0,175 600x450"},     {0, 480, "0,0 0x0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(presentation_area(c.outW, c.outH, 640, 480)), c.area) << c.outW << "x" << c.outH;
}

// Full screen keeps the whole multiple unless it leaves more than a third of the height black
// or "fit" is asked for; the sharp step draws at the smallest whole factor that covers the area.
TEST(Presentation, FullScreenFitsWhereAWholeFactorWastesTheScreenAndDrawsSharp)
{
    struct Case {
        int outW, outH;
        bool fit;
        const char* area;
        int sharpFactor;
    } cases[] = {
        {1366, 768, false, "171,0 1024x768", 2},      // 1x leaves 288 of 768 rows black
        {1366, 768, true, "171,0 1024x768", 2},       //
        {1920, 1080, false, "320,60 1280x960", 0},    // 2x leaves 120 of 1080: kept
        {1920, 1080, true, "240,0 1440x1080", 3},     //
        {1024, 768, false, "0,0 1024x768", 2},        //
        {1280, 1024, false, "0,32 1280x960", 0},      //
        {3840, 2160, false, "640,120 2560x1920", 0},  //
        {3840, 2160, true, "480,0 2880x2160", 5},     //
        {1280, 720, false, "320,120 640x480", 0},     // 240 of 720 black: a third, not more
        {800, 400, false, "133,0 533x400", 1},        // not even 1x fits: shrunk
        {640, 480, true, "0,0 640x480", 0},           //
        {0, 0, true, "0,0 0x0", 0},
    };
    for (const Case& c : cases) {
        Rect area = presentation_full_screen_area(c.outW, c.outH, 640, 480, c.fit);
        EXPECT_EQ(shown(area), c.area) << c.outW << "x" << c.outH << (c.fit ? " fit" : "");
        EXPECT_EQ(presentation_sharp_factor(area, 640, 480), c.sharpFactor) << c.outW << "x" << c.outH;
    }
    // A 50000-pixel-wide area is drawn at the largest whole factor, never beyond.
    EXPECT_EQ(presentation_sharp_factor(Rect{0, 0, 50000, 37500}, 640, 480), kMaxWindowScale);
}

TEST(Presentation, PointsMapBackToTheScreenAndTheBarsToItsEdges)
{
    const Rect twice{320, 60, 1600, 1020};  // 2x on 1920x1080
    const Rect none{0, 0, 0, 0};
    struct Case {
        const Rect* area;
        int x, y, screenX, screenY;
    } cases[] = {
        {&twice, 320, 60, 0, 0},      {&twice, 321, 61, 0, 0},
        {&twice, 322, 63, 1, 1},      {&twice, 1599, 1019, 639, 479},
        {&twice, 960, 540, 320, 240}, {&twice, 319, 59, 0, 0},
        {&twice, 0, 1079, 0, 479},    {&twice, 5000, -5000, 639, 0},
        {&none, 100, 50, 100, 50},  // nothing shown yet: taken as they come, clamped
        {&none, 700, -3, 639, 0},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        presentation_map_point(*c.area, 640, 480, &x, &y);
        EXPECT_EQ(x, c.screenX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.screenY) << c.x << "," << c.y;
    }
}

namespace {

// The real SDL presenter on the dummy driver (a 1024x768 desktop), in a window of factor 2.
class ScaledWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        log_open(dir.file("wirlo.log").c_str());
        char error[256];
        ASSERT_TRUE(platform_video_init(error, sizeof error)) << error;
        window = platform_window_create("test", 192, 144, 640, 480);
        ASSERT_NE(window, nullptr);
        device_set_window_scale(2);
        display = display_create(window, 640, 480, 16, 0);
        ASSERT_NE(display, nullptr);
        display_present(display);
        drain();
    }
    void TearDown() override
    {
        display_destroy(display);
        device_set_window_scale(0);
        platform_window_destroy(window);
        platform_video_quit();
        log_close();
    }

    // Queued events dropped: the window's own resize and move events among them.
    static void drain()
    {
        while (platform_peek_event(nullptr)) platform_get_event(nullptr);
    }

    // The one event what was queued turns into; a blank one when none.
    static Event translated()
    {
        Event e;
        if (platform_peek_event(&e)) platform_get_event(&e);
        drain();
        return e;
    }

    static Event pointer_at(int x, int y, int pressed = 1)
    {
        drain();
        platform_test_pointer_event(pressed, x, y);
        return translated();
    }

    static Event key(int down, Key key, int alt, int repeat = 0)
    {
        drain();
        platform_test_key_event(down, key, alt, repeat);
        return translated();
    }

    static std::string screen_point(const Event& e) { return std::to_string(e.x) + "," + std::to_string(e.y); }

    std::string window_geometry() const
    {
        int x = 0, y = 0, w = 0, h = 0;
        platform_window_position(window, &x, &y);
        platform_window_size(window, &w, &h);
        return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
    }

    TempDir dir;
    PlatformWindow* window = nullptr;
    Display* display = nullptr;
};

}  // namespace

TEST_F(ScaledWindow, PointerPositionsAndWindowDragsAreInScreenPixels)
{
    EXPECT_EQ(device_window_factor(), 2);
    // Grown around the centre it was created with, then kept inside the desktop.
    EXPECT_EQ(window_geometry(), "0,0 1280x960");
    EXPECT_NE(read_text_file(dir.file("wirlo.log")).find("] window shown at 2x: 1280x960\n"), std::string::npos);

    struct Case {
        int x, y;
        const char* screen;
    } cases[] = {{0, 0, "0,0"}, {201, 101, "100,50"}, {1279, 959, "639,479"}, {-40, 2000, "0,479"}};
    for (const Case& c : cases) {
        Event e = pointer_at(c.x, c.y);
        EXPECT_EQ(e.kind, EventKind::ButtonDown);
        EXPECT_EQ(e.button, PointerButton::Left);
        EXPECT_EQ(screen_point(e), c.screen) << c.x << "," << c.y;
    }
    Event e = pointer_at(641, 479, 0);
    EXPECT_EQ(e.kind, EventKind::PointerMove);
    EXPECT_EQ(screen_point(e), "320,239");

    // The "move" drag: 10 screen pixels are 20 of the window's.
    platform_window_drag(window, 10, 5);
    EXPECT_EQ(window_geometry(), "20,10 1280x960");
}

TEST_F(ScaledWindow, AltEnterAndF11SwitchToFullScreenAndBackWithoutAnEvent)
{
    platform_window_move(window, 30, 20);
    drain();
    // Alt+Enter goes no further than the platform: the reader never sees an Enter to follow.
    EXPECT_EQ(key(1, Key::Return, 1).kind, EventKind::NoEvent);
    EXPECT_EQ(key(0, Key::Return, 1).kind, EventKind::NoEvent);
    EXPECT_EQ(platform_window_full_screen(window), 1);
    EXPECT_EQ(window_geometry(), "0,0 1024x768");
    // Full screen 1x would leave 288 of the 768 rows black, so the screen is fitted to 1024x768
    // (1.6 times), and the pointer maps through that.
    EXPECT_EQ(screen_point(pointer_at(160, 80)), "100,50");
    EXPECT_EQ(screen_point(pointer_at(5, 5)), "3,3");
    EXPECT_EQ(screen_point(pointer_at(1023, 767)), "639,479");
    // Dragging "move" full screen does nothing.
    platform_window_drag(window, 10, 5);
    EXPECT_EQ(window_geometry(), "0,0 1024x768");
    // The back buffer and its depth are the display's own: nothing of it changed.
    EXPECT_EQ(display->bitsPerPixel, 32);
    EXPECT_EQ(display->fullScreen, 0);

    // A held key repeats: one switch per press.
    EXPECT_EQ(key(1, Key::Return, 1, 1).kind, EventKind::NoEvent);
    EXPECT_EQ(platform_window_full_screen(window), 1);

    EXPECT_EQ(key(1, Key::F11, 0).kind, EventKind::NoEvent);
    EXPECT_EQ(key(0, Key::F11, 0).kind, EventKind::NoEvent);
    EXPECT_EQ(platform_window_full_screen(window), 0);
    EXPECT_EQ(window_geometry(), "30,20 1280x960") << "back where it was, at its factor";
    EXPECT_EQ(screen_point(pointer_at(201, 101)), "100,50");

    // Enter alone, and F12, are the reader's keys as ever.
    Event enter = key(1, Key::Return, 0);
    EXPECT_EQ(enter.kind, EventKind::KeyDown);
    EXPECT_EQ(enter.key, Key::Return);
    EXPECT_EQ(key(0, Key::Return, 0).kind, EventKind::KeyUp);
    EXPECT_EQ(key(1, Key::F12, 0).key, Key::F12);

    std::string log = read_text_file(dir.file("wirlo.log"));
    EXPECT_NE(log.find("] shown full screen\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] shown in a window\n"), std::string::npos) << log;
}

TEST(PresentationFullScreen, ADisplaySetUpFullScreenSwitchesToACentredWindow)
{
    TempDir dir;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    log_open(dir.file("wirlo.log").c_str());
    char error[256];
    ASSERT_TRUE(platform_video_init(error, sizeof error)) << error;
    PlatformWindow* window = platform_window_create("test", 192, 144, 640, 480);
    Display* d = display_create(window, 640, 480, 8, 1);
    ASSERT_NE(d, nullptr);
    display_present(d);
    EXPECT_EQ(platform_window_full_screen(window), 1);
    platform_test_key_event(1, Key::F11, 0, 0);
    Event e;
    while (platform_peek_event(&e)) {
        platform_get_event(&e);
        EXPECT_NE(e.kind, EventKind::KeyDown);
    }
    EXPECT_EQ(platform_window_full_screen(window), 0);
    int x = 0, y = 0;
    platform_window_position(window, &x, &y);
    EXPECT_EQ(x, 192);
    EXPECT_EQ(y, 144);
    EXPECT_EQ(device_window_factor(), 1);
    EXPECT_EQ(d->bitsPerPixel, 8) << "the grey 8-bit screen stays 8-bit in the window";
    display_destroy(d);
    platform_window_destroy(window);
    platform_video_quit();
    log_close();
}
