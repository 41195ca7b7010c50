// display.cpp -- Display set-up and shutdown
#include "display/display.h"

int display_destroy(Display* display)
{
    if (!display) return 1;
    return 1;
}
