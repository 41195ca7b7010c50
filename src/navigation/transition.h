// transition.h -- the page-turn transition: the page left and the page entered, captured into
// two canvases and squeezed into one another over 32 frames
#pragma once

struct Display;
struct PageView;

struct TransitionState {
    int transitionRunning = 0;  // 1 while the transition is shown instead of the page view
    int transitionBack = 0;     // the transition shows a return (the old page leaves to the right)
    int transitionStep = 0;     // 0 at the start, +8 a frame
};

constexpr const char* kSnapshotOld = "snapshot";   // the page being left
constexpr const char* kSnapshotNew = "snapshot2";  // the page being entered
constexpr int kTransitionStep = 8;                 // of 256 a frame: 32 frames a turn

// Makes "snapshot2" and then "snapshot", canvases of the viewport's size at 0, 0, keyed, level
// 102, unless "snapshot" exists already. Fatal (the sprite list's) when they cannot be made.
void transition_create_snapshots(Display* d);
// Renders the page shown into "snapshot" (made on first use, both snapshots cleared first) and
// puts the step back to 0. 1, or 0 without a current document or Display.
int transition_capture_old(TransitionState& transition, PageView& view);
// Renders the newly current page into "snapshot2" and starts the transition. 1, or 0 without a
// current document or Display.
int transition_capture_new(TransitionState& transition, PageView& view);
// One frame onto the back buffer: the old page squeezed toward one edge, the new one growing
// from the other; the transition ends after the frame of step 248.
void transition_frame(TransitionState& transition, PageView& view);
