// window_proc.h -- the window procedure: every window message the reader acts on
#pragma once

#include <cstdint>

#include "platform/messages.h"

// Handles one message; the result follows the Win32 conventions of each message.
std::int64_t window_proc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
