// display.h -- the Display: screen, back buffer, drawing target and the sprite list's owner
#pragma once

struct Display;

// Shuts the display down: logs "shutting down directdraw", frees every sprite and the
// screen. A null display returns 1 at once and logs nothing.
int display_destroy(Display* display);
