// display_device.cpp -- software surfaces with clipped blits, presented through one SDL2 texture
#include "platform/display_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/window_internal.h"

// The device keeps only what later calls need. The window is set by device_set_cooperative_level,
// and modeBits by device_set_display_mode (32 from device_create); device_create_primary reads
// modeBits in full screen only.
struct DisplayDevice {
    PlatformWindow* window;
    int fullScreen;
    int modeBits;
};

// Four bytes per entry. device_set_palette uses bytes 0 to 2 as red, green and blue; byte 3 is
// unused.
struct DevicePalette {
    std::uint8_t entries[256][4];
};

namespace {

// Process-wide state. There is one primary and one renderer, so only one device can present at a
// time.
struct DeviceState {
    // The head of a doubly linked list of every surface made by new_surface.
    // device_test_lose_surfaces walks it.
    DeviceSurface* live = nullptr;
    // Only reported. Making surfaces does not use it up; only device_test_set_free_video_memory
    // changes it.
    std::int64_t freeVideoMemory = kDeviceVideoMemory;
    // A test override of the desktop depth. 0 means ask SDL.
    int desktopBits = 0;
    int desktopGreen = 0;
    // The one primary and what presents it.
    DeviceSurface* primary = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    // -1 means the scaling has not been applied yet, which forces choose_scale to set it on its
    // next call.
    int integerScale = -1;
    // Whether watch_resets is registered, so that release removes it exactly once.
    int watching = 0;
    // Set by watch_resets and consumed by device_present through exchange, so each reset rebuilds
    // the texture once.
    std::atomic<int> resetPending{0};
    // Maps an 8-bit pixel to XRGB8888. It holds a grey ramp after primary creation and the palette
    // after device_set_palette.
    std::uint32_t grey[256] = {};
    // Built lazily by lut16: 512 entries each, low-byte half first.
    std::vector<std::uint32_t> lut565;
    std::vector<std::uint32_t> lut555;
};

DeviceState state;

int bytes_per_pixel(int bits)
{
    // 0 marks an unsupported depth. Every caller treats it as invalid.
    return bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 4 : 0;
}

// Pushes the surface at the head, in constant time.
void link_live(DeviceSurface* s)
{
    s->nextLive = state.live;
    s->prevLive = nullptr;
    if (state.live) state.live->prevLive = s;
    state.live = s;
}

// With no predecessor, the surface can only be the head. The identity check keeps a surface that
// was never linked from clobbering the list.
void unlink_live(DeviceSurface* s)
{
    if (s->prevLive) s->prevLive->nextLive = s->nextLive;
    else if (state.live == s) state.live = s->nextLive;
    if (s->nextLive) s->nextLive->prevLive = s->prevLive;
    s->nextLive = s->prevLive = nullptr;
}

DeviceSurface* new_surface(int width, int height, int bits, int greenMask, int withPixels)
{
    // calloc zeroes every flag and link: not lost, not keyed, not primary, no attached surface.
    auto* s = static_cast<DeviceSurface*>(std::calloc(1, sizeof(DeviceSurface)));
    if (!s) return nullptr;
    s->width = width;
    s->height = height;
    s->bitsPerPixel = bits;
    // The green mask means something only at 16 bits. Other depths store 0.
    s->greenMask = bits == 16 ? greenMask : 0;
    // Rows are padded to a multiple of 4 bytes. Width 3 at 8 bits gives pitch 4; width 5 at 16
    // bits gives 10 bytes, padded to 12.
    s->pitch = (width * bytes_per_pixel(bits) + 3) & ~3;
    // The primary is made without pixels, so usable() refuses it as a blit, fill or lock target.
    if (withPixels) {
        // Pixels start at zero, which is black and, for keyed blits, transparent.
        s->pixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(s->pitch), static_cast<std::size_t>(height)));
        if (!s->pixels) {
            std::free(s);
            return nullptr;
        }
    }
    link_live(s);
    return s;
}

void free_surface(DeviceSurface* s)
{
    unlink_live(s);
    std::free(s->pixels);
    std::free(s);
}

// The whole surface, or the given rectangle as 64-bit values so that no sum overflows.
struct Box {
    std::int64_t left, top, right, bottom;
};

