// input.h -- the pointer, drag and key state the window procedure keeps between events
#pragma once

struct Sprite;

struct InputState {
    int mouseX = 0;  // last pointer position in client coordinates
    int mouseY = 0;
    int dragDX = 0;  // pointer travel since the left button went down
    int dragDY = 0;
    Sprite* pressedButton = nullptr;  // the panel element under the pointer at button down
    bool viewportDrag = false;        // the page is being dragged
    int dragStartX = 0;
    int dragStartY = 0;
    int dragStartScroll = 0;
    int dragStartColumnOffset = 0;
    bool f1Armed = true;       // F1 acts once per press
    bool keyRepeat = false;    // the key being handled is held, not pressed again
    bool shotArmed = true;     // PrintScreen and F12 too: a held key saves one screenshot
    bool windowActive = true;  // false while the window is minimised
};

// Ends a page drag (the window was minimised).
void input_end_viewport_drag(InputState& input);
