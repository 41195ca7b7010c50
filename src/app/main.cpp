// main.cpp -- process entry: rebuild the command line, run the reader, return its status
#include "app/startup.h"
#include "base/stop_request.h"

int main(int argc, char** argv)
{
    // First of all: a SIGTERM during start-up must still leave a complete log.
    stop_signals_install();
    std::string line = command_line_from_args(argc, argv);
    return wirlo_run(command_tail(line.c_str()));
}