// A null rectangle means the whole surface. A given one is taken as is, even if it lies partly or
// wholly outside.
Box box_of(const DeviceSurface* s, const Rect* r)
{
    if (!r) return Box{0, 0, s->width, s->height};
    return Box{r->left, r->top, r->right, r->bottom};
}

// An empty rectangle (right equal to left) is not inverted. It is accepted and clips to nothing
// later.
bool inverted(const Box& b)
{
    return b.right < b.left || b.bottom < b.top;
}

// A bad surface is reported before a lost one.
DdResult usable(const DeviceSurface* s)
{
    if (!s || !s->pixels || !bytes_per_pixel(s->bitsPerPixel)) return DDERR_INVALIDPARAMS;
    if (s->lost) return DDERR_SURFACELOST;
    return DD_OK;
}

// No bounds check is made here: every caller clips first. 64-bit arithmetic keeps y times pitch
// from overflowing.
std::uint8_t* pixel_at(const DeviceSurface* s, std::int64_t x, std::int64_t y)
{
    return s->pixels + y * s->pitch + x * bytes_per_pixel(s->bitsPerPixel);
}

// Zero is the colour key: source pixels equal to 0 leave the destination unchanged.
template <typename T>
void copy_row_keyed(T* out, const T* in, std::int64_t n, bool backwards)
{
    if (backwards) {
        for (std::int64_t i = n - 1; i >= 0; --i)
            if (in[i]) out[i] = in[i];
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            if (in[i]) out[i] = in[i];
    }
}

void copy_row(std::uint8_t* out, const std::uint8_t* in, std::int64_t n, int bits, bool keyed, bool backwards)
{
    // memmove copes with overlap by itself, so the direction only matters for keyed rows.
    if (!keyed) {
        std::memmove(out, in, static_cast<std::size_t>(n * bytes_per_pixel(bits)));
        return;
    }
    if (bits == 8) copy_row_keyed(out, in, n, backwards);
    else if (bits == 16) copy_row_keyed(reinterpret_cast<std::uint16_t*>(out), reinterpret_cast<const std::uint16_t*>(in), n, backwards);
    else copy_row_keyed(reinterpret_cast<std::uint32_t*>(out), reinterpret_cast<const std::uint32_t*>(in), n, backwards);
}

// xs[i] is the source column for output pixel i, and in points at the start of the source row.
template <typename T>
void stretch_row(T* out, const T* in, const std::int32_t* xs, std::int64_t n, bool keyed)
{
    if (keyed) {
        for (std::int64_t i = 0; i < n; ++i) {
            T v = in[xs[i]];
            if (v) out[i] = v;
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i) out[i] = in[xs[i]];
    }
}

template <typename T>
void fill_row(T* out, std::int64_t n, T value)
{
    for (std::int64_t i = 0; i < n; ++i) out[i] = value;
}

void put_pixel(DeviceSurface* s, std::int64_t x, std::int64_t y, std::uint32_t pixel)
{
    // Points off the surface are dropped. This catches line ends that rounding pushed one pixel
    // past the edge.
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) return;
    std::uint8_t* p = pixel_at(s, x, y);
    if (s->bitsPerPixel == 8) *p = static_cast<std::uint8_t>(pixel);
    else if (s->bitsPerPixel == 16) *reinterpret_cast<std::uint16_t*>(p) = static_cast<std::uint16_t>(pixel);
    else *reinterpret_cast<std::uint32_t*>(p) = pixel;
}

// Replicates the top bits into the low ones, so 31 becomes 255, 0 stays 0 and 16 becomes 128 | 4 =
// 132.
std::uint32_t expand5(std::uint32_t v)
{
    return (v << 3) | (v >> 2);
}

// With six bits, 63 becomes 252 | 3 = 255.
std::uint32_t expand6(std::uint32_t v)
{
    return (v << 2) | (v >> 4);
}

