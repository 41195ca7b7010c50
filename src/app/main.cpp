// main.cpp -- process entry: read the command line, run the reader, return its status
#include "app/command_line.h"
#include "app/main_loop.h"
#include "app/startup_trace.h"
#include "base/stop_request.h"

int main(int argc, char** argv)
{
    // First of all: a SIGTERM during start-up must still leave a complete log.
    stop_signals_install();
    startup_trace("main");
    int status = 0;
    std::string tail;
    if (!command_line_apply(argc, argv, &tail, &status)) return status;
    return wirlo_run(tail.c_str());
}
