// test_display_device.cpp -- the software display device: blits, clipping, fills, locks, the null back-end
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/device_backend.h"
#include "platform/window.h"

namespace {

struct DeviceFixture : ::testing::Test {
    DisplayDevice* device = nullptr;
    std::vector<DeviceSurface*> made;

    void SetUp() override { device = device_create(); }
    void TearDown() override
    {
        for (DeviceSurface* s : made) device_release(s);
        device_destroy(device);
    }
    DeviceSurface* surface(int w, int h, int bits, int keyed = 0)
    {
        DeviceSurface* s = nullptr;
        EXPECT_EQ(device_create_surface(device, w, h, bits, keyed, &s), DeviceError::None);
        made.push_back(s);
        return s;
    }
};

std::uint32_t get32(const DeviceSurface* s, int x, int y)
{
    std::uint32_t v;
    std::memcpy(&v, s->pixels + y * s->pitch + x * 4, 4);
    return v;
}

std::uint16_t get16(const DeviceSurface* s, int x, int y)
{
    std::uint16_t v;
    std::memcpy(&v, s->pixels + y * s->pitch + x * 2, 2);
    return v;
}

void put32(DeviceSurface* s, int x, int y, std::uint32_t v)
{
    std::memcpy(s->pixels + y * s->pitch + x * 4, &v, 4);
}

// Sum of the pixels of a surface, to see that a blit changed exactly what it should.
int count_nonzero32(const DeviceSurface* s)
{
    int n = 0;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) n += get32(s, x, y) != 0;
    return n;
}

}  // namespace

TEST_F(DeviceFixture, SurfacesHavePaddedPitchAndRefuseBadSizes)
{
    DeviceSurface* s8 = surface(5, 3, 8);
    EXPECT_EQ(s8->pitch, 8);
    DeviceSurface* s16 = surface(3, 2, 16);
    EXPECT_EQ(s16->pitch, 8);
    DeviceSurface* s32 = surface(3, 2, 32);
    EXPECT_EQ(s32->pitch, 12);
    DeviceSurface* none = nullptr;
    EXPECT_EQ(device_create_surface(device, 0, 4, 32, 0, &none), DeviceError::InvalidParams);
    EXPECT_EQ(device_create_surface(device, -5, 4, 32, 0, &none), DeviceError::InvalidParams);
    EXPECT_EQ(device_create_surface(device, 100000, 4, 32, 0, &none), DeviceError::TooBigSize);
    EXPECT_EQ(device_create_surface(device, 4, 4, 24, 0, &none), DeviceError::InvalidPixelFormat);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DeviceFixture, BltFastCopiesWithAndWithoutKey)
{
    DeviceSurface* src = surface(4, 2, 32, 1);
    DeviceSurface* dst = surface(8, 4, 32);
    device_fill(dst, nullptr, 0x111111);
    put32(src, 0, 0, 0xAA0000);
    put32(src, 1, 0, 0);  // the key
    put32(src, 2, 1, 0x00BB00);
    Rect r{0, 0, 3, 2};
    ASSERT_TRUE(device_blt_fast(dst, 2, 1, src, &r, DEVICE_BLT_WAIT | DEVICE_BLT_KEYSRC));
    EXPECT_EQ(get32(dst, 2, 1), 0xAA0000u);
    EXPECT_EQ(get32(dst, 3, 1), 0x111111u);  // key skipped
    EXPECT_EQ(get32(dst, 4, 2), 0x00BB00u);
    EXPECT_EQ(get32(dst, 5, 1), 0x111111u);  // outside the source rectangle
    ASSERT_TRUE(device_blt_fast(dst, 2, 1, src, &r, DEVICE_BLT_WAIT));
    EXPECT_EQ(get32(dst, 3, 1), 0u);  // copied opaque
}

