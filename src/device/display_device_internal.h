// display_device_internal.h -- what the surface code, the device and its presenters share (platform only)
#pragma once

#include <cstdint>

#include "platform/display_device.h"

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
    // Shows a usable back buffer of the primary's depth, of which only the rows change tells
    // may differ from the frame presented last.
    DdResult (*present)(const DeviceSurface* backBuffer, FrameChange change);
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

// surface.cpp: the pixel work of each write, apart from its checks, so that a write kept for
// the frame (retained_frame.cpp) is checked at once and done later.
void device_apply_blt_fast(DeviceSurface* dest, int x, int y, const DeviceSurface* src, const Rect* srcRect,
                           std::uint32_t flags);
void device_apply_blt(DeviceSurface* dest, const Rect* destRect, const DeviceSurface* src, const Rect* srcRect,
                      std::uint32_t flags);
void device_apply_fill(DeviceSurface* dest, const Rect* rect, std::uint32_t pixel);
void device_apply_line(DeviceSurface* dest, int x0, int y0, int x1, int y1, std::uint32_t pixel);

// retained_frame.cpp: the back buffer's writes of one frame, kept until it is presented. Every
// write the device offers sets each pixel from its source alone (copies, keyed copies,
// stretches, fills, lines), so a frame made of the same writes, from sources that have not
// changed, onto a back buffer nothing else has written since, leaves it as it was: such a
// frame is neither done again nor compared with what is on screen.
enum class RetainedKind : std::uint8_t { BltFast, Blt, Fill, Line };

struct RetainedOp {
    RetainedKind kind = RetainedKind::BltFast;
    bool hasSrcRect = false;
    bool hasDestRect = false;
    std::uint32_t flags = 0;
    std::uint32_t pixel = 0;
    std::int32_t x = 0, y = 0, x1 = 0, y1 = 0;  // the copy's place, or the line's ends
    std::int32_t srcRect[4] = {};
    std::int32_t destRect[4] = {};
    // The source, named only: a write kept from the last frame may outlive it.
    const DeviceSurface* src = nullptr;
    std::uint64_t srcVersion = 0;  // the source's content, as its version names it
    std::int32_t srcHeight = 0;

    bool operator==(const RetainedOp&) const = default;
};

// A checked write: true when it is kept for the frame (dest is the back buffer last presented
// and the write does not read it); false when the caller is to do it now, after what is kept
// has been done wherever the write reads or overwrites it.
bool retained_record(DeviceSurface* dest, const DeviceSurface* src, const Rect* srcRect, const Rect* destRect,
                     RetainedOp op);
// Before a surface is written other than by a write kept for the frame (a lock, a restore, a
// write done at once): its version moves on, and what is kept is done first if it reads it;
// the back buffer written this way makes the frame one that must be compared.
void retained_before_write(DeviceSurface* surface);
// Before a surface is freed or lost: what is kept is done while it can be, and a freed back
// buffer is forgotten.
void retained_before_free(DeviceSurface* surface);
void retained_flush();
// At the present of backBuffer: what is kept is done unless the frame is the last one again.
// Where both this frame and the last were made by kept writes alone, only the rows of the
// writes that differ between them can differ.
FrameChange retained_present(DeviceSurface* backBuffer);
// A fresh version for a new surface.
std::uint64_t retained_new_version();

// display_device.cpp: the one primary (null when none), and freeing it with its back buffer.
DeviceSurface* device_current_primary();
void device_release_primary(DeviceSurface* primary);
