// bench_web.cpp -- exporting the sample issue as a static site with wirlo-disk web, end to end
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
    const std::string command =
        tool + " web " + issue + " " + folder + "/site" + (state.range(0) ? " --two-columns" : "") + " > /dev/null";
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

}  // namespace
