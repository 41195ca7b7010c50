// test_covers.cpp -- the crossfade and dissolve rows and frames, the page-turn transition's
// squeezed frames, and the covers' stages counted frame by frame on a headless Display
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/pixels.h"
#include "display_fixture.h"
#include "effects/crossfade.h"
#include "images/image.h"
#include "navigation/covers.h"
#include "navigation/reader_core.h"
#include "navigation/transition.h"
#include "navigation/view.h"
#include "platform/window.h"
#include "sprites/blit.h"
#include "sprites/sprite.h"

namespace {

// The screen size every picture and count in this file assumes. kScreen is 640 × 480 = 307200
// pixels.
constexpr int kW = 640;
constexpr int kH = 480;
constexpr std::size_t kScreen = static_cast<std::size_t>(kW) * kH;
// All four bytes are equal, so its low 16 or 8 bits serve as the sentinel at the other depths (see
// sentinel()).
constexpr std::uint32_t kSentinel = 0x5A5A5A5Au;  // what the target holds before a frame

// A picture over a buffer the test owns, with the pixels of the screen's depth.
template <typename Pixel>
struct Picture {
    // Pixel storage is owned by the vector. image.pixels points into it through a uint32_t pointer
    // whatever the pixel width is.
    std::vector<Pixel> pixels;
    Image image{};
    // A copy of a Picture would leave image pointing at the source's buffer. Returning one by
    // value still works, because a moved vector keeps its buffer.
    Picture(int width, int height, Pixel value) : pixels(static_cast<std::size_t>(width) * height, value)
    {
        image.width = width;
        image.height = height;
        image.pixels = reinterpret_cast<std::uint32_t*>(pixels.data());
    }
};

// A plasma map whose blue byte runs 0..255 along each row (other bytes set, to show they are not read).
Picture<std::uint32_t> ramp_plasma()
{
    Picture<std::uint32_t> p(kW, kH, 0);
    // i % kW is the column and % 256 wraps it, so a row reads blue 0..255, 0..255, 0..127. Column
    // 300, for example, has blue 44. The upper bytes are all set to show they are ignored.
    for (std::size_t i = 0; i < kScreen; ++i) p.pixels[i] = 0xFFFFFF00u | static_cast<std::uint32_t>(i % kW % 256);
    return p;
}

std::uint32_t sentinel(int bits)
{
    return bits == 32 ? kSentinel : bits == 16 ? (kSentinel & 0xFFFF) : (kSentinel & 0xFF);
}

// The null rectangle fills the whole back buffer, as the full-screen counts below rely on.
void fill_target(Display* d, std::uint32_t raw)
{
    display_target_back_buffer(d);
    device_fill(d->backBuffer, nullptr, raw);
}

// How many pixels of the back buffer hold value.
std::size_t count_of(const Display* d, std::uint32_t value)
{
    // Compares raw surface values, so value must already be in the display's pixel format.
    std::size_t n = 0;
    for (int y = 0; y < d->height; ++y)
        for (int x = 0; x < d->width; ++x) n += surface_pixel(d->backBuffer, x, y) == value;
    return n;
}

}  // namespace

// A pixel is copied from src when its mask's low byte is below level. At 128, blue 127 is copied
// and blue 255 is not. Level 0 copies nothing, and only 256 copies blue 255.
TEST(CoversRows, ThresholdRowsCopyWherePlasmaBlueIsBelowTheLevel)
{
    // Mask pixels: blue 0 with the other bytes set, 1, 127, 255.
    const std::uint32_t mask[4] = {0xFFFFFF00u, 0x00000001u, 0x0000007Fu, 0x000000FFu};
    struct Case {
        int level;
        bool copied[4];
    };
    const Case cases[] = {
        {0, {false, false, false, false}},                                    // progress 0: a dissolve changes nothing
        {1, {true, false, false, false}},                                     // blue 0 turns from progress 1 on
        {128, {true, true, true, false}},  {255, {true, true, true, false}},  // blue 255 only at 256
        {256, {true, true, true, true}},                                      // every mask byte is below 256
    };
    for (const Case& c : cases) {
        // The 32, 16 and 8-bit rows all start from the same values and must give identical
        // results.
        std::uint32_t src32[4] = {11, 12, 13, 14}, dst32[4] = {1, 2, 3, 4};
        std::uint16_t src16[4] = {11, 12, 13, 14}, dst16[4] = {1, 2, 3, 4};
        std::uint8_t src8[4] = {11, 12, 13, 14}, dst8[4] = {1, 2, 3, 4};
        threshold_row32(src32, dst32, mask, 4, c.level);
        threshold_row16(src16, dst16, mask, 4, c.level);
        threshold_row8(src8, dst8, mask, 4, c.level);
        for (int i = 0; i < 4; ++i) {
            std::uint32_t expected = c.copied[i] ? 11u + i : 1u + i;
            EXPECT_EQ(dst32[i], expected) << "32 bits, level " << c.level << ", pixel " << i;
            EXPECT_EQ(dst16[i], expected) << "16 bits, level " << c.level << ", pixel " << i;
            EXPECT_EQ(dst8[i], expected) << "8 bits, level " << c.level << ", pixel " << i;
        }
    }
}

