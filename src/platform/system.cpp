// system.cpp -- sleep, cycle counter and the program's folder on POSIX
#include "platform/system.h"

#include <unistd.h>

#include <climits>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

void platform_sleep(unsigned ms)
{
    timespec delay{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep stores the time still left in delay, so the
    // loop resumes with only the remainder.
    while (nanosleep(&delay, &delay) != 0) {}
}

std::uint64_t platform_cycle_counter()
{
#if defined(__x86_64__) || defined(__i386__)
    // The time-stamp counter's ticks are not nanoseconds, so the unit of this counter differs
    // between platforms.
    return __rdtsc();
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
#endif
}

std::uint64_t platform_monotonic_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000ull + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

std::string platform_program_folder()
{
    char path[PATH_MAX];
    // readlink does not terminate the path, so one byte is kept free for the terminator.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    std::string program(path);
    std::size_t slash = program.rfind('/');
    // The folder is returned without its trailing slash, or as "" when the path holds no slash.
    return slash == std::string::npos ? "" : program.substr(0, slash);
}
