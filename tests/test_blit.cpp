// test_blit.cpp -- frame placement, rejection and clipping, partial and squeezed copies, blends
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/log.h"
#include "display_fixture.h"
#include "images/image.h"
#include "sprites/blit.h"
#include "sprites/sprite.h"
#include "test_support.h"

namespace {

// The back buffer is filled with this colour before each blit. Its second byte is 0x10, not the
// 0x40 of every column colour, so any pixel a blit writes counts in drawn().
constexpr std::uint32_t kUnder = 0x00102030;

// Column c of the source reads 0x00400000 + c, so a target pixel tells which column it came from.
std::uint32_t column_colour(int c)
{
    // Column 19 gives 0x00400013. Widths here stay below 256, so the column sits wholly in the low
    // byte and never reaches the 0x40 byte.
    return 0x00400000u + static_cast<std::uint32_t>(c);
}

// The fixture gives each test a 32-bit headless display, a 20x10 coded source and a back buffer
// filled with kUnder.
struct BlitTest : ::testing::Test {
    TempDir dir;
    HeadlessDisplay screen{32};
    // This is initialised from screen, so screen must stay declared above it: members are built in
    // declaration order.
    Display* d = screen.display;
    Sprite* source = nullptr;

    void SetUp() override
    {
        // ASSERT returns from SetUp, so no canvas is made on a display that failed to open.
        ASSERT_NE(d, nullptr);
        source = coded_canvas("source", 20, 10);
        // The tests read d->backBuffer, so blits with the target reset here are expected to land
        // there.
        set_target(d, nullptr);
        device_fill(d->backBuffer, nullptr, kUnder);
    }

    // Every row is the same, so a pixel's value gives its source column but not its row.
    Sprite* coded_canvas(const char* name, int w, int h)
    {
        Sprite* s = sprite_add_canvas(d, name, CanvasOptions{.width = w, .height = h});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set_surface_pixel(s->surface, x, y, column_colour(x));
        return s;
    }
    std::uint32_t at(int x, int y) { return surface_pixel(d->backBuffer, x, y); }
    // Number of back-buffer pixels no longer the fill colour.
    int drawn()
    {
        int n = 0;
        for (std::uint32_t p : surface_pixels(d->backBuffer)) n += p != kUnder;
        return n;
    }
};

// This is the per-channel reference for the low three bytes. It computes u + floor((o - u) * alpha
// / 256), and byte 3 of the result is always zero. For o = 0, u = 1, alpha = 128: diff = -128, q =
// -((128 + 255) / 256) = -1, giving 0. Alpha 256 yields o and alpha 0 yields u.
std::uint32_t blend_reference32(std::uint32_t over, std::uint32_t under, int alpha)
{
    std::uint32_t v = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int o = static_cast<int>((over >> shift) & 0xFF), u = static_cast<int>((under >> shift) & 0xFF);
        int diff = (o - u) * alpha;
        int q = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
        v |= static_cast<std::uint32_t>(u + q) << shift;
    }
    return v;
}

// The RGB565 reference scales alpha to 0..64 with >> 2, so alpha 0..3 all give a = 0 and leave
// under unchanged. The fields are blue at bit 0 (5 bits), green at 5 (6 bits) and red at 11 (5
// bits), each rounded toward minus infinity over 64.
std::uint16_t blend_reference16(std::uint16_t over, std::uint16_t under, int alpha)
{
    int a = alpha >> 2;
    std::uint32_t v = 0;
    const int fields[3][2] = {{0, 5}, {5, 6}, {11, 5}};
    for (const auto& f : fields) {
        int mask = (1 << f[1]) - 1;
        int o = (over >> f[0]) & mask, u = (under >> f[0]) & mask;
        int diff = (o - u) * a;
        int q = diff >= 0 ? diff / 64 : -((-diff + 63) / 64);
        v |= static_cast<std::uint32_t>(u + q) << f[0];
    }
    return static_cast<std::uint16_t>(v);
}

}  // namespace