TEST(CoversRows, AnEmptyRowTouchesNothing)
{
    const std::uint32_t mask[1] = {0};
    std::uint32_t src[1] = {7}, dst[1] = {3};
    // Width 0 with a level that copies everything: dst must keep its value.
    threshold_row32(src, dst, mask, 0, 256);
    EXPECT_EQ(dst[0], 3u);
}

// The crossfade rows compute in 16-bit lanes what the blitters' row blends compute two channels
// at a time: the same pixels for every alpha, at the channels' extremes and in between.
TEST(CoversRows, CrossfadeRowsGiveTheBlendRowsResults)
{
    std::vector<std::uint32_t> over32, under32;
    const std::uint32_t extremes[] = {0x00000000u, 0xFFFFFFFFu, 0x00FF00FFu, 0xFF00FF00u, 0x00010101u, 0x80808080u};
    // All 36 ordered pairs of the extreme values, so every channel meets 0, 0xFF and the middle
    // against each of them.
    for (std::uint32_t o : extremes)
        for (std::uint32_t u : extremes) {
            over32.push_back(o);
            under32.push_back(u);
        }
    std::uint32_t seed = 7;
    // A fixed-seed linear congruential sequence adds 300 more pairs, the same on every run.
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1664525u + 1013904223u;
        over32.push_back(seed);
        seed = seed * 1664525u + 1013904223u;
        under32.push_back(seed);
    }
    const int n = static_cast<int>(over32.size());
    // Converting to uint16_t keeps each value's low 16 bits as the 16-bit input.
    std::vector<std::uint16_t> over16(over32.begin(), over32.end()), under16(under32.begin(), under32.end());
    // Alpha runs over 0..256 inclusive, both ends included. ASSERT stops at the first alpha that
    // differs.
    for (int alpha = 0; alpha <= 256; ++alpha) {
        std::vector<std::uint32_t> expected32(over32.size()), actual32(over32.size());
        std::vector<std::uint16_t> expected16(over16.size()), actual16(over16.size());
        blend_row32(expected32.data(), over32.data(), under32.data(), n, alpha);
        crossfade_row32(actual32.data(), over32.data(), under32.data(), n, alpha);
        blend_row16(expected16.data(), over16.data(), under16.data(), n, alpha);
        crossfade_row16(actual16.data(), over16.data(), under16.data(), n, alpha);
        ASSERT_EQ(actual32, expected32) << "alpha " << alpha;
        ASSERT_EQ(actual16, expected16) << "alpha " << alpha;
    }
}

TEST(CoversFrame, CrossfadeAt32BitsShowsFromAtZeroAndToAt256WithByteThreeCleared)
{
    HeadlessDisplay screen(32);
    Display* d = screen.display;
    ASSERT_EQ(d->bitsPerPixel, 32);
    Picture<std::uint32_t> from(kW, kH, 0xAB102030u), to(kW, kH, 0xCD304050u);
    struct Case {
        int progress;
        std::uint32_t expected;
    };
    // Only the low three bytes blend, and the top byte comes out 0. At 128 each channel lands
    // midway: 0x10 and 0x30 give 0x20, which yields 0x00203040.
    for (const Case& c : {Case{0, 0x00102030u}, Case{128, 0x00203040u}, Case{256, 0x00304050u}}) {
        fill_target(d, kSentinel);
        covers_blend_frame(d, &from.image, &to.image, nullptr, c.progress, 0);
        EXPECT_EQ(count_of(d, c.expected), kScreen) << "progress " << c.progress;
    }
}