// five selects the 555 layout (red in bits 10 to 14, green in 5 to 9). Otherwise the layout is 565
// (red 11 to 15, green 5 to 10). Blue is the low five bits in both.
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
    // Only a green mask of 0x03E0 selects 555. Every other mask, including 0, is converted as 565.
    bool five = greenMask == 0x03E0;
    std::vector<std::uint32_t>& table = five ? state.lut555 : state.lut565;
    if (table.empty()) {
        // Entry i expands low byte i; entry 256 + i expands high byte i, shifted into place. In
        // 565, 0xFFFF gives lo[0xFF] | hi[0xFF] = 0xFFFFFF.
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
    // Each output row starts at y times the texture's own pitch, which may differ from the
    // surface's.
    for (int y = 0; y < src->height; ++y) {
        const std::uint8_t* in = src->pixels + static_cast<std::size_t>(y) * src->pitch;
        auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y) * outPitch);
        if (src->bitsPerPixel == 32) {
            // 32-bit rows are copied unchanged. The X byte is whatever the surface holds, and XRGB
            // ignores it.
            std::memcpy(row, in, static_cast<std::size_t>(src->width) * 4);
        } else if (src->bitsPerPixel == 16) {
            const std::uint32_t* lut = lut16(src->greenMask);
            const auto* p = reinterpret_cast<const std::uint16_t*>(in);
            for (int x = 0; x < src->width; ++x) row[x] = lut[p[x] & 0xFF] | lut[256 + (p[x] >> 8)];
        } else {
            // 8-bit pixels go through the palette table.
            for (int x = 0; x < src->width; ++x) row[x] = state.grey[in[x]];
        }
    }
}

// Flags the next present to rebuild the texture, since after these SDL events textures may need to
// be made again.
int SDLCALL watch_resets(void*, SDL_Event* e)
{
    if (e->type == SDL_RENDER_TARGETS_RESET || e->type == SDL_RENDER_DEVICE_RESET) state.resetPending = 1;
    return 1;
}

// Zeroing the size makes the next present's size comparison fail for any real back buffer, so the
// texture gets recreated.
void drop_texture()
{
    if (state.texture) SDL_DestroyTexture(state.texture);
    state.texture = nullptr;
    state.textureWidth = state.textureHeight = 0;
}

int make_texture(int width, int height)
{
    drop_texture();
    // The hint is set before creation, so the texture is scaled with nearest sampling and pixels
    // stay sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!state.texture) return 0;
    state.textureWidth = width;
    state.textureHeight = height;
    return 1;
}

// A whole multiple of the screen where it fits, otherwise the largest fit; aspect kept either way.
void choose_scale(int width, int height)
{
    int outW = 0, outH = 0;
    // If the output size cannot be read, the previous scaling stays as it was.
    if (SDL_GetRendererOutputSize(state.renderer, &outW, &outH) != 0) return;
    int fits = outW >= width && outH >= height;
    // SDL is touched only when fitting changes, or after a reset to -1. 640x480 in a 1920x1080
    // output fits and is drawn at a whole factor (2); in an 800x400 output it does not fit and is
    // shrunk with its aspect kept.
    if (fits != state.integerScale) {
        SDL_RenderSetIntegerScale(state.renderer, fits ? SDL_TRUE : SDL_FALSE);
        SDL_RenderSetLogicalSize(state.renderer, width, height);
        state.integerScale = fits;
    }
}

void release_primary(DeviceSurface* primary)
{
    // In full screen, the back buffer belongs to the primary and goes with it.
    if (primary->attached) free_surface(primary->attached);
    primary->attached = nullptr;
    // The rendering state is torn down only for the current primary. The texture is dropped before
    // its renderer is destroyed.
    if (state.primary == primary) {
        drop_texture();
        if (state.renderer) SDL_DestroyRenderer(state.renderer);
        state.renderer = nullptr;
        if (state.watching) SDL_DelEventWatch(watch_resets, nullptr);
        state.watching = 0;
        state.primary = nullptr;
        state.window = nullptr;
        state.integerScale = -1;
    }
    free_surface(primary);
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
    // A negative index (error) falls back to display 0.
    int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0) return;
    int bpp = 0;
    Uint32 r, g, b, a;
    if (!SDL_PixelFormatEnumToMasks(mode.format, &bpp, &r, &g, &b, &a)) return;
    // 15-bit desktops are treated as 16-bit, with SDL's green mask deciding between 555 and 565.
    if (bpp == 15 || bpp == 16) {
        *bits = 16;
        *green = static_cast<int>(g);
    } else if (bpp == 8) {
        *bits = 8;
    }
}

}  // namespace

