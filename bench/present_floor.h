// present_floor.h -- the floor of presenting a frame, in bare SDL: nothing of the reader
#pragma once

struct PresentFloor;

// A full-screen window on the running video driver like the display's, SDL's renderer for it
// chosen as the display chooses it, and a 640x480 XRGB8888 streaming texture; null on failure.
PresentFloor* present_floor_open(int changedRows);
// The same in a window of width x height (of the screen's shape) that the texture fills: nearest
// neighbour at a whole multiple, else scaled straight to the size with the linear filter, as a
// plain SDL program does it.
PresentFloor* present_floor_open_sized(int changedRows, int width, int height);
// One frame: the changed rows written in the texture's format, locked, copied, unlocked, the
// texture drawn centred on black and presented.
void present_floor_frame(PresentFloor* floor);
void present_floor_close(PresentFloor* floor);
