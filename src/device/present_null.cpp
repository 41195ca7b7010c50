// present_null.cpp -- the back-end that shows nothing: for laying out, tests and benchmarks without a window
#include "platform/display_device_internal.h"

namespace {

// Any window, or none, will do: nothing is ever shown in it.
DdResult set_cooperative_level(DisplayDevice* device, PlatformWindow* window, int fullScreen)
{
    device->window = window;
    device->fullScreen = fullScreen ? 1 : 0;
    device->levelSet = 1;
    return DD_OK;
}

DdResult fit_window(PlatformWindow*, int width, int height)
{
    return width <= 0 || height <= 0 ? DDERR_INVALIDPARAMS : DD_OK;
}

// What the SDL back-end gives on a 24- or 32-bit desktop, the usual one.
void windowed_format(const DisplayDevice*, int* bits, int* green)
{
    *bits = 32;
    *green = 0;
}

int start(const DisplayDevice*, int, int)
{
    return 1;
}

void stop() {}

void set_palette(const DevicePalette*) {}

DdResult present(const DeviceSurface*, FrameChange)
{
    return DD_OK;
}

// Nothing is shown, so nothing is waited for: tools and benchmarks run as fast as they can.
void wait_frame() {}

}  // namespace

const DevicePresenter kNullPresenter = {set_cooperative_level, fit_window, windowed_format, start, stop,
                                        set_palette,           present,    wait_frame};
