// bench_web.cpp -- exporting the sample issue as a static site with wirlo-disk web, end to end
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "web_files.h"
#include "web_music.h"

namespace {

double seconds_of(const std::string& command)
{
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The render commands that draw the frames the site at folder holds: one per frame, the page
// named by its data-name, the frame by its data-spread or data-scroll.
std::vector<std::string> render_commands(const std::string& tool, const std::string& issue, const std::string& folder,
                                         bool twoColumns)
{
    std::vector<std::string> commands;
    const std::regex name("data-name=\"([^\"]+)\""),
        frame("<div class=\"frame\" id=\"f\\d+\" data-(spread|scroll)=\"(\\d+)\"");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".html" || entry.path().filename() == "index.html") continue;
        std::ifstream in(entry.path());
        std::stringstream html;
        html << in.rdbuf();
        const std::string text = html.str();
        std::smatch page;
        if (!std::regex_search(text, page, name)) continue;
        for (auto f = std::sregex_iterator(text.begin(), text.end(), frame); f != std::sregex_iterator(); ++f)
            commands.push_back(tool + " render " + issue + " " + page[1].str() + " -o " + folder + "/r.png" +
                               (twoColumns ? " --two-columns" : "") + " --" + (*f)[1].str() + " " + (*f)[2].str() +
                               " 2> /dev/null");
    }
    return commands;
}

// The whole command as a user runs it, into an empty folder each time: the archive opened,
// every page drawn in a child process (Arg 1: that many at once) and written as PNGs at
// zlib level 8 with its animations, the modules rendered, the HTML and the search index.
// Against it the floor: the same frames drawn by one `render` call each, one after the other
// (measured once per layout); ratio_to_render is the export's time over that sum. The
// work happens in other processes, so the wall clock is what counts. Arg 0: two columns.
void BM_WebExportSampleIssue(benchmark::State& state)
{
    const std::string issue = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
    const std::string tool = std::string(WIRLO_BINARY_DIR) + "/wirlo-disk";
    if (access(issue.c_str(), R_OK) != 0 || access(tool.c_str(), X_OK) != 0) {
        state.SkipWithError("build the targets wirlo-disk and wirlo-issue first");
        return;
    }
    std::string folder = "/tmp/wirlo-bench-web-XXXXXX";
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no folder");
        return;
    }
    const bool twoColumns = state.range(0) != 0;
    const std::string site = folder + "/site";
    const std::string command = tool + " web " + issue + " " + site + " --lang pl --quiet -j " +
                                std::to_string(state.range(1)) + (twoColumns ? " --two-columns" : "") + " > /dev/null";
    static std::map<bool, double> floors;
    std::error_code ignored;
    if (!floors.count(twoColumns)) {
        double floor = 0;
        if (seconds_of(command) < 0) state.SkipWithError("wirlo-disk web failed");
        for (const std::string& render : render_commands(tool, issue, site, twoColumns)) floor += seconds_of(render);
        floors[twoColumns] = floor;
    }
    double exported = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(site, ignored);
        state.ResumeTiming();
        double s = seconds_of(command);
        if (s < 0) state.SkipWithError("wirlo-disk web failed");
        exported += s;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(site))
        if (entry.is_regular_file()) bytes += entry.file_size();
    state.counters["site_bytes"] = static_cast<double>(bytes);
    state.counters["render_floor_ms"] = floors[twoColumns] * 1000;
    state.counters["ratio_to_render"] =
        floors[twoColumns] > 0 ? exported / static_cast<double>(state.iterations()) / floors[twoColumns] : 0;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_WebExportSampleIssue)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"two_columns", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The sample's modules rendered and encoded as the export does it, one after the other: the
// time per minute of music and the size of the Ogg Opus files per minute.
void BM_WebRenderSampleMusic(benchmark::State& state)
{
    const std::string members = std::string(WIRLO_BINARY_DIR) + "/issue/members";
    std::vector<std::pair<std::string, std::string>> modules;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(members, missing))
        if (entry.path().extension() == ".xm") {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            modules.emplace_back(entry.path().filename(), bytes.str());
        }
    std::string folder = "/tmp/wirlo-bench-music-XXXXXX";
    if (modules.empty() || !mkdtemp(folder.data())) {
        state.SkipWithError("build the target wirlo-issue first");
        return;
    }
    std::string error;
    int fd = web_open_folder(folder.c_str(), &error);
    double seconds = 0;
    for (auto _ : state) {
        seconds = 0;
        for (const auto& [name, bytes] : modules) {
            WebTune tune = web_render_tune(fd, name + ".opus", name, bytes, &error);
            if (!tune.rendered || !tune.written) state.SkipWithError("a module could not be rendered");
            seconds += tune.seconds;
        }
    }
    std::uintmax_t size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) size += entry.file_size();
    close(fd);
    state.counters["music_seconds"] = seconds;
    state.counters["kB_per_minute"] = seconds > 0 ? static_cast<double>(size) / 1000.0 / (seconds / 60.0) : 0;
    state.counters["render_s_per_music_minute"] =
        benchmark::Counter(seconds / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(folder, missing);
}
BENCHMARK(BM_WebRenderSampleMusic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
