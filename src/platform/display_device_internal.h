// display_device_internal.h -- what the surface code, the device and its presenters share (platform only)
#pragma once

#include <cstdint>

#include "platform/display_device.h"

struct DevicePalette {
    std::uint8_t entries[256][4];
};

// How one back-end shows the primary: a table of function pointers per back-end, so that the
// device picks its table once and neither the surface code nor the null back-end sees SDL.
struct DevicePresenter {
    // Takes the window and the level into the device (window, fullScreen, levelSet);
    // DDERR_NOHWND when the back-end needs a window and has none.
    DdResult (*set_cooperative_level)(DisplayDevice* device, PlatformWindow* window, int fullScreen);
    DdResult (*fit_window)(PlatformWindow* window, int width, int height);
    // The depth and green mask a windowed primary takes.
    void (*windowed_format)(const DisplayDevice* device, int* bits, int* green);
    // Gets ready to show a new width x height primary; 0 on failure, with nothing left to stop.
    int (*start)(const DisplayDevice* device, int width, int height);
    // Lets go of what start made, before the primary is freed.
    void (*stop)();
    // The colours the 8-bit screen is shown in.
    void (*set_palette)(const DevicePalette* palette);
    // Shows a usable back buffer of the primary's depth.
    DdResult (*present)(const DeviceSurface* backBuffer);
    // Waits until the next frame may be shown.
    void (*wait_frame)();
};

extern const DevicePresenter kSdlPresenter;
extern const DevicePresenter kNullPresenter;

struct DisplayDevice {
    const DevicePresenter* presenter;
    PlatformWindow* window;
    int fullScreen;
    int modeBits;
    int levelSet;  // 1 once the presenter has taken a cooperative level
};

// surface.cpp: bytes per pixel of 8, 16 or 32 bits (0 for any other depth); a zeroed surface on
// the live list (pixels only withPixels), null when memory runs out; freeing one; DD_OK when a
// surface has pixels of a known depth and is not lost.
int device_bytes_per_pixel(int bits);
DeviceSurface* device_new_surface(int width, int height, int bits, int greenMask, int withPixels);
void device_free_surface(DeviceSurface* surface);
DdResult device_usable(const DeviceSurface* surface);

// display_device.cpp: the one primary (null when none), and freeing it with its back buffer.
DeviceSurface* device_current_primary();
void device_release_primary(DeviceSurface* primary);
