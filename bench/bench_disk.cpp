// bench_disk.cpp -- opening (and so CRC-checking) a 64 MiB archive
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

std::string make_archive()
{
    std::string path = "/tmp/wirlo-bench-" + std::to_string(getpid()) + ".res";
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 64; ++i) {
        ArchiveMember m{"member" + std::to_string(i) + ".bin", std::vector<std::uint8_t>(1 << 20)};
        for (std::size_t j = 0; j < m.data.size(); ++j) m.data[j] = static_cast<std::uint8_t>(j * 31 + i);
        members.push_back(std::move(m));
    }
    std::string error;
    if (!archive_write_file(path, members, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    return path;
}

void BM_DiskOpen64MiB(benchmark::State& state)
{
    static const std::string path = make_archive();
    for (auto _ : state) {
        if (!disk_open(path.c_str())) state.SkipWithError("archive refused");
        disk_close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_DiskOpen64MiB)->Unit(benchmark::kMillisecond);

void BM_MemberGetc(benchmark::State& state)
{
    static const std::string path = make_archive();
    disk_open(path.c_str());
    for (auto _ : state) {
        DiskStream* s = ds_open("member0.bin", "rb");
        int sum = 0;
        while (!ds_eof(s)) sum += ds_getc(s);
        benchmark::DoNotOptimize(sum);
        ds_close(s);
    }
    disk_close();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_MemberGetc)->Unit(benchmark::kMillisecond);

}  // namespace