DisplayDevice* device_create()
{
    auto* device = static_cast<DisplayDevice*>(std::calloc(1, sizeof(DisplayDevice)));
    // A new device is windowed, has no window and uses 32 bits until told otherwise.
    if (device) device->modeBits = 32;
    return device;
}

void device_destroy(DisplayDevice* device)
{
    std::free(device);
}

DdResult device_available_video_memory(DisplayDevice*, std::int64_t* total, std::int64_t* free)
{
    // The total is never below kDeviceVideoMemory, and grows when a test sets more free memory
    // than that.
    if (total) *total = std::max(state.freeVideoMemory, kDeviceVideoMemory);
    if (free) *free = state.freeVideoMemory;
    return DD_OK;
}

DdResult device_set_cooperative_level(DisplayDevice* device, PlatformWindow* window, int fullScreen)
{
    SDL_Window* sdl = platform_sdl_window(window);
    // A device needs a real SDL window. The device is left unchanged when either is missing.
    if (!device || !sdl) return DDERR_NOHWND;
    device->window = window;
    device->fullScreen = fullScreen ? 1 : 0;
    if (fullScreen) {
        // Without a window manager nobody acts on the full-screen request, so the borderless
        // window is made to cover the desktop first; with one, the request does the rest.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(sdl), &desktop) == 0) {
            SDL_SetWindowPosition(sdl, 0, 0);
            SDL_SetWindowSize(sdl, desktop.w, desktop.h);
        }
    }
    // FULLSCREEN_DESKTOP keeps the desktop resolution; the frame is scaled into it by
    // choose_scale. 0 returns to windowed.
    if (SDL_SetWindowFullscreen(sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return DDERR_GENERIC;
    return DD_OK;
}

DdResult device_set_display_mode(DisplayDevice* device, int width, int height, int bitsPerPixel)
{
    if (!device) return DDERR_INVALIDPARAMS;
    // Only the depth is kept. Width and height are checked but no display mode is changed.
    if (width <= 0 || height <= 0 || !bytes_per_pixel(bitsPerPixel)) return DDERR_INVALIDMODE;
    device->modeBits = bitsPerPixel;
    return DD_OK;
}

DdResult device_fit_window(DisplayDevice*, PlatformWindow* window, int width, int height)
{
    SDL_Window* sdl = platform_sdl_window(window);
    if (!sdl) return DDERR_NOHWND;
    if (width <= 0 || height <= 0) return DDERR_INVALIDPARAMS;
    // The size is set exactly; it is never shrunk to the desktop.
    SDL_SetWindowSize(sdl, width, height);
    SDL_SetWindowAlwaysOnTop(sdl, SDL_FALSE);
    SDL_Rect area;
    int index = SDL_GetWindowDisplayIndex(sdl);
    if (SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &area) == 0) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(sdl, &x, &y);
        // The top-left corner is pushed inside the usable area, so a window at (-20, 10) with the
        // area starting at (0, 28) moves to (0, 28). The far edges are not checked.
        SDL_SetWindowPosition(sdl, std::max(x, area.x), std::max(y, area.y));
    }
    return DD_OK;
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

void device_screen_size(std::int32_t* width, std::int32_t* height)
{
    SDL_DisplayMode mode;
    // Falls back to 640x480 when SDL video is not initialised or the query fails. Only display 0
    // is asked.
    int w = 640, h = 480;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        w = mode.w;
        h = mode.h;
    }
    if (width) *width = w;
    if (height) *height = h;
}