TEST_F(BlitTest, RejectionFormsDifferOnTheEdges)
{
    // Rects are left, top, right, bottom, with right and bottom exclusive. In the first case the
    // frame spans x 200..219 against a clip ending before 200.
    struct Case {
        const char* what;
        int x, y;
        int frame, fast, blended;  // results of blit_frame, blit_frame_fast, blit_frame_blended
        int pixels;                // pixels changed by each blit that draws
    };
    // Clip {100, 100, 200, 200}; the frame is 20 x 10.
    const Case cases[] = {
        {"left edge on the clip's right edge", 200, 150, 1, 0, 1, 0},
        {"right edge on the clip's left edge", 80, 150, 1, 0, 1, 0},
        {"bottom edge on the clip's top edge", 150, 90, 1, 0, 1, 0},
        {"top edge on the clip's bottom edge", 150, 200, 1, 0, 1, 0},
        {"beyond the right edge", 201, 150, 0, 0, 0, 0},
        {"inside", 150, 150, 1, 1, 1, 200},
    };
    // The buffer is refilled before each of the three blits, so every pixel count belongs to one
    // call.
    for (const Case& c : cases) {
        Rect clip{100, 100, 200, 200};
        device_fill(d->backBuffer, nullptr, kUnder);
        // Where the frame only touches the clip's edge, blit_frame and the blended blit return 1
        // yet draw nothing, while the fast blit returns 0.
        EXPECT_EQ(blit_frame(source, c.x, c.y, 0, &clip), c.frame) << c.what;
        EXPECT_EQ(drawn(), c.pixels) << c.what;
        device_fill(d->backBuffer, nullptr, kUnder);
        EXPECT_EQ(blit_frame_fast(source, c.x, c.y, 0, &clip), c.fast) << c.what;
        EXPECT_EQ(drawn(), c.fast ? c.pixels : 0) << c.what;
        device_fill(d->backBuffer, nullptr, kUnder);
        EXPECT_EQ(blit_frame_blended(source, c.x, c.y, 0, &clip, 256), c.blended) << c.what;
        EXPECT_EQ(drawn(), c.pixels) << c.what;
    }
}

TEST_F(BlitTest, ClippingMovesIntoTheSourceAndNarrowsWideClips)
{
    Rect clip{100, 100, 1000, 200};
    // The frame spans x 90..109 and the clip starts at 100. Source columns 0..9 are cut, so x 100
    // shows column 10, and 10 columns times 10 rows give 100 pixels.
    EXPECT_EQ(blit_frame(source, 90, 150, 0, &clip), 1);
    EXPECT_EQ(clip.right, 640);  // narrowed in place to the screen
    EXPECT_EQ(at(100, 150), column_colour(10));
    EXPECT_EQ(at(109, 159), column_colour(19));
    EXPECT_EQ(at(110, 150), kUnder);
    EXPECT_EQ(at(99, 150), kUnder);
    EXPECT_EQ(drawn(), 100);

    // Top and bottom: 3 rows cut above, 4 below.
    device_fill(d->backBuffer, nullptr, kUnder);
    Rect band{0, 103, 640, 106};
    // Rows 103..105 survive out of 100..109: 3 rows times 20 columns is 60.
    EXPECT_EQ(blit_frame(source, 0, 100, 0, &band), 1);
    EXPECT_EQ(drawn(), 60);

    // The fast blit leaves a wide clip alone; the blended one narrows it too.
    Rect wide{0, 0, 900, 480};
    // The frame at 630..649 overhangs the 640-wide screen. Only the clip's right edge is checked,
    // not the pixels.
    blit_frame_fast(source, 630, 0, 0, &wide);
    EXPECT_EQ(wide.right, 900);
    blit_frame_blended(source, 630, 0, 0, &wide, 128);
    EXPECT_EQ(wide.right, 640);

    // A null clip is the target's, narrowed the same way.
    d->targetClip.right = 700;
    blit_frame(source, 0, 0, 0, nullptr);
    EXPECT_EQ(d->targetClip.right, 640);
}

