// transition.h -- the page-turn transition's state (a stand-in until the effect itself is built)
#pragma once

// The state the navigation and the frame driver read and set.
struct TransitionState {
    int transitionRunning;  // 1 while the transition is shown instead of the page view
    int transitionBack;     // the transition shows a return rather than a new page
};

// The one program-wide transition state.
TransitionState& transition_state();
// Would render the page being left; captures nothing yet. 1, or 0 without a current document.
int transition_capture_old();
// Would render the new page and start the transition; captures nothing yet but sets
// transitionRunning like the real one. 1, or 0 without a current document.
int transition_capture_new();
// One frame of the transition: for now it ends at once, so the page view shows the new page.
void transition_frame();
// Back to start-up values (tests).
void transition_module_reset();