DdResult device_create_primary(DisplayDevice* device, int width, int height, DeviceSurface** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!device || width <= 0 || height <= 0 || width > kDeviceMaxSide || height > kDeviceMaxSide) return DDERR_INVALIDPARAMS;
    SDL_Window* sdl = platform_sdl_window(device->window);
    if (!sdl) return DDERR_NOCOOPERATIVELEVELSET;
    // Only one primary may exist until it is released.
    if (state.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;

    // In full screen, the depth is the one set with device_set_display_mode and 16 bits means 565.
    // Windowed primaries take the desktop's format instead.
    int bits = device->modeBits, green = 0x07E0;
    if (!device->fullScreen) desktop_format(sdl, &bits, &green);
    DeviceSurface* primary = new_surface(width, height, bits, green, 0);
    if (!primary) return DDERR_OUTOFMEMORY;
    primary->primary = 1;
    // Only full screen gets an attached back buffer. A windowed caller draws into a surface of its
    // own and passes it to device_present.
    if (device->fullScreen) {
        primary->attached = new_surface(width, height, bits, green, 1);
        if (!primary->attached) {
            free_surface(primary);
            return DDERR_OUTOFMEMORY;
        }
    }

    // The state is set before the renderer is made, so that release_primary on failure also tears
    // down the rendering state.
    state.primary = primary;
    state.window = sdl;
    state.renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_PRESENTVSYNC);
    // Without vsync as a fallback, so that a driver refusing it still presents.
    if (!state.renderer) state.renderer = SDL_CreateRenderer(sdl, -1, 0);
    if (!state.renderer || !make_texture(width, height)) {
        release_primary(primary);
        return DDERR_NODIRECTDRAWHW;
    }
    // The reset watch is registered only once everything succeeded, so the failure path has
    // nothing to remove.
    SDL_AddEventWatch(watch_resets, nullptr);
    state.watching = 1;
    state.resetPending = 0;
    state.integerScale = -1;
    // With integerScale at -1, this always applies the scaling and logical size.
    choose_scale(width, height);
    platform_set_logical_size(width, height);
    // The identity grey ramp: 128 maps to 0x808080. It holds until a palette is set.
    for (int i = 0; i < 256; ++i) state.grey[i] = static_cast<std::uint32_t>(i) * 0x010101u;
    *out = primary;
    return DD_OK;
}

DdResult device_get_attached_back_buffer(DeviceSurface* primary, DeviceSurface** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!primary || !primary->primary) return DDERR_INVALIDPARAMS;
    // A windowed primary has no back buffer.
    if (!primary->attached) return DDERR_NOTFOUND;
    *out = primary->attached;
    return DD_OK;
}

DdResult device_surface_format(DeviceSurface* surface, std::int32_t* bitsPerPixel, std::int32_t* greenMask)
{
    if (!surface) return DDERR_INVALIDPARAMS;
    if (bitsPerPixel) *bitsPerPixel = surface->bitsPerPixel;
    if (greenMask) *greenMask = surface->greenMask;
    return DD_OK;
}

DdResult device_create_surface(DisplayDevice* device, int width, int height, int bitsPerPixel, int keyed,
                               int systemMemory, DeviceSurface** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!device || width <= 0 || height <= 0) return DDERR_INVALIDPARAMS;
    if (width > kDeviceMaxSide || height > kDeviceMaxSide) return DDERR_TOOBIGSIZE;
    if (!bytes_per_pixel(bitsPerPixel)) return DDERR_INVALIDPIXELFORMAT;
    // Plain surfaces take the screen's 16-bit layout, as DirectDraw's did.
    int green = state.primary && state.primary->bitsPerPixel == 16 ? state.primary->greenMask : 0x07E0;
    DeviceSurface* s = new_surface(width, height, bitsPerPixel, green, 1);
    // A failed allocation is reported as lack of video memory.
    if (!s) return DDERR_OUTOFVIDEOMEMORY;
    s->keyed = keyed ? 1 : 0;
    s->systemMemory = systemMemory ? 1 : 0;
    *out = s;
    return DD_OK;
}

void device_release(DeviceSurface* surface)
{
    if (!surface) return;
    // Releasing the primary also frees its back buffer and the rendering state.
    if (surface->primary) release_primary(surface);
    else free_surface(surface);
}

DdResult device_restore(DeviceSurface* surface)
{
    if (!surface) return DDERR_INVALIDPARAMS;
    // A lost surface comes back black. A surface that was not lost keeps its pixels.
    if (surface->lost && surface->pixels) std::memset(surface->pixels, 0, static_cast<std::size_t>(surface->pitch) * surface->height);
    surface->lost = 0;
    return DD_OK;
}

DdResult device_set_color_key(DeviceSurface* surface, int on)
{
    if (!surface) return DDERR_INVALIDPARAMS;
    surface->keyed = on ? 1 : 0;
    return DD_OK;
}

