// display.cpp -- Display set-up in both modes, presenting, clearing and shutdown
#include "display/display.h"

#include <cstdio>
#include <exception>
#include <thread>

#include "base/exit_path.h"
#include "base/log.h"
#include "base/memory.h"
#include "display/pixels.h"
#include "images/image.h"
#include "platform/system.h"
#include "platform/window.h"
#include "sprites/sprite.h"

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

struct ErrorText {
    DdResult code;
    const char* text;
};

const ErrorText kErrorTexts[] =
    {
        {DD_OK, "The request completed successfully."},
        {dd_hresult(0x80004001u), "The operation is not supported. "},         // DDERR_UNSUPPORTED
        {dd_hresult(0x80004005u), "There is an undefined error condition. "},  // DDERR_GENERIC
        {
            dd_hresult(0x800401F0u),
            "An attempt was made to call an interface method of a DirectDraw object before the object was "
            "initialized. "},  // DDERR_NOTINITIALIZED
        {dd_hresult(0x8007000Eu),
         "DirectDraw does not have enough memory to perform the operation. "},  // DDERR_OUTOFMEMORY
        {dd_hresult(0x80070057u),
         "One or more of the parameters passed to the method are incorrect. "},          // DDERR_INVALIDPARAMS
        {dd_code(5), "The object has already been initialized. "},                       // DDERR_ALREADYINITIALIZED
        {dd_code(10), "A surface cannot be attached to another requested surface. "},    // DDERR_CANNOTATTACHSURFACE
        {dd_code(20), "A surface cannot be detached from another requested surface. "},  // DDERR_CANNOTDETACHSURFACE
        {dd_code(40), "No support is currently available. "},                            // DDERR_CURRENTLYNOTAVAIL
        {dd_code(55), "An exception was encountered while performing the requested operation. "},  // DDERR_EXCEPTION
        {dd_code(90),
         "The height of the provided rectangle is not a multiple of the required alignment. "},  // DDERR_HEIGHTALIGN
        {dd_code(95),
         "The primary surface creation request does not match the existing primary surface. "},  // DDERR_INCOMPATIBLEPRIMARY
        {dd_code(100),
         "One or more of the capability bits passed to the callback function are incorrect. "},  // DDERR_INVALIDCAPS
        {dd_code(110), "DirectDraw does not support the provided clip list. "},  // DDERR_INVALIDCLIPLIST
        {dd_code(120), "DirectDraw does not support the requested mode. "},      // DDERR_INVALIDMODE
        {dd_code(130), "DirectDraw received a pointer that was an invalid DirectDraw object. "},  // DDERR_INVALIDOBJECT
        {dd_code(145), "The pixel format was invalid as specified. "},                   // DDERR_INVALIDPIXELFORMAT
        {dd_code(150), "The provided rectangle was invalid. "},                          // DDERR_INVALIDRECT
        {dd_code(160), "One or more surfaces are locked, preventing the operation. "},   // DDERR_LOCKEDSURFACES
        {dd_code(170), "No 3-D hardware or emulation is present. "},                     // DDERR_NO3D
        {dd_code(180), "No alpha-acceleration hardware is present or available. "},      // DDERR_NOALPHAHW
        {dd_code(181), "There is no stereo hardware present or available. "},            // DDERR_NOSTEREOHARDWARE
        {dd_code(182), "There is no hardware present that supports stereo surfaces. "},  // DDERR_NOSURFACELEFT
        {dd_code(205), "No clip list is available. "},                                   // DDERR_NOCLIPLIST
        {dd_code(210), "No color-conversion hardware is present or available. "},        // DDERR_NOCOLORCONVHW
        {dd_code(212),
         "A create function was called before the cooperative level was set. "},         // DDERR_NOCOOPERATIVELEVELSET
        {dd_code(215), "The surface does not currently have a color key. "},             // DDERR_NOCOLORKEY
        {dd_code(220), "There is no hardware support for the destination color key. "},  // DDERR_NOCOLORKEYHW
        {dd_code(222),
         "DirectDraw support is not possible with the current display driver. "},           // DDERR_NODIRECTDRAWSUPPORT
        {dd_code(225), "The operation requires the application to have exclusive mode. "},  // DDERR_NOEXCLUSIVEMODE
        {dd_code(230), "Flipping visible surfaces is not supported. "},                     // DDERR_NOFLIPHW
        {dd_code(240), "No GDI is present. "},                                              // DDERR_NOGDI
        {dd_code(250), "No mirroring hardware is present or available. "},                  // DDERR_NOMIRRORHW
        {dd_code(255), "The requested item was not found. "},                               // DDERR_NOTFOUND
        {dd_code(260), "No overlay hardware is present or available. "},                    // DDERR_NOOVERLAYHW
        {dd_code(270),
         "The source and destination rectangles on the same surface overlap. "},               // DDERR_OVERLAPPINGRECTS
        {dd_code(280), "No appropriate raster-operation hardware is present or available. "},  // DDERR_NORASTEROPHW
        {dd_code(290), "No rotation hardware is present or available. "},                      // DDERR_NOROTATIONHW
        {dd_code(310), "There is no hardware support for stretching. "},                       // DDERR_NOSTRETCHHW
        {dd_code(316), "The surface is not using a 4-bit color palette. "},                    // DDERR_NOT4BITCOLOR
        {dd_code(317), "The surface is not using a 4-bit color index palette. "},  // DDERR_NOT4BITCOLORINDEX
        {dd_code(320), "The surface is not using an 8-bit color palette. "},       // DDERR_NOT8BITCOLOR
        {dd_code(330), "No texture-mapping hardware is present or available. "},   // DDERR_NOTEXTUREHW
        {dd_code(335), "There is no hardware support for vertical blank-synchronized operations. "},  // DDERR_NOVSYNCHW
        {dd_code(340), "There is no z-buffer hardware support. "},  // DDERR_NOZBUFFERHW
        {dd_code(350),
         "The overlay surfaces cannot be z-layered, because the hardware does not support it. "},  // DDERR_NOZOVERLAYHW
        {dd_code(360),
         "The hardware needed for the requested operation has already been allocated. "},  // DDERR_OUTOFCAPS
        {dd_code(380),
         "DirectDraw does not have enough display memory to perform the operation. "},  // DDERR_OUTOFVIDEOMEMORY
        {dd_code(382), "The hardware does not support clipped overlays. "},             // DDERR_OVERLAYCANTCLIP
        {dd_code(384),
         "Only one color key can be active on an overlay at a time. "},  // DDERR_OVERLAYCOLORKEYONLYONEACTIVE
        {dd_code(387),
         "Access to the palette is refused because it is locked by another thread. "},  // DDERR_PALETTEBUSY
        {dd_code(400), "No source color key is specified for this operation. "},        // DDERR_COLORKEYNOTSET
        {dd_code(410),
         "The surface is already attached to the surface it is being attached to. "},  // DDERR_SURFACEALREADYATTACHED
        {dd_code(420),
         "The surface is already dependent on the surface it is being made dependent on. "},  // DDERR_SURFACEALREADYDEPENDENT
        {dd_code(430),
         "Access to the surface is refused because it is locked by another thread. "},  // DDERR_SURFACEBUSY
        {dd_code(435),
         "Access to the surface is refused because an attempt was made to lock the primary surface without display "
         "memory access. "},                                                          // DDERR_CANTLOCKSURFACE
        {dd_code(440), "Access to the surface is refused because it is obscured. "},  // DDERR_SURFACEISOBSCURED
        {dd_code(450),
         "Access to the surface is refused because the surface memory is gone. Call the IDirectDrawSurface7::Restore "
         "method on this surface to restore the memory associated with it. "},          // DDERR_SURFACELOST
        {dd_code(460), "The requested surface is not attached. "},                      // DDERR_SURFACENOTATTACHED
        {dd_code(470), "The height requested by DirectDraw is too large. "},            // DDERR_TOOBIGHEIGHT
        {dd_code(480), "The size requested by DirectDraw is too large. "},              // DDERR_TOOBIGSIZE
        {dd_code(490), "The width requested by DirectDraw is too large. "},             // DDERR_TOOBIGWIDTH
        {dd_code(510), "The pixel format requested is not supported by DirectDraw. "},  // DDERR_UNSUPPORTEDFORMAT
        {dd_code(520),
         "The bitmask in the pixel format requested is not supported by DirectDraw. "},  // DDERR_UNSUPPORTEDMASK
        {dd_code(521), "The specified stream contains invalid data. "},                  // DDERR_INVALIDSTREAM
        {dd_code(537), "A vertical blank is in progress. "},  // DDERR_VERTICALBLANKINPROGRESS
        {dd_code(540),
         "The previous blit operation that is transferring information to or from this surface is incomplete. "},  // DDERR_WASSTILLDRAWING
        {dd_code(542), "The surface requires the complex capability. "},  // DDERR_DDSCAPSCOMPLEXREQUIRED
        {dd_code(560), "The provided rectangle was not horizontally aligned on a required boundary. "},  // DDERR_XALIGN
        {dd_code(561),
         "The globally unique identifier passed to the creation function is not a valid DirectDraw driver "
         "identifier. "},  // DDERR_INVALIDDIRECTDRAWGUID
        {dd_code(562),
         "A DirectDraw object representing this driver has already been created for this process. "},  // DDERR_DIRECTDRAWALREADYCREATED
        {dd_code(563),
         "Hardware-only DirectDraw object creation is not possible; the driver does not support any hardware. "},  // DDERR_NODIRECTDRAWHW
        {dd_code(564), "This process has already created a primary surface. "},  // DDERR_PRIMARYSURFACEALREADYEXISTS
        {dd_code(565), "Software emulation is not available. "},                 // DDERR_NOEMULATION
        {dd_code(566), "The region passed to the clip list method is too small. "},  // DDERR_REGIONTOOSMALL
        {dd_code(567),
         "An attempt was made to set a clip list for a clipper object that is already monitoring a window. "},  // DDERR_CLIPPERISUSINGHWND
        {dd_code(568), "No clipper object is attached to the surface object. "},  // DDERR_NOCLIPPERATTACHED
        {
            dd_code(569),
            "The clipper notification requires a window handle, or no window handle was set as the cooperative "
            "level. "},  // DDERR_NOHWND
        {dd_code(570),
         "DirectDraw is prevented from restoring state because the window handle has been subclassed. "},  // DDERR_HWNDSUBCLASSED
        {dd_code(571), "The cooperative-level window handle has already been set. "},    // DDERR_HWNDALREADYSET
        {dd_code(572), "No palette object is attached to this surface. "},               // DDERR_NOPALETTEATTACHED
        {dd_code(573), "There is no hardware support for 16- or 256-color palettes. "},  // DDERR_NOPALETTEHW
        {dd_code(574),
         "A clipper object is attached to a source surface that has passed into a fast blit call. "},  // DDERR_BLTFASTCANTCLIP
        {dd_code(575), "No blitter hardware is present. "},                                            // DDERR_NOBLTHW
        {dd_code(576), "No DirectDraw raster-operation hardware is available. "},  // DDERR_NODDROPSHW
        {dd_code(577), "The overlay surface is not visible. "},                    // DDERR_OVERLAYNOTVISIBLE
        {dd_code(578), "The overlay has no destination surface. "},                // DDERR_NOOVERLAYDEST
        {dd_code(579), "The position of the overlay on the destination is no longer legal. "},  // DDERR_INVALIDPOSITION
        {dd_code(580), "An overlay component was called for a non-overlay surface. "},  // DDERR_NOTAOVERLAYSURFACE
        {dd_code(581),
         "Exclusive mode has already been set by another application. "},  // DDERR_EXCLUSIVEMODEALREADYSET
        {dd_code(582), "An attempt was made to flip a surface that cannot be flipped. "},  // DDERR_NOTFLIPPABLE
        {dd_code(583),
         "Primary and 3-D surfaces, or surfaces that are implicitly created, cannot be duplicated. "},  // DDERR_CANTDUPLICATE
        {dd_code(584), "An attempt was made to unlock a surface that was not locked. "},  // DDERR_NOTLOCKED
        {dd_code(585), "Windows cannot create any more device contexts. "},               // DDERR_CANTCREATEDC
        {dd_code(586), "No device context exists for this surface. "},                    // DDERR_NODC
        {dd_code(587),
         "This surface cannot be restored because it was created in a different mode. "},  // DDERR_WRONGMODE
        {dd_code(588),
         "The surface cannot be restored because it is an implicitly created surface. "},  // DDERR_IMPLICITLYCREATED
        {dd_code(589), "The surface being used is not a palette-based surface. "},         // DDERR_NOTPALETTIZED
        {dd_code(590), "The display is currently in an unsupported mode. "},               // DDERR_UNSUPPORTEDMODE
        {dd_code(591), "No mipmap-capable texture mapping hardware is present or available. "},  // DDERR_NOMIPMAPHW
        {dd_code(592), "The surface was of the wrong type. "},               // DDERR_INVALIDSURFACETYPE
        {dd_code(600), "The device does not support optimized surfaces. "},  // DDERR_NOOPTIMIZEHW
        {dd_code(601),
         "The surface is an optimized surface, but it has not yet been allocated any memory. "},  // DDERR_NOTLOADED
        {dd_code(602),
         "An attempt was made to create or set a device window without first setting the focus window. "},  // DDERR_NOFOCUSWINDOW
        {dd_code(620), "A device context has already been returned for this surface. "},  // DDERR_DCALREADYCREATED
        {dd_code(630), "No nonlocal display memory is available. "},                      // DDERR_NONONLOCALVIDMEM
        {dd_code(640), "An attempt to page-lock a surface failed. "},                     // DDERR_CANTPAGELOCK
        {dd_code(660), "An attempt to page-unlock a surface failed. "},                   // DDERR_CANTPAGEUNLOCK
        {dd_code(680),
         "An attempt was made to page-unlock a surface with no outstanding page locks. "},  // DDERR_NOTPAGELOCKED
        {dd_code(690), "There is more data available than the specified buffer size can hold. "},  // DDERR_MOREDATA
        {dd_code(691), "The data has expired and is therefore no longer valid. "},                 // DDERR_EXPIRED
        {dd_code(692), "The visibility test has finished. "},                                      // DDERR_TESTFINISHED
        {dd_code(693), "A new display mode has been set. "},                                       // DDERR_NEWMODE
        {dd_code(695), "The video port is not active. "},  // DDERR_VIDEONOTACTIVE
        {dd_code(696),
         "Testing cannot proceed because the monitor has no associated information. "},  // DDERR_NOMONITORINFORMATION
        {dd_code(697),
         "Testing cannot proceed because the display adapter driver does not enumerate refresh rates. "},  // DDERR_NODRIVERSUPPORT
        {dd_code(699),
         "Surfaces created by one DirectDraw device cannot be used directly by another DirectDraw device. "},  // DDERR_DEVICEDOESNTOWNSURFACE
};

