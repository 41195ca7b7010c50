// test_pixels.cpp -- conversions to the screen formats, the colour key, fade ramp, tint, surfaces
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/memory.h"
#include "display/display.h"
#include "display/pixels.h"
#include "platform/device_backend.h"

namespace {

std::uint32_t rgb(int r, int g, int b)
{
    // Packs 0xRRGGBB with byte 3 left 0.
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

// A Display with a device and no screen: enough for picture_to_surface.
struct SurfaceFixture : ::testing::Test {
    Display display{};
    // Every converted surface is recorded so that TearDown releases it before the device is
    // destroyed.
    std::vector<DeviceSurface*> made;
    void SetUp() override { display.ddraw = device_create(); }
    void TearDown() override
    {
        for (DeviceSurface* s : made) device_release(s);
        device_destroy(display.ddraw);
    }
    std::uint32_t* picture(std::initializer_list<std::uint32_t> values)
    {
        auto* p = static_cast<std::uint32_t*>(mem_alloc(values.size() * 4));
        std::copy(values.begin(), values.end(), p);
        return p;
    }
    // The depth and the 555 flag are set on the display before each conversion, because
    // picture_to_surface reads them from there.
    DeviceSurface* convert(int bits, int rgb555, std::uint32_t* pixels, int w, int h, int keyed)
    {
        display.bitsPerPixel = bits;
        display.rgb555 = rgb555;
        DeviceSurface* s = picture_to_surface(&display, pixels, w, h, keyed);
        made.push_back(s);
        return s;
    }
};

}  // namespace

TEST(PixelConversion, KeyAndLiftEdges)
{
    std::uint32_t p[] = {rgb(39, 39, 39), rgb(40, 0, 0), 0, rgb(0, 0, 40), 0x01000000u};
    // A pixel stays when any channel reaches the limit 40: rgb(39, 39, 39) is keyed, while rgb(40,
    // 0, 0) and rgb(0, 0, 40) are kept.
    key_dark_pixels(p, 5, 40);
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[1], rgb(40, 0, 0));
    EXPECT_EQ(p[2], 0u);
    EXPECT_EQ(p[3], rgb(0, 0, 40));
    EXPECT_EQ(p[4], 0u);  // byte 3 carries no colour
    std::uint32_t q[] = {0, rgb(0, 0, 1)};
    // Black is raised to 0x010101 so that an opaque black no longer equals the key 0. Any other
    // value is left as it was.
    lift_black_pixels(q, 2);
    EXPECT_EQ(q[0], 0x00010101u);
    EXPECT_EQ(q[1], rgb(0, 0, 1));
}

TEST(PixelConversion, TableOfFormats)
{
    struct Case {
        std::uint32_t in;
        int keyed;
        std::uint16_t r565, r555;
        std::uint8_t grey;
    };
    // Grey is expected as the floored mean of the three channels. For red, 255 / 3 = 85. rgb(4, 3,
    // 4) gives 11 / 3 = 3, and rgb(1, 1, 0) gives 2 / 3 = 0, which an opaque picture lifts to 1.
    const Case cases[] = {
        {0x00FFFFFF, 0, 0xFFFF, 0x7FFF, 255},
        {rgb(255, 0, 0), 0, 0xF800, 0x7C00, 85},
        {rgb(0, 255, 0), 0, 0x07E0, 0x03E0, 85},
        {rgb(4, 3, 4), 0, 0x0821, 0x0821, 3},  // converts to 0, which an opaque picture may not hold
        {rgb(4, 3, 4), 1, 0x0000, 0x0000, 3},
        {0, 0, 0x0821, 0x0821, 1},
        {0, 1, 0, 0, 0},
        {rgb(1, 1, 0), 0, 0x0821, 0x0821, 1},  // grey 0 becomes 1
    };
    for (const Case& c : cases) {
        // An odd count of three: the last pixel converts like the others.
        std::uint32_t in[3] = {c.in, c.in, c.in};
        std::uint16_t* a = to_rgb565(in, 3, c.keyed);
        std::uint16_t* b = to_rgb555(in, 3, c.keyed);
        std::uint8_t* g = to_grey8(in, 3, c.keyed);
        ASSERT_TRUE(a && b && g);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a[i], c.r565) << std::hex << c.in;
            EXPECT_EQ(b[i], c.r555) << std::hex << c.in;
            EXPECT_EQ(g[i], c.grey) << std::hex << c.in;
        }
        // Each conversion returns its own block, released with mem_free.
        mem_free(a);
        mem_free(b);
        mem_free(g);
    }
}

