// input.cpp -- the input state's one owner
#include "app/input.h"

namespace {

InputState input;

}  // namespace

InputState& input_state()
{
    return input;
}

void input_reset()
{
    input = InputState{};
}

void input_end_viewport_drag()
{
    input.viewportDrag = false;
}
