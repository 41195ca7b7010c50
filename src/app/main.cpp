// main.cpp -- process entry: rebuild the command line, run the reader, return its status
#include "app/startup.h"

int main(int argc, char** argv)
{
    std::string line = command_line_from_args(argc, argv);
    return wirlo_run(command_tail(line.c_str()));
}