TEST_F(DeviceFixture, BltFastClipsAgainstBothSurfaces)
{
    DeviceSurface* src = surface(10, 10, 32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) put32(src, x, y, 0x010000u * (y + 1) + static_cast<std::uint32_t>(x + 1));
    DeviceSurface* dst = surface(6, 5, 32);
    // Hanging over the left edge by 3: drawn 3 narrower, starting 3 into the source.
    ASSERT_TRUE(device_blt_fast(dst, -3, 0, src, nullptr, 0));
    EXPECT_EQ(get32(dst, 0, 0), 0x010004u);
    EXPECT_EQ(get32(dst, 5, 4), 0x050009u);
    // A source rectangle reaching outside the source reads only what exists.
    device_fill(dst, nullptr, 0);
    Rect outside{-2, -2, 3, 3};
    ASSERT_TRUE(device_blt_fast(dst, 0, 0, src, &outside, 0));
    EXPECT_EQ(get32(dst, 0, 0), 0u);
    EXPECT_EQ(get32(dst, 2, 2), 0x010001u);
    EXPECT_EQ(get32(dst, 4, 4), 0x030003u);
    EXPECT_EQ(count_nonzero32(dst), 9);
}

// Arguments no caller should pass: each must leave every byte outside the buffers alone
// (the sanitizer build sees any stray access) and draw at most inside the destination.
TEST_F(DeviceFixture, HostileArgumentsNeverLeaveTheBuffers)
{
    const int kBig = 0x7FFFFFFF, kSmall = -0x7FFFFFFF - 1;
    const Rect rects[] = {
        {0, 0, 0, 0},           {5, 5, 2, 2},
        {-100, -100, 100, 100}, {kSmall, kSmall, kBig, kBig},
        {kBig - 1, 0, kBig, 4}, {0, kSmall, 3, kSmall + 1},
        {3, 3, 4, 4},           {-1, 0, 1, 1},
    };
    const int points[][2] = {{0, 0},  {-5, -5}, {kBig, kBig}, {kSmall, kSmall},
                             {5, -3}, {-3, 5},  {7, 7},       {kBig, kSmall}};
    for (int bits : {8, 16, 32}) {
        DeviceSurface* src = surface(7, 5, bits, 1);
        DeviceSurface* dst = surface(9, 6, bits);
        device_fill(src, nullptr, 0xFFFFFFFF);
        for (const Rect& r : rects) {
            for (const auto& p : points) {
                for (std::uint32_t flags : {0u, DEVICE_BLT_KEYSRC}) {
                    device_blt_fast(dst, p[0], p[1], src, &r, flags);
                    device_blt_fast(dst, p[0], p[1], dst, &r, flags);
                    device_blt(dst, &r, src, nullptr, flags);
                    device_blt(dst, nullptr, src, &r, flags);
                    device_blt(dst, &r, dst, &r, flags);
                }
                device_line(dst, p[0], p[1], r.right, r.bottom, 0x5);
            }
            device_fill(dst, &r, 0x1234);
        }
        EXPECT_FALSE(device_blt_fast(nullptr, 0, 0, src, nullptr, 0));
        EXPECT_FALSE(device_blt_fast(dst, 0, 0, nullptr, nullptr, 0));
        EXPECT_FALSE(device_blt(nullptr, nullptr, nullptr, nullptr, 0));
        EXPECT_FALSE(device_fill(nullptr, nullptr, 0));
        EXPECT_FALSE(device_line(nullptr, 0, 0, 1, 1, 0));
        Rect inverted{5, 5, 2, 2};
        EXPECT_FALSE(device_blt_fast(dst, 0, 0, src, &inverted, 0));
        EXPECT_FALSE(device_blt(dst, &inverted, src, nullptr, 0));
        EXPECT_FALSE(device_fill(dst, &inverted, 0));
    }
    DeviceSurface* a = surface(4, 4, 16);
    DeviceSurface* b = surface(4, 4, 32);
    put32(b, 0, 0, 0x123456);
    EXPECT_FALSE(device_blt_fast(b, 0, 0, a, nullptr, 0));
    EXPECT_FALSE(device_blt(b, nullptr, a, nullptr, 0));
    EXPECT_EQ(get32(b, 0, 0), 0x123456u);
}

