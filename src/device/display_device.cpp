// display_device.cpp -- the device object, its one primary and the back-end that shows it
#include "device/display_device.h"

#include <cstdlib>

#include "device/display_device_internal.h"

namespace {

// The one live primary and the presenter that shows it, shared across the module so that
// device_wait_frame and device_present need no device. device_create_primary sets both fields
// together after a successful start, and device_release_primary clears them together.
struct DeviceState {
    // The one primary and the presenter of the device that made it.
    DeviceSurface* primary = nullptr;
    const DevicePresenter* presenter = nullptr;
};

DeviceState state;

}  // namespace

DeviceSurface* device_current_primary()
{
    return state.primary;
}

// Frees the attached back buffer before the primary itself. The presenter is stopped only when
// this is the recorded primary, so a primary whose start failed is freed without stopping
// anything.
void device_release_primary(DeviceSurface* primary)
{
    if (primary->attached) device_free_surface(primary->attached);
    primary->attached = nullptr;
    if (state.primary == primary) {
        state.presenter->stop();
        state.primary = nullptr;
        state.presenter = nullptr;
    }
    device_free_surface(primary);
}

// calloc leaves window null and fullScreen 0, and the depth starts at 32. Only the presenter's
// address is kept, so the presenter must outlive the device.
DisplayDevice* device_create(const DevicePresenter& presenter)
{
    auto* device = static_cast<DisplayDevice*>(std::calloc(1, sizeof(DisplayDevice)));
    if (!device) return nullptr;
    device->presenter = &presenter;
    device->modeBits = 32;
    return device;
}

void device_destroy(DisplayDevice* device)
{
    std::free(device);
}

DeviceError device_set_window(DisplayDevice* device, PlatformWindow* window, int fullScreen)
{
    if (!device) return DeviceError::NoWindow;
    DeviceError result = device->presenter->set_window(window, fullScreen);
    // Only NoWindow leaves the device unchanged. Any other result, including Generic, still
    // records the window and the full-screen choice.
    if (result == DeviceError::NoWindow) return result;
    device->window = window;
    device->fullScreen = fullScreen ? 1 : 0;
    return result;
}

bool device_set_display_mode(DisplayDevice* device, int width, int height, int bitsPerPixel)
{
    // The sizes are only checked here, never stored. Only the depth carries over into
    // device_create_primary.
    if (!device || width <= 0 || height <= 0 || !device_bytes_per_pixel(bitsPerPixel)) return false;
    device->modeBits = bitsPerPixel;
    return true;
}

bool device_fit_window(DisplayDevice* device, PlatformWindow* window, int width, int height)
{
    return device && device->presenter->fit_window(window, width, height);
}

DeviceError device_create_primary(DisplayDevice* device, int width, int height, DeviceSurface** out)
{
    if (!out) return DeviceError::InvalidParams;
    *out = nullptr;
    if (!device || width <= 0 || height <= 0 || width > kDeviceMaxSide || height > kDeviceMaxSide)
        return DeviceError::InvalidParams;
    // A second primary is refused before anything is allocated.
    if (state.primary) return DeviceError::PrimaryExists;

    // By default the surfaces take the mode's depth with the 5-6-5 green mask. Windowed, the
    // presenter may replace both with the window's format. For example, full screen at 16 bits
    // gives a 16-bit 5-6-5 primary and back buffer.
    int bits = device->modeBits, green = 0x07E0;
    if (!device->fullScreen) device->presenter->windowed_format(device->window, &bits, &green);
    // The primary is made without pixels (last argument 0), while the back buffer is made with
    // them (1).
    DeviceSurface* primary = device_new_surface(width, height, bits, green, 0);
    if (!primary) return DeviceError::OutOfMemory;
    primary->primary = 1;
    if (device->fullScreen) {
        primary->attached = device_new_surface(width, height, bits, green, 1);
        if (!primary->attached) {
            device_free_surface(primary);
            return DeviceError::OutOfMemory;
        }
    }
    // state.primary is still null at this point, so the release below frees the surfaces without
    // calling stop.
    if (!device->presenter->start(device->window, width, height)) {
        device_release_primary(primary);
        return DeviceError::NoHardware;
    }
    // Recorded only after a successful start, which is what device_present's primary ==
    // state.primary check relies on.
    state.primary = primary;
    state.presenter = device->presenter;
    *out = primary;
    return DeviceError::None;
}

DeviceSurface* device_back_buffer(const DeviceSurface* primary)
{
    return primary && primary->primary ? primary->attached : nullptr;
}

bool device_set_palette(DeviceSurface* primary, DevicePalette* palette)
{
    if (!primary || !palette || !primary->primary) return false;
    // Answers true even when no presenter is live; the device itself keeps no reference to the
    // palette.
    if (state.presenter) state.presenter->set_palette(palette);
    return true;
}

void device_wait_frame()
{
    if (state.presenter && state.primary) state.presenter->wait_frame();
}

bool device_present(DeviceSurface* primary, DeviceSurface* backBuffer)
{
    if (!primary || !primary->primary || primary != state.primary || !device_usable(backBuffer)) return false;
    // retained_present runs or skips the frame's kept writes and reports what changed, which the
    // presenter receives with the back buffer.
    return state.presenter->present(backBuffer, retained_present(backBuffer));
}

const char* device_error_text(DeviceError error)
{
    switch (error) {
    case DeviceError::None:
        return "The request completed successfully.";
    case DeviceError::Generic:
        return "There is an undefined error condition. ";
    case DeviceError::OutOfMemory:
        return "DirectDraw does not have enough memory to perform the operation. ";
    case DeviceError::InvalidParams:
        return "One or more of the parameters passed to the method are incorrect. ";
    case DeviceError::InvalidPixelFormat:
        return "The pixel format was invalid as specified. ";
    case DeviceError::OutOfVideoMemory:
        return "DirectDraw does not have enough display memory to perform the operation. ";
    case DeviceError::TooBigSize:
        return "The size requested by DirectDraw is too large. ";
    case DeviceError::NoHardware:
        return "Hardware-only DirectDraw object creation is not possible; the driver does not support any "
               "hardware. ";
    case DeviceError::PrimaryExists:
        return "This process has already created a primary surface. ";
    case DeviceError::NoWindow:
        return "The clipper notification requires a window handle, or no window handle was set as the "
               "cooperative level. ";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}
