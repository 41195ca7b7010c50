// test_display.cpp -- Display set-up in all four modes, presenting and the error texts
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/log.h"
#include "display/display.h"
#include "display/pixels.h"
#include "platform/device_backend.h"
#include "platform/system.h"
#include "platform/window.h"
#include "test_support.h"

namespace {

// Replaces each bracketed hh:mm:ss stamp with "[t]", so a log line like "[hh:mm:ss] cpu: ..." can
// be compared as "[t] cpu: ..." whatever the clock said.
std::string without_times(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(\[\d\d:\d\d:\d\d\])"), "[t]");
}

// The clock figure differs from run to run and machine to machine, so any whole number (the
// pattern also takes a leading minus) becomes the fixed text "~N".
std::string without_cpu(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(cpu: ~-?\d+ MHz)"), "cpu: ~N MHz");
}

// A window under SDL's dummy driver, a log in a fresh folder, and the Display made in it.
struct DisplayFixture : ::testing::Test {
    TempDir dir;
    PlatformWindow* window = nullptr;
    // TearDown destroys whatever is left here, so a test that destroys the display itself sets it
    // back to nullptr; display_destroy(nullptr) is accepted and returns 1.
    Display* display = nullptr;

    void SetUp() override
    {
        char error[256];
        ASSERT_TRUE(platform_video_init(error, sizeof error)) << error;
        window = platform_window_create("test", 0, 0, 640, 480);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(log_open("wirlo.log"));
    }
    void TearDown() override
    {
        display_destroy(display);
        log_close();
        platform_window_destroy(window);
        // Undoes the desktop format a test may have forced with device_test_set_desktop_format, so
        // the next test starts from the device's own format.
        device_test_set_desktop_format(0, 0);
    }
    std::string log_text()
    {
        // Closes the log before reading the file, so the text compared is everything written up to
        // this call.
        log_close();
        return without_cpu(without_times(read_text_file("wirlo.log")));
    }
};

}  // namespace

TEST_F(DisplayFixture, WindowedTakesTheDesktopDepth)
{
    // The 16 requested here is not what the display gets: windowed, the depth comes from the
    // desktop format, which is 32 unless a test forces another.
    display = display_create(window, 640, 480, 16, 0);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->bitsPerPixel, 32);
    EXPECT_EQ(display->rgb555, 0);
    EXPECT_EQ(display->fullScreen, 0);
    EXPECT_EQ(display->backBuffer->bitsPerPixel, 32);
    EXPECT_EQ(display->target, display->backBuffer);
    EXPECT_EQ(display->targetClip.right, 640);
    EXPECT_EQ(display->targetClip.bottom, 480);
    EXPECT_EQ(display->screenRect->right, 640);
    EXPECT_EQ(display->colorKeying, 1);
    EXPECT_EQ(display->nextSpriteId, 1);
    EXPECT_EQ(display->titleColor, 0xFFFFFF);
    EXPECT_STREQ(display->titleFont, "font1.bmp");
    EXPECT_EQ(display->windowRect.right - display->windowRect.left, 640);
    EXPECT_EQ(display->windowRect.bottom - display->windowRect.top, 480);
    // The whole log is compared line for line once both normalisers have run, so a new or
    // reordered start-up line fails this test.
    EXPECT_EQ(log_text(),
              "[t] cpu: ~N MHz\n[t] initializing directdraw\n[t] free vram: 65536 KB\n"
              "[t] window shown at 1x: 640x480\n[t] setting up surfaces\n"
              "[t] ddlib was initialized succesfully =]\n");
}

TEST_F(DisplayFixture, FullScreenModes)
{
    // Each depth gets its own display, which is destroyed and nulled inside the loop, so TearDown
    // only ever sees nullptr.
    for (int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        display = display_create(window, 640, 480, bits, 1);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->bitsPerPixel, bits);
        EXPECT_EQ(display->backBuffer->bitsPerPixel, bits);
        // Full screen, the back buffer is the surface attached to the primary; the windowed case
        // keeps no attached buffer and renders into a separate surface.
        EXPECT_EQ(display->primary->attached, display->backBuffer);
        EXPECT_EQ(display->rgb555, 0);
        // A palette exists only at 8 bits; its entry 200 has 200 as its first byte.
        EXPECT_EQ(display->palette != nullptr, bits == 8);
        if (bits == 8) {
            EXPECT_EQ(display->paletteEntries[200][0], 200);
        }
        EXPECT_EQ(display->windowRect.left, 0);
        EXPECT_GT(display->windowRect.right, 0);
        display_clear_target(display);
        display_present(display);
        display_destroy(display);
        display = nullptr;
    }
    std::string text = log_text();
    // The 8-bit run's lines must appear back to back, and no full-screen run may log "setting up
    // surfaces", a line the windowed start-up does write.
    EXPECT_NE(
        text.find(
            "[t] free vram: 65536 KB\n[t] setting up videomode 640x480x8\n[t] ddlib was initialized succesfully =]\n"),
        std::string::npos);
    EXPECT_NE(text.find("setting up videomode 640x480x32\n"), std::string::npos);
    EXPECT_EQ(text.find("setting up surfaces"), std::string::npos);
    EXPECT_NE(text.find("[t] shutting down directdraw\n"), std::string::npos);
}

