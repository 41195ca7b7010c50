// pointer.h -- the pointer-idle logic: hiding the pointer when the mouse rests, fading the cursor
#pragma once

struct PointerState {
    int idleCounter = 0;     // counts down by 10 each idle turn; set to the sleep setting by mouse events
    int pointerHidden = 1;   // the idle logic has hidden the pointer
    int cursorFadeStep = 0;  // added to the custom cursor's opacity each frame: +32 in, -4 out
    int cursorFadeOn = 1;    // the custom cursor is drawn
    int dialogOpen = 0;      // the search dialog is open: the pointer never hides
};

// Every mouse event: the idle count starts again from the sleep setting.
void pointer_wake(PointerState& pointer);
// The idle turn of the main loop after a frame: wakes the pointer after mouse input, counts
// down, and hides it once the count falls below 100. coversShowing: the covers sequence runs.
void pointer_idle_turn(PointerState& pointer, int coversShowing);
