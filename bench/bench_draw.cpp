// bench_draw.cpp -- drawing the sample issue's longest article: a spread of two columns, one page of one column
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/document.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/draw.h"
#include "documents/layout.h"
#include "platform/device_backend.h"
#include "sprites/sprite.h"
#include "vdisk/disk.h"

namespace {

// The viewport of the issue's first skin.
constexpr int kViewX = 32, kViewY = 48, kViewWidth = 576, kViewHeight = 384;

// A full-screen Display on the null back-end with the sample issue open; the article is laid out
// in one column and, where it allows, in two.
struct Scene {
    Display* display = nullptr;
    Document* twoColumns = nullptr;
    Document* oneColumn = nullptr;
    std::string name;

    explicit Scene(int bits)
    {
        const std::string issue = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
        if (!disk_open(issue.c_str())) return;
        device_use_backend(DeviceBackend::Null);
        display = display_create(nullptr, 640, 480, bits, 1);
        device_use_backend(DeviceBackend::Sdl);
        display_set_current(display);
        name = longest_article();
        twoColumns = doc_load(name.c_str());
        oneColumn = doc_load(name.c_str());
        if (!twoColumns || !oneColumn) return;
        doc_lay_out_view(twoColumns, kViewX, kViewY, kViewWidth, kViewHeight, 1);
        doc_lay_out_view(oneColumn, kViewX, kViewY, kViewWidth, kViewHeight, 0);
        set_target(display, nullptr);
    }
    ~Scene()
    {
        doc_free(twoColumns);
        doc_free(oneColumn);
        display_destroy(display);
        display_set_current(nullptr);
        disk_close();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool ready() const { return display && twoColumns && oneColumn; }

    // The article ("art_*.bml") with the tallest one-column layout.
    static std::string longest_article()
    {
        std::string best;
        int bestHeight = -1;
        for (int i = 0; i < disk_entry_count(); ++i) {
            std::string name = disk_entry_name(i);
            if (name.rfind("art_", 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".bml") != 0)
                continue;
            Document* doc = doc_load(name.c_str());
            if (!doc) continue;
            doc_lay_out_view(doc, kViewX, kViewY, kViewWidth, kViewHeight, 0);
            if (doc->documentHeight > bestHeight) {
                bestHeight = doc->documentHeight;
                best = name;
            }
            doc_free(doc);
        }
        return best;
    }
};

// Columns 0 and 1 side by side in the viewport, still content and animations, as the page view
// composes a spread.
void BM_DrawSpread(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.ready() || scene.twoColumns->twoColumns != 1) {
        state.SkipWithError("needs the sample issue with a two-column article");
        return;
    }
    Document* doc = scene.twoColumns;
    doc_set_view(doc, 0, 0, kViewX, kViewY, kViewWidth, kViewHeight);
    const int half = kViewWidth >> 1;
    for (auto _ : state) {
        doc_draw_column(doc, 0, 0);
        doc_draw_column(doc, 1, half);
        doc_draw_column_animations(doc, 0, 0);
        doc_draw_column_animations(doc, 1, half);
        benchmark::ClobberMemory();
    }
    state.counters["columns"] = doc->columnCount;
    state.SetLabel(scene.name);
}

// The first page of the one-column layout: the scrolling content, then STAY content and animations.
void BM_DrawOneColumnPage(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.ready()) {
        state.SkipWithError("needs the sample issue");
        return;
    }
    Document* doc = scene.oneColumn;
    doc_set_view(doc, 0, 0, kViewX, kViewY, kViewWidth, kViewHeight);
    for (auto _ : state) {
        doc_draw_scrolled(doc, 0);
        doc_draw_fixed_and_animations(doc, 0);
        benchmark::ClobberMemory();
    }
    state.counters["height"] = doc->documentHeight;
    state.SetLabel(scene.name);
}

// The floor: copying a whole 640 x 480 32-bit screen once.
void BM_Memcpy640x480x4(benchmark::State& state)
{
    std::vector<std::uint8_t> from(640 * 480 * 4, 1), to(640 * 480 * 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_DrawSpread)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawOneColumnPage)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy640x480x4)->Unit(benchmark::kMicrosecond);
