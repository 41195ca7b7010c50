// bench_log.cpp -- what writing the log through at every line costs: one line, and the
// sixty-odd lines of a start-up, against the same bytes left in stdio's buffer
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.h"

namespace {

// A scratch folder of its own, removed when the benchmark ends.
struct ScratchLog {
    std::string folder;
    std::string path;
    ScratchLog()
    {
        char name[] = "/tmp/wirlo-bench-log-XXXXXX";
        if (mkdtemp(name)) folder = name;
        path = folder + "/wirlo.log";
    }
    ~ScratchLog()
    {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
};

constexpr int kStartUpLines = 60;

void write_start_up_lines()
{
    for (int i = 0; i < kStartUpLines; ++i)
        log_write("[%s] loading bitmap '%s' %dx%d\n", "12:00:00", "pic_city.bmp", 180, 110);
}

// One line as the reader writes it now: formatted, written and flushed.
void BM_LogLineFlushed(benchmark::State& state)
{
    ScratchLog scratch;
    log_open(scratch.path.c_str());
    for (auto _ : state) log_write("[%s] loading bitmap '%s' %dx%d\n", "12:00:00", "pic_city.bmp", 180, 110);
    log_close();
}
BENCHMARK(BM_LogLineFlushed);

// The same bytes left in stdio's buffer, as the log was written before: the floor.
void BM_LogLineBuffered(benchmark::State& state)
{
    ScratchLog scratch;
    FILE* f = std::fopen(scratch.path.c_str(), "wb");
    char line[1024];
    for (auto _ : state) {
        std::snprintf(line, sizeof line, "[%s] loading bitmap '%s' %dx%d\n", "12:00:00", "pic_city.bmp", 180, 110);
        std::fputs(line, f);
    }
    std::fclose(f);
}
BENCHMARK(BM_LogLineBuffered);

// A whole start-up's log: opened, sixty lines, closed.
void BM_StartUpLogFlushed(benchmark::State& state)
{
    ScratchLog scratch;
    for (auto _ : state) {
        log_open(scratch.path.c_str());
        write_start_up_lines();
        log_close();
    }
}
BENCHMARK(BM_StartUpLogFlushed)->Unit(benchmark::kMicrosecond);

}  // namespace
