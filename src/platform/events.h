// events.h -- the reader's own input and window events, made by the platform from SDL's
#pragma once

// No enumerator here is called None: X11's headers, included beside this one by the dialogs,
// define it as a macro.

enum class EventKind {
    NoEvent,      // a blank record: nothing happened
    Move,         // the window moved; x, y its top-left corner on the desktop
    Size,         // the window's size changed; x, y its width and height
    Activate,     // the window was minimised, or restored or given the focus (minimised tells)
    Paint,        // the window needs drawing again
    Close,        // the window system (or a stop signal) asks the reader to close
    Quit,         // the reader asked itself to end; exitCode is the run's status
    KeyDown,      // key pressed (again for each repeat while held)
    KeyUp,        // key released
    PointerMove,  // the pointer moved to x, y
    ButtonDown,   // button pressed at x, y
    ButtonUp,     // button released at x, y
    Wheel,        // the wheel turned wheelSteps notches
};

// The keys the platform reports; any other key (Shift, Tab, ...) makes no event at all.
enum class Key {
    NoKey,
    Return,  // also the keypad's Enter
    Escape,
    Space,
    PrintScreen,
    PageUp,
    PageDown,
    Home,
    End,
    Left,
    Up,
    Right,
    Down,
    Backspace,
    AltLeft,  // Left with Alt held: a browser's back, not a page back
    // clang-format off
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    // clang-format on
};

enum class PointerButton { NoButton, Left, Right };

struct Event {
    EventKind kind = EventKind::NoEvent;
    Key key = Key::NoKey;                            // KeyDown, KeyUp
    bool repeat = false;                             // KeyDown: sent again for a held key
    PointerButton button = PointerButton::NoButton;  // ButtonDown, ButtonUp
    int x = 0;                                       // pointer events: the screen's pixels (640x480)
    int y = 0;
    int wheelSteps = 0;      // Wheel: above 0 away from the user, below 0 toward
    bool minimised = false;  // Activate
    int exitCode = 0;        // Quit
};

// The key's name as the reader's documentation spells it ("Page Down", "F1", "Q"); "" for NoKey.
const char* event_key_name(Key key);
