// search_dialog.h -- the search dialog: finding articles by author or by content
#pragma once

struct PlatformWindow;

// Opens the search dialog without blocking, owned by the reader's window, and marks it open.
// 1 when it opened; 0 when it cannot (no dialog toolkit yet, or no display).
int search_dialog_show(PlatformWindow* owner);
