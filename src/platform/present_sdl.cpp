// present_sdl.cpp -- shows the back buffer in the window through one SDL2 streaming texture
#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/log.h"

#include "device/pixel_rows.h"
#include "device/presenter.h"
#include "platform/device_backend.h"
#include "platform/presentation.h"
#include "platform/sharp_scale.h"
#include "platform/window_internal.h"

namespace {

struct PresentState {
    int desktopBits = 0;
    int desktopGreen = 0;
    SDL_Window* window = nullptr;  // the window shown in, while the presenter runs
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    int requestedScale = 0;  // the window's factor: 0 the automatic choice, 1..8 as asked
    bool fit = false;        // "fit": full screen always at the largest size of the screen's aspect
    SharpScaler sharp;
    int windowFactor = 0;   // the factor the window was given; 0 until it is sized
    int windowedKnown = 0;  // windowedX, windowedY hold where the window was before full screen
    int windowedX = 0;
    int windowedY = 0;
    int watching = 0;
    std::atomic<int> resetPending{0};
    std::atomic<int> repaintPending{1};  // the window needs the frame again though it is unchanged
    std::vector<std::uint8_t> shown;     // the back buffer's pixels as last presented
    int shownWidth = 0;
    int shownHeight = 0;
    int shownBits = 0;
    std::int64_t presents = 0;
    int pathLogged = 0;
    std::uint32_t grey[256] = {};
    std::uint64_t nextFrame = 0;    // performance-counter time before which no frame is shown
    std::uint64_t framePeriod = 0;  // counter ticks per refresh, less a margin
    int pacing = 1;
};

PresentState state;

// One row of the back buffer into an XRGB8888 row: the one place the old screen depths are imitated.
void convert_row(const DeviceSurface* src, const std::uint8_t* in, std::uint32_t* row)
{
    if (src->bitsPerPixel == 32) {
        std::memcpy(row, in, static_cast<std::size_t>(src->width) * 4);
    } else if (src->bitsPerPixel == 16) {
        rows_expand16(row, reinterpret_cast<const std::uint16_t*>(in), src->width, src->greenMask);
    } else {
        for (int x = 0; x < src->width; ++x) row[x] = state.grey[in[x]];
    }
}

// Where the screen lies in an output of the window: a whole multiple, or full screen perhaps fitted.
Rect shown_area(int outW, int outH)
{
    bool full = state.window && (SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (full) return presentation_full_screen_area(outW, outH, state.textureWidth, state.textureHeight, state.fit);
    return presentation_area(outW, outH, state.textureWidth, state.textureHeight);
}

// Where the screen lies in the window, told to the input side, which maps pointer positions
// back through it. Events come in window coordinates, which are fewer than the output's pixels
// on a high-density screen, so the output's area is scaled down to them.
void place_screen()
{
    if (!state.window || !state.textureWidth) return;
    int outW = 0, outH = 0, winW = 0, winH = 0;
    SDL_GetWindowSizeInPixels(state.window, &outW, &outH);
    SDL_GetWindowSize(state.window, &winW, &winH);
    Rect area = shown_area(outW, outH);
    if (outW > 0 && outH > 0 && (outW != winW || outH != winH)) {
        area.left = static_cast<std::int32_t>(static_cast<std::int64_t>(area.left) * winW / outW);
        area.right = static_cast<std::int32_t>(static_cast<std::int64_t>(area.right) * winW / outW);
        area.top = static_cast<std::int32_t>(static_cast<std::int64_t>(area.top) * winH / outH);
        area.bottom = static_cast<std::int32_t>(static_cast<std::int64_t>(area.bottom) * winH / outH);
    }
    platform_set_shown_area(area, state.textureWidth, state.textureHeight);
}

int SDLCALL watch_resets(void*, SDL_Event* e)
{
    if (e->type == SDL_RENDER_TARGETS_RESET || e->type == SDL_RENDER_DEVICE_RESET) state.resetPending = 1;
    // Whatever uncovers, resizes or brings back the window needs the frame shown again.
    if (e->type == SDL_WINDOWEVENT && e->window.event != SDL_WINDOWEVENT_MOVED) state.repaintPending = 1;
    // Watches run as the event is queued, so the pointer events behind a resize map through
    // the new place.
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) place_screen();
    return 1;
}

// The span of rows of the back buffer that differ from the frame presented last (first > last
// when none): compared from the top down to the first that differs and from the bottom up to
// the last, so the rows between, which are sent anyway, are read only once, when they are sent.
// A frame of another shape is all changed.
struct ChangedRows {
    int first = 0;
    int last = -1;
};

std::size_t row_bytes(const DeviceSurface* src)
{
    return static_cast<std::size_t>(src->width) * static_cast<std::size_t>(src->bitsPerPixel / 8);
}

bool shown_has_shape_of(const DeviceSurface* src)
{
    return src->width == state.shownWidth && src->height == state.shownHeight && src->bitsPerPixel == state.shownBits &&
           state.shown.size() == row_bytes(src) * src->height;
}

// Only the rows from first to last are compared: the device knows the others are unchanged.
ChangedRows find_changed_rows(const DeviceSurface* src, int first, int last)
{
    std::size_t rowBytes = row_bytes(src);
    if (!shown_has_shape_of(src)) {
        state.shown.resize(rowBytes * src->height);
        state.shownWidth = src->width;
        state.shownHeight = src->height;
        state.shownBits = src->bitsPerPixel;
        return ChangedRows{0, src->height - 1};
    }
    auto differs = [&](int y) {
        return std::memcmp(state.shown.data() + rowBytes * y, src->pixels + static_cast<std::size_t>(y) * src->pitch,
                           rowBytes) != 0;
    };
    ChangedRows rows{src->height, -1};
    int y = std::max(first, 0);
    last = std::min(last, src->height - 1);
    while (y <= last && !differs(y)) ++y;
    if (y > last) return rows;
    rows.first = y;
    y = last;
    while (y > rows.first && !differs(y)) --y;
    rows.last = y;
    return rows;
}

void drop_texture()
{
    sharp_drop(&state.sharp);
    if (state.texture) SDL_DestroyTexture(state.texture);
    state.texture = nullptr;
    state.textureWidth = state.textureHeight = 0;
}

int make_texture(int width, int height)
{
    drop_texture();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    state.texture =
        SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!state.texture) return 0;
    state.repaintPending = 1;
    state.textureWidth = width;
    state.textureHeight = height;
    return 1;
}

