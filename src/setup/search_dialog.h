// search_dialog.h -- the search dialog: finding articles by author or by content while the magazine runs
#pragma once

struct PlatformWindow;
struct ReaderCore;

// Opens the search dialog without blocking, transient for the reader's window, with the stored
// options and the previous results; shows the system pointer when the skin's cursor replaces
// it. An open dialog is raised instead. 1 when it is open; 0 without a display (one log line).
int search_dialog_show(PlatformWindow* owner);
// The main loop's idle turn: handles the dialog's events without blocking (search, open a
// result, close, the options' coupling).
void search_dialog_turn(ReaderCore& reader);
// 1 while the dialog is open.
int search_dialog_open();
// Shutdown: destroys an open dialog without saving its options.
void search_dialog_destroy();
