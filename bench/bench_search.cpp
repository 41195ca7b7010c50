// bench_search.cpp -- one article search over the sample issue, over 100 articles (1 MiB of pages),
// and over a magazine of 400 articles and one of 4 MiB beside its floor: memmem finding the text
// in the same pages' bytes held in memory. The floor's bytes per second over the search's (the
// same row number) is the ratio to hold, 3 or less for every option; the search passes over
// pages by their bytes, so texts that occur only inside tags or only as parts of words are there.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

// 400 articles of about 10 KiB and one article of 4 MiB made of the same paragraphs.
const std::vector<ArchiveMember>& magazine()
{
    static const std::vector<ArchiveMember> members = [] {
        std::vector<ArchiveMember> out;
        for (int i = 0; i < 400; ++i)
            out.push_back(bench_text_member("a" + std::to_string(i) + ".bml", make_article(i)));
        std::string big;
        for (int i = 0; big.size() < 4u << 20; ++i) big += make_article(400 + i);
        out.push_back(bench_text_member("big.bml", big));
        return out;
    }();
    return members;
}

struct MagazineSearch {
    const char* text;
    SearchOptions options;
    int results;
};

// Nothing matches: every page is looked at to its end. "word" stands only before a comma and
// "NAME" only inside tags, so the whole-word and content searches for them match nothing either.
const MagazineSearch kMagazineSearches[] = {
    {"lanterns", {1, 0, 2}, 0},  // by author
    {"lanterns", {0, 1, 0}, 0},  // by content
    {"lanterns", {0, 1, 1}, 0},  // by content, whole words
    {"word", {0, 1, 1}, 0},
    {"NAME", {0, 1, 0}, 0},
    {"magazine", {0, 1, 1}, kSearchMaxResults},  // a match in every page: the first 256 results
    // A space is made by the parser as well, so no page is passed over: every one is parsed
    // whole, as every search once did.
    {"two lanterns", {0, 1, 0}, 0},
};

void BM_SearchMagazine(benchmark::State& state)
{
    const MagazineSearch& search = kMagazineSearches[state.range(0)];
    BenchArchive archive("magazine", magazine());
    if (!archive.error().empty()) {
        state.SkipWithError(archive.error().c_str());
        return;
    }
    for (auto _ : state) {
        search_run(search.text, 1, search.options);
        if (search_results().resultCount != search.results) state.SkipWithError("unexpected results");
    }
    state.SetBytesProcessed(state.iterations() * archive.bytes());
    state.SetLabel(std::string(search.text) + " " + std::to_string(search.options.bta) +
                   std::to_string(search.options.btb) + std::to_string(search.options.btc));
}
BENCHMARK(BM_SearchMagazine)->DenseRange(0, std::size(kMagazineSearches) - 1)->Unit(benchmark::kMillisecond);

// The floor: memmem finding every occurrence of the same text in every page's bytes, already
// in memory (the search is case-sensitive, as memmem is). Set each search against the floor of
// its text: a text that occurs all over the pages costs the floor as much as the search.
void BM_SearchMagazineFloor(benchmark::State& state)
{
    const char* text = kMagazineSearches[state.range(0)].text;
    const std::size_t length = std::strlen(text);
    const std::vector<ArchiveMember>& pages = magazine();
    std::int64_t bytes = 0;
    for (const ArchiveMember& page : pages) bytes += static_cast<std::int64_t>(page.data.size());
    for (auto _ : state) {
        std::size_t found = 0;
        for (const ArchiveMember& page : pages) {
            const char* at = reinterpret_cast<const char*>(page.data.data());
            const char* end = at + page.data.size();
            while (const void* hit = memmem(at, static_cast<std::size_t>(end - at), text, length)) {
                ++found;
                at = static_cast<const char*>(hit) + 1;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(text);
}
BENCHMARK(BM_SearchMagazineFloor)->DenseRange(0, std::size(kMagazineSearches) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
