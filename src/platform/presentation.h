// presentation.h -- how big the window is and where the screen lies in it: whole-number scaling
#pragma once

#include "base/rect.h"

// The largest whole factor a window may be shown at, and the share of the usable desktop
// area (in percent) the automatic choice fills at most.
constexpr int kMaxWindowScale = 8;
constexpr int kAutoScalePercent = 90;
// The scale named "fit" (setting "scale=fit", option "--scale fit"): full screen always shows
// the largest size of the screen's aspect; a window takes the automatic whole factor.
constexpr int kScaleFit = kMaxWindowScale + 1;

// The whole factor a width x height screen is shown at in a window: `requested` when it is
// 1..kMaxWindowScale, whether it fits or not (the user asked for it); otherwise the largest
// factor whose window fits in 90% of the usable area, at least 1.
int presentation_window_factor(int requested, int usableWidth, int usableHeight, int width, int height);
// Where a width x height screen lies in an output of outWidth x outHeight pixels: the largest
// whole multiple that fits, centred; where not even one fits, the largest size of the same
// aspect, centred. {0, 0, 0, 0} for an empty output or screen.
Rect presentation_area(int outWidth, int outHeight, int width, int height);
// A point of the output mapped back into the width x height screen shown in area; points
// outside it (the black bars, a captured pointer beyond the window) land on the nearest edge.
void presentation_map_point(const Rect& area, int width, int height, int* x, int* y);
// The largest area of the screen's aspect in the output, centred; {0, 0, 0, 0} for an empty
// output or screen.
Rect presentation_fit_area(int outWidth, int outHeight, int width, int height);
// Where the screen lies full screen: presentation_area's whole multiple, unless `fit` was asked
// for or the multiple leaves more than a third of the output's height black (640x480 on
// 1366x768); then presentation_fit_area.
Rect presentation_full_screen_area(int outWidth, int outHeight, int width, int height, bool fit);
// The whole factor a width x height screen is drawn at (nearest neighbour) before one linear
// step brings it to area: the smallest whose picture covers the area (at most kMaxWindowScale),
// so that the linear step only shrinks; 0 when area is itself a whole multiple (or empty) and
// needs no second step.
int presentation_sharp_factor(const Rect& area, int width, int height);
