// bench_bml.cpp -- parsing a 1 MiB BML page from the archive
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/document.h"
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
        std::string text = make_page(1 << 20);
        std::string error;
        if (!archive_write_file(path, {{"page.bml", std::vector<std::uint8_t>(text.begin(), text.end())}}, &error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::atexit([] { unlink(archive().c_str()); });
    }
    return path;
}

void BM_ParseOneMiBPage(benchmark::State& state)
{
    if (!disk_open(archive().c_str())) state.SkipWithError("archive refused");
    for (auto _ : state) {
        Document* doc = doc_create("page.bml");
        if (!bml_parse(doc)) state.SkipWithError("page not read");
        benchmark::DoNotOptimize(doc->lastItem);
        doc_destroy(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
    disk_close();
}
BENCHMARK(BM_ParseOneMiBPage)->Unit(benchmark::kMillisecond);

}  // namespace
