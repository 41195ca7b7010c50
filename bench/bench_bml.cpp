// bench_bml.cpp -- parsing BML pages of 64 KiB, 1 MiB and 4 MiB from the archive
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/document.h"
#include "base/memory.h"
#include "markup/bml.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

// A page of ordinary article text: words, paragraphs, tags with attributes, entities, links.
std::string make_page(std::size_t size)
{
    const char* paragraph =
        "<J>The issue opens with a story about the demo party &amp; its <COLOR NAME=#ff8800>people</COLOR>,\n"
        "written over three nights, with a picture <IMG NAME=\"party.jpg\" ALIGN=left S=4> and a\n"
        "<LINK NAME=news/party.bml DESC=\"more about it\">link to the full report</LINK> for the\n"
        "patient reader.&nbsp;Tabs\tand   runs of spaces do not matter outside PRE.</J>\n"
        "<PRE>\tcode\tlines\r\n  keep their spaces\r\n</PRE>\n";
    std::string page;
    while (page.size() < size) page += paragraph;
    page.resize(size - 1);
    page += '\n';
    return page;
}

const std::string& archive()
{
    static std::string path;
    if (path.empty()) {
        path = "/tmp/wirlo-bench-bml-" + std::to_string(getpid()) + ".res";
        std::vector<ArchiveMember> members;
        for (int kib : {64, 1024, 4096}) {
            std::string text = make_page(static_cast<std::size_t>(kib) << 10);
            members.push_back(
                {"page" + std::to_string(kib) + ".bml", std::vector<std::uint8_t>(text.begin(), text.end())});
        }
        std::string error;
        if (!archive_write_file(path, members, &error)) std::fprintf(stderr, "%s\n", error.c_str());
        std::atexit([] { unlink(archive().c_str()); });
    }
    return path;
}

// The page size in KiB is the argument; the per-byte cost should not grow with it, nor the
// arena a page takes per byte of its source (arena_per_byte).
void BM_ParsePage(benchmark::State& state)
{
    if (!disk_open(archive().c_str())) state.SkipWithError("archive refused");
    std::string name = "page" + std::to_string(state.range(0)) + ".bml";
    std::size_t arenaBytes = 0;
    for (auto _ : state) {
        Document* doc = doc_create(name.c_str());
        if (!bml_parse(doc)) state.SkipWithError("page not read");
        benchmark::DoNotOptimize(doc->lastItem);
        arenaBytes = arena_bytes(doc->arena);
        doc_destroy(doc);
    }
    std::int64_t pageBytes = state.range(0) << 10;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pageBytes);
    state.counters["arena_per_byte"] = static_cast<double>(arenaBytes) / static_cast<double>(pageBytes);
    disk_close();
}
BENCHMARK(BM_ParsePage)->Arg(64)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
