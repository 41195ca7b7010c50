// window_proc.h -- the window procedure: every window and input event the reader acts on
#pragma once

#include <cstdint>

#include "platform/events.h"

struct Reader;

// Handles one event. The result: 1 for Activate, Paint without a display, KeyUp, the pointer's
// button and wheel events; 0 for the rest, and for the left button's release that lets "exit"
// start the closing covers.
std::int64_t window_proc(Reader& reader, const Event& event);