TEST(CoversFrame, CrossfadeAt16BitsIgnoresProgressOneToThree)
{
    HeadlessDisplay screen(16);
    Display* d = screen.display;
    ASSERT_EQ(d->bitsPerPixel, 16);
    const std::uint16_t fromPixel = 0x0841, toPixel = 0xF81F;
    Picture<std::uint16_t> from(kW, kH, fromPixel), to(kW, kH, toPixel);
    struct Case {
        int progress;
        std::uint16_t expected;
    };
    // Every pixel of the screen must still equal fromPixel at progress 1, 2 and 3. Only 256 shows
    // toPixel.
    const Case cases[] = {{0, fromPixel}, {1, fromPixel}, {2, fromPixel}, {3, fromPixel}, {256, toPixel}};
    for (const Case& c : cases) {
        fill_target(d, sentinel(16));
        covers_blend_frame(d, &from.image, &to.image, nullptr, c.progress, 0);
        EXPECT_EQ(count_of(d, c.expected), kScreen) << "progress " << c.progress;
    }
}

TEST(CoversFrame, DissolveAddsPixelsOfToInThePlasmasOrderAtEveryDepth)
{
    Picture<std::uint32_t> plasma = ramp_plasma();
    for (int bits : {32, 16, 8}) {
        HeadlessDisplay screen(bits);
        Display* d = screen.display;
        ASSERT_EQ(d->bitsPerPixel, bits);
        // One raw value per depth, so count_of can compare it directly with the back buffer.
        const std::uint32_t toRaw = bits == 32 ? 0x00304050u : bits == 16 ? 0xF81Fu : 0x77u;
        Picture<std::uint32_t> to32(kW, kH, toRaw);
        Picture<std::uint16_t> to16(kW, kH, static_cast<std::uint16_t>(toRaw));
        Picture<std::uint8_t> to8(kW, kH, static_cast<std::uint8_t>(toRaw));
        const Image* to = bits == 32 ? &to32.image : bits == 16 ? &to16.image : &to8.image;
        const std::size_t rows = kH, perRow = kW;
        // Blue runs 0..255, 0..255, 0..127 along a row: 3 pixels per row below each level up to 128.
        struct Case {
            int progress;
            std::size_t copied;
        };
        // Progress 1 copies the blue-0 columns 0, 256 and 512: 3 × 480 = 1440 pixels. Progress 128
        // copies blue 0..127 in each of the three runs of a row, 384 per row. 256 copies every
        // pixel.
        const Case cases[] = {{0, 0}, {1, 3 * rows}, {128, 3 * 128 * rows}, {256, perRow * rows}};
        for (const Case& c : cases) {
            fill_target(d, sentinel(bits));
            // The crossfade asked for: at 8 bits the dissolve runs anyway; the others get 1.
            covers_blend_frame(d, nullptr, to, &plasma.image, c.progress, bits == 8 ? 0 : 1);
            EXPECT_EQ(count_of(d, toRaw), c.copied) << bits << " bits, progress " << c.progress;
            // Pixels not yet copied keep the sentinel, so the dissolve leaves them untouched.
            EXPECT_EQ(count_of(d, sentinel(bits)), kScreen - c.copied) << bits << " bits, progress " << c.progress;
        }
    }
}

// A cover or plasma map that failed to load, or holds less than a screen, draws nothing.
TEST(CoversFrame, APictureWithoutPixelsDrawsNothing)
{
    HeadlessDisplay screen(32);
    Display* d = screen.display;
    Picture<std::uint32_t> good(kW, kH, 0x00304050u), plasma = ramp_plasma();
    // One row short of the screen. It counts as too small even though its width matches.
    Picture<std::uint32_t> small(kW, kH - 1, 0x00304050u);
    Image empty{kW, kH, nullptr};
    struct Case {
        const char* what;
        const Image* from;
        const Image* to;
        const Image* plasma;
        int dissolve;
    };
    const Case cases[] = {
        {"crossfade, no to", &good.image, nullptr, nullptr, 0},
        {"crossfade, to without pixels", &good.image, &empty, nullptr, 0},
        {"crossfade, from without pixels", &empty, &good.image, nullptr, 0},
        {"crossfade, to smaller than the screen", &good.image, &small.image, nullptr, 0},
        {"dissolve, no plasma", &good.image, &good.image, nullptr, 1},
        {"dissolve, plasma without pixels", &good.image, &good.image, &empty, 1},
        {"dissolve, no to", &good.image, nullptr, &plasma.image, 1},
    };
    for (const Case& c : cases) {
        fill_target(d, kSentinel);
        // Progress 256 would change every pixel if anything were drawn, so a screen still full of
        // sentinel proves nothing was.
        covers_blend_frame(d, c.from, c.to, c.plasma, 256, c.dissolve);
        EXPECT_EQ(count_of(d, kSentinel), kScreen) << c.what;
    }
    // The crossfade has no use for the plasma map.
    fill_target(d, kSentinel);
    // No plasma and the dissolve flag off: the crossfade still fills the screen.
    covers_blend_frame(d, &good.image, &good.image, nullptr, 256, 0);
    EXPECT_EQ(count_of(d, 0x00304050u), kScreen);
}

