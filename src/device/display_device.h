// display_device.h -- the software display device that takes DirectDraw's place, shown through SDL2 or not at all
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
    std::int32_t pitch;         // bytes from one row to the next (a multiple of 4)
    std::uint8_t* pixels;       // width x height pixels; null for the primary; written only under device_lock
    std::int32_t keyed;         // 1: key-honouring blits skip source pixels equal to 0
    std::int32_t lost;          // 1: blits to or from it answer DDERR_SURFACELOST until restored
    std::int32_t systemMemory;  // 1 when asked for in system memory (no difference here)
    std::int32_t primary;       // 1 for the visible surface, which presents instead of holding pixels
    std::int32_t greenMask;     // 0x07E0 for 5-6-5, 0x03E0 for 5-5-5, 0 otherwise
    DeviceSurface* attached;    // full screen: the back buffer that goes with the primary
    DeviceSurface* nextLive;    // the device's list of live surfaces (test hook)
    DeviceSurface* prevLive;
    std::uint64_t version;   // another value after every write: the kept frame compares sources by it
    std::int32_t keptReads;  // writes kept for the frame, not yet done, that read this surface
};

struct DisplayDevice;
struct DevicePalette;

// HRESULT-like results with their DirectX 7 numbers (dd_error_text words them); only the ones
// this device gives.
using DdResult = std::int32_t;
constexpr DdResult dd_hresult(std::uint32_t code)
{
    return static_cast<DdResult>(code);
}
constexpr DdResult dd_code(std::uint32_t n)
{
    return dd_hresult(0x88760000u | n);
}

constexpr DdResult DD_OK = 0;
// The SDL presenter could not make its texture or switch to or from full screen.
constexpr DdResult DDERR_GENERIC = dd_hresult(0x80004005u);
// No memory for the primary, its back buffer or a palette.
constexpr DdResult DDERR_OUTOFMEMORY = dd_hresult(0x8007000Eu);
// A null or foreign argument, a side of 0 or below, presenting a surface that is not the primary.
constexpr DdResult DDERR_INVALIDPARAMS = dd_hresult(0x80070057u);
// device_set_display_mode with a size or depth the device cannot make.
constexpr DdResult DDERR_INVALIDMODE = dd_code(120);
// A depth other than 8, 16 or 32 bits, or a blit between two depths.
constexpr DdResult DDERR_INVALIDPIXELFORMAT = dd_code(145);
// A rectangle whose right or bottom lies before its left or top.
constexpr DdResult DDERR_INVALIDRECT = dd_code(150);
// device_create_primary before device_set_cooperative_level.
constexpr DdResult DDERR_NOCOOPERATIVELEVELSET = dd_code(212);
// A windowed primary has no attached back buffer.
constexpr DdResult DDERR_NOTFOUND = dd_code(255);
// A surface's pixels could not be allocated.
constexpr DdResult DDERR_OUTOFVIDEOMEMORY = dd_code(380);
// The SDL presenter could not lock its texture; the next frame is presented whole.
constexpr DdResult DDERR_SURFACEBUSY = dd_code(430);
// Surfaces marked lost (device_test_lose_surfaces) until device_restore; the display restores them.
constexpr DdResult DDERR_SURFACELOST = dd_code(450);
// A surface side above kDeviceMaxSide.
constexpr DdResult DDERR_TOOBIGSIZE = dd_code(480);
// The presenter would not start for the primary.
constexpr DdResult DDERR_NODIRECTDRAWHW = dd_code(563);
// A second primary while one lives.
constexpr DdResult DDERR_PRIMARYSURFACEALREADYEXISTS = dd_code(564);
// The SDL presenter was given no window.
constexpr DdResult DDERR_NOHWND = dd_code(569);
// A palette set on a surface that is not the primary.
constexpr DdResult DDERR_NOTPALETTIZED = dd_code(589);

// Blit flags.
constexpr std::uint32_t DEVICE_BLT_WAIT = 1;    // accepted; every call completes at once
constexpr std::uint32_t DEVICE_BLT_KEYSRC = 2;  // skip source pixels equal to the key 0

// The largest surface side the device makes.
constexpr std::int32_t kDeviceMaxSide = 16384;
// The free display memory the device reports unless a test sets another figure.
constexpr std::int64_t kDeviceVideoMemory = 64ll * 1024 * 1024;

// Where a device shows its primary: in the window through SDL (the reader), or nowhere, with no
// window and no SDL video at all (laying pages out, tests and benchmarks).
enum class DeviceBackend { Sdl, Null };

// Makes the device object (DirectDraw's place) showing through backend. Null only when memory runs out.
DisplayDevice* device_create(DeviceBackend backend);
// The same with the back-end last given to device_use_backend (SDL unless changed).
DisplayDevice* device_create();
// The back-end device_create() gives the devices made after this call.
void device_use_backend(DeviceBackend backend);
// Frees the device; its surfaces must have been released. Null is accepted.
void device_destroy(DisplayDevice* device);
// Total and free display memory in bytes (64 MiB, or the test figure). Always DD_OK.
DdResult device_available_video_memory(DisplayDevice* device, std::int64_t* total, std::int64_t* free);

