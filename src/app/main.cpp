// main.cpp -- process entry: read the command line, run the reader, return its status
#include "app/command_line.h"
#include "app/startup.h"

int main(int argc, char** argv)
{
    int status = 0;
    std::string tail;
    if (!command_line_apply(argc, argv, &tail, &status)) return status;
    return wirlo_run(tail.c_str());
}
