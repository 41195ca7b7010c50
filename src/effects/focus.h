// focus.h -- the animated frame around the selected link
#pragma once

#include <cstdint>

#include "base/rect.h"

struct Image;

// One of the two boxes: the current one and the one fading out.
struct FocusFrame {
    Rect bounds;    // the link's rectangle on the screen; the box never leaves it
    Rect rect;      // the box drawn this frame
    int intensity;  // 0..128; 0 = not drawn
    int style;      // 0 plasma, non-zero outline
    float centreX;
    float centreY;
    float halfWidth;  // half sizes before clamping
    float halfHeight;
    float stepX;  // growth of the half sizes per frame
    float stepY;
};

// A new link was selected at rect (screen coordinates): the current box becomes the fading one
// (an older fading box is dropped) and a new one starts growing from rect's centre. Null is ignored.
void focus_select(const Rect* rect);
// The link's image value: 0 for text (plasma), non-zero where it begins at a picture (outline).
void focus_set_style(int style);
// The selected link moved (the page scrolled); null is ignored.
void focus_follow(const Rect* rect);
// 1 keeps the current box growing, 0 lets it fade.
void focus_set_active(int on);
// Both boxes off and empty.
void focus_reset();
// Advances both boxes one frame and draws them into the current Display's back buffer: below
// 200 MHz the current box as a grey fill, otherwise as outline or plasma by its style; the fading
// box only above 300 MHz. Without a Display the boxes still advance and nothing is drawn.
void focus_step();
// focus_step in two: the boxes (and the plasma clock) advance one frame, then are drawn as the
// advance left them.
void focus_advance();
void focus_draw();
// The picture the plasma blends the link background over (the covers' backdrop, in the
// screen's format, 640 x 480); not owned. Null (or no link background) draws no plasma, though
// its clock still runs.
void focus_set_page_background(const Image* background);

// Inspection and test hooks.
const FocusFrame& focus_current();
const FocusFrame& focus_fading();
int focus_active();
float focus_plasma_time();
// The clock figure that chooses the drawing (the Display's cpuMHz unless set; 0 clears).
void focus_test_set_cpu_mhz(int mhz);
// Back to start-up values: both boxes off and zeroed, plasma clock 0, no page background, the
// Display's clock figure.
void focus_module_reset();
