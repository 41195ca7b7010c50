// presenter.h -- what a back-end implements to show the device's primary, and the device made with one
#pragma once

#include <cstdint>

// Declared, not included: the device's own module includes this header.
enum class DeviceError : std::uint8_t;
struct DeviceSurface;
struct DisplayDevice;
struct PlatformWindow;

// What the device knows of a frame before it is compared: the rows outside first..last are
// those of the frame presented last (first > last: all are, and the frame's writes were not
// even done).
struct FrameChange {
    int first;
    int last;
};

struct DevicePalette {
    std::uint8_t entries[256][4];
};

// How one back-end shows the primary: a table of function pointers per back-end, so that the
// device picks its table once and neither the surface code nor the null back-end sees SDL.
struct DevicePresenter {
    // Shows the screen in window, full screen or not; NoWindow when the back-end needs a window
    // and has none.
    DeviceError (*set_window)(PlatformWindow* window, int fullScreen);
    bool (*fit_window)(PlatformWindow* window, int width, int height);
    // The depth and green mask a windowed primary takes.
    void (*windowed_format)(PlatformWindow* window, int* bits, int* green);
    // Gets ready to show a new width x height primary in window; false on failure, with nothing
    // left to stop.
    bool (*start)(PlatformWindow* window, int width, int height);
    // Lets go of what start made, before the primary is freed.
    void (*stop)();
    // The colours the 8-bit screen is shown in.
    void (*set_palette)(const DevicePalette* palette);
    // Shows a back buffer with pixels of the primary's depth, of which only the rows change
    // tells may differ from the frame presented last; false when it could not.
    bool (*present)(const DeviceSurface* backBuffer, FrameChange change);
    // Waits until the next frame may be shown.
    void (*wait_frame)();
};

// The back-end that shows nothing: for laying out, tests and benchmarks without a window.
extern const DevicePresenter kNullPresenter;

// Makes the device object (DirectDraw's place) showing through presenter. Null only when
// memory runs out.
DisplayDevice* device_create(const DevicePresenter& presenter);