TEST_F(DisplayFixture, SixteenBitDesktopWithFiveFiveFive)
{
    // 0x03E0 covers bits 5 to 9, a five-bit green (5-6-5 green is 0x07E0, bits 5 to 10). A
    // windowed display asked for 32 bits therefore takes the desktop's 16 and sets rgb555.
    device_test_set_desktop_format(16, 0x03E0);
    display = display_create(window, 640, 480, 32, 0);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->bitsPerPixel, 16);
    EXPECT_EQ(display->rgb555, 1);
    display_present(display);
}

TEST_F(DisplayFixture, PresentRetargetsTheBackBuffer)
{
    display = display_create(window, 640, 480, 16, 0);
    ASSERT_NE(display, nullptr);
    DeviceSurface* other = nullptr;
    // The target is pointed at an 8x8 surface with an 8x8 clip; presenting must restore the back
    // buffer as the target and the clip to its 640 width.
    ASSERT_EQ(device_create_surface(display->ddraw, 8, 8, 32, 0, &other), DeviceError::None);
    display->target = other;
    display->targetClip = Rect{0, 0, 8, 8};
    device_fill(display->backBuffer, nullptr, 0x123456);
    display_present(display);
    EXPECT_EQ(display->target, display->backBuffer);
    EXPECT_EQ(display->targetClip.right, 640);
    device_release(other);
}

TEST_F(DisplayFixture, CurrentDisplayAndNullArguments)
{
    // Each display entry point is called with null first: destroy returns 1, the two queries
    // return 0, and clear and present just return.
    EXPECT_EQ(display_destroy(nullptr), 1);
    EXPECT_EQ(display_update_window_rect(nullptr), 0);
    EXPECT_EQ(display_target_back_buffer(nullptr), 0);
    display_clear_target(nullptr);
    display_present(nullptr);
    display = display_create(window, 640, 480, 32, 1);
    display_set_current(display);
    EXPECT_EQ(display_current(), display);
    display_set_color_keying(display, 0);
    EXPECT_EQ(display->colorKeying, 0);
    // Destroying the display that is current also clears display_current().
    display_destroy(display);
    display = nullptr;
    EXPECT_EQ(display_current(), nullptr);
}

// The texts a failed set-up ends the run with, in DirectDraw's words.
TEST(DisplayErrors, Texts)
{
    // Every text except the success text ends with a space, and the comparison includes it.
    EXPECT_STREQ(device_error_text(DeviceError::None), "The request completed successfully.");
    EXPECT_STREQ(device_error_text(DeviceError::InvalidParams),
                 "One or more of the parameters passed to the method are incorrect. ");
    EXPECT_STREQ(device_error_text(DeviceError::OutOfVideoMemory),
                 "DirectDraw does not have enough display memory to perform the operation. ");
    EXPECT_STREQ(device_error_text(DeviceError::NoHardware),
                 "Hardware-only DirectDraw object creation is not possible; the driver does not support any "
                 "hardware. ");
    // The remaining errors are only checked for having some text of their own rather than the
    // "unknown" fallback.
    for (DeviceError e : {DeviceError::Generic, DeviceError::OutOfMemory, DeviceError::InvalidPixelFormat,
                          DeviceError::TooBigSize, DeviceError::PrimaryExists, DeviceError::NoWindow})
        EXPECT_STRNE(device_error_text(e), "unknown") << static_cast<int>(e);
}

