// frame.h -- one frame: panel, custom cursor with its fade, and presentation
#pragma once

// Draws and presents one frame. 0 when there is no display yet, otherwise 1.
int draw_frame();
// The custom cursor's opacity 0..256 (256 at start).
int frame_cursor_alpha();
// Back to start-up values (tests).
void frame_reset();
