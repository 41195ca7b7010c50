// display_device.cpp -- the device object, its one primary and the back-end that shows it
#include "platform/display_device.h"

#include <cstdlib>

#include "platform/display_device_internal.h"

namespace {

struct DeviceState {
    DeviceBackend backend = DeviceBackend::Sdl;
    // The one primary and the presenter of the device that made it.
    DeviceSurface* primary = nullptr;
    const DevicePresenter* presenter = nullptr;
};

DeviceState state;

const DevicePresenter* presenter_of(DeviceBackend backend)
{
    return backend == DeviceBackend::Null ? &kNullPresenter : &kSdlPresenter;
}

}  // namespace

DeviceSurface* device_current_primary()
{
    return state.primary;
}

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

void device_use_backend(DeviceBackend backend)
{
    state.backend = backend;
}

DisplayDevice* device_create()
{
    return device_create(state.backend);
}

DisplayDevice* device_create(DeviceBackend backend)
{
    auto* device = static_cast<DisplayDevice*>(std::calloc(1, sizeof(DisplayDevice)));
    if (!device) return nullptr;
    device->presenter = presenter_of(backend);
    device->modeBits = 32;
    return device;
}

void device_destroy(DisplayDevice* device)
{
    std::free(device);
}

DdResult device_set_cooperative_level(DisplayDevice* device, PlatformWindow* window, int fullScreen)
{
    if (!device) return DDERR_NOHWND;
    return device->presenter->set_cooperative_level(device, window, fullScreen);
}

DdResult device_set_display_mode(DisplayDevice* device, int width, int height, int bitsPerPixel)
{
    if (!device) return DDERR_INVALIDPARAMS;
    if (width <= 0 || height <= 0 || !device_bytes_per_pixel(bitsPerPixel)) return DDERR_INVALIDMODE;
    device->modeBits = bitsPerPixel;
    return DD_OK;
}

DdResult device_fit_window(DisplayDevice* device, PlatformWindow* window, int width, int height)
{
    if (!device) return DDERR_INVALIDPARAMS;
    return device->presenter->fit_window(window, width, height);
}

DdResult device_create_primary(DisplayDevice* device, int width, int height, DeviceSurface** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!device || width <= 0 || height <= 0 || width > kDeviceMaxSide || height > kDeviceMaxSide)
        return DDERR_INVALIDPARAMS;
    if (!device->levelSet) return DDERR_NOCOOPERATIVELEVELSET;
    if (state.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;

    int bits = device->modeBits, green = 0x07E0;
    if (!device->fullScreen) device->presenter->windowed_format(device, &bits, &green);
    DeviceSurface* primary = device_new_surface(width, height, bits, green, 0);
    if (!primary) return DDERR_OUTOFMEMORY;
    primary->primary = 1;
    if (device->fullScreen) {
        primary->attached = device_new_surface(width, height, bits, green, 1);
        if (!primary->attached) {
            device_free_surface(primary);
            return DDERR_OUTOFMEMORY;
        }
    }
    if (!device->presenter->start(device, width, height)) {
        device_release_primary(primary);
        return DDERR_NODIRECTDRAWHW;
    }
    state.primary = primary;
    state.presenter = device->presenter;
    *out = primary;
    return DD_OK;
}

DdResult device_set_palette(DeviceSurface* primary, DevicePalette* palette)
{
    if (!primary || !palette) return DDERR_INVALIDPARAMS;
    if (!primary->primary) return DDERR_NOTPALETTIZED;
    if (state.presenter) state.presenter->set_palette(palette);
    return DD_OK;
}

void device_wait_frame()
{
    if (state.presenter && state.primary) state.presenter->wait_frame();
}

DdResult device_present(DeviceSurface* primary, DeviceSurface* backBuffer)
{
    if (!primary || !primary->primary || primary != state.primary) return DDERR_INVALIDPARAMS;
    DdResult r = device_usable(backBuffer);
    if (r != DD_OK) return r;
    return state.presenter->present(backBuffer, retained_present(backBuffer));
}
