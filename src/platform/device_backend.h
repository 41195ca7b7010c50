// device_backend.h -- where the display device shows its primary: in the window through SDL, or nowhere
#pragma once

#include <cstdint>

#include "base/rect.h"
#include "device/display_device.h"

struct PlatformWindow;
struct DevicePresenter;

// Where a device shows its primary: in the window through SDL (the reader), or nowhere, with no
// window and no SDL video at all (laying pages out, tests and benchmarks).
enum class DeviceBackend { Sdl, Null };

// Makes the device object (DirectDraw's place) showing through backend. Null only when memory runs out.
DisplayDevice* device_create(DeviceBackend backend);
// The same with the back-end last given to device_use_backend (SDL unless changed).
DisplayDevice* device_create();
// The back-end device_create() gives the devices made after this call.
void device_use_backend(DeviceBackend backend);

// The SDL back-end (present_sdl.cpp).
extern const DevicePresenter kSdlPresenter;

// The factor windows are shown at from the next device_fit_window on: 1..8, or 0 (or anything
// else) for the largest whose window fits in 90% of the desktop's usable area.
void device_set_window_scale(int scale);
// The factor the shown window was given (0 before a window was fitted or shown).
int device_window_factor();
// The window's client rectangle in screen coordinates (0,0,0,0 without a window).
void device_window_rect(PlatformWindow* window, Rect* out);

// Test hook: 0 switches the frame clock off (scripted runs draw frames as fast as they can).
void device_test_set_frame_pacing(int on);
// Frames the SDL back-end has really uploaded and presented (an unchanged frame is not).
std::int64_t device_presented_frames();
// Test hook: 1 when what the SDL back-end holds as shown (and uploaded) equals the back
// buffer's pixels row for row.
int device_test_shown_matches(const DeviceSurface* backBuffer);
// Test hook: the desktop depth and green mask SDL reports in windowed mode (0: the real one).
void device_test_set_desktop_format(int bitsPerPixel, int greenMask);
