// test_focus.cpp -- the focus box: growth and fading, the clock thresholds, plasma, outline and fill
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "effects/focus.h"
#include "images/image.h"
#include "sprites/blit.h"

namespace {

constexpr std::uint32_t kClear = 0x00102030;  // the back buffer before each frame
constexpr std::uint32_t kFill = 0x909090;

bool same_rect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string show(const Rect& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "{%d, %d, %d, %d}", r.left, r.top, r.right, r.bottom);
    return text;
}

// A raw value as the back buffer of that depth holds it.
std::uint32_t raw(int bits, std::uint32_t v)
{
    return bits == 32 ? v : bits == 16 ? (v & 0xFFFF) : (v & 0xFF);
}

std::uint32_t white(int bits)
{
    return bits == 32 ? 0xFFFFFFu : bits == 16 ? 0xFFFFu : 0xFFu;  // 5-6-5 at 16 bits
}

// A 640 x 480 picture holding raw screen pixels of the depth (16-bit pixels packed in the words).
Image* screen_picture(int bits, std::uint32_t pixel)
{
    Image* image = make_empty_image("focus test", 640, 480);
    for (int i = 0; i < 640 * 480; ++i) {
        if (bits == 16) reinterpret_cast<std::uint16_t*>(image->pixels)[i] = static_cast<std::uint16_t>(pixel);
        else image->pixels[i] = pixel;
    }
    return image;
}

void set_picture_pixel(Image* image, int x, int y, std::uint32_t pixel)
{
    image->pixels[y * image->width + x] = pixel;
}

// A headless screen with a page background and a link background of one colour each.
struct FocusScreen {
    int bits;
    HeadlessDisplay screen;
    Display* d = screen.display;
    std::uint32_t page;
    std::uint32_t link;
    Image* pageBackground;

    FocusScreen(int bits_, std::uint32_t page_, std::uint32_t link_)
        : bits(bits_), screen(bits_), page(page_), link(link_), pageBackground(screen_picture(bits_, page_))
    {
        d->linkBackground = screen_picture(bits, link);  // the Display frees it
        focus_set_page_background(pageBackground);
        clear();
    }
    ~FocusScreen()
    {
        focus_set_page_background(nullptr);
        image_free(pageBackground);
    }
    void clear(std::uint32_t v = kClear) { device_fill(d->backBuffer, nullptr, v); }
    std::uint32_t at(int x, int y) const { return surface_pixel(d->backBuffer, x, y); }
    // Pixels that differ from the cleared back buffer.
    int drawn() const
    {
        int n = 0;
        for (std::uint32_t p : surface_pixels(d->backBuffer)) n += p != raw(bits, kClear);
        return n;
    }
    // What the plasma gives over uniform pictures at this intensity.
    std::uint32_t plasma(int intensity) const
    {
        if (bits == 32) {
            std::uint32_t out = 0;
            blend_row32(&out, &link, &page, 1, intensity);
            return out;
        }
        std::uint16_t out = 0, over = static_cast<std::uint16_t>(link), under = static_cast<std::uint16_t>(page);
        blend_row16(&out, &over, &under, 1, intensity);
        return out;
    }
};

struct FocusTest : ::testing::Test {
    void SetUp() override { focus_module_reset(); }
    void TearDown() override { focus_module_reset(); }
};

void steps(int n)
{
    for (int i = 0; i < n; ++i) focus_step();
}

TEST_F(FocusTest, FirstStepGrowsFromTheCentre)
{
    // The box is the centre +- 0.15 x the half width and +- 0.05 x the half height, truncated
    // toward zero, never beyond the centre and never outside the link.
    struct Case {
        Rect link;
        Rect box;
    } cases[] = {
        {{100, 50, 300, 70}, {185, 59, 215, 60}},
        {{-50, -20, 50, 20}, {-7, -1, 7, 1}},      // toward zero on both sides
        {{101, 40, 250, 57}, {164, 48, 186, 48}},  // odd sizes: half-pixel centres
        {{0, 0, 3, 3}, {1, 1, 1, 1}},
        {{10, 10, 11, 31}, {10, 19, 10, 21}},
        {{100, 50, 100, 70}, {100, 59, 100, 60}},  // zero width
    };
    for (const Case& c : cases) {
        focus_module_reset();
        focus_select(&c.link);
        EXPECT_EQ(focus_active(), 1);
        EXPECT_EQ(focus_current().intensity, 0);
        focus_step();
        EXPECT_TRUE(same_rect(focus_current().rect, c.box))
            << "link " << show(c.link) << ": " << show(focus_current().rect) << ", expected " << show(c.box);
        EXPECT_EQ(focus_current().intensity, 25);
    }
}

