// bench_web.cpp -- exporting the sample issue as a static site with wirlo-disk web, end to end
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "web_files.h"
#include "web_music.h"

namespace {

// The whole command as a user runs it: the archive opened, every page drawn in its own child
// process and written as PNGs at the highest compression, the HTML and the search index. The
// work happens in other processes, so the wall clock is what counts. Arg 1: two columns.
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
    const std::string command = tool + " web " + issue + " " + folder + "/site --lang pl" +
                                (state.range(0) ? " --two-columns" : "") + " > /dev/null";
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("wirlo-disk web failed");
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/site"))
        if (entry.is_regular_file()) bytes += entry.file_size();
    state.counters["site_bytes"] = static_cast<double>(bytes);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_WebExportSampleIssue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
