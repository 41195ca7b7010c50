// input.cpp -- the input state between events
#include "app/input.h"

void input_end_viewport_drag(InputState& input)
{
    input.viewportDrag = false;
}
