// display.h -- the Display: screen, back buffer, drawing target and the sprite list's owner
#pragma once

#include <cstdint>

#include "base/rect.h"
#include "device/display_device.h"

struct PlatformWindow;
struct Sprite;
struct Image;

// The one display context, its fields in the order of the Display record.
struct Display {
    Sprite* spriteHead;         // first sprite of the SpriteList; null when empty
    Sprite* spriteTail;         // last sprite
    std::int32_t nextSpriteId;  // id for the next sprite added; starts at 1
    Rect* screenRect;           // {0, 0, width, height}, allocated apart
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;  // 8, 16 or 32
    std::int32_t rgb555;        // 1 on a 16-bit 5-5-5 screen
    DisplayDevice* ddraw;
    DeviceSurface* primary;               // the visible surface
    DeviceSurface* backBuffer;            // where frames are composed
    void* clipper;                        // always null: the device keeps presentation inside the window
    DevicePalette* palette;               // 8-bit screens only
    std::uint8_t paletteEntries[256][4];  // red, green, blue, flags
    DeviceSurface* target;                // where the blitters draw: the back buffer or a sprite's surface
    Rect targetClip;                      // {0, 0, target width, target height}
    Rect viewportRect;                    // the skin's "viewport" sprite
    Rect windowRect;                      // where the back buffer is shown, screen coordinates
    std::int32_t fullScreen;
    PlatformWindow* window;
    std::int32_t viewportX;
    std::int32_t viewportY;
    std::int32_t viewportWidth;
    std::int32_t viewportHeight;
    std::int32_t titleRect[4];  // left, top, right, bottom of the skin's "title" sprite
    std::int32_t titleColor;    // 0xFFFFFF until the skin sets it
    char titleFont[256];        // "font1.bmp" until the skin sets it
    char startMusic[256];
    char startCover[256];
    char endCover[256];
    Sprite* background;        // the "tlo0" sprite
    Image* linkBackground;     // the skin's link background picture
    std::int32_t colorKeying;  // 1: frame blits honour a sprite's colour key
    std::int32_t cpuMHz;
    // Frees the sprite list when the Display goes; set by the first sprite made, since the
    // sprites build on the Display and not the other way round.
    void (*freeSprites)(Display* display);
};

// Starts the clock measurement (cycles per 50 ms, timed over at least 10 ms): the work done
// until display_create, which takes its result, fills the time it needs. Nothing when one is
// running.
void display_start_cpu_estimate();
// Ends a started measurement, sleeping out what is left of its 10 ms, and returns it (0 when
// none was started).
std::int32_t display_finish_cpu_estimate();

// Creates the Display in a window (fullScreen 0: the desktop's depth is used) or full screen
// at bitsPerPixel; logs each step. Every failing device call ends the program (fatal_error).
Display* display_create(PlatformWindow* window, int width, int height, int bitsPerPixel, int fullScreen);
// A Display without a screen (no window, no back buffer) on the null back-end, whose device
// still makes surfaces: pages can be laid out and pictures loaded where nothing is shown.
// display_destroy frees it.
Display* display_create_offscreen(int width, int height, int bitsPerPixel);
// Shuts the display down: logs "shutting down directdraw", releases the screen and frees the
// record. A null display returns 1 at once and logs nothing. Works on a half-built Display.
int display_destroy(Display* display);
// Updates windowRect: the desktop in full screen, the window's client area otherwise. 0 for null.
int display_update_window_rect(Display* display);
// The vertical-blank wait: presenting waits for vsync already, so this does nothing.
void display_wait_vblank(Display* display);
// Shows the back buffer in the window and makes the back buffer the target again.
void display_present(Display* display);
// Fills the whole current target with pixel value 0; nothing for a null Display or target.
void display_clear_target(Display* display);
// Stores on in colorKeying.
void display_set_color_keying(Display* display, int on);
// Makes the back buffer the target with targetClip {0, 0, width, height}; 0 for null, else 1.
int display_target_back_buffer(Display* display);
// The program's one Display (start-up keeps it here); null before set-up and after shutdown.
Display* display_current();
void display_set_current(Display* display);
