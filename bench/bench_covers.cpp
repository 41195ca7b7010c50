// bench_covers.cpp -- one frame of the page turn, the covers' crossfade and dissolve, beside the
// floors of the same run: a memcpy of one screen and a plain per-channel blend of the same pictures
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "effects/crossfade.h"
#include "images/image.h"
#include "navigation/reader_core.h"
#include "platform/device_backend.h"
#include "sprites/sprite.h"

namespace {

constexpr int kW = 640;
constexpr int kH = 480;
// 640*480 = 307,200 pixels per screen picture.
constexpr std::size_t kScreen = static_cast<std::size_t>(kW) * kH;

// A full-screen Display on the null back-end: the frames are measured, nothing is shown.
struct BenchDisplay {
    Display* display = nullptr;
    explicit BenchDisplay(int bits)
    {
        // Only display_create runs on the null back-end. SDL is selected again right after, so
        // later devices get the SDL one.
        device_use_backend(DeviceBackend::Null);
        display = display_create(nullptr, kW, kH, bits, 1);
        device_use_backend(DeviceBackend::Sdl);
        display_set_current(display);
        // Drawing is pointed at the back buffer only when the display exists.
        if (display) display_target_back_buffer(display);
    }
    ~BenchDisplay()
    {
        display_destroy(display);
        display_set_current(nullptr);
    }
};

// A linear congruential step, taken modulo 2^32 through unsigned wraparound. It returns the top 24
// bits, because the low bits of such a generator repeat with short periods.
std::uint32_t next_random(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Two screen pictures of noise in the screen's format and a plasma map, as the covers hold them.
struct Pictures {
    // The 32-bit noise is always made. The 16-bit pictures take the low 16 bits of the same
    // values, and any 16-bit value is a valid 5-6-5 pixel.
    std::vector<std::uint32_t> from32, to32, plasma32;
    std::vector<std::uint16_t> from16, to16;
    Image from{}, to{}, plasma{};

    explicit Pictures(int bits) : from32(kScreen), to32(kScreen), plasma32(kScreen), from16(kScreen), to16(kScreen)
    {
        std::uint32_t seed = 1;
        for (std::size_t i = 0; i < kScreen; ++i) {
            from32[i] = next_random(seed) & 0x00FFFFFFu;
            to32[i] = next_random(seed) & 0x00FFFFFFu;
            // Plasma values stay within 0..255.
            plasma32[i] = next_random(seed) & 0xFFu;
            from16[i] = static_cast<std::uint16_t>(from32[i]);
            to16[i] = static_cast<std::uint16_t>(to32[i]);
        }
        // Image holds a uint32_t pointer. At 16 bits that pointer addresses the packed uint16_t
        // buffer instead, so readers must step through it by the screen depth.
        from = Image{kW, kH, bits == 16 ? reinterpret_cast<std::uint32_t*>(from16.data()) : from32.data()};
        to = Image{kW, kH, bits == 16 ? reinterpret_cast<std::uint32_t*>(to16.data()) : to32.data()};
        // The plasma map is 32 bits per entry at either depth.
        plasma = Image{kW, kH, plasma32.data()};
    }
};

// The covers move by 4 of 256 a frame.
int next_progress(int progress)
{
    // The sequence runs 0, 4, ..., 256 and then back to 0: 65 frames per cycle. The end value 256
    // is included, so the fully blended frame is measured too.
    return progress >= 256 ? 0 : progress + 4;
}

// The floor of any full-screen frame: one picture copied row by row into the locked back buffer.
void BM_MemcpyFloor(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    BenchDisplay screen(bits);
    Pictures p(bits);
    DeviceSurface* target = screen.display->backBuffer;
    // At 32 bits rowBytes is 2560; at 16 bits, 1280.
    const std::size_t rowBytes = static_cast<std::size_t>(kW) * (bits / 8);
    for (auto _ : state) {
        void* base = nullptr;
        std::int32_t pitch = 0;
        // The lock's pitch may be wider than a row of pixels. So the destination advances by pitch
        // and the source by rowBytes, one row at a time.
        device_lock(target, &base, &pitch);
        const auto* source = reinterpret_cast<const std::uint8_t*>(p.to.pixels);
        for (int r = 0; r < kH; ++r)
            std::memcpy(static_cast<std::uint8_t*>(base) + static_cast<std::size_t>(r) * pitch, source + r * rowBytes,
                        rowBytes);
        device_unlock(target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFloor)->Arg(32)->Arg(16);

// The same two pictures blended the plain way: one channel (or 5-6-5 field) at a time.
void BM_ScalarBlendFloor(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    BenchDisplay screen(bits);
    Pictures p(bits);
    DeviceSurface* target = screen.display->backBuffer;
    int progress = 0;
    for (auto _ : state) {
        void* base = nullptr;
        std::int32_t pitch = 0;
        device_lock(target, &base, &pitch);
        for (int r = 0; r < kH; ++r) {
            const std::size_t at = static_cast<std::size_t>(r) * kW;
            auto* row = static_cast<std::uint8_t*>(base) + static_cast<std::size_t>(r) * pitch;
            if (bits == 32) {
                auto* out = reinterpret_cast<std::uint32_t*>(row);
                for (int i = 0; i < kW; ++i) {
                    const std::int32_t u = static_cast<std::int32_t>(p.from32[at + i]);
                    const std::int32_t o = static_cast<std::int32_t>(p.to32[at + i]);
                    std::uint32_t pixel = 0;
                    // Shifts 0, 8 and 16 take the blue, green and red bytes, and the top byte
                    // stays zero. For example, cu=100, co=200, progress=128 gives 100 + (100*128
                    // >> 8) = 150.
                    for (int shift = 0; shift <= 16; shift += 8) {
                        const std::int32_t cu = (u >> shift) & 0xFF, co = (o >> shift) & 0xFF;
                        // When co < cu the product is negative and shifts toward minus infinity.
                        // With progress at most 256, the result stays between cu and co, so it
                        // fits the byte. At 256 it equals co.
                        pixel |= static_cast<std::uint32_t>(cu + (((co - cu) * progress) >> 8)) << shift;
                    }
                    out[i] = pixel;
                }
            } else {
                auto* out = reinterpret_cast<std::uint16_t*>(row);
                // a is 0..64, a 6-bit weight for the 5-6-5 fields, hence >> 6. For example, ru=10,
                // ro=30, a=32 gives 10 + (20*32 >> 6) = 20.
                const std::int32_t a = progress >> 2;
                for (int i = 0; i < kW; ++i) {
                    const std::int32_t u = p.from16[at + i], o = p.to16[at + i];
                    const std::int32_t ru = u >> 11, gu = (u >> 5) & 63, bu = u & 31;
                    const std::int32_t ro = o >> 11, go = (o >> 5) & 63, bo = o & 31;
                    const std::int32_t r = ru + (((ro - ru) * a) >> 6), g = gu + (((go - gu) * a) >> 6);
                    const std::int32_t b = bu + (((bo - bu) * a) >> 6);
                    out[i] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
                }
            }
        }
        device_unlock(target);
        benchmark::ClobberMemory();
        // progress advances after the frame, so each iteration blends with a new weight.
        progress = next_progress(progress);
    }
}
BENCHMARK(BM_ScalarBlendFloor)->Arg(32)->Arg(16);

void BM_CrossfadeFrame(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    BenchDisplay screen(bits);
    Pictures p(bits);
    int progress = 0;
    for (auto _ : state) {
        // The last argument is 0 here and 1 in BM_DissolveFrame; nothing else differs between the
        // two.
        covers_blend_frame(screen.display, &p.from, &p.to, &p.plasma, progress, 0);
        benchmark::ClobberMemory();
        progress = next_progress(progress);
    }
}
BENCHMARK(BM_CrossfadeFrame)->Arg(32)->Arg(16);

void BM_DissolveFrame(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    BenchDisplay screen(bits);
    Pictures p(bits);
    int progress = 0;
    for (auto _ : state) {
        covers_blend_frame(screen.display, &p.from, &p.to, &p.plasma, progress, 1);
        benchmark::ClobberMemory();
        progress = next_progress(progress);
    }
}
BENCHMARK(BM_DissolveFrame)->Arg(32)->Arg(16);

// Both captured pages squeezed into the first skin's 576 x 388 viewport, the turn's steps in turn.
void BM_TransitionFrame(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    BenchDisplay screen(bits);
    Display* d = screen.display;
    d->viewportX = 32;
    d->viewportY = 46;
    d->viewportWidth = 576;
    d->viewportHeight = 388;
    // The rect's right and bottom are the viewport's far edges: 608 and 434.
    d->viewportRect = Rect{32, 46, 32 + 576, 46 + 388};
    ReaderCore reader;
    // This makes the old and new snapshot sprites, which sprite_find fetches by kSnapshotOld and
    // kSnapshotNew. Each is filled with a different value, so the two pages differ.
    transition_create_snapshots(d);
    device_fill(sprite_find(d, kSnapshotOld)->surface, nullptr, 0x1234);
    device_fill(sprite_find(d, kSnapshotNew)->surface, nullptr, 0x4321);
    TransitionState& t = reader.transition;
    for (auto _ : state) {
        // The running flag is set again before each frame. Every iteration then draws a running
        // turn, whatever the previous frame left in t.
        t.transitionRunning = 1;
        transition_frame(t, reader.view);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransitionFrame)->Arg(32)->Arg(16);

}  // namespace