constexpr std::int64_t kLowVideoMemory = 6291456;      // below it animated pictures stay still
constexpr std::int64_t kForce16VideoMemory = 4194304;  // below it the screen drops to 16 bits
constexpr unsigned kClockSleepMs = 50;                 // short enough not to delay start-up...
constexpr std::int32_t kClockDivisor = 50000;          // ...cycles per 50 ms over this are MHz

std::int32_t clamp_int32(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

void check(Display* d, DdResult result)
{
    if (result != DD_OK) fatal_error(d, "%s", dd_error_text(result));
}

std::int32_t measure_cpu_mhz()
{
    std::uint64_t start = platform_cycle_counter();
    platform_sleep(kClockSleepMs);
    std::uint64_t end = platform_cycle_counter();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(end - start)) / kClockDivisor;
}

// The measurement started early on a thread of its own, so its sleep overlaps start-up's work.
// The thread lives on the heap: a process ending before the join must not run its destructor.
struct ClockEstimate {
    std::thread* thread = nullptr;
    std::int32_t mhz = 0;
};

ClockEstimate clockEstimate;

std::int32_t estimate_cpu_mhz()
{
    if (!clockEstimate.thread) return measure_cpu_mhz();
    return display_finish_cpu_estimate();
}

void read_video_memory(Display* d)
{
    std::int64_t total = 0, free = 0;
    device_available_video_memory(d->ddraw, &total, &free);
    d->totalVideoMemory = clamp_int32(total);
    d->freeVideoMemory = clamp_int32(free);
    log_write("[%s] free vram: %d KB\n", log_time_stamp(), d->freeVideoMemory / 1024);
    if (d->freeVideoMemory < kLowVideoMemory) {
        log_write("[%s] not enought free vram, disabling animations\n", log_time_stamp());
        d->lowVideoMemory = 1;
    }
    if (d->freeVideoMemory < kForce16VideoMemory && d->bitsPerPixel != 16) {
        log_write("[%s] not enought free vram, trying to force 16bpp mode\n", log_time_stamp());
        d->bitsPerPixel = 16;
    }
}

