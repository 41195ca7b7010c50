// window_internal.h -- what the platform's devices share about the window (platform only)
#pragma once

#include <SDL.h>

struct PlatformWindow;

// The SDL window behind a PlatformWindow, or null.
SDL_Window* platform_sdl_window(PlatformWindow* window);
// The size of the logical screen that pointer positions are clamped to (640 x 480 by default).
void platform_set_logical_size(int width, int height);
