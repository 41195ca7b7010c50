// crossfade.cpp -- the covers' crossfade and plasma dissolve, one full screen a frame
#include "effects/crossfade.h"

#include <algorithm>
#include <cstddef>

#include "device/display_device.h"
#include "display/display.h"
#include "images/image.h"

namespace {

// The rows are read with the screen's width as row length, so a picture must hold at least a
// screen of pixels; anything less (a cover that failed to load or has another size) has nothing
// a frame could show.
bool covers_screen(const Image* picture, std::int64_t screenPixels)
{
    return picture && picture->pixels && picture->width > 0 && picture->height > 0 &&
           std::int64_t{picture->width} * picture->height >= screenPixels;
}

template <typename Pixel>
void threshold_row(const Pixel* __restrict source, Pixel* __restrict destination, const std::uint32_t* __restrict mask,
                   int n, int level)
{
    const auto limit = static_cast<std::uint32_t>(level);
    // Both pixels are read and one is chosen, so that no load depends on the mask: the compiler
    // then keeps the row in vector registers instead of branching on every pixel.
    for (int i = 0; i < n; ++i) {
        const Pixel from = destination[i], to = source[i];
        destination[i] = (mask[i] & 0xFFu) < limit ? to : from;
    }
}

}  // namespace

void threshold_row32(const std::uint32_t* source, std::uint32_t* destination, const std::uint32_t* mask, int n,
                     int level)
{
    threshold_row(source, destination, mask, n, level);
}

void threshold_row16(const std::uint16_t* source, std::uint16_t* destination, const std::uint32_t* mask, int n,
                     int level)
{
    threshold_row(source, destination, mask, n, level);
}

void threshold_row8(const std::uint8_t* source, std::uint8_t* destination, const std::uint32_t* mask, int n, int level)
{
    threshold_row(source, destination, mask, n, level);
}

void crossfade_row32(std::uint32_t* out, const std::uint32_t* over, const std::uint32_t* under, int n, int alpha)
{
    // Channel by channel u + (o - u) * a / 256 is (u * (256 - a) + o * a) / 256, whose terms and
    // sum never pass 65280: every byte of the row is blended in a 16-bit lane.
    const auto a = static_cast<std::uint16_t>(std::clamp(alpha, 0, 256));
    const auto na = static_cast<std::uint16_t>(256 - a);
    const auto* __restrict o = reinterpret_cast<const std::uint8_t*>(over);
    const auto* __restrict u = reinterpret_cast<const std::uint8_t*>(under);
    auto* __restrict t = reinterpret_cast<std::uint8_t*>(out);
    const int bytes = n > 0 ? n * 4 : 0;
    for (int i = 0; i < bytes; ++i) {
        const auto under16 = static_cast<std::uint16_t>(u[i] * na), over16 = static_cast<std::uint16_t>(o[i] * a);
        t[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(under16 + over16) >> 8);
    }
    for (int i = 0; i < n; ++i) out[i] &= 0x00FFFFFFu;
}

void crossfade_row16(std::uint16_t* out, const std::uint16_t* over, const std::uint16_t* under, int n, int alpha)
{
    // Field by field u + (o - u) * a / 64 (a = alpha / 4): the differences times a stay within
    // 16 bits, so each 5-6-5 field is blended in a 16-bit lane.
    const auto a = static_cast<std::int16_t>(std::clamp(alpha, 0, 256) >> 2);
    const std::uint16_t* __restrict o = over;
    const std::uint16_t* __restrict u = under;
    std::uint16_t* __restrict t = out;
    for (int i = 0; i < n; ++i) {
        const auto ur = static_cast<std::int16_t>(u[i] >> 11), ug = static_cast<std::int16_t>((u[i] >> 5) & 63),
                   ub = static_cast<std::int16_t>(u[i] & 31);
        const auto orr = static_cast<std::int16_t>(o[i] >> 11), og = static_cast<std::int16_t>((o[i] >> 5) & 63),
                   ob = static_cast<std::int16_t>(o[i] & 31);
        const auto r = static_cast<std::int16_t>(ur + (static_cast<std::int16_t>((orr - ur) * a) >> 6));
        const auto g = static_cast<std::int16_t>(ug + (static_cast<std::int16_t>((og - ug) * a) >> 6));
        const auto b = static_cast<std::int16_t>(ub + (static_cast<std::int16_t>((ob - ub) * a) >> 6));
        t[i] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    }
}

void covers_blend_frame(Display* display, const Image* from, const Image* to, const Image* plasma, int progress,
                        int dissolve)
{
    if (!display || !display->target || display->width <= 0 || display->height <= 0) return;
    const int bits = display->bitsPerPixel;
    if (bits != 32 && bits != 16 && bits != 8) return;
    if (bits == 8) dissolve = 1;
    const std::int64_t screenPixels = std::int64_t{display->width} * display->height;
    if (!covers_screen(to, screenPixels)) return;
    if (dissolve ? !covers_screen(plasma, screenPixels) : !covers_screen(from, screenPixels)) return;

    DeviceSurface* target = display->target;
    void* base = nullptr;
    std::int32_t pitch = 0;
    device_lock(target, &base, &pitch);
    if (!base) return;
    // The pictures are screen-sized; a smaller target only takes what fits.
    const int width = std::min(display->width, target->width);
    const int height = std::min(display->height, target->height);
    auto* bytes = static_cast<std::uint8_t*>(base);
    for (int r = 0; width > 0 && r < height; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(display->width);
        std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(r) * pitch;
        const std::uint32_t* mask = dissolve ? plasma->pixels + at : nullptr;
        if (bits == 32) {
            auto* out = reinterpret_cast<std::uint32_t*>(row);
            const std::uint32_t* over = to->pixels + at;
            if (dissolve) threshold_row32(over, out, mask, width, progress);
            else crossfade_row32(out, over, from->pixels + at, width, progress);
        } else if (bits == 16) {
            auto* out = reinterpret_cast<std::uint16_t*>(row);
            const auto* over = reinterpret_cast<const std::uint16_t*>(to->pixels) + at;
            if (dissolve) threshold_row16(over, out, mask, width, progress);
            else crossfade_row16(out, over, reinterpret_cast<const std::uint16_t*>(from->pixels) + at, width, progress);
        } else {
            threshold_row8(reinterpret_cast<const std::uint8_t*>(to->pixels) + at, row, mask, width, progress);
        }
    }
    device_unlock(target);
}