TEST_F(BlitTest, OutOfRangeArgumentsDrawNothing)
{
    Rect clip{0, 0, 640, 480};
    EXPECT_EQ(blit_frame_fast(nullptr, 0, 0, 0, &clip), 0);
    // The canvas has only frame 0, so frame indices 1 and -1 are out of range.
    EXPECT_EQ(blit_frame_fast(source, 0, 0, 1, &clip), 0);
    EXPECT_EQ(blit_frame_fast(source, 0, 0, -1, &clip), 0);
    // The fraction is in 1/65536 units, so 65537 and -1 fall outside 0..65536.
    EXPECT_EQ(blit_frame_partial(source, 0, 0, 65537, 0, &clip), 0);
    EXPECT_EQ(blit_frame_partial(source, 0, 0, -1, 0, &clip), 0);
    EXPECT_EQ(blit_frame(source, 0, 0, 256, &clip), 0);
    EXPECT_EQ(blit_frame(source, 0, 0, -1, &clip), 0);
    EXPECT_EQ(drawn(), 0);
}

// The drawn width is fraction * 21 / 65536, rounded down. 32768 gives 10.5, which becomes 10, and
// 16384 gives 5.25, which becomes 5. Columns start from the left, so the last drawn target column
// holds source column width - 1.
TEST_F(BlitTest, PartialShowsTheLeftFraction)
{
    Sprite* odd = coded_canvas("odd", 21, 4);
    struct Case {
        int fraction, width;
    };
    for (Case c : {Case{65536, 21}, Case{32768, 10}, Case{0, 0}, Case{16384, 5}}) {
        device_fill(d->backBuffer, nullptr, kUnder);
        EXPECT_EQ(blit_frame_partial(odd, 10, 10, c.fraction, 0, nullptr), 1) << c.fraction;
        EXPECT_EQ(drawn(), c.width * 4) << c.fraction;
        if (c.width) {
            EXPECT_EQ(at(10 + c.width - 1, 10), column_colour(c.width - 1));
        }
    }
}

TEST_F(BlitTest, SqueezeNarrowsTheBoxByAmount)
{
    Sprite* page = coded_canvas("page", 100, 10);
    struct Case {
        int amount, width;
    };
    // Width is 100 * (256 - amount) / 256: 128 gives 50. Amounts 255 and 256 still expect one
    // column, and a negative amount expects the full width.
    for (Case c : {Case{0, 100}, Case{128, 50}, Case{255, 1}, Case{256, 1}, Case{-5, 100}}) {
        device_fill(d->backBuffer, nullptr, kUnder);
        EXPECT_EQ(blit_squeezed_left(page, 0, 0, 0, c.amount), 1);
        EXPECT_EQ(drawn(), c.width * 10) << c.amount;
        EXPECT_EQ(at(0, 0), column_colour(0)) << c.amount;

        device_fill(d->backBuffer, nullptr, kUnder);
        EXPECT_EQ(blit_squeezed_right(page, 0, 0, 0, c.amount), 1);
        EXPECT_EQ(drawn(), c.width * 10) << c.amount;
        // The right squeeze keeps the box's right edge at x 99. The column just left of the box,
        // 99 - width, stays unchanged.
        EXPECT_NE(at(99, 9), kUnder) << c.amount;
        if (c.width < 100) {
            EXPECT_EQ(at(99 - c.width, 9), kUnder) << c.amount;
        }
    }
    // Half the width shows every other column of the page.
    device_fill(d->backBuffer, nullptr, kUnder);
    // At half width target column 25 shows page column 50, so every other page column is dropped.
    blit_squeezed_left(page, 0, 0, 0, 128);
    EXPECT_EQ(at(25, 5), column_colour(50));
}

