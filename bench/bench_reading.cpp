// bench_reading.cpp -- the reader on the sample issue: one reading frame, and refreshing the page
// buffers, on the null video back-end so that only the reader's own work is measured
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/main_loop.h"
#include "app/reader.h"
#include "app/window_proc.h"
#include "base/document.h"
#include "display/display.h"
#include "effects/focus.h"
#include "navigation/moves.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/device_backend.h"
#include "platform/settings_file.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

// A folder with the sample issue and its own settings; the reader started in it.
class ReaderRun {
public:
    ReaderRun(int mode, int format)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/wirlo-bench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) return;
        folder_ = name.data();
        previous_ = fs::current_path();
        std::error_code ec;
        fs::copy_file(std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res", folder_ + "/wirlo.res", ec);
        fs::create_directories(folder_ + "/config/wirlo5", ec);
        std::ofstream(folder_ + "/config/wirlo5/settings.ini")
            << "[wirlo5]\npanel=0\nformat=" << format << "\nmusic=0\nmode=" << mode
            << "\ncursor=1\nsleep=2000\npagefx=0\ncovers=0\nhistory=1\nbta=1\nbtb=0\nbtc=2\n";
        fs::current_path(folder_, ec);
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 0);  // the window is made, never shown
        platform_settings_reset();
        settings_reset();
        device_use_backend(DeviceBackend::Null);
        focus_test_set_cpu_mhz(1000);
        reader_->idleSleepMs = 0;
        int status = 0;
        started_ = !ec && reader_start(*reader_, "", &status) == 1;
    }
    ~ReaderRun()
    {
        if (started_) reader_stop(*reader_);
        device_use_backend(DeviceBackend::Sdl);
        focus_test_set_cpu_mhz(0);
        std::error_code ec;
        if (!previous_.empty()) fs::current_path(previous_, ec);
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    bool started() const { return started_; }
    Reader& reader() { return *reader_; }
    void turn() { reader_turn(*reader_); }

private:
    std::unique_ptr<Reader> reader_ = std::make_unique<Reader>();
    std::string folder_;
    fs::path previous_;
    bool started_ = false;
};

// Puts the pointer over the first link of the page shown, so the focus box and the link cursor
// are part of every frame.
void hover_first_link(Reader& reader)
{
    const Display* d = display_current();
    const PageView& view = reader.view;
    if (!d || !view.document || view.document->linkCount == 0) return;
    const DocLink& l = view.document->links[0];
    window_proc(reader, Event{.kind = EventKind::PointerMove,
                              .x = d->viewportX + (l.left + l.right) / 2,
                              .y = d->viewportY + (l.top + l.bottom) / 2});
}

// One idle turn of the main loop on an article's first spread: panel, two page-buffer blits,
// animations, title, focus box, cursor, present (to nothing). A frame the same as the last is
// neither drawn nor compared; of one whose animations moved, only the rows of the changed
// writes are compared.
void BM_ReadingFrame(benchmark::State& state)
{
    ReaderRun run(static_cast<int>(state.range(0)), 1);
    if (!run.started() || !nav_open(run.reader(), "art_pixels.bml", NavMode::Push)) {
        state.SkipWithError("needs the sample issue");
        return;
    }
    hover_first_link(run.reader());
    for (int i = 0; i < 30; ++i) run.turn();
    for (auto _ : state) run.turn();
}
// mode 3: 32 bits per pixel, mode 2: 16 bits (both full screen on the null back-end).
BENCHMARK(BM_ReadingFrame)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

// One idle turn once the page has settled (pointer resting off the links, its idle count and
// the cursor's fade run out): the update finds nothing to show, so nothing is drawn or
// presented. What a wake-up of the sleeping loop costs the reader, beside BM_ReadingFrame.
void BM_SettledTurn(benchmark::State& state)
{
    ReaderRun run(static_cast<int>(state.range(0)), 1);
    if (!run.started()) {
        state.SkipWithError("needs the sample issue");
        return;
    }
    window_proc(run.reader(), Event{.kind = EventKind::PointerMove, .x = 630, .y = 470});
    for (int i = 0; i < 400; ++i) run.turn();
    if (!run.reader().settled) {
        state.SkipWithError("the page did not settle");
        return;
    }
    for (auto _ : state) run.turn();
}
BENCHMARK(BM_SettledTurn)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

// One frame of a page move: two-column page turns (format 1) or one-column page scrolls
// (format 0), started again from the top whenever one ends, so every frame moves.
void BM_MovingFrame(benchmark::State& state)
{
    int format = static_cast<int>(state.range(1));
    ReaderRun run(static_cast<int>(state.range(0)), format);
    if (!run.started() || !nav_open(run.reader(), "art_city.bml", NavMode::Push) ||
        nav_current(run.reader().nav)->twoColumns != format) {
        state.SkipWithError("needs the sample issue");
        return;
    }
    PageView& view = run.reader().view;
    for (auto _ : state) {
        if (view.scrollFramesLeft == 0) {
            state.PauseTiming();
            nav_current(run.reader().nav)->columnOffset = 0;
            nav_current(run.reader().nav)->scrollOffset = 0;
            view_forward(run.reader(), kMovePage);
            state.ResumeTiming();
        }
        run.turn();
    }
}
// {mode, format}: 32 and 16 bits, page turn and one-column scroll.
BENCHMARK(BM_MovingFrame)->Args({3, 1})->Args({2, 1})->Args({3, 0})->Args({2, 0})->Unit(benchmark::kMicrosecond);

// The page buffers drawn again from the document, then one frame of the view: a two-column
// spread (format 1), or one page of one column and the next (format 0).
void BM_PageRefresh(benchmark::State& state)
{
    ReaderRun run(3, static_cast<int>(state.range(0)));
    if (!run.started() || !nav_open(run.reader(), "art_city.bml", NavMode::Push)) {
        state.SkipWithError("needs the sample issue");
        return;
    }
    for (auto _ : state) {
        view_reset_caches(run.reader().view);
        view_frame(run.reader().view);
    }
}
BENCHMARK(BM_PageRefresh)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The floor: copying one 32-bit 640x480 frame.
void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<std::uint32_t> from(640 * 480, 0x123456), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
