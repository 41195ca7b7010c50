// present_sdl.cpp -- shows the back buffer in the window through one SDL2 streaming texture
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/display_device_internal.h"
#include "platform/window_internal.h"

namespace {

struct PresentState {
    int desktopBits = 0;
    int desktopGreen = 0;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    int integerScale = -1;
    int watching = 0;
    std::atomic<int> resetPending{0};
    std::uint32_t grey[256] = {};
    std::vector<std::uint32_t> lut565;
    std::vector<std::uint32_t> lut555;
    std::uint64_t nextFrame = 0;    // performance-counter time before which no frame is shown
    std::uint64_t framePeriod = 0;  // counter ticks per refresh, less a margin
    int pacing = 1;
};

PresentState state;

std::uint32_t expand5(std::uint32_t v)
{
    return (v << 3) | (v >> 2);
}

std::uint32_t expand6(std::uint32_t v)
{
    return (v << 2) | (v >> 4);
}

std::uint32_t expand16(std::uint32_t p, bool five)
{
    std::uint32_t r = five ? expand5((p >> 10) & 31) : expand5(p >> 11);
    std::uint32_t g = five ? expand5((p >> 5) & 31) : expand6((p >> 5) & 63);
    return (r << 16) | (g << 8) | expand5(p & 31);
}

// Two 256-entry tables, low byte and high byte: every expanded channel is an OR of disjoint
// bits taken from one byte or the other, so lo[p & 0xFF] | hi[p >> 8] is the whole expansion.
const std::uint32_t* lut16(int greenMask)
{
    bool five = greenMask == 0x03E0;
    std::vector<std::uint32_t>& table = five ? state.lut555 : state.lut565;
    if (table.empty()) {
        table.resize(512);
        for (std::uint32_t i = 0; i < 256; ++i) {
            table[i] = expand16(i, five);
            table[256 + i] = expand16(i << 8, five);
        }
    }
    return table.data();
}

// The back buffer's pixels into XRGB8888 rows: the one place the old screen depths are imitated.
void convert_frame(const DeviceSurface* src, std::uint8_t* out, int outPitch)
{
    for (int y = 0; y < src->height; ++y) {
        const std::uint8_t* in = src->pixels + static_cast<std::size_t>(y) * src->pitch;
        auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y) * outPitch);
        if (src->bitsPerPixel == 32) {
            std::memcpy(row, in, static_cast<std::size_t>(src->width) * 4);
        } else if (src->bitsPerPixel == 16) {
            const std::uint32_t* lut = lut16(src->greenMask);
            const auto* p = reinterpret_cast<const std::uint16_t*>(in);
            for (int x = 0; x < src->width; ++x) row[x] = lut[p[x] & 0xFF] | lut[256 + (p[x] >> 8)];
        } else {
            for (int x = 0; x < src->width; ++x) row[x] = state.grey[in[x]];
        }
    }
}

int SDLCALL watch_resets(void*, SDL_Event* e)
{
    if (e->type == SDL_RENDER_TARGETS_RESET || e->type == SDL_RENDER_DEVICE_RESET) state.resetPending = 1;
    return 1;
}

void drop_texture()
{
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
    state.textureWidth = width;
    state.textureHeight = height;
    return 1;
}

// A whole multiple of the screen where it fits, otherwise the largest fit; aspect kept either way.
void choose_scale(int width, int height)
{
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(state.renderer, &outW, &outH) != 0) return;
    int fits = outW >= width && outH >= height;
    if (fits != state.integerScale) {
        SDL_RenderSetIntegerScale(state.renderer, fits ? SDL_TRUE : SDL_FALSE);
        SDL_RenderSetLogicalSize(state.renderer, width, height);
        state.integerScale = fits;
    }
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

