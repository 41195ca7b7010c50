// window.h -- the reader's one window, its event queue, message boxes and the pointer (SDL2)
#pragma once

#include <cstddef>

#include "platform/events.h"

struct PlatformWindow;

// Starts SDL's video and events. 0 with a reason in error when no display can be reached
// (also when SDL would fall back to its invisible offscreen driver unasked).
int platform_video_init(char* error, std::size_t size);
// 1 when a message box would have nowhere to show: the dummy or offscreen driver, or no display.
int platform_headless();
// Size of the desktop in pixels; 640 x 480 when it cannot be read.
void platform_screen_size(int* width, int* height);
// 1 while SDL's video is running (after platform_video_init, before platform_video_quit).
int platform_video_started();

// Creates the borderless window with this title at (x, y), kept above other windows and not
// yet shown; its icon is the reader's own. Null when SDL refuses.
PlatformWindow* platform_window_create(const char* title, int x, int y, int width, int height);
// Shows the window and gives it the keyboard focus.
void platform_window_show(PlatformWindow* window);
// Destroys the window; null is accepted.
void platform_window_destroy(PlatformWindow* window);
// Shuts SDL down after the window is gone.
void platform_video_quit();

// Looks at the next event without taking it; 1 when one waits. Pointer positions are in the
// screen's pixels (640x480) however large the window shows it. Alt+Enter and F11 never arrive:
// they switch between the window and full screen.
int platform_peek_event(Event* out);
// Sleeps until an event waits or timeoutMs pass, whichever is first; 1 when one waits. The
// window system's own wait: nothing runs meanwhile.
int platform_wait_event(unsigned timeoutMs);
// Takes the next event, waiting for one; 0 when it is Quit, else 1.
int platform_get_event(Event* out);
// Queues a Quit event with the run's exit status.
void platform_post_quit(int exitCode);
// Queues an event as if the window system had sent it (tests and scripted input).
void platform_post_event(const Event& event);

// The window's top-left corner on the desktop, and moving it there; its size in its own pixels.
void platform_window_position(PlatformWindow* window, int* x, int* y);
void platform_window_size(PlatformWindow* window, int* width, int* height);
void platform_window_move(PlatformWindow* window, int x, int y);
// Windowed dragging: moves the window by a pointer travel measured in the screen's pixels (as
// pointer events give them), so that the window follows the pointer at any scale. Nothing
// while the window is shown full screen.
void platform_window_drag(PlatformWindow* window, int dx, int dy);
// 1 while the window is shown full screen (as set up, or after Alt+Enter or F11); 0 for null.
int platform_window_full_screen(PlatformWindow* window);
// The size the screen is shown at in the window, black bars left out (window coordinates);
// 0 x 0 before it is shown.
void platform_shown_size(int* width, int* height);

// ShowCursor: adds one (show) or takes one away (hide) from the pointer's display counter; the
// pointer shows while the counter is 0 or more. Returns the new counter.
int platform_show_cursor(int show);
// SetCursor: the arrow (1) or the blank cursor (0), which hides the pointer whatever the counter.
void platform_set_cursor(int arrow);
// 1 while the system pointer can be seen (counter and cursor together).
int platform_pointer_visible();
// Mouse capture for the window: SetCapture (1) or ReleaseCapture (0); platform_has_capture tells.
void platform_capture_mouse(int on);
int platform_has_capture();

// A message box's flags: an information or an error box, and whether a headless run still
// writes it on stderr.
enum MessageBoxFlags : int {
    kMessageBoxInfo = 0,
    kMessageBoxError = 0x10,
    kMessageBoxNoConsole = 0x40000000,  // the caller reports on stderr itself
};
// Shows a blocking message box; headless the caption and text go to standard error, unless
// flags hold kMessageBoxNoConsole. With no window, GTK shows it where it can start (SDL's own
// box needs a running video), else SDL's.
void platform_message_box(const char* text, const char* caption, int flags);
// Tests: queues the event SDL would for the pointer at window coordinates (x, y), moved
// (pressed 0) or with the left button pressed (1), and for a key (a letter, an F key, Return,
// Escape, Backspace, Left or Alt+Left), with Alt held or not, repeated or not; they are
// translated as real ones are.
void platform_test_pointer_event(int pressed, int x, int y);
void platform_test_key_event(int down, Key key, int alt, int repeat);

// Replaces the message box (tests); null restores the real one.
using MessageBoxHook = void (*)(const char* text, const char* caption, int flags);
void platform_set_message_box_hook(MessageBoxHook hook);
