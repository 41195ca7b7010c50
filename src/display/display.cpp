// display.cpp -- Display set-up in both modes, presenting, clearing and shutdown
#include "display/display.h"

#include <cstdio>

#include "base/exit_path.h"
#include "base/log.h"
#include "base/memory.h"
#include "display/pixels.h"
#include "images/image.h"
#include "platform/device_backend.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

struct DisplayModule {
    Display* current = nullptr;
    // The newest Display made, which the exit path releases if nothing else does.
    Display* made = nullptr;
};

DisplayModule module;

void destroy_made_display()
{
    display_destroy(module.made);
}

constexpr unsigned kClockSpanMs = 50;          // the clock is read as cycles per 50 ms...
constexpr std::int32_t kClockDivisor = 50000;  // ...which over this are MHz
constexpr unsigned kClockLeastMs = 10;         // a span the microsecond clock times closely

void check(Display* d, DeviceError result)
{
    if (result != DeviceError::None) fatal_error(d, "%s", device_error_text(result));
}

// Cycles per 50 ms over this divisor are MHz; a longer span is scaled to 50 ms.
std::int32_t cycles_to_mhz(std::uint64_t cycles, std::uint64_t elapsedUs)
{
    // In two parts, so that a span of days (a setup dialog left open) cannot overflow.
    constexpr std::uint64_t kSpanUs = kClockSpanMs * 1000u;
    std::uint64_t per50ms =
        elapsedUs ? cycles / elapsedUs * kSpanUs + cycles % elapsedUs * kSpanUs / elapsedUs : cycles;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(per50ms)) / kClockDivisor;
}

// The measurement is two readings of the counter and the clock, at least 10 ms apart, the
// cycles scaled to 50 ms. No thread: a second thread alive while the video system starts
// makes every stdio read of the X libraries lock its stream, which cost ten milliseconds.
struct ClockEstimate {
    bool started = false;
    std::uint64_t cycles = 0;
    std::uint64_t startUs = 0;
};

ClockEstimate clockEstimate;

std::int32_t estimate_cpu_mhz()
{
    if (!clockEstimate.started) display_start_cpu_estimate();
    return display_finish_cpu_estimate();
}

// Surfaces live in memory, so the figure is the device's constant: never low enough to still
// the animations, force 16 bits or leave the page turn out.
void log_video_memory()
{
    log_write("[%s] free vram: %d KB\n", log_time_stamp(), static_cast<int>(kDeviceVideoMemory / 1024));
}

void set_up_full_screen(Display* d)
{
    log_write("[%s] setting up videomode %dx%dx%d\n", log_time_stamp(), d->width, d->height, d->bitsPerPixel);
    if (device_set_window(d->ddraw, d->window, 1) != DeviceError::None) fatal_error(d, "Can't set cooperative level!");
    if (!device_set_display_mode(d->ddraw, d->width, d->height, d->bitsPerPixel)) fatal_error(d, "Can't set videomode");
    check(d, device_create_primary(d->ddraw, d->width, d->height, &d->primary));
    d->backBuffer = device_back_buffer(d->primary);
    if (d->primary->bitsPerPixel == 16 && d->primary->greenMask != 0x07E0) d->rgb555 = 1;
}

void set_up_window(Display* d)
{
    check(d, device_set_window(d->ddraw, d->window, 0));
    device_fit_window(d->ddraw, d->window, d->width, d->height);
    check(d, device_create_primary(d->ddraw, d->width, d->height, &d->primary));
    log_write("[%s] setting up surfaces\n", log_time_stamp());
    // The back buffer takes the desktop's depth, whatever was asked for.
    std::int32_t bits = d->primary->bitsPerPixel;
    check(d, device_create_surface(d->ddraw, d->width, d->height, bits, 0, &d->backBuffer));
    display_update_window_rect(d);
    d->bitsPerPixel = bits;
    if (bits == 16 && d->primary->greenMask != 0x07E0) d->rgb555 = 1;
}

void set_grey_palette(Display* d)
{
    for (int i = 0; i < 256; ++i) {
        d->paletteEntries[i][0] = static_cast<std::uint8_t>(i);
        d->paletteEntries[i][1] = static_cast<std::uint8_t>(i);
        d->paletteEntries[i][2] = static_cast<std::uint8_t>(i);
        d->paletteEntries[i][3] = 0;
    }
    check(d, device_create_palette(d->ddraw, d->paletteEntries, &d->palette));
    device_set_palette(d->primary, d->palette);
}