void desktop_format(SDL_Window* window, int* bits, int* green)
{
    *bits = 32;
    *green = 0;
    if (state.desktopBits) {
        *bits = state.desktopBits;
        *green = state.desktopBits == 16 ? state.desktopGreen : 0;
        return;
    }
    SDL_DisplayMode mode;
    int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0) return;
    int bpp = 0;
    Uint32 r, g, b, a;
    if (!SDL_PixelFormatEnumToMasks(mode.format, &bpp, &r, &g, &b, &a)) return;
    if (bpp == 15 || bpp == 16) {
        *bits = 16;
        *green = static_cast<int>(g);
    } else if (bpp == 8) {
        *bits = 8;
    }
}

// Without a window manager nobody acts on a full-screen request, so the borderless window is
// made to cover the desktop first; with one, the request does the rest.
void cover_desktop(SDL_Window* sdl)
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(sdl), &desktop) != 0) return;
    SDL_SetWindowPosition(sdl, 0, 0);
    SDL_SetWindowSize(sdl, desktop.w, desktop.h);
}

DeviceError set_window(PlatformWindow* window, int fullScreen)
{
    SDL_Window* sdl = platform_sdl_window(window);
    if (!sdl) return DeviceError::NoWindow;
    if (fullScreen) cover_desktop(sdl);
    if (SDL_SetWindowFullscreen(sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return DeviceError::Generic;
    return DeviceError::None;
}

// The desktop's usable area (without panels and docks), or the whole display, or nothing.
bool usable_area(SDL_Window* sdl, SDL_Rect* area)
{
    int index = SDL_GetWindowDisplayIndex(sdl);
    if (index < 0) index = 0;
    return SDL_GetDisplayUsableBounds(index, area) == 0 || SDL_GetDisplayBounds(index, area) == 0;
}

// The factor a window of this display is shown at: chosen once, when first needed.
int window_factor(const SDL_Rect& area, int width, int height)
{
    if (!state.windowFactor)
        state.windowFactor = presentation_window_factor(state.requestedScale, area.w, area.h, width, height);
    return state.windowFactor;
}

// The window at its whole-number scale, taken out of the topmost band, with its top-left corner
// at (x, y) but inside the usable area.
void size_window(SDL_Window* sdl, int width, int height, int x, int y, const SDL_Rect& area)
{
    SDL_SetWindowSize(sdl, width * state.windowFactor, height * state.windowFactor);
    SDL_SetWindowAlwaysOnTop(sdl, SDL_FALSE);
    SDL_SetWindowPosition(sdl, std::max(x, area.x), std::max(y, area.y));
}

// Back from full screen: where the window was before, or, for a display set up full screen,
// centred on the usable area.
void show_in_window(SDL_Window* sdl)
{
    SDL_Rect area{0, 0, 0, 0};
    usable_area(sdl, &area);
    int w = state.textureWidth, h = state.textureHeight, factor = window_factor(area, w, h);
    int x = state.windowedX, y = state.windowedY;
    if (!state.windowedKnown) {
        x = area.x + (area.w - w * factor) / 2;
        y = area.y + (area.h - h * factor) / 2;
    }
    size_window(sdl, w, h, x, y, area);
}

bool fit_window(PlatformWindow* window, int width, int height)
{
    SDL_Window* sdl = platform_sdl_window(window);
    if (!sdl || width <= 0 || height <= 0) return false;
    // The centre stays where start-up put it.
    SDL_Rect area{0, 0, 0, 0};
    usable_area(sdl, &area);
    state.windowFactor = 0;
    int factor = window_factor(area, width, height);
    int x = 0, y = 0, oldW = 0, oldH = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &oldW, &oldH);
    size_window(sdl, width, height, x - (width * factor - oldW) / 2, y - (height * factor - oldH) / 2, area);
    log_write("[%s] window shown at %dx: %dx%d\n", log_time_stamp(), factor, width * factor, height * factor);
    return true;
}

void windowed_format(PlatformWindow* window, int* bits, int* green)
{
    desktop_format(platform_sdl_window(window), bits, green);
}

void stop()
{
    drop_texture();
    if (state.renderer) SDL_DestroyRenderer(state.renderer);
    state.renderer = nullptr;
    if (state.watching) SDL_DelEventWatch(watch_resets, nullptr);
    state.watching = 0;
    state.window = nullptr;
    state.windowFactor = 0;
    state.windowedKnown = 0;
    platform_set_shown_area(Rect{0, 0, 0, 0}, 0, 0);
}

// The refresh rate of the window's display (60 Hz when unknown). The period is shortened by
// 1.5 ms so that where vsync really blocks the clock never makes a frame miss its blank.
void start_frame_clock(SDL_Window* window)
{
    SDL_DisplayMode mode{};
    int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    int hz =
        (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) ? mode.refresh_rate : 60;
    std::uint64_t ticks = SDL_GetPerformanceFrequency();
    std::uint64_t margin = ticks * 3 / 2000;
    state.framePeriod =
        ticks / static_cast<std::uint64_t>(hz) > margin ? ticks / static_cast<std::uint64_t>(hz) - margin : 0;
    state.nextFrame = 0;
}

// Sleeps until the frame clock allows the next present; a late frame starts the clock anew
// rather than letting the following frames catch up.
void wait_frame()
{
    if (!state.pacing || !state.framePeriod) return;
    std::uint64_t now = SDL_GetPerformanceCounter();
    std::uint64_t ticks = SDL_GetPerformanceFrequency();
    if (state.nextFrame > now) {
        // Rounded up: a sleep never spins, and the margin absorbs the part of a millisecond.
        std::uint64_t ms = ((state.nextFrame - now) * 1000 + ticks - 1) / ticks;
        SDL_Delay(static_cast<Uint32>(ms));
        now = state.nextFrame;
    }
    state.nextFrame = now + state.framePeriod;
}

// Without a render node (or NVIDIA's device) OpenGL can only be a software rasteriser, so the
// OpenGL renderer is not even created: loading it costs a quarter of a second and tens of MB.
bool may_have_gpu()
{
    if (access("/dev/nvidiactl", F_OK) == 0) return true;
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (dirent* entry = readdir(dri))
        if (std::strncmp(entry->d_name, "renderD", 7) == 0) found = true;
    closedir(dri);
    return found;
}

// OpenGL on a software rasteriser (Mesa's llvmpipe, softpipe or swrast, as under Xvfb or on a
// machine without a GPU) costs ten times the CPU of SDL's own software path for the same frame.
bool renders_on_software_gl(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(0x1F01) : nullptr;  // GL_RENDERER
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    return std::strstr(text, "llvmpipe") || std::strstr(text, "softpipe") || std::strstr(text, "swrast") ||
           std::strstr(text, "Software Rasterizer");
}

// SDL's software renderer drawing straight into the window's framebuffer (without the hint SDL
// would show that framebuffer through OpenGL again).
SDL_Renderer* create_software_renderer(SDL_Window* window)
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

bool start(PlatformWindow* window, int width, int height)
{
    SDL_Window* sdl = platform_sdl_window(window);
    const char* why = "the default renderer";
    bool dummy = SDL_GetCurrentVideoDriver() && std::strcmp(SDL_GetCurrentVideoDriver(), "dummy") == 0;
    if (!dummy && !may_have_gpu()) {
        state.renderer = create_software_renderer(sdl);
        why = "no GPU device";
    } else {
        state.renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_PRESENTVSYNC);
        if (state.renderer && renders_on_software_gl(state.renderer)) {
            SDL_DestroyRenderer(state.renderer);
            state.renderer = create_software_renderer(sdl);
            why = "OpenGL is a software rasteriser";
        }
    }
    if (!state.renderer) state.renderer = SDL_CreateRenderer(sdl, -1, 0);
    if (!state.renderer || !make_texture(width, height)) {
        stop();
        return false;
    }
    SDL_AddEventWatch(watch_resets, nullptr);
    state.watching = 1;
    state.resetPending = 0;
    state.window = sdl;
    place_screen();
    SDL_RendererInfo info{};
    // Once per run, and not for SDL's dummy driver, which shows nothing and has no choice.
    if (!state.pathLogged && !dummy && SDL_GetRendererInfo(state.renderer, &info) == 0) {
        log_write("[%s] presenting through SDL's %s renderer (%s)\n", log_time_stamp(), info.name ? info.name : "?",
                  why);
        state.pathLogged = 1;
    }
    for (int i = 0; i < 256; ++i) state.grey[i] = static_cast<std::uint32_t>(i) * 0x010101u;
    start_frame_clock(sdl);
    return true;
}

