// bench_export.cpp -- exporting every article of a 100-article archive as text files
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/export.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

// About 8 KiB of article: centred title, justified paragraphs, dots, a PRE block.
std::string make_article(int n)
{
    std::string text = "<TITLE NAME=\"Article " + std::to_string(n) + "\"><C>Article " + std::to_string(n) + "</C>\n";
    for (int p = 0; p < 12; ++p) {
        text += "<J>";
        for (int w = 0; w < 90; ++w) text += (w % 7 == 0 ? "magazine " : w % 3 ? "word " : "text&amp;more ");
        text += "</J>\n";
    }
    text += "Contents<DOTS>12</DOTS>\n<PRE>\tcode line\r\n\tanother line\r\n</PRE>\n";
    return text;
}

void BM_ExportHundredArticles(benchmark::State& state)
{
    char folder[] = "/tmp/wirlo-bench-export-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        state.SkipWithError("no folder");
        return;
    }
    std::vector<ArchiveMember> members;
    std::int64_t bytes = 0;
    for (int i = 0; i < 100; ++i) {
        std::string text = make_article(i);
        bytes += static_cast<std::int64_t>(text.size());
        members.push_back(
            {"articles/a" + std::to_string(i) + ".bml", std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    std::string error;
    if (!archive_write_file("wirlo.res", members, &error) || !disk_open("wirlo.res")) {
        state.SkipWithError("archive refused");
        return;
    }
    for (auto _ : state) {
        if (export_all_articles() != 100) state.SkipWithError("articles missing");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    disk_close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ExportHundredArticles)->Unit(benchmark::kMillisecond);

}  // namespace
