// bench_export.cpp -- exporting every article of a 100-article archive as text files
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_archive.h"
#include "documents/export.h"

namespace {

// About 8 KiB of article: centred title, justified paragraphs, dots, a PRE block.
std::string make_article(int n)
{
    // The title line goes first, so each article carries its own number in both the TITLE name and
    // the centred heading.
    std::string text = "<TITLE NAME=\"Article " + std::to_string(n) + "\"><C>Article " + std::to_string(n) + "</C>\n";
    for (int p = 0; p < 12; ++p) {
        text += "<J>";
        // Of each seven words, one is "magazine" (w = 0, 7, 14, 21…); of the rest, those with w a
        // multiple of three (3, 6, 9…) get the escaped ampersand, and all others are "word".
        for (int w = 0; w < 90; ++w) text += (w % 7 == 0 ? "magazine " : w % 3 ? "word " : "text&amp;more ");
        text += "</J>\n";
    }
    text += "Contents<DOTS>12</DOTS>\n<PRE>\tcode line\r\n\tanother line\r\n</PRE>\n";
    return text;
}

void BM_ExportHundredArticles(benchmark::State& state)
{
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 100; ++i)
        members.push_back(bench_text_member("articles/a" + std::to_string(i) + ".bml", make_article(i)));
    // The archive is built once, outside the timed loop; if it cannot be built, the whole run is
    // skipped.
    BenchArchive archive("export", members);
    if (!archive.error().empty()) {
        state.SkipWithError(archive.error().c_str());
        return;
    }
    for (auto _ : state) {
        ExportReport report{};
        // A run counts only if all 100 articles are written; a shortfall marks it failed.
        if (!export_all_articles(&report) || report.written != 100) state.SkipWithError("articles missing");
    }
    state.SetBytesProcessed(state.iterations() * archive.bytes());
}
BENCHMARK(BM_ExportHundredArticles)->Unit(benchmark::kMillisecond);

}  // namespace
