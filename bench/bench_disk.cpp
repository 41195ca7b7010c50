// bench_disk.cpp -- opening (and so CRC-checking) a 64 MiB archive, against the CRC alone
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if WIRLO_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

// Namespace scope lets the atexit lambda, which has no captures, reach the folder.
std::string folder;

// One archive for every benchmark, in a folder of its own that goes at exit.
const std::string& archive()
{
    static std::string path;
    // Once built, the archive is reused by every benchmark.
    if (!path.empty()) return path;
    char name[] = "/tmp/wirlo-bench-disk-XXXXXX";
    // On failure the path stays empty, so the next call tries again.
    if (!mkdtemp(name)) return path;
    folder = name;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    std::vector<ArchiveMember> members;
    // 64 members of 1 MiB each, 64 MiB of payload. Byte j of member i is (j*31 + i) mod 256, so no
    // two members are alike.
    for (int i = 0; i < 64; ++i) {
        ArchiveMember m{"member" + std::to_string(i) + ".bin", std::vector<std::uint8_t>(1 << 20)};
        for (std::size_t j = 0; j < m.data.size(); ++j) m.data[j] = static_cast<std::uint8_t>(j * 31 + i);
        members.push_back(std::move(m));
    }
    std::string error;
    // The path is set only once the folder exists. Write errors are printed, but the path is still
    // returned.
    path = folder + "/wirlo.res";
    if (!archive_write_file(path, members, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    return path;
}

// The archive's bytes in memory, for the floors below.
const std::vector<unsigned char>& archive_bytes()
{
    static std::vector<unsigned char> bytes;
    if (bytes.empty()) {
        if (FILE* f = std::fopen(archive().c_str(), "rb")) {
            // The file's size covers the archive's own framing as well as the 64 MiB of members. A
            // short read clears the buffer, so the next call tries again.
            bytes.resize(std::filesystem::file_size(archive()));
            if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
            std::fclose(f);
        }
    }
    return bytes;
}

void BM_DiskOpen64MiB(benchmark::State& state)
{
    const std::string& path = archive();
    for (auto _ : state) {
        if (!disk_open(path.c_str())) state.SkipWithError("archive refused");
        disk_close();
    }
    // Throughput uses the 64 MiB of member bytes, not the file's full size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_DiskOpen64MiB)->Unit(benchmark::kMillisecond);

// The archive's own CRC routine over the same bytes already in memory.
void BM_DiskCrc64MiB(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = archive_bytes();
    // Both CRC runs cover all but the last four bytes, so they measure the same span.
    for (auto _ : state) benchmark::DoNotOptimize(disk_crc32(bytes.data(), bytes.size() - 4));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_DiskCrc64MiB)->Unit(benchmark::kMillisecond);

#if WIRLO_HAVE_LIBDEFLATE
// The floor: libdeflate's crc32 over the same bytes.
void BM_LibdeflateCrc64MiB(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = archive_bytes();
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0xFFFFFFFFu, bytes.data(), bytes.size() - 4));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_LibdeflateCrc64MiB)->Unit(benchmark::kMillisecond);
#endif

void BM_MemberGetc(benchmark::State& state)
{
    // The archive is opened once outside the loop. Each iteration opens and closes only the member
    // stream.
    disk_open(archive().c_str());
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
