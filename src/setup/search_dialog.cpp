// search_dialog.cpp -- the search dialog's entry point; the dialog itself comes with the dialog layer
#include "setup/search_dialog.h"

int search_dialog_show(PlatformWindow*)
{
    // No dialog toolkit is wired in yet: F7 opens nothing and the reader goes on.
    return 0;
}
