// events.cpp -- names of the keys
#include "platform/events.h"

// Maps a key to a name held in static storage, so the returned pointer stays valid for the whole
// run and is never freed by the caller.
const char* event_key_name(Key key)
{
    static const char* const kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                "F7", "F8", "F9", "F10", "F11", "F12"};
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    // The three range checks below depend on F1..F12, Digit0..Digit9 and A..Z each being declared
    // in one consecutive run in Key; the offset from the run's first enumerator indexes its table,
    // so Key::F3 gives index 2 and "F3".
    const int k = static_cast<int>(key);
    if (key >= Key::F1 && key <= Key::F12) return kFunctionKeys[k - static_cast<int>(Key::F1)];
    if (key >= Key::Digit0 && key <= Key::Digit9) return kDigits[k - static_cast<int>(Key::Digit0)];
    if (key >= Key::A && key <= Key::Z) return kLetters[k - static_cast<int>(Key::A)];
    switch (key) {
    case Key::Return:
        return "Enter";
    case Key::Escape:
        return "Escape";
    case Key::Space:
        return "Space";
    case Key::PrintScreen:
        return "PrintScreen";
    case Key::PageUp:
        return "Page Up";
    case Key::PageDown:
        return "Page Down";
    case Key::Home:
        return "Home";
    case Key::End:
        return "End";
    case Key::Left:
        return "Left";
    case Key::Up:
        return "Up";
    case Key::Right:
        return "Right";
    case Key::Down:
        return "Down";
    case Key::Backspace:
        return "Backspace";
    case Key::AltLeft:
        return "Alt+Left";
    // NoKey, and any key without a case above, gets the empty string rather than null.
    default:
        return "";
    }
}