DdResult device_blt_fast(DeviceSurface* dest, int x, int y, DeviceSurface* src, const Rect* srcRect, std::uint32_t flags)
{
    DdResult r = usable(dest);
    if (r == DD_OK) r = usable(src);
    if (r != DD_OK) return r;
    // No depth conversion is done: both sides must have the same depth.
    if (dest->bitsPerPixel != src->bitsPerPixel) return DDERR_INVALIDPIXELFORMAT;
    Box s = box_of(src, srcRect);
    if (inverted(s)) return DDERR_INVALIDRECT;
    std::int64_t dx = x, dy = y;
    // Clip to the source first, moving the destination point along.
    if (s.left < 0) { dx -= s.left; s.left = 0; }
    if (s.top < 0) { dy -= s.top; s.top = 0; }
    s.right = std::min<std::int64_t>(s.right, src->width);
    s.bottom = std::min<std::int64_t>(s.bottom, src->height);
    // Then to the destination, moving the source corner along.
    if (dx < 0) { s.left -= dx; dx = 0; }
    if (dy < 0) { s.top -= dy; dy = 0; }
    std::int64_t w = std::min(s.right - s.left, dest->width - dx);
    std::int64_t h = std::min(s.bottom - s.top, dest->height - dy);
    // A source corner pushed past its right or bottom edge gives a width or height of zero or
    // less, which copies nothing.
    if (w <= 0 || h <= 0) return DD_OK;

    bool keyed = (flags & DEVICE_BLT_KEYSRC) != 0;
    // Overlapping copies on one surface run in the direction that reads before it writes.
    bool upward = src == dest && dy > s.top;
    bool backwards = src == dest && dy == s.top && dx > s.left;
    for (std::int64_t i = 0; i < h; ++i) {
        std::int64_t row = upward ? h - 1 - i : i;
        copy_row(pixel_at(dest, dx, dy + row), pixel_at(src, s.left, s.top + row), w, dest->bitsPerPixel, keyed, backwards);
    }
    return DD_OK;
}

DdResult device_blt(DeviceSurface* dest, const Rect* destRect, DeviceSurface* src, const Rect* srcRect, std::uint32_t flags)
{
    DdResult r = usable(dest);
    if (r == DD_OK) r = usable(src);
    if (r != DD_OK) return r;
    if (dest->bitsPerPixel != src->bitsPerPixel) return DDERR_INVALIDPIXELFORMAT;
    Box d = box_of(dest, destRect);
    Box s = box_of(src, srcRect);
    if (inverted(d) || inverted(s)) return DDERR_INVALIDRECT;
    // The source is clipped to its surface before scaling, so clipping the source changes the
    // scale factor. Clipping the destination does not.
    s.left = std::max<std::int64_t>(s.left, 0);
    s.top = std::max<std::int64_t>(s.top, 0);
    s.right = std::min<std::int64_t>(s.right, src->width);
    s.bottom = std::min<std::int64_t>(s.bottom, src->height);
    std::int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    std::int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return DD_OK;
    std::int64_t x0 = std::max<std::int64_t>(d.left, 0), x1 = std::min<std::int64_t>(d.right, dest->width);
    std::int64_t y0 = std::max<std::int64_t>(d.top, 0), y1 = std::min<std::int64_t>(d.bottom, dest->height);
    if (x0 >= x1 || y0 >= y1) return DD_OK;

    // Stretching a surface onto itself reads from a copy of the source.
    DeviceSurface copy{};
    std::vector<std::uint8_t> copied;
    const DeviceSurface* from = src;
    if (src == dest) {
        copied.assign(src->pixels, src->pixels + static_cast<std::size_t>(src->pitch) * src->height);
        copy = *src;
        copy.pixels = copied.data();
        from = &copy;
    }
    std::vector<std::int32_t> xs(static_cast<std::size_t>(x1 - x0));
    // Column mapping uses the unclipped destination rectangle, so clipping never shifts the image.
    // With sw 100 and dw 200, destination x maps to s.left + (x - d.left) / 2.
    for (std::int64_t x = x0; x < x1; ++x) xs[static_cast<std::size_t>(x - x0)] = static_cast<std::int32_t>(s.left + (x - d.left) * sw / dw);
    bool keyed = (flags & DEVICE_BLT_KEYSRC) != 0;
    std::int64_t n = x1 - x0;
    for (std::int64_t y = y0; y < y1; ++y) {
        // Rows use the same nearest-neighbour mapping as columns.
        std::int64_t sy = s.top + (y - d.top) * sh / dh;
        const std::uint8_t* in = pixel_at(from, 0, sy);
        std::uint8_t* out = pixel_at(dest, x0, y);
        if (dest->bitsPerPixel == 8) stretch_row(out, in, xs.data(), n, keyed);
        else if (dest->bitsPerPixel == 16)
            stretch_row(reinterpret_cast<std::uint16_t*>(out), reinterpret_cast<const std::uint16_t*>(in), xs.data(), n, keyed);
        else stretch_row(reinterpret_cast<std::uint32_t*>(out), reinterpret_cast<const std::uint32_t*>(in), xs.data(), n, keyed);
    }
    return DD_OK;
}