void set_up_full_screen(Display* d)
{
    log_write("[%s] setting up videomode %dx%dx%d\n", log_time_stamp(), d->width, d->height, d->bitsPerPixel);
    if (device_set_cooperative_level(d->ddraw, d->window, 1) != DD_OK) fatal_error(d, "Can't set cooperative level!");
    if (device_set_display_mode(d->ddraw, d->width, d->height, d->bitsPerPixel) != DD_OK)
        fatal_error(d, "Can't set videomode");
    check(d, device_create_primary(d->ddraw, d->width, d->height, &d->primary));
    check(d, device_get_attached_back_buffer(d->primary, &d->backBuffer));
    std::int32_t bits = 0, green = 0;
    device_surface_format(d->primary, &bits, &green);
    if (bits == 16 && green != 0x07E0) d->rgb555 = 1;
}

void set_up_window(Display* d)
{
    check(d, device_set_cooperative_level(d->ddraw, d->window, 0));
    device_fit_window(d->ddraw, d->window, d->width, d->height);
    check(d, device_create_primary(d->ddraw, d->width, d->height, &d->primary));
    log_write("[%s] setting up surfaces\n", log_time_stamp());
    // The back buffer takes the desktop's depth, whatever was asked for.
    std::int32_t bits = 0, green = 0;
    device_surface_format(d->primary, &bits, &green);
    check(d, device_create_surface(d->ddraw, d->width, d->height, bits, 0, 0, &d->backBuffer));
    display_update_window_rect(d);
    d->bitsPerPixel = bits;
    if (bits == 16 && green != 0x07E0) d->rgb555 = 1;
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
    check(d, device_set_palette(d->primary, d->palette));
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
    if (clockEstimate.thread) return;
    // Without a thread display_create measures in line, as it always could.
    try {
        clockEstimate.thread = new std::thread([] { clockEstimate.mhz = measure_cpu_mhz(); });
    } catch (const std::exception&) {
        clockEstimate.thread = nullptr;
    }
}

