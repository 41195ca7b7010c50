// bench_scaled.cpp -- a changed frame (a page turn's) presented at 1x, 2x, 4x and fitted, beside
// the floor: bare SDL presenting the same 640x480 texture scaled to the same size
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "display/display.h"
#include "platform/display_device.h"
#include "platform/presentation.h"
#include "platform/window.h"
#include "present_floor.h"

namespace {

// The argument: a whole factor of a window, or 0 for full screen on SDL's dummy driver, whose
// 1024x768 desktop a whole factor would leave a third black, so the screen is fitted (sharp).
constexpr int kFit = 0;

bool start_video(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char error[256];
    if (platform_video_init(error, sizeof error)) return true;
    state.SkipWithError(error);
    return false;
}

void label(benchmark::State& state, int factor)
{
    state.SetLabel(factor == kFit ? "fit 1024x768" : std::to_string(640 * factor) + "x" + std::to_string(480 * factor));
}

// The reader's present of a frame whose 480 rows all changed, written through the device as a
// page turn's frames are.
void BM_PresentScaled(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    if (!start_video(state)) return;
    PlatformWindow* window = platform_window_create("bench", 0, 0, 640, 480);
    device_set_window_scale(factor == kFit ? kScaleFit : factor);
    Display* d = display_create(window, 640, 480, 32, factor == kFit ? 1 : 0);
    if (!d) {
        state.SkipWithError("no display");
        platform_window_destroy(window);
        return;
    }
    const Rect all{0, 0, 640, 480};
    std::uint32_t value = 0;
    for (auto _ : state) {
        device_fill(d->backBuffer, &all, ++value & 0xFFFFFF);
        display_present(d);
    }
    label(state, factor);
    display_destroy(d);
    platform_window_destroy(window);
    device_set_window_scale(0);
}

// The floor: a window of the same output size, the same renderer, one scaled copy.
void BM_PresentScaledFloor(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    if (!start_video(state)) return;
    int w = factor == kFit ? 1024 : 640 * factor, h = factor == kFit ? 768 : 480 * factor;
    PresentFloor* floor = present_floor_open_sized(480, w, h);
    if (!floor) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    for (auto _ : state) present_floor_frame(floor);
    label(state, factor);
    present_floor_close(floor);
}

}  // namespace

// Interleaved, so that a change in the machine's load falls on both sides of each ratio.
BENCHMARK(BM_PresentScaled)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScaledFloor)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScaled)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScaledFloor)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScaled)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScaledFloor)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScaled)->Arg(kFit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScaledFloor)->Arg(kFit)->Unit(benchmark::kMicrosecond);