namespace {

constexpr std::uint32_t kOldPage = 0x00FF0000u;
constexpr std::uint32_t kNewPage = 0x0000FF00u;
// 512 pixels wide, so one 256th of the width is 2 pixels. The viewport sits off the screen's edges
// so that the pixels around it can be checked.
constexpr int kViewportX = 64, kViewportY = 100, kViewportW = 512, kViewportH = 4;

// A viewport 512 pixels wide, so that one 256th is two pixels, and two snapshots of one colour each.
void set_up_snapshots(Display* d)
{
    d->viewportX = kViewportX;
    d->viewportY = kViewportY;
    d->viewportWidth = kViewportW;
    d->viewportHeight = kViewportH;
    // The right and bottom edges of the rectangle are x + width and y + height.
    d->viewportRect = Rect{kViewportX, kViewportY, kViewportX + kViewportW, kViewportY + kViewportH};
    // The viewport fields are set before the snapshot sprites are made from the display.
    transition_create_snapshots(d);
    Sprite* old = sprite_find(d, kSnapshotOld);
    Sprite* entered = sprite_find(d, kSnapshotNew);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(entered, nullptr);
    // Each snapshot gets one colour, so viewport_row can tell which page a pixel came from.
    device_fill(old->surface, nullptr, kOldPage);
    device_fill(entered->surface, nullptr, kNewPage);
}

// The viewport's first row: 'o' old page, 'n' new page, '.' anything else.
std::string viewport_row(const Display* d)
{
    std::string row;
    for (int x = kViewportX; x < kViewportX + kViewportW; ++x) {
        std::uint32_t p = surface_pixel(d->backBuffer, x, kViewportY);
        row += p == kOldPage ? 'o' : p == kNewPage ? 'n' : '.';
    }
    return row;
}

std::string run(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

}  // namespace

TEST(Transition, FirstAndLastFramesShareTheViewportInBothDirections)
{
    HeadlessDisplay screen(32);
    Display* d = screen.display;
    ReaderCore reader;
    set_up_snapshots(d);
    struct Case {
        int back;
        int step;
        std::string row;
    };
    // Step 0 already shows 2 pixels, one 256th, of the new page. Step 248 shows 496 = 248 × 2.
    // Going back mirrors both cases from the left.
    const Case cases[] = {
        {0, 0, run('o', 510) + run('n', 2)},     // a one-256th sliver of the new page at the right
        {0, 248, run('o', 16) + run('n', 496)},  // the new page over 248/256
        {1, 0, run('n', 2) + run('o', 510)},     // going back the new page grows from the left
        {1, 248, run('n', 496) + run('o', 16)},
    };
    for (const Case& c : cases) {
        // Starts from 0, so the checks beside the viewport show the frame drew nothing outside it.
        fill_target(d, 0);
        TransitionState& t = reader.transition;
        // Sets the transition state directly instead of starting a turn, so each step can be
        // tested on its own.
        t.transitionRunning = 1;
        t.transitionBack = c.back;
        t.transitionStep = c.step;
        transition_frame(reader.transition, reader.view);
        EXPECT_EQ(viewport_row(d), c.row) << "back " << c.back << ", step " << c.step;
        EXPECT_EQ(surface_pixel(d->backBuffer, kViewportX - 1, kViewportY), 0u) << "nothing left of the viewport";
        EXPECT_EQ(surface_pixel(d->backBuffer, kViewportX, kViewportY + kViewportH), 0u) << "nothing below it";
    }
}

TEST(Transition, ATurnLastsThirtyTwoFrames)
{
    HeadlessDisplay screen(16);
    Display* d = screen.display;
    ReaderCore reader;
    set_up_snapshots(d);
    // Points captureTarget at a snapshot so the end of the turn can be seen to clear it.
    reader.view.captureTarget = sprite_find(d, kSnapshotNew);
    TransitionState& t = reader.transition;
    t.transitionRunning = 1;
    // Each frame adds 8 to the step, so frames 1 to 31 reach 248. The 32nd frame ends the turn,
    // resets the step to 0 and clears captureTarget.
    for (int frame = 1; frame <= 31; ++frame) {
        transition_frame(reader.transition, reader.view);
        ASSERT_EQ(t.transitionRunning, 1) << frame;
        EXPECT_EQ(t.transitionStep, 8 * frame);
    }
    transition_frame(reader.transition, reader.view);
    EXPECT_EQ(t.transitionRunning, 0);
    EXPECT_EQ(t.transitionStep, 0);
    EXPECT_EQ(reader.view.captureTarget, nullptr);
}

TEST(Transition, NothingIsCapturedWithoutADocument)
{
    HeadlessDisplay screen(32);
    ReaderCore reader;
    // A default ReaderCore has no document. Neither capture succeeds, no turn starts and no
    // snapshot sprite is made.
    EXPECT_EQ(transition_capture_old(reader.transition, reader.view), 0);
    EXPECT_EQ(transition_capture_new(reader.transition, reader.view), 0);
    EXPECT_EQ(reader.transition.transitionRunning, 0);
    EXPECT_EQ(sprite_find(screen.display, kSnapshotOld), nullptr);
}

namespace {

// A 32-bit Image of the allocator's, as start-up loads them, of one colour.
Image* solid_picture(std::uint32_t pixel)
{
    Image* image = make_empty_image("test", kW, kH);
    // Allocates with make_empty_image because the covers later free these pictures themselves. The
    // loop is skipped if the allocation fails.
    for (std::size_t i = 0; image && i < kScreen; ++i) image->pixels[i] = pixel;
    return image;
}

Image* plasma_picture()
{
    Image* image = make_empty_image("plasma", kW, kH);
    // Only the blue byte is set, following the same column ramp as ramp_plasma.
    for (std::size_t i = 0; image && i < kScreen; ++i) image->pixels[i] = static_cast<std::uint32_t>(i % kW % 256);
    return image;
}

// Runs covers_frame until the stage changes or limit frames; the frames it took.
int frames_of_stage(CoversState& covers, int limit)
{
    // Counts frames until the stage changes. It returns limit if the stage never changes.
    const int stage = covers.coversStage;
    int frames = 0;
    while (frames < limit && covers.coversStage == stage) {
        covers_frame(covers);
        ++frames;
    }
    return frames;
}

bool quit_posted()
{
    // Drains the whole event queue, peeking and then taking each event. Reports whether any of
    // them was Quit.
    bool quit = false;
    Event e;
    while (platform_peek_event(&e)) {
        quit |= e.kind == EventKind::Quit;
        platform_get_event(&e);
    }
    return quit;
}

// Fixes the CPU speed the covers see for as long as the object lives, then resets it to 0 so later
// tests are unaffected.
struct CoversClock {
    explicit CoversClock(int mhz) { covers_test_set_cpu_mhz(mhz); }
    ~CoversClock() { covers_test_set_cpu_mhz(0); }
};

}  // namespace

TEST(Covers, TheOpeningTakes193And65FramesAndTheClosing193And65EndingOnBlack)
{
    CoversClock clock(1000);
    HeadlessDisplay screen(32);
    Display* d = screen.display;
    // Empties the queue of events left by earlier code, so the quit checks below see only what the
    // covers post.
    quit_posted();
    ReaderCore reader;
    CoversState& c = reader.covers;
    c.coverPicture = solid_picture(0x00C0C0C0u);
    c.backdrop = make_empty_image("empty", kW, kH);
    c.plasmaMap = plasma_picture();
    display_target_back_buffer(d);
    display_clear_target(d);

    // The front cover stage lasts 193 frames. During it the screen shows the cover whole, and it
    // ends at kCoversToSkin with progress 0.
    EXPECT_EQ(frames_of_stage(c, 1000), 193);
    EXPECT_EQ(count_of(d, 0x00C0C0C0u), kScreen) << "the front cover is held whole";
    EXPECT_EQ(c.coversStage, kCoversToSkin);
    EXPECT_EQ(c.coversProgress, 0);
    // The change to the skin takes 65 frames. Then the covers reach kCoversPages and stop running.
    EXPECT_EQ(frames_of_stage(c, 1000), 65);
    EXPECT_EQ(c.coversStage, kCoversPages);
    EXPECT_EQ(c.coversRunning, 0);
    ASSERT_NE(c.coverPicture, nullptr);
    EXPECT_EQ(c.coverPicture->pixels, nullptr) << "the cover's pixels go once it has been shown";
    EXPECT_FALSE(quit_posted());

    // The closing sequence as Q starts it, with a back cover in place of the file. Without a
    // "tlo0" sprite the skin's background did not load; a black one stands in for it.
    EXPECT_EQ(c.backdrop, nullptr);
    c.backdrop = make_empty_image("empty", kW, kH);
    image_free(c.coverPicture);
    c.coverPicture = solid_picture(0x00808080u);
    // Marks the covers as running, so covers_start_closing refuses with 0. The frames that follow
    // then run the closing from the pages stage.
    c.coversRunning = 1;
    EXPECT_EQ(covers_start_closing(reader.covers), 0) << "nothing while the sequence runs";
    EXPECT_EQ(frames_of_stage(c, 1000), 193);
    EXPECT_EQ(count_of(d, 0x00808080u), kScreen) << "the back cover is held whole";
    EXPECT_EQ(c.coversStage, kCoversClosing);
    // After 193 frames holding the back cover, the stage becomes kCoversClosing with progress 256.
    EXPECT_EQ(c.coversProgress, 256);
    EXPECT_EQ(frames_of_stage(c, 1000), 65);
    EXPECT_EQ(c.coversStage, kCoversEnded);
    EXPECT_EQ(c.coversRunning, 0);
    // 65 more frames reach kCoversEnded with a black screen and a Quit event posted.
    EXPECT_EQ(count_of(d, 0), kScreen) << "the last frame is black";
    EXPECT_TRUE(quit_posted());
}

TEST(Covers, TheClockChoosesTheCrossfadeOnlyWhereTheCoversMayCrossfade)
{
    HeadlessDisplay screen(32);
    struct Case {
        int mhz;
        int stage;
        int dissolve;
    };
    // Below 300 MHz, the skin and pages stages dissolve. At 300 MHz and above they crossfade. The
    // opening and closing stages dissolve even at 1000 MHz.
    const Case cases[] = {
        {299, kCoversToSkin, 1}, {300, kCoversToSkin, 0},   {299, kCoversPages, 1},
        {300, kCoversPages, 0},  {1000, kCoversOpening, 1}, {1000, kCoversClosing, 1},
    };
    for (const Case& k : cases) {
        CoversClock clock(k.mhz);
        CoversState covers;
        covers.coversStage = k.stage;
        covers.coversProgress = 100;
        // Starts with the opposite choice, so a single frame has to set coversDissolve itself.
        covers.coversDissolve = 1 - k.dissolve;
        covers_frame(covers);
        EXPECT_EQ(covers.coversDissolve, k.dissolve) << k.mhz << " MHz, stage " << k.stage;
    }
}

TEST(Covers, PicturesConvertToTheScreensFormat)
{
    for (int bits : {32, 16, 8}) {
        HeadlessDisplay screen(bits);
        Image* picture = make_empty_image("p", 2, 1);
        ASSERT_NE(picture, nullptr);
        picture->pixels[0] = 0x00FFFFFFu;
        picture->pixels[1] = 0x00FF0000u;
        image_to_screen_format(screen.display, picture);
        ASSERT_NE(picture->pixels, nullptr);
        if (bits == 32) {
            // At 32 bits red comes through unchanged.
            EXPECT_EQ(picture->pixels[1], 0x00FF0000u);
        } else if (bits == 16) {
            const auto* p = reinterpret_cast<const std::uint16_t*>(picture->pixels);
            EXPECT_EQ(p[0], 0xFFFF);
            // At 16 bits white fills all the bits, and red keeps only the top five.
            EXPECT_EQ(p[1], 0xF800);
        } else {
            const auto* p = reinterpret_cast<const std::uint8_t*>(picture->pixels);
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 85);
        }
        image_free(picture);
        Image none{640, 480, nullptr};
        image_to_screen_format(screen.display, &none);
        // Converting an image without pixels leaves its pointer null, at every depth.
        EXPECT_EQ(none.pixels, nullptr) << "a picture without pixels stays so";
    }
}
