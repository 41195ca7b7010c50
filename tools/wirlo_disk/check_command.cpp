// check_command.cpp -- wirlo-disk check: what the reader would do wrong with an issue
#include <cstdio>

#include "commands.h"

const char* const kCheckHelp = "report what the reader would do wrong with the issue";

int cmd_check(int, char**)
{
    return 0;
}