TEST_F(DeviceFixture, StretchSamplesNearestAndHonoursKey)
{
    DeviceSurface* src = surface(2, 1, 16, 1);
    std::uint16_t two[2] = {0x1111, 0};
    std::memcpy(src->pixels, two, 4);
    DeviceSurface* dst = surface(8, 2, 16);
    device_fill(dst, nullptr, 0x2222);
    Rect into{1, 0, 5, 2};
    ASSERT_TRUE(device_blt(dst, &into, src, nullptr, DEVICE_BLT_KEYSRC));
    std::uint16_t expected[8] = {0x2222, 0x1111, 0x1111, 0x2222, 0x2222, 0x2222, 0x2222, 0x2222};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(get16(dst, x, 1), expected[x]) << x;
    ASSERT_TRUE(device_blt(dst, &into, src, nullptr, 0));
    EXPECT_EQ(get16(dst, 3, 0), 0u);
    // A destination hanging off the left keeps the mapping of the whole rectangle.
    device_fill(dst, nullptr, 0x2222);
    Rect hanging{-2, 0, 2, 1};
    ASSERT_TRUE(device_blt(dst, &hanging, src, nullptr, 0));
    EXPECT_EQ(get16(dst, 0, 0), 0u);
    EXPECT_EQ(get16(dst, 2, 0), 0x2222u);
}

TEST_F(DeviceFixture, FillLineAndLock)
{
    DeviceSurface* s = surface(5, 4, 8);
    Rect r{1, 1, 3, 3};
    ASSERT_TRUE(device_fill(s, &r, 0x1FF));
    EXPECT_EQ(s->pixels[1 * s->pitch + 1], 0xFF);
    EXPECT_EQ(s->pixels[0], 0);
    EXPECT_EQ(s->pixels[3 * s->pitch + 3], 0);
    DeviceSurface* t = surface(5, 5, 32);
    ASSERT_TRUE(device_line(t, 0, 0, 4, 4, 7));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(get32(t, i, i), 7u);
    EXPECT_EQ(count_nonzero32(t), 5);
    void* first = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(device_lock(t, &first, &pitch));
    EXPECT_EQ(first, t->pixels);
    EXPECT_EQ(pitch, 20);
    device_unlock(t);
}

// Every screen mode on the null back-end: no window, SDL's video never started, and presenting
// checks its arguments but leaves the back buffer as it was.
TEST(NullBackend, MakesEveryModeWithoutVideoAndPresentsNothing)
{
    ASSERT_EQ(platform_video_started(), 0) << "an earlier test started SDL's video";
    const struct {
        int fullScreen;
        int bits;  // the mode's depth full screen; windowed the primary's is always 32
    } modes[] = {{0, 32}, {1, 8}, {1, 16}, {1, 32}};
    for (const auto& m : modes) {
        SCOPED_TRACE(testing::Message() << "fullScreen " << m.fullScreen << ", " << m.bits << " bits");
        DisplayDevice* device = device_create(DeviceBackend::Null);
        DeviceSurface* primary = nullptr;
        ASSERT_EQ(device_set_window(device, nullptr, m.fullScreen), DeviceError::None);
        if (m.fullScreen) {
            ASSERT_TRUE(device_set_display_mode(device, 640, 480, m.bits));
        }
        ASSERT_EQ(device_create_primary(device, 640, 480, &primary), DeviceError::None);
        DeviceSurface* second = nullptr;
        EXPECT_EQ(device_create_primary(device, 640, 480, &second), DeviceError::PrimaryExists);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(primary->width, 640);
        EXPECT_EQ(primary->height, 480);
        EXPECT_EQ(primary->bitsPerPixel, m.bits);

        DeviceSurface* back = device_back_buffer(primary);
        if (m.fullScreen) {
            ASSERT_NE(back, nullptr);
        } else {
            EXPECT_EQ(back, nullptr);
            ASSERT_EQ(device_create_surface(device, 640, 480, m.bits, 0, &back), DeviceError::None);
        }
        EXPECT_EQ(back->bitsPerPixel, m.bits);
        EXPECT_EQ(back->greenMask, m.bits == 16 ? 0x07E0 : 0);
        std::uint8_t entries[256][4] = {};
        DevicePalette* palette = nullptr;
        ASSERT_EQ(device_create_palette(device, entries, &palette), DeviceError::None);
        EXPECT_TRUE(device_set_palette(primary, palette));

        device_fill(back, nullptr, 0x5A3C);
        device_line(back, 0, 0, 639, 479, 0x0102);
        std::vector<std::uint8_t> frame(back->pixels,
                                        back->pixels + static_cast<std::size_t>(back->pitch) * back->height);
        EXPECT_TRUE(device_present(primary, back));
        EXPECT_FALSE(device_present(back, back));
        EXPECT_FALSE(device_set_palette(back, palette));
        EXPECT_EQ(std::vector<std::uint8_t>(back->pixels, back->pixels + frame.size()), frame);

        device_release_palette(palette);
        if (!m.fullScreen) device_release(back);
        device_release(primary);
        device_destroy(device);
    }
    EXPECT_EQ(platform_video_started(), 0);
}

