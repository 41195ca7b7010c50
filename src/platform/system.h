// system.h -- kernel services the reader needs: local time, sleep, the time-stamp counter
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the local time as "HH:MM:SS" (24-hour) into out (at least 9 bytes with the NUL).
void platform_local_time_text(char* out, std::size_t size);
// Blocks the calling thread for ms milliseconds.
void platform_sleep(unsigned ms);
// A free-running cycle counter (the TSC on x86-64, nanoseconds of the monotonic clock elsewhere).
std::uint64_t platform_cycle_counter();