TEST(PixelConversion, FadeRampFactors)
{
    // Six frames step by 42/256: 0, 42, 84, 126, 168, 210; each byte, byte 3 too, floors.
    std::uint32_t first[2] = {0x00000000u, 0xFF00FF00u};
    std::uint32_t second[2] = {0xFFFFFFFFu, 0x00FF00FFu};
    // Frame factor 42 floors both ways: a byte rising from 0 becomes 255 * 42 >> 8 = 41, and one
    // falling from 255 becomes 255 - 42 = 213.
    std::uint32_t* ramp = make_fade_ramp(first, second, 2, 1, 6);
    ASSERT_NE(ramp, nullptr);
    const int factors[6] = {0, 42, 84, 126, 168, 210};
    for (int i = 0; i < 6; ++i) {
        std::uint32_t up = static_cast<std::uint32_t>(255 * factors[i] >> 8);
        std::uint32_t down = static_cast<std::uint32_t>(255 + (-255 * factors[i] >> 8));
        EXPECT_EQ(ramp[i * 2], up * 0x01010101u) << i;
        EXPECT_EQ(ramp[i * 2 + 1], (down << 24) | (up << 16) | (down << 8) | up) << i;
    }
    EXPECT_EQ(ramp[1], first[1]);  // frame 0 is the first picture
    mem_free(ramp);
    std::uint32_t* one = make_fade_ramp(first, second, 2, 1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(std::memcmp(one, first, sizeof first), 0);
    mem_free(one);
    // Zero frames gives no ramp at all.
    EXPECT_EQ(make_fade_ramp(first, second, 2, 1, 0), nullptr);
}

TEST(PixelConversion, Tint)
{
    std::uint32_t p[] = {0x00FFFFFF, 0, 0xFF804020u};
    tint_pixels(p, 0xFFFFFF, 3);
    // Each channel becomes channel * tint >> 8, so a white tint turns 255 into 254. For rgb(200,
    // 100, 50) under rgb(128, 0, 255), this gives 100, 0 and 49.
    EXPECT_EQ(p[0], 0x00FEFEFEu);
    EXPECT_EQ(p[1], 0u);
    EXPECT_EQ(p[2], 0x007F3F1Fu);  // byte 3 cleared
    std::uint32_t q[] = {0x00123456, rgb(200, 100, 50)};
    tint_pixels(q, 0, 2);
    EXPECT_EQ(q[0], 0u);
    EXPECT_EQ(q[1], 0u);
    std::uint32_t r[] = {rgb(200, 100, 50)};
    tint_pixels(r, rgb(128, 0, 255), 1);
    EXPECT_EQ(r[0], rgb(100, 0, 49));
}

TEST_F(SurfaceFixture, OpaqueAndKeyedPicturesInEveryDepth)
{
    // In an opaque 32-bit picture, black is lifted to 0x010101 as by lift_black_pixels.
    DeviceSurface* s32 = convert(32, 0, picture({0, rgb(10, 10, 10), rgb(200, 1, 2)}), 3, 1, 0);
    std::uint32_t v[3];
    std::memcpy(v, s32->pixels, 12);
    EXPECT_EQ(v[0], 0x00010101u);
    EXPECT_EQ(v[1], rgb(10, 10, 10));
    EXPECT_EQ(s32->keyed, 0);

    // Keyed, the dark pixels are expected to go to 0 with the same limit of 40 as key_dark_pixels
    // above.
    DeviceSurface* k32 = convert(32, 0, picture({0, rgb(39, 39, 39), rgb(200, 1, 2)}), 3, 1, 1);
    std::memcpy(v, k32->pixels, 12);
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 0u);
    EXPECT_EQ(v[2], rgb(200, 1, 2));
    EXPECT_EQ(k32->keyed, 1);

    DeviceSurface* s16 = convert(16, 0, picture({0, 0x00FFFFFF}), 2, 1, 0);
    std::uint16_t w[2];
    std::memcpy(w, s16->pixels, 4);
    // In 16 bits, opaque black takes 0x0821, as in the table of formats.
    EXPECT_EQ(w[0], 0x0821);
    EXPECT_EQ(w[1], 0xFFFF);
    DeviceSurface* s555 = convert(16, 1, picture({0x00FFFFFF}), 1, 1, 0);
    std::memcpy(w, s555->pixels, 2);
    EXPECT_EQ(w[0], 0x7FFF);
}

TEST_F(SurfaceFixture, EightBitOddWidthGetsAKeyedColumn)
{
    // 3 x 2 becomes 4 x 2: the picture in the first three columns, the key 0 in the fourth.
    DeviceSurface* s = convert(
        8, 0, picture({rgb(255, 0, 0), rgb(30, 30, 30), 0x00FFFFFF, 0, rgb(90, 90, 90), rgb(3, 3, 3)}), 3, 2, 0);
    ASSERT_EQ(s->width, 4);
    // Red becomes grey 85, and the padding column holds the key 0.
    const std::uint8_t row0[4] = {85, 30, 255, 0};
    // Opaque black lifts to grey 1.
    const std::uint8_t row1[4] = {1, 90, 3, 0};
    EXPECT_EQ(std::memcmp(s->pixels, row0, 4), 0);
    // The second row is found through the pitch, not the width.
    EXPECT_EQ(std::memcmp(s->pixels + s->pitch, row1, 4), 0);
}

TEST(PixelConversionDeath, NullDisplayAndNoDevice)
{
    // The threadsafe style runs each death statement in a freshly started copy of the test
    // program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(picture_to_surface(nullptr, nullptr, 1, 1, 0), ::testing::ExitedWithCode(1), "");
    // fatal_error destroys the display, which frees the record: it must come from mem_alloc.
    auto* d = static_cast<Display*>(mem_alloc(sizeof(Display)));
    d->bitsPerPixel = 32;
    EXPECT_EXIT(picture_to_surface(d, nullptr, 1, 1, 0), ::testing::ExitedWithCode(1), "");
    // The exit happened in the child, so the parent still holds its own record and frees it.
    mem_free(d);
}
