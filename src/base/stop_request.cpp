// stop_request.cpp -- the stop request set by SIGTERM and SIGINT
#include "base/stop_request.h"

#include <signal.h>

namespace {

volatile sig_atomic_t stopRequest = 0;

void on_stop_signal(int)
{
    stopRequest = 1;
}

}  // namespace

void stop_signals_install()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a signal must not turn a read of the archive into a failed one.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

int stop_requested()
{
    return stopRequest ? 1 : 0;
}

void stop_request_set()
{
    stopRequest = 1;
}

void stop_request_clear()
{
    stopRequest = 0;
}
