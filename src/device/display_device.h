// display_device.h -- the software display device that takes DirectDraw's place: surfaces, blits, the flip
// chain; a presenter (platform/device_backend.h) shows its primary
#pragma once

#include <cstdint>

#include "base/rect.h"

struct PlatformWindow;

// One pixel buffer: 8, 16 or 32 bits per pixel, rows `pitch` bytes apart. Pixel value 0 is the
// colour key when `keyed` is set. Owned by the device; free it with device_release.
struct DeviceSurface {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t pitch;       // bytes from one row to the next (a multiple of 4)
    std::uint8_t* pixels;     // width x height pixels; null for the primary; written only under device_lock
    std::int32_t keyed;       // 1: key-honouring blits skip source pixels equal to 0
    std::int32_t primary;     // 1 for the visible surface, which presents instead of holding pixels
    std::int32_t greenMask;   // 0x07E0 for 5-6-5, 0x03E0 for 5-5-5, 0 otherwise
    DeviceSurface* attached;  // full screen: the back buffer that goes with the primary
    std::uint64_t version;    // another value after every write: the kept frame compares sources by it
    std::int32_t keptReads;   // writes kept for the frame, not yet done, that read this surface
};

struct DisplayDevice;
struct DevicePalette;

// Why a device call that makes something failed; device_error_text words it for the message a
// failed set-up ends the run with.
enum class DeviceError : std::uint8_t {
    None,
    Generic,             // the SDL presenter could not switch to or from full screen
    OutOfMemory,         // no memory for the device, the primary, its back buffer or a palette
    InvalidParams,       // a null argument or a side of 0 or below
    InvalidPixelFormat,  // a depth other than 8, 16 or 32 bits
    OutOfVideoMemory,    // a surface's pixels could not be allocated
    TooBigSize,          // a side above kDeviceMaxSide
    NoHardware,          // the presenter would not start for the primary
    PrimaryExists,       // a second primary while one lives
    NoWindow,            // the SDL presenter was given no window
};

// The constant text of a failure, in DirectDraw's words, which the log and the error box show.
const char* device_error_text(DeviceError error);

// Blit flags.
constexpr std::uint32_t DEVICE_BLT_WAIT = 1;    // accepted; every call completes at once
constexpr std::uint32_t DEVICE_BLT_KEYSRC = 2;  // skip source pixels equal to the key 0

// The largest surface side the device makes.
constexpr std::int32_t kDeviceMaxSide = 16384;
// The free display memory the device reports: surfaces live in memory, so it is a constant.
constexpr std::int64_t kDeviceVideoMemory = 64ll * 1024 * 1024;

// Frees the device; its surfaces must have been released. Null is accepted.
void device_destroy(DisplayDevice* device);

// The window the primary is shown in, full screen (a desktop-sized borderless full-screen
// window) or not. SDL needs a window (NoWindow without one); the null back-end takes any
// window, or none.
DeviceError device_set_window(DisplayDevice* device, PlatformWindow* window, int fullScreen);
// Chooses the full-screen depth (8, 16 or 32); the 640x480 screen is scaled to the desktop.
// False for a size or depth the device cannot make.
bool device_set_display_mode(DisplayDevice* device, int width, int height, int bitsPerPixel);
// Windowed: sizes the window to width x height times its whole-number factor (see
// device_set_window_scale) around the centre it had, takes it out of the topmost band and
// keeps its top-left corner inside the desktop's usable area. The null back-end only checks
// the size.
bool device_fit_window(DisplayDevice* device, PlatformWindow* window, int width, int height);

// Creates the primary (with SDL, the renderer and its streaming texture) for width x height
// pixels in the window device_set_window gave. Full screen it comes with an attached back
// buffer of the mode's depth; windowed its depth is the desktop's (24 or 32 reported -> 32;
// always 32 on the null back-end). *out is null on failure.
DeviceError device_create_primary(DisplayDevice* device, int width, int height, DeviceSurface** out);
// The back buffer attached to a full-screen primary; null for a windowed one.
DeviceSurface* device_back_buffer(const DeviceSurface* primary);
// A zeroed plain surface; 16-bit ones take the screen's layout (5-6-5 unless the screen is 5-5-5).
// Sides of 0 or below, or above kDeviceMaxSide, answer InvalidParams / TooBigSize.
DeviceError device_create_surface(DisplayDevice* device, int width, int height, int bitsPerPixel, int keyed,
                                  DeviceSurface** out);
// Frees a surface (a primary takes its attached back buffer, renderer and texture with it).
void device_release(DeviceSurface* surface);
// Sets (1) or clears (0) the source colour key; the key is always pixel value 0.
void device_set_color_key(DeviceSurface* surface, int on);

// The writes answer false, drawing nothing, for a missing surface, two depths or an inverted
// rectangle (right or bottom before left or top).
// Unscaled copy of srcRect (null: the whole source) to (x, y), clipped to both surfaces.
bool device_blt_fast(DeviceSurface* dest, int x, int y, DeviceSurface* src, const Rect* srcRect, std::uint32_t flags);
// Stretches srcRect (null: the whole source) into destRect (null: the whole destination),
// nearest sample, clipped to the destination.
bool device_blt(DeviceSurface* dest, const Rect* destRect, DeviceSurface* src, const Rect* srcRect,
                std::uint32_t flags);
// Fills rect (null: the whole surface) with a raw pixel value, clipped.
bool device_fill(DeviceSurface* dest, const Rect* rect, std::uint32_t pixel);
// A one-pixel line from (x0, y0) to (x1, y1), both ends drawn, clipped pixel by pixel.
bool device_line(DeviceSurface* dest, int x0, int y0, int x1, int y1, std::uint32_t pixel);
// The first pixel and the row pitch in bytes, for writing the surface directly; false (and
// *pixels null) for a surface without pixels.
bool device_lock(DeviceSurface* surface, void** pixels, std::int32_t* pitch);
void device_unlock(DeviceSurface* surface);

// A palette of 256 entries of red, green, blue, flags.
DeviceError device_create_palette(DisplayDevice* device, const std::uint8_t entries[256][4], DevicePalette** out);
// Makes the palette the one the 8-bit screen is shown through; false unless primary is one.
bool device_set_palette(DeviceSurface* primary, DevicePalette* palette);
void device_release_palette(DevicePalette* palette);

// Converts the back buffer into the window's texture and presents it (with vsync). A frame
// identical to the one presented last is skipped unless the window was uncovered, resized or
// its palette changed. The texture is made again when SDL reports that its render targets or
// device were reset. The null back-end checks the arguments the same way and shows nothing.
// False when primary is not the live primary or the back buffer has no pixels, or the
// presenter could not show it (the next frame is then presented whole).
bool device_present(DeviceSurface* primary, DeviceSurface* backBuffer);
// The vertical-blank wait: returns when the next frame may be presented. Where the renderer
// has no vsync (or its vsync does not block, as under some X servers) one frame clock holds
// presents to the display's refresh rate (60 Hz when unknown); where vsync blocks, the clock
// never adds a wait. Nothing on the null back-end.
void device_wait_frame();
// Presents that found the frame to be the last one again from its writes alone, so that its
// writes were never done and it was not compared (any back-end).
std::int64_t device_repeated_frames();
