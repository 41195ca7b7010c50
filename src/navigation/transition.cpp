// transition.cpp -- stand-in for the page-turn transition: nothing is captured, the turn ends at once
#include "navigation/transition.h"

#include "navigation/view.h"

namespace {

TransitionState transition;

}  // namespace

TransitionState& transition_state()
{
    return transition;
}

int transition_capture_old()
{
    return view_page_view().document ? 1 : 0;
}

int transition_capture_new()
{
    if (!view_page_view().document) return 0;
    transition.transitionRunning = 1;
    return 1;
}

void transition_frame()
{
    // The squeezed pages come with the real effect; until then the new page shows straight away.
    transition.transitionRunning = 0;
}

void transition_module_reset()
{
    transition = TransitionState{};
}
