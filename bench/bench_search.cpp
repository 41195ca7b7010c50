// bench_search.cpp -- one article search over the sample issue and over 100 articles (1 MiB of pages)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_archive.h"
#include "setup/search.h"
#include "vdisk/disk.h"

namespace {

// About 10 KiB of article: title, author, justified paragraphs of words, one link.
std::string make_article(int n)
{
    std::string text =
        "<TITLE NAME=\"Article " + std::to_string(n) + "\">\n<AUTHOR NAME=\"Writer " + std::to_string(n) + "\">\n";
    for (int p = 0; p < 16; ++p) {
        text += "<J>";
        for (int w = 0; w < 100; ++w) text += (w % 7 == 0 ? "magazine " : w % 3 ? "word, " : "night ");
        text += "</J>\n";
    }
    text += "<LINK NAME=index.bml>back to the contents</LINK>\n";
    return text;
}

// A content search that matches nothing reads every page to its end: the slowest search.
void run_search(benchmark::State& state, int expected)
{
    const SearchOptions content{0, 1, 0};
    for (auto _ : state) {
        search_run("lanterns", 1, content);
        if (search_results().resultCount != expected) state.SkipWithError("unexpected results");
    }
}

void BM_SearchSampleIssue(benchmark::State& state)
{
    const std::string issue = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
    if (!disk_open(issue.c_str())) {
        state.SkipWithError("build the wirlo-issue target first");
        return;
    }
    run_search(state, 0);
    disk_close();
}
BENCHMARK(BM_SearchSampleIssue)->Unit(benchmark::kMillisecond);

void BM_SearchHundredArticles(benchmark::State& state)
{
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 100; ++i)
        members.push_back(bench_text_member("a" + std::to_string(i) + ".bml", make_article(i)));
    BenchArchive archive("search", members);
    if (!archive.error().empty()) {
        state.SkipWithError(archive.error().c_str());
        return;
    }
    run_search(state, 0);
    state.SetBytesProcessed(state.iterations() * archive.bytes());
    state.counters["page_bytes"] = static_cast<double>(archive.bytes());
}
BENCHMARK(BM_SearchHundredArticles)->Unit(benchmark::kMillisecond);

}  // namespace