TEST_F(BlitTest, BlendedFrameHonoursKeyAndAlpha)
{
    Sprite* cursor = coded_canvas("cursor", 4, 4);
    cursor->keyed = 1;
    // Pixel (0, 0) is set to 0, and with keying on it leaves the target untouched at full alpha.
    set_surface_pixel(cursor->surface, 0, 0, 0);
    EXPECT_EQ(blit_frame_blended(cursor, 10, 10, 0, nullptr, 256), 1);
    EXPECT_EQ(at(10, 10), kUnder);  // the key shows the target
    EXPECT_EQ(at(11, 10), column_colour(1));
    blit_frame_blended(cursor, 20, 10, 0, nullptr, 128);
    EXPECT_EQ(at(21, 11), blend_reference32(column_colour(1), kUnder, 128));

    // With colour keying off, the key pixel blends like any other.
    display_set_color_keying(d, 0);
    blit_frame_blended(cursor, 30, 10, 0, nullptr, 256);
    // With keying off the key pixel blends in at alpha 256 and so writes 0 itself.
    EXPECT_EQ(at(30, 10), 0u);
    display_set_color_keying(d, 1);
}

TEST(BlendRows, Alpha0And256AtBothDepths)
{
    std::uint32_t over32[2] = {0xAB654321u, 0x00FFFFFFu}, under32[2] = {0xFF123456u, 0x00000000u}, out32[2];
    blend_row32(out32, over32, under32, 2, 0);
    // At alpha 0 the result is under, but with its top byte 0xFF cleared; at 256 the result is
    // over with its top byte cleared.
    EXPECT_EQ(out32[0], 0x00123456u);  // byte 3 is cleared
    EXPECT_EQ(out32[1], 0x00000000u);
    blend_row32(out32, over32, under32, 2, 256);
    EXPECT_EQ(out32[0], 0x00654321u);
    EXPECT_EQ(out32[1], 0x00FFFFFFu);

    std::uint16_t over16[2] = {0xF81F, 0x07E0}, under16[2] = {0x1234, 0xFFFF}, out16[2];
    // Alpha 0..3 shift down to 0 in the 16-bit blend, so every one of them gives under exactly.
    for (int alpha = 0; alpha <= 3; ++alpha) {
        blend_row16(out16, over16, under16, 2, alpha);
        EXPECT_EQ(out16[0], 0x1234) << alpha;
        EXPECT_EQ(out16[1], 0xFFFF) << alpha;
    }
    blend_row16(out16, over16, under16, 2, 256);
    EXPECT_EQ(out16[0], 0xF81F);
    EXPECT_EQ(out16[1], 0x07E0);

    std::uint32_t keyedOver[2] = {0, 0x00FFFFFF}, keyedOut[2] = {7, 7};
    // The key pixel 0 leaves the output's earlier 7 in place instead of writing under.
    blend_row32_keyed(keyedOut, keyedOver, under32, 2, 256);
    EXPECT_EQ(keyedOut[0], 7u);
    EXPECT_EQ(keyedOut[1], 0x00FFFFFFu);
    std::uint16_t keyedOver16[2] = {0, 0x1111}, keyedOut16[2] = {7, 7};
    blend_row16_keyed(keyedOut16, keyedOver16, under16, 2, 256);
    EXPECT_EQ(keyedOut16[0], 7);
    EXPECT_EQ(keyedOut16[1], 0x1111);
    // With a count of 0 nothing is read or written, so out32 keeps its earlier values.
    blend_row32(out32, over32, under32, 0, 128);  // n = 0 does nothing
}

