// bench_layout.cpp -- preparing, laying out and paginating long pages; the pointer hit test
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/document.h"
#include "base/memory.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "sprites/sprite.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

// A font picture of 54 glyphs 9 wide, each followed by a blank column, 10 high (24-bit BMP).
std::vector<std::uint8_t> font_bmp()
{
    // 54 glyphs of 10 columns make 540 pixels; a row is 1620 bytes, already a multiple of four, so
    // the BMP needs no row padding.
    const int w = 540, h = 10, row = w * 3;
    // 54 header bytes (14 file, 40 info), zeroed so every unset field stays 0.
    std::vector<std::uint8_t> out(54 + row * h, 0);
    auto le32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    le32(2, static_cast<std::uint32_t>(out.size()));
    le32(10, 54);
    le32(14, 40);
    le32(18, w);
    le32(22, h);
    out[26] = 1;
    out[28] = 24;
    le32(34, static_cast<std::uint32_t>(row * h));
    // Columns where x % 10 == 9 (9, 19, 29…) stay black as the gaps between glyphs; every other
    // pixel is white in all three channels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x % 10 != 9) out[54 + y * row + x * 3] = out[55 + y * row + x * 3] = out[56 + y * row + x * 3] = 255;
    return out;
}

std::string words(std::size_t bytes, bool markup)
{
    std::string s;
    const char* vocabulary[] = {"the", "sample", "issue", "of", "wirlo", "lays", "out", "justified", "columns"};
    // The loop stops only once the size reaches bytes, so the text may run past it by one word and
    // its markup.
    for (int i = 0; s.size() < bytes; ++i) {
        // Every 200 words a J block opens and, at i = 199, 399…, closes; links fall at i = 7, 57,
        // 107…, sections at 150, 450…, dots at 399, 799….
        if (markup && i % 200 == 0) s += "<J>";
        if (markup && i % 50 == 7) s += "<LINK NAME=page.bml DESC=more>read on</LINK> ";
        if (markup && i % 300 == 150) s += "<SECTION NAME=#s" + std::to_string(i) + ">";
        if (markup && i % 400 == 399) s += "text<DOTS>12</DOTS>";
        s += vocabulary[i % 9];
        s += ' ';
        if (markup && i % 200 == 199) s += "</J><B>";
    }
    return s + "<B>\n";
}

// The Display, the archive and the pages, made once for the whole run.
struct Fixture {
    Display* display = nullptr;
    std::string path;
    Fixture()
    {
        // The process id keeps runs going at once from writing the same archive.
        path = "/tmp/wirlo-bench-layout-" + std::to_string(getpid()) + ".res";
        std::vector<ArchiveMember> members;
        members.push_back({"font1.bmp", font_bmp()});
        std::string longPage = words(64 * 1024, true), bigPage = words(1 << 20, false);
        members.push_back({"long.bml", std::vector<std::uint8_t>(longPage.begin(), longPage.end())});
        members.push_back({"big.bml", std::vector<std::uint8_t>(bigPage.begin(), bigPage.end())});
        std::string error;
        if (!archive_write_file(path, members, &error)) std::fprintf(stderr, "%s\n", error.c_str());
        disk_open(path.c_str());
        unlink(path.c_str());
        display = display_create_offscreen(640, 480, 32);
        display_set_current(display);
    }
};

Fixture& fixture()
{
    // A function-local static, so the archive and display are made on first use and shared by
    // every layout benchmark after it.
    static Fixture f;
    return f;
}

void lay_out_page(benchmark::State& state, const char* name)
{
    // The fixture must exist before doc_load, which reads from the archive it opened.
    fixture();
    Document* doc = doc_load(name);
    for (auto _ : state) {
        // The reader's sequence: prepare, half width, paginate (or one column when that fails).
        benchmark::DoNotOptimize(doc_lay_out_view(doc, 0, 0, 576, 384, 1));
    }
    // The counters report the document as the last timed layout left it.
    state.counters["lines"] = doc->lineCount;
    state.counters["links"] = doc->linkCount;
    doc_free(doc);
}

void BM_LayoutLongPage(benchmark::State& state)
{
    lay_out_page(state, "long.bml");
}

void BM_Layout1MiBPage(benchmark::State& state)
{
    lay_out_page(state, "big.bml");
}

void BM_LinkAt1024Links(benchmark::State& state)
{
    Document* doc = doc_create("links.bml");
    doc_set_view(doc, 0, 0, 32, 48, 576, 384);
    for (int i = 0; i < kDocMaxLinks; ++i)
        doc->links[doc->linkCount++] = DocLink{10, i * 12, 200, i * 12 + 12, nullptr, nullptr, 0, 0, 0};
    int y = 48;
    for (auto _ : state) {
        // A point right of every link: the whole table is scanned, as while the pointer moves.
        benchmark::DoNotOptimize(doc_link_at(doc, 32 + 300, y, 6000, nullptr));
        // y walks 48 to 431, the 384 rows of the view, then starts again at 48.
        y = y == 431 ? 48 : y + 1;
    }
    doc_destroy(doc);
}

}  // namespace

BENCHMARK(BM_LayoutLongPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layout1MiBPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkAt1024Links);