void set_palette(const DevicePalette* palette)
{
    state.repaintPending = 1;
    for (int i = 0; i < 256; ++i)
        state.grey[i] = (static_cast<std::uint32_t>(palette->entries[i][0]) << 16) |
                        (static_cast<std::uint32_t>(palette->entries[i][1]) << 8) | palette->entries[i][2];
}

bool present(const DeviceSurface* backBuffer, FrameChange change)
{
    if (state.resetPending.exchange(0) || backBuffer->width != state.textureWidth ||
        backBuffer->height != state.textureHeight) {
        if (!make_texture(backBuffer->width, backBuffer->height)) return false;
        place_screen();
    }
    // An unchanged frame is already on screen: neither upload nor present it again. The frame
    // was still paced, so every per-frame count has moved on as usual. A frame the device
    // knows to be the last one again is not even compared, nor are the rows it knows to be.
    bool repaint = state.repaintPending.exchange(0) != 0;
    if (!shown_has_shape_of(backBuffer)) change = FrameChange{0, backBuffer->height - 1};
    if (change.first > change.last && !repaint) return true;
    ChangedRows rows = find_changed_rows(backBuffer, change.first, change.last);
    if (repaint) rows = ChangedRows{0, backBuffer->height - 1};
    if (rows.first > rows.last) return true;
    // Only the span that changed is kept, converted and uploaded, each row in one pass while it
    // is in the cache; the texture keeps the others.
    SDL_Rect changed{0, rows.first, backBuffer->width, rows.last - rows.first + 1};
    void* texels = nullptr;
    int texturePitch = 0;
    if (SDL_LockTexture(state.texture, &changed, &texels, &texturePitch) != 0) {
        state.repaintPending = 1;
        return false;
    }
    std::size_t rowBytes = row_bytes(backBuffer);
    for (int y = rows.first; y <= rows.last; ++y) {
        const std::uint8_t* in = backBuffer->pixels + static_cast<std::size_t>(y) * backBuffer->pitch;
        std::memcpy(state.shown.data() + rowBytes * y, in, rowBytes);
        convert_row(backBuffer, in,
                    reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) +
                                                     static_cast<std::size_t>(y - rows.first) * texturePitch));
    }
    SDL_UnlockTexture(state.texture);
    // Whole multiples of the screen, nearest neighbour, on black: the pixel art stays crisp;
    // a fitted full screen goes through a whole multiple first.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(state.renderer, &outW, &outH);
    Rect area = shown_area(outW, outH);
    SDL_Rect shownRect{area.left, area.top, area.right - area.left, area.bottom - area.top};
    SDL_Texture* from = sharp_source(&state.sharp, state.renderer, state.texture, backBuffer->width, backBuffer->height,
                                     shownRect, rows.first, rows.last);
    // The black around the screen; a screen that fills the output leaves none to draw.
    if (shownRect.x > 0 || shownRect.y > 0 || shownRect.w < outW || shownRect.h < outH) {
        SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
        SDL_RenderClear(state.renderer);
    }
    SDL_RenderCopy(state.renderer, from, nullptr, &shownRect);
    SDL_RenderPresent(state.renderer);
    ++state.presents;
    return true;
}

}  // namespace

