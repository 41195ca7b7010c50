// pixels.cpp -- 32-bit pictures into 16-bit, 8-bit grey and keyed forms, and into surfaces
#include "display/pixels.h"

#include <cstring>

#include "base/log.h"
#include "base/memory.h"
// Each way with display.cpp: the conversions read the Display's pixel format, and the Display
// converts its pictures through them.
#include "display/display.h"
#include "images/image.h"

namespace {

std::uint32_t red(std::uint32_t p)
{
    return (p >> 16) & 0xFF;
}
std::uint32_t green(std::uint32_t p)
{
    return (p >> 8) & 0xFF;
}
std::uint32_t blue(std::uint32_t p)
{
    return p & 0xFF;
}

// One run of 32-bit pixels in the screen's 16-bit form, 5-6-5 or 5-5-5. An unkeyed picture
// never holds the key value (0), which would punch a hole in it: its black becomes the
// darkest grey instead.
template <bool FiveFiveFive>
void rgb16_run(const std::uint32_t* in, std::uint16_t* out, int count, int keyed)
{
    constexpr int kRedShift = FiveFiveFive ? 10 : 11;
    constexpr int kGreenDrop = FiveFiveFive ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        std::uint32_t p = in[i];
        out[i] =
            static_cast<std::uint16_t>(((red(p) >> 3) << kRedShift) | ((green(p) >> kGreenDrop) << 5) | (blue(p) >> 3));
    }
    if (!keyed)
        for (int i = 0; i < count; ++i)
            if (out[i] == 0) out[i] = 0x0821;
}

void grey8_run(const std::uint32_t* in, std::uint8_t* out, int count, int keyed)
{
    for (int i = 0; i < count; ++i) {
        std::uint32_t p = in[i];
        out[i] = static_cast<std::uint8_t>((blue(p) + green(p) + red(p)) / 3);
    }
    if (!keyed)
        for (int i = 0; i < count; ++i)
            if (out[i] == 0) out[i] = 1;
}

// One run in the Display's depth, written where out points.
void screen_run(const Display* d, const std::uint32_t* in, std::uint8_t* out, int count, int keyed)
{
    if (d->bitsPerPixel == 8) grey8_run(in, out, count, keyed);
    else if (d->bitsPerPixel == 16 && d->rgb555)
        rgb16_run<true>(in, reinterpret_cast<std::uint16_t*>(out), count, keyed);
    else if (d->bitsPerPixel == 16) rgb16_run<false>(in, reinterpret_cast<std::uint16_t*>(out), count, keyed);
    else if (d->bitsPerPixel == 32) std::memcpy(out, in, static_cast<std::size_t>(count) * 4);
}

DeviceSurface* make_surface(Display* d, int width, int height, int keyed)
{
    if (!d->ddraw) fatal_error(d, "bezsens");
    DeviceSurface* s = nullptr;
    DeviceError r = device_create_surface(d->ddraw, width, height, d->bitsPerPixel, keyed, &s);
    if (r != DeviceError::None) fatal_error(d, "%s", device_error_text(r));
    return s;
}

// Keys or lifts packed rows of width pixels and writes them into the surface in its depth,
// row by row while each is in the cache, never past either.
void fill_surface(const Display* d, DeviceSurface* s, std::uint32_t* pixels, int width, int height, int keyed)
{
    void* base = nullptr;
    std::int32_t pitch = 0;
    if (!device_lock(s, &base, &pitch) || !base) return;
    int w = width < s->width ? width : s->width;
    int h = height < s->height ? height : s->height;
    int bytesPerPixel = d->bitsPerPixel / 8;
    auto* out = static_cast<std::uint8_t*>(base);
    // Written whole at once: its pages are made present in one call, not faulted in one by one.
    mem_populate(base, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::uint32_t* in = pixels + static_cast<std::size_t>(y) * width;
        if (keyed) key_dark_pixels(in, width, 40);
        else lift_black_pixels(in, width);
        std::uint8_t* row = out + static_cast<std::size_t>(y) * pitch;
        screen_run(d, in, row, w, keyed);
        // The widened 8-bit column shows nothing: it holds the key value.
        if (w < s->width)
            std::memset(row + static_cast<std::size_t>(w) * bytesPerPixel, 0,
                        static_cast<std::size_t>(s->width - w) * bytesPerPixel);
    }
    device_unlock(s);
}

}  // namespace