std::int32_t display_finish_cpu_estimate()
{
    if (!clockEstimate.thread) return 0;
    clockEstimate.thread->join();
    delete clockEstimate.thread;
    clockEstimate.thread = nullptr;
    return clockEstimate.mhz;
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
    if (!d->ddraw) fatal_error(d, "%s", dd_error_text(DDERR_OUTOFMEMORY));
    read_video_memory(d);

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
    if (!d->ddraw) fatal_error(d, "%s", dd_error_text(DDERR_OUTOFMEMORY));
    read_video_memory(d);
    d->colorKeying = 1;
    return d;
}

int display_destroy(Display* display)
{
    if (!display) return 1;
    log_write("[%s] shutting down directdraw\n", log_time_stamp());
    sprite_free_all(display);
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

int display_restore_surfaces(Display* display)
{
    if (!display) return 0;
    log_write("[%s] restoring surfaces\n", log_time_stamp());
    if (display->primary) device_restore(display->primary);
    if (display->backBuffer) device_restore(display->backBuffer);
    if (!display->fullScreen) {
        int wasTarget = display->target == display->backBuffer;
        std::int32_t bits = display->bitsPerPixel, green = 0;
        device_surface_format(display->primary, &bits, &green);
        device_release(display->backBuffer);
        display->backBuffer = nullptr;
        if (wasTarget) display->target = nullptr;
        check(display, device_create_surface(display->ddraw, display->width, display->height, bits, 0,
                                             surfaces_in_system_memory(), &display->backBuffer));
        if (wasTarget) display->target = display->backBuffer;
    }
    return 1;
}

const char* dd_error_text(DdResult code)
{
    for (const ErrorText& row : kErrorTexts)
        if (row.code == code) return row.text;
    return "unknown";
}

Display* display_current()
{
    return module.current;
}

void display_set_current(Display* display)
{
    module.current = display;
}