DdResult device_fill(DeviceSurface* dest, const Rect* rect, std::uint32_t pixel)
{
    DdResult r = usable(dest);
    if (r != DD_OK) return r;
    Box d = box_of(dest, rect);
    if (inverted(d)) return DDERR_INVALIDRECT;
    std::int64_t x0 = std::max<std::int64_t>(d.left, 0), x1 = std::min<std::int64_t>(d.right, dest->width);
    std::int64_t y0 = std::max<std::int64_t>(d.top, 0), y1 = std::min<std::int64_t>(d.bottom, dest->height);
    if (x0 >= x1 || y0 >= y1) return DD_OK;
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint8_t* out = pixel_at(dest, x0, y);
        // At 8 bits only the low byte of pixel is used; at 16 bits only the low 16 bits.
        if (dest->bitsPerPixel == 8) std::memset(out, static_cast<int>(pixel & 0xFF), static_cast<std::size_t>(x1 - x0));
        else if (dest->bitsPerPixel == 16) fill_row(reinterpret_cast<std::uint16_t*>(out), x1 - x0, static_cast<std::uint16_t>(pixel));
        else fill_row(reinterpret_cast<std::uint32_t*>(out), x1 - x0, pixel);
    }
    return DD_OK;
}

DdResult device_line(DeviceSurface* dest, int x0, int y0, int x1, int y1, std::uint32_t pixel)
{
    DdResult r = usable(dest);
    if (r != DD_OK) return r;
    // Cut the line to the surface first (Liang-Barsky), so that absurd ends cost nothing.
    double ax = x0, ay = y0, bx = x1, by = y1;
    double t0 = 0.0, t1 = 1.0, dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    // The edges sit half a pixel outside the pixel centres: [-0.5, width - 0.5] by [-0.5, height -
    // 0.5].
    const double q[4] = {ax + 0.5, dest->width - 0.5 - ax, ay + 0.5, dest->height - 0.5 - ay};
    for (int i = 0; i < 4; ++i) {
        // A line parallel to an edge is either entirely outside that edge (q < 0) or unaffected by
        // it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return DD_OK;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    if (t0 > t1) return DD_OK;
    // A line from x -1000 to 1000 on a 100-wide surface is cut to about -0.5 and 99.5. These can
    // round to -1 and 100, which put_pixel then drops.
    std::int64_t cx0 = std::llround(ax + t0 * dx), cy0 = std::llround(ay + t0 * dy);
    std::int64_t cx1 = std::llround(ax + t1 * dx), cy1 = std::llround(ay + t1 * dy);
    // Integer Bresenham: err tracks the distance from the ideal line, with ddy negative, and each
    // step moves in x, in y or in both.
    std::int64_t ddx = std::llabs(cx1 - cx0), ddy = -std::llabs(cy1 - cy0);
    std::int64_t sx = cx0 < cx1 ? 1 : -1, sy = cy0 < cy1 ? 1 : -1, err = ddx + ddy;
    for (;;) {
        put_pixel(dest, cx0, cy0, pixel);
        if (cx0 == cx1 && cy0 == cy1) break;
        std::int64_t e2 = 2 * err;
        if (e2 >= ddy) { err += ddy; cx0 += sx; }
        if (e2 <= ddx) { err += ddx; cy0 += sy; }
    }
    return DD_OK;
}

DdResult device_lock(DeviceSurface* surface, void** pixels, std::int32_t* pitch)
{
    // The outputs are cleared first, so any failure leaves null and 0.
    if (pixels) *pixels = nullptr;
    if (pitch) *pitch = 0;
    DdResult r = usable(surface);
    if (r != DD_OK) return r;
    // Nothing is actually locked. The pointer stays valid until the surface is released.
    if (pixels) *pixels = surface->pixels;
    if (pitch) *pitch = surface->pitch;
    return DD_OK;
}

DdResult device_unlock(DeviceSurface* surface)
{
    // There is nothing to unlock; only a null surface is refused.
    return surface ? DD_OK : DDERR_INVALIDPARAMS;
}

DdResult device_create_palette(DisplayDevice* device, const std::uint8_t entries[256][4], DevicePalette** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!device || !entries) return DDERR_INVALIDPARAMS;
    auto* palette = static_cast<DevicePalette*>(std::calloc(1, sizeof(DevicePalette)));
    if (!palette) return DDERR_OUTOFMEMORY;
    // The palette keeps its own copy of the entries, so the caller's array may go away.
    std::memcpy(palette->entries, entries, sizeof palette->entries);
    *out = palette;
    return DD_OK;
}