TEST_F(FocusTest, GrowsToTheLinkAndIntensityStopsAt128)
{
    // Link 200 x 20: the box is 15 wider per side each frame and 0.5 taller; it reaches the full
    // width at frame 7 and the full height at frame 20.
    Rect link{100, 50, 300, 70};
    focus_select(&link);
    struct Frame {
        int frame;
        int intensity;
        Rect box;
    } frames[] = {
        {1, 25, {185, 59, 215, 60}},   {2, 50, {170, 59, 230, 61}},   {3, 75, {155, 58, 245, 61}},
        {4, 100, {140, 58, 260, 62}},  {5, 125, {125, 57, 275, 62}},  {6, 128, {110, 57, 290, 63}},
        {7, 128, {100, 56, 300, 63}},  {19, 128, {100, 50, 300, 69}}, {20, 128, {100, 50, 300, 70}},
        {40, 128, {100, 50, 300, 70}},
    };
    int done = 0;
    for (const Frame& f : frames) {
        steps(f.frame - done);
        done = f.frame;
        EXPECT_EQ(focus_current().intensity, f.intensity) << "frame " << f.frame;
        EXPECT_TRUE(same_rect(focus_current().rect, f.box))
            << "frame " << f.frame << ": " << show(focus_current().rect) << ", expected " << show(f.box);
    }
}

TEST_F(FocusTest, DeselectedBoxFadesOverTwentyTwoFrames)
{
    FocusScreen s(32, 0, 0);
    focus_test_set_cpu_mhz(100);  // the plain fill shows exactly when the box is drawn
    Rect link{100, 50, 300, 70};
    focus_select(&link);
    steps(60);  // the half sizes are far beyond the link, so fading does not shrink the box yet
    focus_set_active(0);
    for (int i = 1; i <= 22; ++i) {
        s.clear();
        focus_step();
        int expected = i < 22 ? 128 - 6 * i : 0;
        EXPECT_EQ(focus_current().intensity, expected) << "frame " << i;
        EXPECT_EQ(s.drawn(), i < 22 ? 200 * 20 : 0) << "frame " << i;
    }
    EXPECT_EQ(s.at(200, 60), kClear);
}

TEST_F(FocusTest, ZeroWidthLinkHasNoPlasmaButAnOutline)
{
    FocusScreen s(32, 0x00204060, 0x00E0C0A0);
    focus_test_set_cpu_mhz(1000);
    Rect link{100, 50, 100, 70};
    focus_select(&link);
    focus_step();
    EXPECT_EQ(s.drawn(), 0);
    EXPECT_EQ(focus_plasma_time(), 0.5f);  // the clock runs for an empty box too

    focus_select(&link);  // the plasma box fades now, still empty
    focus_set_style(1);
    s.clear();
    focus_step();
    EXPECT_EQ(focus_plasma_time(), 1.0f);
    // Box {100, 59, 100, 60}: the outline runs one pixel outside it, from (99, 58) to (101, 61).
    for (int y = 58; y <= 61; ++y) {
        EXPECT_EQ(s.at(99, y), 0xFFFFFFu) << y;
        EXPECT_EQ(s.at(101, y), 0xFFFFFFu) << y;
    }
    EXPECT_EQ(s.at(100, 58), 0xFFFFFFu);
    EXPECT_EQ(s.at(100, 61), 0xFFFFFFu);
    EXPECT_EQ(s.at(100, 59), kClear);
    EXPECT_EQ(s.drawn(), 10);
}

enum class Look { None, Fill, Outline, Plasma };

// Checks one box's look by its corners and returns how many pixels that look changes.
int expect_look(const FocusScreen& s, const Rect& r, Look look, int intensity, const char* which)
{
    SCOPED_TRACE(which);
    std::uint32_t clear = raw(s.bits, kClear);
    std::uint32_t inside = clear, edge = clear;
    int area = (r.right - r.left) * (r.bottom - r.top), count = 0;
    if (look == Look::Fill) {
        inside = raw(s.bits, kFill);
        count = area;
    } else if (look == Look::Outline) {
        edge = white(s.bits);
        int w = r.right - r.left + 3, h = r.bottom - r.top + 3;
        count = 2 * w + 2 * h - 4;
    } else if (look == Look::Plasma && s.bits != 8) {  // at 8 bits the blend draws nothing
        inside = s.plasma(intensity);
        count = area;
    }
    EXPECT_EQ(s.at(r.left, r.top), inside);
    EXPECT_EQ(s.at(r.right - 1, r.bottom - 1), inside);
    EXPECT_EQ(s.at(r.right, r.top), clear);  // right and bottom are outside the box
    EXPECT_EQ(s.at(r.left - 1, r.top - 1), edge);
    EXPECT_EQ(s.at(r.right + 1, r.bottom + 1), edge);
    return count;
}

