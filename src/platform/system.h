// system.h -- kernel services the reader needs: sleep, the time-stamp counter
#pragma once

#include <cstddef>
#include <cstdint>

// Blocks the calling thread for ms milliseconds.
void platform_sleep(unsigned ms);
// A free-running cycle counter (the TSC on x86-64, nanoseconds of the monotonic clock elsewhere).
std::uint64_t platform_cycle_counter();
// Microseconds of the monotonic clock.
std::uint64_t platform_monotonic_us();