DdResult device_set_palette(DeviceSurface* primary, DevicePalette* palette)
{
    if (!primary || !palette) return DDERR_INVALIDPARAMS;
    if (!primary->primary) return DDERR_NOTPALETTIZED;
    // Writes straight into the table that convert_frame uses for 8-bit back buffers, so the next
    // present shows the new colours.
    for (int i = 0; i < 256; ++i)
        state.grey[i] = (static_cast<std::uint32_t>(palette->entries[i][0]) << 16) |
                        (static_cast<std::uint32_t>(palette->entries[i][1]) << 8) | palette->entries[i][2];
    return DD_OK;
}

void device_release_palette(DevicePalette* palette)
{
    std::free(palette);
}

DdResult device_present(DeviceSurface* primary, DeviceSurface* backBuffer)
{
    if (!primary || !primary->primary || primary != state.primary) return DDERR_INVALIDPARAMS;
    DdResult r = usable(backBuffer);
    if (r != DD_OK) return r;
    // The texture is rebuilt after a renderer reset or when the back buffer's size changes.
    // Resetting integerScale makes choose_scale apply the new logical size.
    if (state.resetPending.exchange(0) || backBuffer->width != state.textureWidth || backBuffer->height != state.textureHeight) {
        if (!make_texture(backBuffer->width, backBuffer->height)) return DDERR_GENERIC;
        state.integerScale = -1;
    }
    void* texels = nullptr;
    int texturePitch = 0;
    // A texture that cannot be locked fails the present without drawing anything.
    if (SDL_LockTexture(state.texture, nullptr, &texels, &texturePitch) != 0) return DDERR_SURFACEBUSY;
    convert_frame(backBuffer, static_cast<std::uint8_t*>(texels), texturePitch);
    SDL_UnlockTexture(state.texture);
    choose_scale(backBuffer->width, backBuffer->height);
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    // Clearing to black first fills the bars that letterboxing leaves around the frame.
    SDL_RenderClear(state.renderer);
    SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
    SDL_RenderPresent(state.renderer);
    return DD_OK;
}

void device_test_set_free_video_memory(std::int64_t bytes)
{
    // A negative value restores the default amount.
    state.freeVideoMemory = bytes < 0 ? kDeviceVideoMemory : bytes;
}

void device_test_lose_surfaces()
{
    // Every live surface is marked lost. Blits, fills, lines, locks and presents then fail with
    // DDERR_SURFACELOST until device_restore.
    for (DeviceSurface* s = state.live; s; s = s->nextLive) s->lost = 1;
}

void device_test_set_desktop_format(int bitsPerPixel, int greenMask)
{
    // 0 bits goes back to asking SDL. The green mask only counts at 16 bits.
    state.desktopBits = bitsPerPixel;
    state.desktopGreen = greenMask;
}