// device_create() takes the back-end last chosen; SDL, which needs a window, is the default.
TEST(NullBackend, ChosenForDeviceCreateUntilSdlComesBack)
{
    DisplayDevice* before = device_create();
    device_use_backend(DeviceBackend::Null);
    DisplayDevice* chosen = device_create();
    device_use_backend(DeviceBackend::Sdl);
    DisplayDevice* after = device_create();
    EXPECT_EQ(device_set_window(before, nullptr, 1), DeviceError::NoWindow);
    EXPECT_EQ(device_set_window(chosen, nullptr, 1), DeviceError::None);
    EXPECT_EQ(device_set_window(after, nullptr, 1), DeviceError::NoWindow);
    device_destroy(before);
    device_destroy(chosen);
    device_destroy(after);
}

namespace {

// A null-device primary with a 32-bit back buffer, and a source picture to copy from.
struct KeptFrame : ::testing::Test {
    DisplayDevice* device = nullptr;
    DeviceSurface* primary = nullptr;
    DeviceSurface* back = nullptr;
    DeviceSurface* picture = nullptr;

    void SetUp() override
    {
        device = device_create(DeviceBackend::Null);
        ASSERT_EQ(device_set_window(device, nullptr, 0), DeviceError::None);
        ASSERT_EQ(device_create_primary(device, 8, 8, &primary), DeviceError::None);
        ASSERT_EQ(device_create_surface(device, 8, 8, 32, 0, &back), DeviceError::None);
        ASSERT_EQ(device_create_surface(device, 4, 4, 32, 0, &picture), DeviceError::None);
        device_fill(picture, nullptr, 0x111111);
        ASSERT_TRUE(device_present(primary, back));
    }
    void TearDown() override
    {
        device_release(picture);
        device_release(back);
        device_release(primary);
        device_destroy(device);
    }
    // One frame of the still page: the background, the picture, a frame line; then presented.
    // True when the device found it to be the last one again.
    bool still_frame()
    {
        std::int64_t before = device_repeated_frames();
        device_fill(back, nullptr, 0x000033);
        device_blt_fast(back, 2, 2, picture, nullptr, 0);
        device_line(back, 0, 7, 7, 7, 0xFFFFFF);
        EXPECT_TRUE(device_present(primary, back));
        return device_repeated_frames() > before;
    }
    void write_picture(std::uint32_t value)
    {
        void* pixels = nullptr;
        std::int32_t pitch = 0;
        ASSERT_TRUE(device_lock(picture, &pixels, &pitch));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) std::memcpy(static_cast<std::uint8_t*>(pixels) + y * pitch + x * 4, &value, 4);
        device_unlock(picture);
    }
};

}  // namespace

