// music_floor.cpp -- the floor for music: libopenmpt renders one module at the reader's rate, in
// the reader's buffer size, paced to real time, and nothing else happens. Its CPU is what playing
// the module must cost; scripts/measure-idle.sh sets the reader's CPU with music against it.
//   wirlo-music-floor <wirlo.res or module file> [seconds] [member] [rate]
// (defaults: 20 s, nocturne.xm, the sample issue's start music, 44100 Hz). A file the virtual
// disk opens is an archive and the member is read from it; any other file is the module. Prints
//   music-floor cpu-ms <process CPU over the playing> seconds <s> rate <Hz> buffers <n>
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "vdisk/disk.h"

namespace {

double ms_of(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool read_file(const char* path, std::vector<char>* out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    std::fclose(f);
    return !out->empty();
}

bool read_module(const char* path, const char* member, std::vector<char>* out)
{
    if (!disk_open(path)) return read_file(path, out);
    int index = disk_find(member);
    bool read = index >= 0 && disk_entry_size(index) > 0;
    if (read) {
        out->resize(disk_entry_size(index));
        read = disk_read_entry(index, out->data()) == 1;
    }
    disk_close();
    return read;
}

// The reader's buffer at this rate: about 93 ms.
std::size_t buffer_frames(int rate)
{
    return rate >= 44100 ? 4096 : rate >= 22050 ? 2048 : 1024;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: wirlo-music-floor <wirlo.res or module> [seconds] [member] [rate]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    const char* member = argc > 3 ? argv[3] : "nocturne.xm";
    const int rate = argc > 4 ? std::atoi(argv[4]) : 44100;
    std::vector<char> bytes;
    if (!read_module(argv[1], member, &bytes)) {
        std::fprintf(stderr, "wirlo-music-floor: cannot read %s from %s\n", member, argv[1]);
        return 1;
    }
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        std::fprintf(stderr, "wirlo-music-floor: not a module libopenmpt reads\n");
        return 1;
    }
    openmpt_module_set_repeat_count(mod, -1);
    const std::size_t frames = buffer_frames(rate);
    std::vector<std::int16_t> buffer(frames * 2);
    const long periodNs = static_cast<long>(frames * 1000000000ull / static_cast<unsigned>(rate));
    const long buffers = static_cast<long>(seconds * rate / static_cast<double>(frames));
    const double cpuStart = ms_of(CLOCK_PROCESS_CPUTIME_ID);
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (long i = 0; i < buffers; ++i) {
        openmpt_module_read_interleaved_stereo(mod, rate, frames, buffer.data());
        due.tv_nsec += periodNs;
        while (due.tv_nsec >= 1000000000L) {
            due.tv_nsec -= 1000000000L;
            ++due.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {}
    }
    const double cpuMs = ms_of(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    openmpt_module_destroy(mod);
    std::printf("music-floor cpu-ms %.1f seconds %.1f rate %d buffers %ld\n", cpuMs, seconds, rate, buffers);
    return 0;
}