// Full screen: a desktop-sized borderless full-screen window; windowed: a normal one. SDL needs
// a window (DDERR_NOHWND without one); the null back-end takes any window, or none.
DdResult device_set_cooperative_level(DisplayDevice* device, PlatformWindow* window, int fullScreen);
// Chooses the full-screen depth (8, 16 or 32); the 640x480 screen is scaled to the desktop.
DdResult device_set_display_mode(DisplayDevice* device, int width, int height, int bitsPerPixel);
// Windowed: sizes the window to width x height times its whole-number factor (see
// device_set_window_scale) around the centre it had, takes it out of the topmost band and
// keeps its top-left corner inside the desktop's usable area. The null back-end only checks
// the size.
DdResult device_fit_window(DisplayDevice* device, PlatformWindow* window, int width, int height);
// The factor windows are shown at from the next device_fit_window on: 1..8, or 0 (or anything
// else) for the largest whose window fits in 90% of the desktop's usable area.
void device_set_window_scale(int scale);
// The factor the shown window was given (0 before a window was fitted or shown).
int device_window_factor();
// The window's client rectangle in screen coordinates (0,0,0,0 without a window).
void device_window_rect(PlatformWindow* window, Rect* out);

// Creates the primary (with SDL, the renderer and its streaming texture) for width x height
// pixels. Full screen it comes with an attached back buffer of the mode's depth; windowed its
// depth is the desktop's (24 or 32 reported -> 32; always 32 on the null back-end). *out is null
// on failure.
DdResult device_create_primary(DisplayDevice* device, int width, int height, DeviceSurface** out);
// The back buffer attached to a full-screen primary.
DdResult device_get_attached_back_buffer(DeviceSurface* primary, DeviceSurface** out);
// Bit count and green mask of a surface (the primary's is the screen's).
DdResult device_surface_format(DeviceSurface* surface, std::int32_t* bitsPerPixel, std::int32_t* greenMask);
// A zeroed plain surface; greenMask picks 5-6-5 (0x07E0) or 5-5-5 (0x03E0) at 16 bits.
// Sides of 0 or below, or above kDeviceMaxSide, answer DDERR_INVALIDPARAMS / DDERR_TOOBIGSIZE.
DdResult device_create_surface(DisplayDevice* device, int width, int height, int bitsPerPixel, int keyed,
                               int systemMemory, DeviceSurface** out);
// Frees a surface (a primary takes its attached back buffer, renderer and texture with it).
void device_release(DeviceSurface* surface);
// Clears the lost flag; the contents are undefined afterwards (zeroed here).
DdResult device_restore(DeviceSurface* surface);
// Sets (1) or clears (0) the source colour key; the key is always pixel value 0.
DdResult device_set_color_key(DeviceSurface* surface, int on);

// Unscaled copy of srcRect (null: the whole source) to (x, y), clipped to both surfaces.
// Depths must match. An inverted rectangle answers DDERR_INVALIDRECT and draws nothing.
DdResult device_blt_fast(DeviceSurface* dest, int x, int y, DeviceSurface* src, const Rect* srcRect,
                         std::uint32_t flags);
// Stretches srcRect (null: the whole source) into destRect (null: the whole destination),
// nearest sample, clipped to the destination.
DdResult device_blt(DeviceSurface* dest, const Rect* destRect, DeviceSurface* src, const Rect* srcRect,
                    std::uint32_t flags);
// Fills rect (null: the whole surface) with a raw pixel value, clipped.
DdResult device_fill(DeviceSurface* dest, const Rect* rect, std::uint32_t pixel);
// A one-pixel line from (x0, y0) to (x1, y1), both ends drawn, clipped pixel by pixel.
DdResult device_line(DeviceSurface* dest, int x0, int y0, int x1, int y1, std::uint32_t pixel);
// The first pixel and the row pitch in bytes; *pixels is null on failure.
DdResult device_lock(DeviceSurface* surface, void** pixels, std::int32_t* pitch);
DdResult device_unlock(DeviceSurface* surface);

// A palette of 256 entries of red, green, blue, flags.
DdResult device_create_palette(DisplayDevice* device, const std::uint8_t entries[256][4], DevicePalette** out);
// Makes the palette the one the 8-bit screen is shown through.
DdResult device_set_palette(DeviceSurface* primary, DevicePalette* palette);
void device_release_palette(DevicePalette* palette);

// Converts the back buffer into the window's texture and presents it (with vsync). A frame
// identical to the one presented last is skipped unless the window was uncovered, resized or
// its palette changed. The texture is made again when SDL reports that its render targets or
// device were reset. The null
// back-end checks the arguments the same way and shows nothing.
DdResult device_present(DeviceSurface* primary, DeviceSurface* backBuffer);
// The vertical-blank wait: returns when the next frame may be presented. Where the renderer
// has no vsync (or its vsync does not block, as under some X servers) one frame clock holds
// presents to the display's refresh rate (60 Hz when unknown); where vsync blocks, the clock
// never adds a wait. Nothing on the null back-end.
void device_wait_frame();
// Test hook: 0 switches the frame clock off (scripted runs draw frames as fast as they can).
void device_test_set_frame_pacing(int on);
// Frames the SDL back-end has really uploaded and presented (an unchanged frame is not).
std::int64_t device_presented_frames();
// Presents that found the frame to be the last one again from its writes alone, so that its
// writes were never done and it was not compared (any back-end).
std::int64_t device_repeated_frames();
// Test hook: 1 when what the SDL back-end holds as shown (and uploaded) equals the back
// buffer's pixels row for row.
int device_test_shown_matches(const DeviceSurface* backBuffer);

// Test hooks: the free display memory to report (negative: back to 64 MiB), and marking
// every live surface lost.
void device_test_set_free_video_memory(std::int64_t bytes);
void device_test_lose_surfaces();
// Test hook: the desktop depth and green mask SDL reports in windowed mode (0: the real one).
void device_test_set_desktop_format(int bitsPerPixel, int greenMask);