TEST_F(FocusTest, ClockFigureChoosesWhatIsDrawn)
{
    // A (fading, intensity 122) was grown for six frames; B (current, intensity 25) was just
    // selected. Below 200 MHz B is filled; from 200 B takes its style; only above 300 A shows.
    struct Case {
        int bits;
        int mhz;
        int styleA;
        int styleB;
        Look fading;
        Look current;
        bool viaDisplay;  // the Display's own figure instead of the test hook
    } cases[] = {
        {32, 199, 0, 1, Look::None, Look::Fill, false},      {32, 200, 0, 1, Look::None, Look::Outline, false},
        {32, 300, 0, 1, Look::None, Look::Outline, false},   {32, 301, 0, 1, Look::Plasma, Look::Outline, false},
        {32, 301, 1, 0, Look::Outline, Look::Plasma, false}, {32, 199, 1, 0, Look::None, Look::Fill, false},
        {32, 150, 1, 0, Look::None, Look::Fill, true},       {32, 2000, 1, 0, Look::Outline, Look::Plasma, true},
        {16, 199, 0, 1, Look::None, Look::Fill, false},      {16, 200, 0, 1, Look::None, Look::Outline, false},
        {16, 300, 1, 0, Look::None, Look::Plasma, false},    {16, 301, 0, 1, Look::Plasma, Look::Outline, false},
        {16, 301, 1, 0, Look::Outline, Look::Plasma, false}, {8, 199, 0, 1, Look::None, Look::Fill, false},
        {8, 200, 0, 1, Look::None, Look::Outline, false},    {8, 300, 1, 0, Look::None, Look::Plasma, false},
        {8, 301, 0, 1, Look::Plasma, Look::Outline, false},  {8, 301, 1, 0, Look::Outline, Look::Plasma, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.mhz << " MHz, styles " << c.styleA << "/"
                                        << c.styleB);
        focus_module_reset();
        FocusScreen s(c.bits, c.bits == 32 ? 0x00204060 : 0x2104, c.bits == 32 ? 0x00E0C0A0 : 0xE71C);
        if (c.viaDisplay) s.d->cpuMHz = c.mhz;
        else focus_test_set_cpu_mhz(c.mhz);
        Rect a{100, 100, 200, 120}, b{300, 300, 400, 320};
        focus_select(&a);
        focus_set_style(c.styleA);
        steps(6);
        focus_select(&b);
        focus_set_style(c.styleB);
        s.clear();
        focus_step();
        ASSERT_EQ(focus_fading().intensity, 122);
        ASSERT_TRUE(same_rect(focus_fading().rect, Rect{105, 107, 195, 113})) << show(focus_fading().rect);
        ASSERT_TRUE(same_rect(focus_current().rect, Rect{342, 309, 357, 310})) << show(focus_current().rect);
        int count = expect_look(s, focus_fading().rect, c.fading, 122, "fading");
        count += expect_look(s, focus_current().rect, c.current, 25, "current");
        EXPECT_EQ(s.drawn(), count);
    }
}

TEST_F(FocusTest, TwoSelectionsInTwoFrames)
{
    Rect a{100, 50, 300, 70}, b{400, 200, 500, 220}, c{0, 0, 10, 10};
    focus_select(&a);
    focus_step();
    focus_select(&b);
    const FocusFrame& fading = focus_fading();
    EXPECT_TRUE(same_rect(fading.bounds, a));
    EXPECT_EQ(fading.intensity, 25);
    for (int expected : {19, 13, 7, 1, 0}) {
        focus_step();
        EXPECT_EQ(fading.intensity, expected);
        EXPECT_TRUE(same_rect(fading.rect, Rect{185, 59, 215, 60})) << show(fading.rect);
    }
    focus_select(&c);  // the older fading box is dropped
    EXPECT_TRUE(same_rect(focus_fading().bounds, b));
    EXPECT_EQ(focus_fading().intensity, 125);
}