namespace {

// Reads a binary PPM (P6) as 0x00RRGGBB pixels.
bool read_ppm(const std::string& path, int* width, int* height, std::vector<std::uint32_t>* pixels)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> *width >> *height >> maxValue;
    // Consumes the single whitespace byte after the maximum value, where the binary samples begin.
    in.get();
    // Only 8-bit samples (maximum 255) are handled; any other header gives false.
    if (magic != "P6" || maxValue != 255 || *width <= 0 || *height <= 0) return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(*width) * *height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than width*height*3 sample bytes leaves the stream failed, so false is
    // returned.
    if (!in) return false;
    pixels->resize(static_cast<std::size_t>(*width) * *height);
    // Packs each RGB triple into 0x00RRGGBB: the bytes 12 34 56 give 0x123456.
    for (std::size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = (static_cast<std::uint32_t>(bytes[i * 3]) << 16) | (bytes[i * 3 + 1] << 8) | bytes[i * 3 + 2];
    return true;
}

// Each channel of a screen pixel within 8 of the expected colour (16-bit steps are coarse).
bool near_colour(std::uint32_t got, std::uint32_t want)
{
    // Shifts 0, 8 and 16 pick blue, green and red. Each channel may differ by up to 8: wanting
    // 0xFF accepts 0xF7 to 0xFF, and wanting 0x40 accepts 0x38 to 0x48.
    for (int shift : {0, 8, 16}) {
        int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
        if (g < w - 8 || g > w + 8) return false;
    }
    return true;
}

// Inside the X server: shows four quarters in the mode the start-up setting names (0 windowed,
// 1/2/3 full screen at 8/16/32 bits) and checks a screenshot of the screen.
void show_and_photograph(const std::string& folder, int mode)
{
    // Indexed by mode. Mode 0 asks for 16 bits, but windowed the desktop depth wins, hence the 32
    // expected just below.
    static const int kDepth[4] = {16, 8, 16, 32};
    char error[256];
    ASSERT_TRUE(platform_video_init(error, sizeof error)) << error;
    PlatformWindow* window = platform_window_create("xvfb", 192, 144, 640, 480);
    ASSERT_NE(window, nullptr);
    platform_window_show(window);
    Display* d = display_create(window, 640, 480, kDepth[mode], mode != 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->bitsPerPixel, mode == 0 ? 32 : kDepth[mode]);
    const std::uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // Raw 16-bit values for red, green, blue and white; green uses the 5-5-5 or 5-6-5 mask,
    // whichever the display reports.
    const std::uint32_t raw16[4] = {0xF800, d->rgb555 ? 0x03E0u : 0x07E0u, 0x001F, 0xFFFF};
    // At 8 bits these are palette indices, and the check later expects index 0x40 to show as
    // 0x404040 (0x40 * 0x010101).
    const std::uint32_t greys[4] = {0x40, 0x80, 0xC0, 0xFF};
    for (int q = 0; q < 4; ++q) {
        // Quarter q goes to column q%2 and row q/2: q=3 gives {320, 240, 640, 480}.
        Rect r{(q % 2) * 320, (q / 2) * 240, (q % 2) * 320 + 320, (q / 2) * 240 + 240};
        std::uint32_t pixel = d->bitsPerPixel == 32 ? colours[q] : d->bitsPerPixel == 16 ? raw16[q] : greys[q];
        device_fill(d->backBuffer, &r, pixel);
    }
    // About one second of presents, 25 ms apart, with pending window events drained before each
    // one, ahead of the screenshot.
    for (int i = 0; i < 40; ++i) {
        while (platform_peek_event(nullptr)) platform_get_event(nullptr);
        display_present(d);
        platform_sleep(25);
    }
    // Re-reads the window's screen position so the sample points below match where the window
    // actually is.
    display_update_window_rect(d);
    std::string shot = folder + "/shot.ppm";
    // ImageMagick's import captures the root window into the PPM, at 8 bits per channel.
    ASSERT_EQ(run_command("import -window root -depth 8 " + shot), 0);
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(read_ppm(shot, &w, &h, &px));
    // Windowed the picture sits in the window's client area. Full screen, where it lands depends
    // on the window manager (Xvfb has none): each quarter must show whole somewhere on screen.
    for (int q = 0; q < 4; ++q) {
        std::uint32_t want = d->bitsPerPixel == 8 ? greys[q] * 0x010101u : colours[q];
        if (mode == 0) {
            // Samples the centre of each quarter inside the window: q=1 lands at window left+480,
            // top+120.
            int x = d->windowRect.left + (q % 2) * 320 + 160, y = d->windowRect.top + (q / 2) * 240 + 120;
            ASSERT_TRUE(x >= 0 && y >= 0 && x < w && y < h);
            std::uint32_t got = px[static_cast<std::size_t>(y) * w + x];
            EXPECT_TRUE(near_colour(got, want)) << "quarter " << q << ": " << std::hex << got;
        } else {
            std::size_t seen = 0;
            // Counts screen pixels near the wanted colour; at least 320*240 = 76800 means a full
            // quarter's worth is shown.
            for (std::uint32_t p : px) seen += near_colour(p, want);
            EXPECT_GE(seen, 320u * 240u) << "mode " << mode << " quarter " << q;
        }
    }
    display_destroy(d);
    platform_window_destroy(window);
}

}  // namespace

