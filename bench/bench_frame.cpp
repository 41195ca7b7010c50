// bench_frame.cpp -- one whole frame of the sample issue: panel, custom cursor, present (dummy driver).
// The pointer rests, so from the second frame on each is the last one again: the figure is
// what a still frame costs, its writes kept and found unchanged rather than done.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/frame.h"
#include "app/reader.h"
#include "base/log.h"
#include "display/display.h"
#include "platform/window.h"
#include "sprites/skin.h"
#include "sprites/sprite.h"
#include "vdisk/disk.h"

namespace {

void BM_Frame(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const std::string issue = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
    char error[256];
    if (!disk_open(issue.c_str()) || !platform_video_init(error, sizeof error)) {
        state.SkipWithError("needs the sample issue and SDL's dummy driver");
        return;
    }
    PlatformWindow* window = platform_window_create("bench", 0, 0, 640, 480);
    Display* d = display_create(window, 640, 480, static_cast<int>(state.range(0)), 1);
    display_set_current(d);
    skin_load(d, "panel.sdl");
    set_target(d, nullptr);
    auto reader = std::make_unique<Reader>();
    reader->input.mouseX = 300;
    reader->input.mouseY = 200;
    for (auto _ : state) draw_frame(*reader);
    reader.reset();
    display_set_current(nullptr);
    display_destroy(d);
    platform_window_destroy(window);
    disk_close();
}
BENCHMARK(BM_Frame)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
