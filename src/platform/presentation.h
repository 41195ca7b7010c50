// presentation.h -- how big the window is and where the screen lies in it: whole-number scaling
#pragma once

#include "base/rect.h"

// The largest whole factor a window may be shown at, and the share of the usable desktop
// area (in percent) the automatic choice fills at most.
constexpr int kMaxWindowScale = 8;
constexpr int kAutoScalePercent = 90;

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