TEST(DisplayXvfb, ScreenshotShowsTheBackBuffer)
{
    // When the child variable is set, this process is the run inside the X server; it only shows
    // the picture, checks the screenshot and returns.
    if (const char* folder = std::getenv("WIRLO_XVFB_CHILD")) {
        const char* mode = std::getenv("WIRLO_XVFB_MODE");
        show_and_photograph(folder, mode ? std::atoi(mode) : 0);
        return;
    }
    if (run_command("command -v xvfb-run && command -v import") != 0) GTEST_SKIP() << "xvfb-run or import missing";
    TempDir dir;
    for (int mode = 0; mode < 4; ++mode) {
        // Each mode runs this same executable again, via /proc/<pid>/exe and filtered to this one
        // test, under xvfb-run on a 1024x768x24 screen. SDL_VIDEODRIVER is removed so SDL is not
        // held to the dummy driver, and a 120 s timeout (killed 5 s later) bounds each run.
        std::string output;
        // SDL's X11 back end leaves a libdbus block behind: no leak check inside the X server run.
        int status =
            run_command("env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 WIRLO_XVFB_CHILD=" + dir.path() +
                            " WIRLO_XVFB_MODE=" + std::to_string(mode) +
                            " timeout -k 5 120 xvfb-run -a -s \"-screen 0 1024x768x24\" /proc/" +
                            std::to_string(getpid()) + "/exe --gtest_filter=DisplayXvfb.ScreenshotShowsTheBackBuffer",
                        &output);
        EXPECT_EQ(status, 0) << "mode " << mode << "\n" << output;
        // An exit status of 0 alone is not enough: the child must also report exactly one test
        // passed, which a skipped or unmatched child does not.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "mode " << mode << "\n" << output;
    }
}

// The clock figure is cycles per 50 ms whatever span it was read over: a short span (the
// 10 ms it sleeps out) and a long one (start-up's work in between) give the same figure.
TEST(DisplayClock, EstimateScalesItsSpanTo50Ms)
{
    // Finishing without a start gives 0, and so does a second finish after one start.
    EXPECT_EQ(display_finish_cpu_estimate(), 0);
    display_start_cpu_estimate();
    std::int32_t shortSpan = display_finish_cpu_estimate();
    display_start_cpu_estimate();
    platform_sleep(120);
    std::int32_t longSpan = display_finish_cpu_estimate();
    ASSERT_GT(shortSpan, 0);
    // The long span, stretched by the 120 ms sleep, must still come within 10% of the short one.
    EXPECT_NEAR(longSpan, shortSpan, shortSpan / 10);
    EXPECT_EQ(display_finish_cpu_estimate(), 0);
}

// Of a frame made of the same writes as the last but a few, only the rows of those are
// compared and sent: what the window holds still equals the back buffer after each.
TEST_F(DisplayFixture, OnlyTheRowsOfChangedWritesAreSentAndNothingIsMissed)
{
    display = display_create(window, 640, 480, 16, 0);
    ASSERT_NE(display, nullptr);
    DeviceSurface* back = display->backBuffer;
    DeviceSurface* picture = nullptr;
    // The picture is keyed and has the back buffer's depth, so the keyed fast blit below draws it
    // without any conversion.
    ASSERT_EQ(device_create_surface(display->ddraw, 32, 8, back->bitsPerPixel, 1, &picture), DeviceError::None);
    device_fill(picture, nullptr, 0x1234);
    const Rect band{0, 0, 32, 4};
    struct Frame {
        int pictureY;
        std::uint32_t lineColour;
        const Rect* pictureRect;
        bool repeated;
    } frames[] = {
        {10, 0xFFFF, nullptr, false},  {10, 0xFFFF, nullptr, false},  {10, 0xFFFF, nullptr, true},
        {200, 0xFFFF, nullptr, false}, {200, 0x00FF, nullptr, false}, {200, 0x00FF, &band, false},
        {-3, 0x00FF, &band, false},    {-3, 0x00FF, &band, true},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "picture at " << f.pictureY << ", line " << f.lineColour);
        // The device's repeat count is taken before each frame; the frame's last field says
        // whether presenting it must raise that count. For example, the second frame at -3,
        // identical to the one before it, must count, while the third frame at 10 is the first of
        // its kind to count.
        std::int64_t repeated = device_repeated_frames();
        device_fill(back, nullptr, 0x0821);
        device_blt_fast(back, 100, f.pictureY, picture, f.pictureRect, DEVICE_BLT_KEYSRC);
        device_line(back, 0, 400, 639, 400, f.lineColour);
        display_present(display);
        EXPECT_EQ(device_repeated_frames() > repeated, f.repeated);
        // Whether or not a frame is skipped, the window's shown pixels must equal the back buffer
        // after every present.
        EXPECT_EQ(device_test_shown_matches(back), 1);
    }
    device_release(picture);
}
