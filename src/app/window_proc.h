// window_proc.h -- the window procedure: every window message the reader acts on
#pragma once

#include <cstdint>

#include "platform/messages.h"

struct Sprite;

// Input state kept between messages.
struct InputState {
    int mouseX = 0;  // last pointer position in client coordinates
    int mouseY = 0;
    int dragDX = 0;  // pointer travel since the left button went down
    int dragDY = 0;
    Sprite* pressedButton = nullptr;  // the panel element under the pointer at button down
    int viewportDrag = 0;             // the page is being dragged
    int dragStartX = 0;
    int dragStartY = 0;
    int dragStartScroll = 0;
    int dragStartColumnOffset = 0;
    int f1Armed = 1;       // F1 acts once per press
    int windowActive = 1;  // 0 while the window is minimised
};

InputState& input_state();
// Back to start-up values (tests).
void input_reset();
// Ends a page drag (the window was minimised).
void input_end_viewport_drag();

// Handles one message; the result follows the Win32 conventions of each message.
std::int64_t window_proc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
