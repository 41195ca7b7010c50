// moves.h -- link selection and page moves: the keyboard, the wheel and the panel's arrows
#pragma once

struct ReaderCore;

// Move kinds of view_forward and view_backward.
constexpr int kMovePage = 0;  // Page Up/Down, Left/Right, the wheel, the panel's "left" and "right"
constexpr int kMoveLine = 2;  // Up/Down, the panel's "up" and "down"
constexpr int kMoveEnd = 3;   // End (forward) or Home (backward)

// Moves the selection on, or sets up a page move that the frame driver carries out. Nothing
// without a document, while a scroll runs or while a page-turn transition runs.
void view_forward(ReaderCore& reader, int kind);
void view_backward(ReaderCore& reader, int kind);
// Frames the selected link (absolute index) in a keyboard-mode frame: the focus frame follows
// it, stops a one-column line scroll once the link is in the window, waits for jumps to end.
void view_focus_link(ReaderCore& reader, int link);
