// window_internal.h -- what the platform's devices share about the window (platform only)
#pragma once

#include <SDL.h>

#include "base/rect.h"

struct PlatformWindow;

// The SDL window behind a PlatformWindow, or null.
SDL_Window* platform_sdl_window(PlatformWindow* window);
// The X11 window behind a PlatformWindow, or 0 (none, or another video driver).
unsigned long platform_x11_window(PlatformWindow* window);
// The width x height screen pointer positions are given in, and where it is shown in the
// window, in window coordinates (an empty area: positions are only clamped to the screen).
void platform_set_shown_area(const Rect& area, int width, int height);
// present_sdl.cpp: switches the shown window between desktop full screen and a window at its
// whole-number scale; the back buffer, its depth and everything drawn in it stay as they are.
// Nothing before the display has started showing frames.
void present_toggle_full_screen(SDL_Window* window);