// The second of two frames made of the same writes is neither done nor compared; the back
// buffer holds what doing it would have left.
TEST_F(KeptFrame, AFrameOfTheSameWritesFromUnchangedSourcesIsNotDoneAgain)
{
    EXPECT_FALSE(still_frame());
    EXPECT_TRUE(still_frame());
    EXPECT_TRUE(still_frame());
    EXPECT_EQ(get32(back, 0, 0), 0x000033u);
    EXPECT_EQ(get32(back, 3, 3), 0x111111u);
    EXPECT_EQ(get32(back, 5, 7), 0xFFFFFFu);
}

// Whatever else changes the picture or the back buffer makes the next frame count again, and
// a write kept for the frame reads its source as it was when the write was made.
TEST_F(KeptFrame, ChangedSourcesOtherWritesAndReadsAreHonoured)
{
    still_frame();
    ASSERT_TRUE(still_frame());

    write_picture(0x222222);  // through a lock
    EXPECT_FALSE(still_frame());
    EXPECT_EQ(get32(back, 3, 3), 0x222222u);
    EXPECT_TRUE(still_frame());

    DeviceSurface* other = nullptr;
    ASSERT_EQ(device_create_surface(device, 4, 4, 32, 0, &other), DeviceError::None);
    device_fill(other, nullptr, 0x444444);
    device_blt_fast(picture, 0, 0, other, nullptr, 0);  // a copy into the source
    EXPECT_FALSE(still_frame());
    EXPECT_EQ(get32(back, 3, 3), 0x444444u);

    // Written after the copy of this frame was made: the frame shows the old picture.
    device_fill(back, nullptr, 0x000033);
    device_blt_fast(back, 2, 2, picture, nullptr, 0);
    write_picture(0x555555);
    device_present(primary, back);
    EXPECT_EQ(get32(back, 3, 3), 0x444444u);

    // A copy out of the back buffer sees the writes made before it.
    device_fill(back, nullptr, 0x000066);
    device_blt_fast(other, 0, 0, back, nullptr, 0);
    EXPECT_EQ(get32(other, 0, 0), 0x000066u);
    device_present(primary, back);

    // A lock of the back buffer (a blend) may write anything: that frame and the next are done.
    still_frame();
    void* pixels = nullptr;
    device_fill(back, nullptr, 0x000033);
    device_blt_fast(back, 2, 2, picture, nullptr, 0);
    ASSERT_TRUE(device_lock(back, &pixels, nullptr));
    static_cast<std::uint32_t*>(pixels)[0] = 0x777777;
    device_line(back, 0, 7, 7, 7, 0xFFFFFF);
    device_present(primary, back);
    EXPECT_EQ(get32(back, 0, 0), 0x777777u);
    EXPECT_FALSE(still_frame());
    EXPECT_EQ(get32(back, 0, 0), 0x000033u);
    EXPECT_TRUE(still_frame());

    // A source freed before the present is read while it still exists.
    device_fill(other, nullptr, 0x888888);
    device_fill(back, nullptr, 0x000033);
    device_blt_fast(back, 0, 0, other, nullptr, 0);
    device_release(other);
    device_present(primary, back);
    EXPECT_EQ(get32(back, 0, 0), 0x888888u);
}

// Writes without a present are kept only so far: a long loop of them is done in order.
TEST_F(KeptFrame, ManyWritesWithoutAPresentAreDoneInOrder)
{
    for (std::uint32_t i = 1; i <= 10000; ++i) device_fill(back, nullptr, i);
    void* pixels = nullptr;
    ASSERT_TRUE(device_lock(back, &pixels, nullptr));
    EXPECT_EQ(static_cast<std::uint32_t*>(pixels)[0], 10000u);
    device_present(primary, back);
    EXPECT_FALSE(still_frame());
    EXPECT_TRUE(still_frame());
}
