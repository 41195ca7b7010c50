// startup_trace.cpp -- opt-in timing of the start-up steps on standard error
#include "app/startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double ms_of(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool tracing()
{
    // Read once: the environment does not change during start-up.
    static const bool on = [] {
        const char* value = std::getenv("WIRLO_TRACE_STARTUP");
        return value && std::strcmp(value, "1") == 0;
    }();
    return on;
}

}  // namespace

void startup_trace(const char* step)
{
    if (!tracing()) return;
    std::fprintf(stderr, "wirlo: start-up %s %.3f %.3f\n", step, ms_of(CLOCK_REALTIME),
                 ms_of(CLOCK_PROCESS_CPUTIME_ID));
}
