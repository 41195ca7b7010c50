// device_backend.cpp -- the back-end device_create() shows through
#include "platform/device_backend.h"

#include "device/presenter.h"

namespace {

// The back-end that the argument-less device_create() uses. It is SDL until device_use_backend
// changes it.
DeviceBackend chosen = DeviceBackend::Sdl;

}  // namespace

DisplayDevice* device_create(DeviceBackend backend)
{
    // Any value other than Null selects the SDL presenter.
    return device_create(backend == DeviceBackend::Null ? kNullPresenter : kSdlPresenter);
}

DisplayDevice* device_create()
{
    return device_create(chosen);
}

void device_use_backend(DeviceBackend backend)
{
    chosen = backend;
}