const DevicePresenter kSdlPresenter = {set_window, fit_window,  windowed_format, start,
                                       stop,       set_palette, present,         wait_frame};

std::int64_t device_presented_frames()
{
    return state.presents;
}

int device_test_shown_matches(const DeviceSurface* backBuffer)
{
    if (!backBuffer || !shown_has_shape_of(backBuffer)) return 0;
    std::size_t rowBytes = row_bytes(backBuffer);
    for (int y = 0; y < backBuffer->height; ++y)
        if (std::memcmp(state.shown.data() + rowBytes * y,
                        backBuffer->pixels + static_cast<std::size_t>(y) * backBuffer->pitch, rowBytes) != 0)
            return 0;
    return 1;
}

void device_test_set_frame_pacing(int on)
{
    state.pacing = on;
}

void device_window_rect(PlatformWindow* window, Rect* out)
{
    if (!out) return;
    *out = Rect{0, 0, 0, 0};
    SDL_Window* sdl = platform_sdl_window(window);
    if (!sdl) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    *out = Rect{x, y, x + w, y + h};
}

void device_set_window_scale(int scale)
{
    state.requestedScale = scale >= 1 && scale <= kMaxWindowScale ? scale : 0;
    state.fit = scale == kScaleFit;
}

int device_window_factor()
{
    return state.windowFactor;
}

void present_toggle_full_screen(SDL_Window* sdl)
{
    if (!sdl || sdl != state.window || !state.textureWidth) return;
    bool full = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0;
    if (full) {
        SDL_SetWindowFullscreen(sdl, 0);
        show_in_window(sdl);
    } else {
        SDL_GetWindowPosition(sdl, &state.windowedX, &state.windowedY);
        state.windowedKnown = 1;
        cover_desktop(sdl);
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    state.repaintPending = 1;
    place_screen();
    log_write("[%s] %s\n", log_time_stamp(), full ? "shown in a window" : "shown full screen");
}

void device_test_set_desktop_format(int bitsPerPixel, int greenMask)
{
    state.desktopBits = bitsPerPixel;
    state.desktopGreen = greenMask;
}
