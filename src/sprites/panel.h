// panel.h -- the skin's panel: drawing it each frame and hit-testing the pointer
#pragma once

struct Display;
struct Sprite;

// Kinds a panel hit test accepts: a bit test on the kind number (buttons, empty areas, the
// progress bar, fonts and animations).
constexpr int kPanelHitMask = 5;

// The first panel element at (x, y), or null; a button found there shows pressed.
Sprite* panel_press(Display* d, int x, int y);
// Shows `pressed` released and tells whether the pointer is still on it: 1 when the first
// element at (x, y) is the pressed one, else 0 (0 at once for a null pressed).
int panel_release(Display* d, Sprite* pressed, int x, int y);
// Draws the visible panel sprites below level 255 in list order into the current target.
void panel_draw(Display* d);