TEST_F(FocusTest, PlasmaClockTicksOnEveryPlasmaCall)
{
    struct Case {
        int bits;
        int mhz;
        int styleA;
        int styleB;
        bool pictures;
        float tick;  // clock advance of one frame with both boxes showing
    } cases[] = {
        {32, 1000, 0, 0, true, 1.0f}, {32, 300, 0, 0, true, 0.5f},  {32, 199, 0, 0, true, 0.0f},
        {32, 1000, 0, 1, true, 0.5f}, {32, 1000, 1, 1, true, 0.0f}, {32, 1000, 0, 0, false, 1.0f},
        {8, 1000, 0, 0, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.mhz << " MHz, styles " << c.styleA << "/"
                                        << c.styleB << (c.pictures ? "" : ", no pictures"));
        focus_module_reset();
        FocusScreen s(c.bits, 0, 0);
        if (!c.pictures) {
            focus_set_page_background(nullptr);
            image_free(s.d->linkBackground);
            s.d->linkBackground = nullptr;
        }
        focus_test_set_cpu_mhz(c.mhz);
        Rect a{100, 100, 200, 120}, b{300, 300, 400, 320};
        focus_select(&a);
        focus_set_style(c.styleA);
        focus_step();
        focus_select(&b);
        focus_set_style(c.styleB);
        float before = focus_plasma_time();
        focus_step();
        EXPECT_EQ(focus_plasma_time() - before, c.tick);
        if (!c.pictures) {
            EXPECT_EQ(s.drawn(), 0);
        }
    }
    // Nothing showing after a reset: no plasma call, no tick; the clock is not reset.
    float before = focus_plasma_time();
    focus_reset();
    EXPECT_EQ(focus_current().intensity, 0);
    EXPECT_EQ(focus_active(), 0);
    EXPECT_TRUE(same_rect(focus_fading().rect, Rect{0, 0, 0, 0}));
    steps(3);
    EXPECT_EQ(focus_plasma_time(), before);
}

// The only back-buffer pixel that is not 0, as {x, y, value}; {-1, -1, 0} when there is none or several.
std::vector<std::int64_t> marked_pixel(const FocusScreen& s)
{
    std::vector<std::int64_t> found{-1, -1, 0};
    int n = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            std::uint32_t p = s.at(x, y);
            if (p == 0) continue;
            if (++n == 1) found = {x, y, p};
        }
    }
    return n == 1 ? found : std::vector<std::int64_t>{-1, -1, 0};
}

TEST_F(FocusTest, PlasmaWindowDriftsWithTheClock)
{
    // A black page and a black link background with one mark: the box's first pixel shows the
    // mark exactly when the window starts there. Call n runs at t = (n - 1) / 2.
    struct Case {
        Rect link;
        int calls;
        int markX, markY;  // the window's start at the last call
        int boxX, boxY;    // the box's top-left corner then
        std::uint32_t value;
    } cases[] = {
        {{100, 50, 300, 70}, 1, 320, 240, 185, 59, 0x181818},    // t = 0, intensity 25
        {{100, 50, 300, 70}, 2, 323, 241, 170, 59, 0x313131},    // t = 0.5, intensity 50
        {{100, 50, 120, 60}, 175, 450, 276, 100, 50, 0x7F7F7F},  // t = 87, intensity 128
    };
    FocusScreen s(32, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.calls << " calls");
        focus_module_reset();
        focus_test_set_cpu_mhz(1000);
        focus_set_page_background(s.pageBackground);
        std::fill_n(s.d->linkBackground->pixels, 640 * 480, 0u);
        set_picture_pixel(s.d->linkBackground, c.markX, c.markY, 0xFFFFFF);
        focus_select(&c.link);
        steps(c.calls - 1);
        s.clear(0);
        focus_step();
        EXPECT_EQ(marked_pixel(s), (std::vector<std::int64_t>{c.boxX, c.boxY, c.value}));
    }
}

TEST_F(FocusTest, PlasmaWindowStaysInsideTheScreenPicture)
{
    // A box as large as the screen can only take the whole link background, from (0, 0).
    FocusScreen s(32, 0, 0);
    set_picture_pixel(s.d->linkBackground, 0, 0, 0xFFFFFF);
    set_picture_pixel(s.d->linkBackground, 639, 479, 0xFFFFFF);
    focus_test_set_cpu_mhz(1000);
    Rect link{0, 0, 640, 480};
    focus_select(&link);
    steps(20);
    ASSERT_TRUE(same_rect(focus_current().rect, link)) << show(focus_current().rect);
    EXPECT_EQ(s.at(0, 0), 0x7F7F7Fu);
    EXPECT_EQ(s.at(639, 479), 0x7F7F7Fu);
    EXPECT_EQ(s.at(1, 0), 0u);
    EXPECT_EQ(s.at(320, 240), 0u);
}

TEST_F(FocusTest, FollowMovesTheBoxWithThePage)
{
    Rect link{100, 50, 300, 70}, scrolled{100, 150, 300, 170};
    focus_select(&link);
    focus_step();
    focus_follow(&scrolled);
    focus_follow(nullptr);
    focus_step();  // half sizes 30 and 1 around the new vertical centre
    EXPECT_TRUE(same_rect(focus_current().rect, Rect{170, 159, 230, 161})) << show(focus_current().rect);
    EXPECT_TRUE(same_rect(focus_current().bounds, scrolled));
}

}  // namespace
