// bench_display.cpp -- 640x480 copies, stretch and present on the software display device
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/pixel_rows.h"
#include "display/display.h"
#include "platform/device_backend.h"
#include "platform/window.h"
#include "present_floor.h"

namespace {

struct Pair {
    DisplayDevice* device = nullptr;
    DeviceSurface* src = nullptr;
    DeviceSurface* dst = nullptr;
    explicit Pair(int bits)
    {
        device = device_create();
        device_create_surface(device, 640, 480, bits, 1, &src);
        device_create_surface(device, 640, 480, bits, 0, &dst);
        // Every fourth pixel is the key, so the keyed copy has something to skip.
        for (int y = 0; y < 480; ++y)
            for (int i = 0; i < src->pitch; ++i)
                src->pixels[y * src->pitch + i] = static_cast<std::uint8_t>((i / (bits / 8)) % 4 ? 0x5A : 0);
    }
    ~Pair()
    {
        device_release(src);
        device_release(dst);
        device_destroy(device);
    }
};

void BM_CopyUnkeyed(benchmark::State& state)
{
    Pair p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        device_blt_fast(p.dst, 0, 0, p.src, nullptr, DEVICE_BLT_WAIT);
        benchmark::ClobberMemory();
    }
}

void BM_CopyKeyed(benchmark::State& state)
{
    Pair p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        device_blt_fast(p.dst, 0, 0, p.src, nullptr, DEVICE_BLT_WAIT | DEVICE_BLT_KEYSRC);
        benchmark::ClobberMemory();
    }
}

// The page-turn's squeeze: the whole surface into a box two thirds as wide.
void BM_Stretch(benchmark::State& state)
{
    Pair p(static_cast<int>(state.range(0)));
    Rect box{0, 0, 427, 480};
    for (auto _ : state) {
        device_blt(p.dst, &box, p.src, nullptr, DEVICE_BLT_WAIT | DEVICE_BLT_KEYSRC);
        benchmark::ClobberMemory();
    }
}

// A full-screen Display of depth bits in a window on SDL's dummy driver; d is null (and the
// benchmark skipped) when the video cannot start.
struct DummyScreen {
    PlatformWindow* window = nullptr;
    Display* d = nullptr;
    DummyScreen(benchmark::State& state, int bits)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char error[256];
        if (!platform_video_init(error, sizeof error)) {
            state.SkipWithError(error);
            return;
        }
        window = platform_window_create("bench", 0, 0, 640, 480);
        d = display_create(window, 640, 480, bits, 1);
    }
    ~DummyScreen()
    {
        display_destroy(d);
        platform_window_destroy(window);
    }
};

// Converting the back buffer and presenting it, on SDL's dummy driver.
void BM_Present(benchmark::State& state)
{
    DummyScreen screen(state, static_cast<int>(state.range(0)));
    if (!screen.d) return;
    for (auto _ : state) display_present(screen.d);
}

// Presenting a frame of which the first N rows changed (the argument), at 16 bits on SDL's
// dummy driver: the focus frame changes a few rows, a page turn all 480. The rows are filled
// through the device, as the focus frame is drawn, so the device knows which rows its writes
// touched.
void BM_PresentChanged(benchmark::State& state)
{
    DummyScreen screen(state, 16);
    if (!screen.d) return;
    DeviceSurface* back = screen.d->backBuffer;
    const Rect rows{0, 0, 640, static_cast<std::int32_t>(state.range(0))};
    std::uint32_t value = 0;
    for (auto _ : state) {
        device_fill(back, &rows, ++value & 0xFFFF);
        display_present(screen.d);
    }
}

// The same rows written through a lock, as a blend does: the device cannot tell which rows
// changed, and the whole frame is compared.
void BM_PresentChangedLocked(benchmark::State& state)
{
    DummyScreen screen(state, 16);
    if (!screen.d) return;
    DeviceSurface* back = screen.d->backBuffer;
    const int rows = static_cast<int>(state.range(0));
    std::uint8_t value = 0;
    for (auto _ : state) {
        ++value;
        void* pixels = nullptr;
        std::int32_t pitch = 0;
        device_lock(back, &pixels, &pitch);
        for (int y = 0; y < rows; ++y)
            std::memset(static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch, value, 1280);
        device_unlock(back);
        display_present(screen.d);
    }
}

// The floor of BM_PresentChanged: bare SDL (bench/present_floor.cpp) on a window like the
// display's, the same N changed rows locked, copied, unlocked and presented.
void BM_PresentChangedFloor(benchmark::State& state)
{
    DummyScreen screen(state, 16);
    if (!screen.d) return;
    PresentFloor* floor = present_floor_open(static_cast<int>(state.range(0)));
    if (!floor) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    for (auto _ : state) present_floor_frame(floor);
    present_floor_close(floor);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> a(640 * 480 * 4, 1), b(640 * 480 * 4);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}

// A 640x480 frame of 5-6-5 pixels into XRGB8888, as presenting a 16-bit screen does it.
std::vector<std::uint16_t> frame16()
{
    std::vector<std::uint16_t> in(640 * 480);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
    return in;
}

void BM_Expand16(benchmark::State& state)
{
    std::vector<std::uint16_t> in = frame16();
    std::vector<std::uint32_t> out(in.size());
    for (auto _ : state) {
        for (int y = 0; y < 480; ++y) rows_expand16(out.data() + y * 640, in.data() + y * 640, 640, 0x07E0);
        benchmark::ClobberMemory();
    }
}

// The floor: the plain shift-and-mask loop as the compiler makes it.
void BM_Expand16ShiftMaskFloor(benchmark::State& state)
{
    std::vector<std::uint16_t> in = frame16();
    std::vector<std::uint32_t> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            std::uint32_t p = in[i], r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            out[i] = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_Expand16);
BENCHMARK(BM_Expand16ShiftMaskFloor);
BENCHMARK(BM_CopyUnkeyed)->Arg(32)->Arg(16);
BENCHMARK(BM_CopyKeyed)->Arg(32)->Arg(16);
BENCHMARK(BM_Stretch)->Arg(32)->Arg(16);
BENCHMARK(BM_Present)->Arg(32)->Arg(16);
BENCHMARK(BM_PresentChanged)->Arg(8)->Arg(480);
BENCHMARK(BM_PresentChangedLocked)->Arg(8)->Arg(480);
BENCHMARK(BM_PresentChangedFloor)->Arg(8)->Arg(480);
BENCHMARK(BM_Memcpy);