TEST(BlendRows, TwoChannelsPerMultiplicationMatchEachChannel)
{
    // The fixed seed repeats the same 20000 cases on every run. Alpha takes every value 0..256,
    // and the 16-bit check reuses the low halves of the same words.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::uint32_t over = random(), under = random();
        int alpha = static_cast<int>(random() % 257);
        std::uint32_t out;
        blend_row32(&out, &over, &under, 1, alpha);
        ASSERT_EQ(out, blend_reference32(over, under, alpha)) << std::hex << over << " " << under << " " << alpha;
        std::uint16_t o16 = static_cast<std::uint16_t>(over), u16 = static_cast<std::uint16_t>(under), out16;
        blend_row16(&out16, &o16, &u16, 1, alpha);
        ASSERT_EQ(out16, blend_reference16(o16, u16, alpha)) << std::hex << o16 << " " << u16 << " " << alpha;
    }
}

TEST(BlendSurfaces, SixteenBitsAndPicturesStayInsideTheirBuffers)
{
    TempDir dir;
    HeadlessDisplay screen(16);
    Display* d = screen.display;
    ASSERT_NE(d, nullptr);
    Sprite* a = sprite_add_canvas(d, "a", CanvasOptions{.width = 8, .height = 8});
    Sprite* b = sprite_add_canvas(d, "b", CanvasOptions{.width = 8, .height = 8});
    // The two colours lie in different RGB565 fields, so every pixel shows which surface it came
    // from.
    device_fill(a->surface, nullptr, 0xF800);
    device_fill(b->surface, nullptr, 0x001F);
    // A rectangle hanging out of both surfaces blends only the pixels that exist.
    Rect rect{-4, -4, 20, 20};
    // At alpha 256 each changed pixel takes the source colour exactly, and pixels outside the
    // overlap keep b's colour.
    blend_surface(d, b->surface, 2, 2, a->surface, &rect, 256);
    // Target (2, 2) pairs with source (-4, -4): only target columns and rows 6 and 7 change.
    EXPECT_EQ(surface_pixel(b->surface, 2, 2), 0x001Fu);
    EXPECT_EQ(surface_pixel(b->surface, 5, 6), 0x001Fu);
    EXPECT_EQ(surface_pixel(b->surface, 6, 6), 0xF800u);
    EXPECT_EQ(surface_pixel(b->surface, 7, 7), 0xF800u);

    // The focus frame's crossfade: both pictures hold 16-bit pixels.
    std::vector<std::uint16_t> overPixels(4 * 4, 0x07E0), underPixels(8 * 8, 0x001F);
    // The 16-bit pixels are handed over through the picture's 32-bit pointer. Width and height
    // count pixels, not words.
    Image over{4, 4, reinterpret_cast<std::uint32_t*>(overPixels.data())};
    Image under{8, 8, reinterpret_cast<std::uint32_t*>(underPixels.data())};
    // Part is clipped to over's 4x4, leaving columns and rows 1..3, which land at surface 5..7.
    // Surface (4, 4) keeps its 0xF800.
    Rect part{1, 1, 30, 30};
    blend_pictures_to_surface(d, a->surface, &under, 5, 5, &over, &part, 256);
    EXPECT_EQ(surface_pixel(a->surface, 5, 5), 0x07E0u);
    EXPECT_EQ(surface_pixel(a->surface, 7, 7), 0x07E0u);
    EXPECT_EQ(surface_pixel(a->surface, 4, 4), 0xF800u);
    // At alpha 0, (6, 6) takes the under picture's colour rather than the surface's earlier
    // 0xF800, so the surface receives a blend of the two pictures.
    blend_pictures_to_surface(d, a->surface, &under, 5, 5, &over, &part, 0);
    EXPECT_EQ(surface_pixel(a->surface, 6, 6), 0x001Fu);
}

TEST(BlitDeathTest, NullSpriteIsFatal)
{
    TempDir dir;
    std::string logPath = dir.file("wirlo.log");
    // The log is opened inside the exiting child, so the parent can read what the child wrote
    // before it exited with status 1.
    EXPECT_EXIT(
        {
            log_open(logPath.c_str());
            blit_frame(nullptr, 0, 0, 0, nullptr);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(read_text_file(logPath).find("] ERROR: Trying to blit NULL sprite! [null] [2]\n"), std::string::npos);
}
