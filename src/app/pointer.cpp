// pointer.cpp -- pointer-idle logic of the main loop
#include "app/pointer.h"

#include <climits>

#include "platform/window.h"
#include "settings/settings.h"

void pointer_wake(PointerState& pointer)
{
    pointer.idleCounter = settings().sleep;
}

void pointer_idle_turn(PointerState& pointer, int coversShowing)
{
    // A mouse event has just reset the count: show the pointer again.
    if (pointer.idleCounter == settings().sleep && pointer.pointerHidden && !coversShowing) {
        pointer.cursorFadeStep = 32;
        if (settings().cursor == 0) platform_set_cursor(1);
        pointer.pointerHidden = 0;
    }
    // Held at the bottom: a sleep setting near the smallest int (or a long-open dialog) must
    // not wrap the count round to a large positive value.
    pointer.idleCounter = pointer.idleCounter >= INT_MIN + 10 ? pointer.idleCounter - 10 : INT_MIN;
    if (pointer.idleCounter < 100 && !pointer.dialogOpen) {
        pointer.cursorFadeStep = -4;
        if (pointer.idleCounter != 0) {
            platform_set_cursor(0);
            pointer.pointerHidden = 1;
        }
        pointer.idleCounter = 0;
    }
}