DeviceSurface* picture_to_surface(Display* display, std::uint32_t* pixels, int width, int height, int keyed)
{
    if (!display) {
        mem_free(pixels);
        fatal_error(nullptr, "???");
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // Rows of an 8-bit surface keep an even byte count, as GDI bitmaps did.
    int surfaceWidth = display->bitsPerPixel == 8 && (width & 1) ? width + 1 : width;
    DeviceSurface* surface = make_surface(display, surfaceWidth, height, keyed);

    if (pixels) fill_surface(display, surface, pixels, width, height, keyed);
    if (keyed) device_set_color_key(surface, 1);
    mem_free(pixels);
    return surface;
}

void key_dark_pixels(std::uint32_t* pixels, int count, int threshold)
{
    if (!pixels) return;
    std::uint32_t t = threshold < 0 ? 0 : static_cast<std::uint32_t>(threshold);
    for (int i = 0; i < count; ++i) {
        std::uint32_t p = pixels[i];
        if (red(p) < t && green(p) < t && blue(p) < t) pixels[i] = 0;
    }
}

void lift_black_pixels(std::uint32_t* pixels, int count)
{
    if (!pixels) return;
    for (int i = 0; i < count; ++i)
        if (pixels[i] == 0) pixels[i] = 0x00010101u;
}

std::uint16_t* to_rgb565(const std::uint32_t* pixels, int count, int keyed)
{
    if (!pixels || count < 0) return nullptr;
    auto* out = static_cast<std::uint16_t*>(mem_alloc(static_cast<std::size_t>(count) * 2));
    if (out) rgb16_run<false>(pixels, out, count, keyed);
    return out;
}

std::uint16_t* to_rgb555(const std::uint32_t* pixels, int count, int keyed)
{
    if (!pixels || count < 0) return nullptr;
    auto* out = static_cast<std::uint16_t*>(mem_alloc(static_cast<std::size_t>(count) * 2));
    if (out) rgb16_run<true>(pixels, out, count, keyed);
    return out;
}

std::uint8_t* to_grey8(const std::uint32_t* pixels, int count, int keyed)
{
    if (!pixels || count < 0) return nullptr;
    auto* out = static_cast<std::uint8_t*>(mem_alloc(static_cast<std::size_t>(count)));
    if (out) grey8_run(pixels, out, count, keyed);
    return out;
}

std::uint32_t* make_fade_ramp(const std::uint32_t* first, const std::uint32_t* second, int width, int rows, int frames)
{
    if (!first || !second || width <= 0 || rows <= 0 || frames <= 0) return nullptr;
    std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
    auto* out = static_cast<std::uint32_t*>(mem_alloc(n * static_cast<std::size_t>(frames) * 4));
    if (!out) return nullptr;
    std::int32_t step = 255 / frames;
    for (int i = 0; i < frames; ++i) {
        std::int32_t factor = i * step;
        std::uint32_t* frame = out + static_cast<std::size_t>(i) * n;
        for (std::size_t k = 0; k < n; ++k) {
            std::uint32_t a = first[k], b = second[k], v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                std::int32_t fa = static_cast<std::int32_t>((a >> shift) & 0xFF);
                std::int32_t fb = static_cast<std::int32_t>((b >> shift) & 0xFF);
                // An arithmetic shift of the signed product: the floor, also going down.
                std::int32_t mixed = fa + ((fb - fa) * factor >> 8);
                v |= (static_cast<std::uint32_t>(mixed) & 0xFF) << shift;
            }
            frame[k] = v;
        }
    }
    return out;
}

void tint_pixels(std::uint32_t* pixels, std::uint32_t colour, int count)
{
    if (!pixels) return;
    std::uint32_t cb = blue(colour), cg = green(colour), cr = red(colour);
    for (int i = 0; i < count; ++i) {
        std::uint32_t p = pixels[i];
        if (!p) continue;
        pixels[i] = ((blue(p) * cb) >> 8) | (((green(p) * cg) >> 8) << 8) | (((red(p) * cr) >> 8) << 16);
    }
}

void image_to_screen_format(const Display* d, Image* picture)
{
    if (!d || !picture || !picture->pixels || picture->width <= 0 || picture->height <= 0) return;
    if (d->bitsPerPixel != 16 && d->bitsPerPixel != 8) return;
    const int count = picture->width * picture->height;
    void* converted = nullptr;
    if (d->bitsPerPixel == 8) converted = to_grey8(picture->pixels, count, 0);
    else if (d->rgb555) converted = to_rgb555(picture->pixels, count, 0);
    else converted = to_rgb565(picture->pixels, count, 0);
    mem_free(picture->pixels);
    // The buffer now holds screen pixels of the same count; the field keeps its 32-bit type.
    picture->pixels = static_cast<std::uint32_t*>(converted);
}
