// present_null.cpp -- the back-end that shows nothing: for laying out, tests and benchmarks without a window
#include "device/display_device.h"
#include "device/presenter.h"

namespace {

// Any window, or none, will do: nothing is ever shown in it.
DeviceError set_window(PlatformWindow*, int)
{
    return DeviceError::None;
}

bool fit_window(PlatformWindow*, int width, int height)
{
    return width > 0 && height > 0;
}

// What the SDL back-end gives on a 24- or 32-bit desktop, the usual one.
void windowed_format(PlatformWindow*, int* bits, int* green)
{
    *bits = 32;
    *green = 0;
}

bool start(PlatformWindow*, int, int)
{
    return true;
}

void stop() {}

void set_palette(const DevicePalette*) {}

bool present(const DeviceSurface*, FrameChange)
{
    return true;
}

// Nothing is shown, so nothing is waited for: tools and benchmarks run as fast as they can.
void wait_frame() {}

}  // namespace

const DevicePresenter kNullPresenter = {set_window, fit_window,  windowed_format, start,
                                        stop,       set_palette, present,         wait_frame};
