// system.h -- kernel services the reader needs: sleep, the time-stamp counter, the program's folder
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Blocks the calling thread for ms milliseconds.
void platform_sleep(unsigned ms);
// A free-running cycle counter (the TSC on x86-64, nanoseconds of the monotonic clock elsewhere).
std::uint64_t platform_cycle_counter();
// Microseconds of the monotonic clock.
std::uint64_t platform_monotonic_us();
// The folder the running program lies in (from /proc/self/exe), or "" when it cannot be read.
std::string platform_program_folder();