DdResult set_cooperative_level(DisplayDevice* device, PlatformWindow* window, int fullScreen)
{
    SDL_Window* sdl = platform_sdl_window(window);
    if (!sdl) return DDERR_NOHWND;
    device->window = window;
    device->fullScreen = fullScreen ? 1 : 0;
    device->levelSet = 1;
    if (fullScreen) {
        // Without a window manager nobody acts on the full-screen request, so the borderless
        // window is made to cover the desktop first; with one, the request does the rest.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(sdl), &desktop) == 0) {
            SDL_SetWindowPosition(sdl, 0, 0);
            SDL_SetWindowSize(sdl, desktop.w, desktop.h);
        }
    }
    if (SDL_SetWindowFullscreen(sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return DDERR_GENERIC;
    return DD_OK;
}

DdResult fit_window(PlatformWindow* window, int width, int height)
{
    SDL_Window* sdl = platform_sdl_window(window);
    if (!sdl) return DDERR_NOHWND;
    if (width <= 0 || height <= 0) return DDERR_INVALIDPARAMS;
    SDL_SetWindowSize(sdl, width, height);
    SDL_SetWindowAlwaysOnTop(sdl, SDL_FALSE);
    SDL_Rect area;
    int index = SDL_GetWindowDisplayIndex(sdl);
    if (SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &area) == 0) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(sdl, &x, &y);
        SDL_SetWindowPosition(sdl, std::max(x, area.x), std::max(y, area.y));
    }
    return DD_OK;
}

void windowed_format(const DisplayDevice* device, int* bits, int* green)
{
    desktop_format(platform_sdl_window(device->window), bits, green);
}

void stop()
{
    drop_texture();
    if (state.renderer) SDL_DestroyRenderer(state.renderer);
    state.renderer = nullptr;
    if (state.watching) SDL_DelEventWatch(watch_resets, nullptr);
    state.watching = 0;
    state.integerScale = -1;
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

int start(const DisplayDevice* device, int width, int height)
{
    SDL_Window* sdl = platform_sdl_window(device->window);
    state.renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_PRESENTVSYNC);
    if (state.renderer && renders_on_software_gl(state.renderer)) {
        SDL_DestroyRenderer(state.renderer);
        state.renderer = create_software_renderer(sdl);
    }
    if (!state.renderer) state.renderer = SDL_CreateRenderer(sdl, -1, 0);
    if (!state.renderer || !make_texture(width, height)) {
        stop();
        return 0;
    }
    SDL_AddEventWatch(watch_resets, nullptr);
    state.watching = 1;
    state.resetPending = 0;
    state.integerScale = -1;
    choose_scale(width, height);
    platform_set_logical_size(width, height);
    for (int i = 0; i < 256; ++i) state.grey[i] = static_cast<std::uint32_t>(i) * 0x010101u;
    start_frame_clock(sdl);
    return 1;
}

void set_palette(const DevicePalette* palette)
{
    for (int i = 0; i < 256; ++i)
        state.grey[i] = (static_cast<std::uint32_t>(palette->entries[i][0]) << 16) |
                        (static_cast<std::uint32_t>(palette->entries[i][1]) << 8) | palette->entries[i][2];
}

DdResult present(const DeviceSurface* backBuffer)
{
    if (state.resetPending.exchange(0) || backBuffer->width != state.textureWidth ||
        backBuffer->height != state.textureHeight) {
        if (!make_texture(backBuffer->width, backBuffer->height)) return DDERR_GENERIC;
        state.integerScale = -1;
    }
    void* texels = nullptr;
    int texturePitch = 0;
    if (SDL_LockTexture(state.texture, nullptr, &texels, &texturePitch) != 0) return DDERR_SURFACEBUSY;
    convert_frame(backBuffer, static_cast<std::uint8_t*>(texels), texturePitch);
    SDL_UnlockTexture(state.texture);
    choose_scale(backBuffer->width, backBuffer->height);
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
    SDL_RenderPresent(state.renderer);
    return DD_OK;
}

}  // namespace

const DevicePresenter kSdlPresenter = {set_cooperative_level, fit_window, windowed_format, start, stop,
                                       set_palette,           present,    wait_frame};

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

void device_test_set_desktop_format(int bitsPerPixel, int greenMask)
{
    state.desktopBits = bitsPerPixel;
    state.desktopGreen = greenMask;
}
