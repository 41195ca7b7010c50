// display_device_internal.h -- what the surface code, the device and its kept frame share (device only)
#pragma once

#include <cstdint>

#include "device/display_device.h"
#include "device/presenter.h"

struct DisplayDevice {
    const DevicePresenter* presenter;
    PlatformWindow* window;
    int fullScreen;
    int modeBits;
};

// surface.cpp: bytes per pixel of 8, 16 or 32 bits (0 for any other depth); a zeroed surface
// (pixels only withPixels), null when memory runs out; freeing one; whether a surface has
// pixels of a known depth.
int device_bytes_per_pixel(int bits);
DeviceSurface* device_new_surface(int width, int height, int bits, int greenMask, int withPixels);
void device_free_surface(DeviceSurface* surface);
bool device_usable(const DeviceSurface* surface);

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
// Before a surface is written other than by a write kept for the frame (a lock or a write
// done at once): its version moves on, and what is kept is done first if it reads it;
// the back buffer written this way makes the frame one that must be compared.
void retained_before_write(DeviceSurface* surface);
// Before a surface is freed: what is kept is done while it can be, and a freed back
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