// The record with the values every Display starts from; null when memory runs out.
Display* new_display(int width, int height, int bitsPerPixel)
{
    auto* d = static_cast<Display*>(mem_alloc(sizeof(Display)));
    if (!d) return nullptr;
    d->nextSpriteId = 1;
    d->width = width;
    d->height = height;
    d->bitsPerPixel = bitsPerPixel;
    d->titleColor = 0xFFFFFF;
    std::snprintf(d->titleFont, sizeof d->titleFont, "%s", "font1.bmp");
    d->screenRect = static_cast<Rect*>(mem_alloc(sizeof(Rect)));
    if (d->screenRect) *d->screenRect = Rect{0, 0, width, height};
    // Whichever way the run ends, the display goes before what was opened ahead of it.
    module.made = d;
    exit_path_push(destroy_made_display);
    return d;
}

}  // namespace

void display_start_cpu_estimate()
{
    if (clockEstimate.started) return;
    clockEstimate.started = true;
    clockEstimate.cycles = platform_cycle_counter();
    clockEstimate.startUs = platform_monotonic_us();
}

std::int32_t display_finish_cpu_estimate()
{
    if (!clockEstimate.started) return 0;
    clockEstimate.started = false;
    std::uint64_t elapsedUs = platform_monotonic_us() - clockEstimate.startUs;
    if (elapsedUs < kClockLeastMs * 1000u)
        platform_sleep(static_cast<unsigned>((kClockLeastMs * 1000u - elapsedUs + 999u) / 1000u));
    std::uint64_t cycles = platform_cycle_counter() - clockEstimate.cycles;
    return cycles_to_mhz(cycles, platform_monotonic_us() - clockEstimate.startUs);
}

Display* display_create(PlatformWindow* window, int width, int height, int bitsPerPixel, int fullScreen)
{
    Display* d = new_display(width, height, bitsPerPixel);
    if (!d) return nullptr;
    d->cpuMHz = estimate_cpu_mhz();
    d->window = window;
    d->fullScreen = fullScreen;

    log_write("[%s] cpu: ~%d MHz\n", log_time_stamp(), d->cpuMHz);
    log_write("[%s] initializing directdraw\n", log_time_stamp());
    d->ddraw = device_create();
    if (!d->ddraw) fatal_error(d, "%s", device_error_text(DeviceError::OutOfMemory));
    log_video_memory();

    if (d->fullScreen) set_up_full_screen(d);
    else set_up_window(d);

    display_update_window_rect(d);
    log_write("[%s] ddlib was initialized succesfully =]\n", log_time_stamp());
    if (d->bitsPerPixel == 8) set_grey_palette(d);

    display_target_back_buffer(d);
    d->colorKeying = 1;
    return d;
}

Display* display_create_offscreen(int width, int height, int bitsPerPixel)
{
    Display* d = new_display(width, height, bitsPerPixel);
    if (!d) return nullptr;
    d->ddraw = device_create(DeviceBackend::Null);
    if (!d->ddraw) fatal_error(d, "%s", device_error_text(DeviceError::OutOfMemory));
    log_video_memory();
    d->colorKeying = 1;
    return d;
}

int display_destroy(Display* display)
{
    if (!display) return 1;
    log_write("[%s] shutting down directdraw\n", log_time_stamp());
    if (display->freeSprites) display->freeSprites(display);
    image_free(display->linkBackground);
    // A full-screen back buffer belongs to the primary and goes with it.
    if (display->backBuffer && (!display->primary || display->primary->attached != display->backBuffer))
        device_release(display->backBuffer);
    device_release(display->primary);
    device_release_palette(display->palette);
    device_destroy(display->ddraw);
    if (module.current == display) module.current = nullptr;
    if (module.made == display) {
        module.made = nullptr;
        exit_path_drop(destroy_made_display);
    }
    mem_free(display->screenRect);
    mem_free(display);
    return 1;
}

int display_update_window_rect(Display* display)
{
    if (!display) return 0;
    if (display->fullScreen) {
        int w = 0, h = 0;
        platform_screen_size(&w, &h);
        display->windowRect = Rect{0, 0, w, h};
    } else {
        device_window_rect(display->window, &display->windowRect);
    }
    return 1;
}

void display_wait_vblank(Display* display)
{
    if (display) device_wait_frame();
}

void display_present(Display* display)
{
    if (!display) return;
    device_present(display->primary, display->backBuffer);
    display_target_back_buffer(display);
}

void display_clear_target(Display* display)
{
    if (!display || !display->target) return;
    device_fill(display->target, nullptr, 0);
}

void display_set_color_keying(Display* display, int on)
{
    if (display) display->colorKeying = on;
}

int display_target_back_buffer(Display* display)
{
    if (!display) return 0;
    display->target = display->backBuffer;
    display->targetClip = Rect{0, 0, display->width, display->height};
    return 1;
}

Display* display_current()
{
    return module.current;
}

void display_set_current(Display* display)
{
    module.current = display;
}
