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
    StartupOptions options;
    std::string tail;
    if (!command_line_apply(argc, argv, &options, &tail, &status)) return status;
    return wirlo_run(options, tail.c_str());
}
