// surface.cpp -- software surfaces: clipped blits, stretches, fills, lines and locks
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/display_device_internal.h"
#include "device/pixel_rows.h"

namespace {

// Any depth but 8, 16 or 32 gives 0, which usable and device_create_surface take to mean the depth
// is not supported.
int bytes_per_pixel(int bits)
{
    return bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 4 : 0;
}

// The whole surface, or the given rectangle as 64-bit values so that no sum overflows.
struct Box {
    // Right and bottom lie one past the last column and row, so right - left is the width: the box
    // 0..width covers width pixels.
    std::int64_t left, top, right, bottom;
};

// The given rectangle is taken as it stands, unclipped and possibly off the surface; each caller
// clips it itself.
Box box_of(const DeviceSurface* s, const Rect* r)
{
    if (!r) return Box{0, 0, s->width, s->height};
    return Box{r->left, r->top, r->right, r->bottom};
}

// A box with right == left is empty, not inverted: a call with it passes the checks, returns true
// and draws nothing.
bool inverted(const Box& b)
{
    return b.right < b.left || b.bottom < b.top;
}

// Fails for a surface made without pixels or with an unsupported depth, so blits, fills, lines and
// locks on it return false.
bool usable(const DeviceSurface* s)
{
    return s && s->pixels && bytes_per_pixel(s->bitsPerPixel);
}

// No bounds are checked here; callers clip x and y first. y is 64-bit, so y * pitch is worked out
// in 64 bits.
std::uint8_t* pixel_at(const DeviceSurface* s, std::int64_t x, std::int64_t y)
{
    return s->pixels + y * s->pitch + x * bytes_per_pixel(s->bitsPerPixel);
}

// The 8-bit keyed copy; the direction matters only when out and in overlap within one row.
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

// Unkeyed rows go through memmove, which handles overlap either way, so backwards is used only for
// keyed rows. Any depth but 8 or 16 is treated as 32, since callers have already checked usable.
void copy_row(std::uint8_t* out, const std::uint8_t* in, std::int64_t n, int bits, bool keyed, bool backwards)
{
    if (!keyed) {
        std::memmove(out, in, static_cast<std::size_t>(n * bytes_per_pixel(bits)));
        return;
    }
    if (bits == 8) copy_row_keyed(out, in, n, backwards);
    else if (bits == 16)
        rows_copy_keyed16(reinterpret_cast<std::uint16_t*>(out), reinterpret_cast<const std::uint16_t*>(in), n,
                          backwards);
    else
        rows_copy_keyed32(reinterpret_cast<std::uint32_t*>(out), reinterpret_cast<const std::uint32_t*>(in), n,
                          backwards);
}

// xs holds absolute source columns, already offset by the source rectangle's left, so in points at
// column 0 of the source row.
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

// floor(i * num / den) for i = start, start + 1, ... (all terms not negative), one division in
// all rather than one per step.
struct Ratio {
    // q and r are the quotient and remainder of i * num / den for the current i; qStep and rStep
    // split num the same way. For num 3, den 2 from i = 0, q runs 0, 1, 3, 4: floor of 0, 1.5, 3
    // and 4.5.
    std::int64_t q, r, qStep, rStep, den;
    Ratio(std::int64_t start, std::int64_t num, std::int64_t den)
        : q(start * num / den), r(start * num % den), qStep(num / den), rStep(num % den), den(den)
    {
    }
    // Adds num to i * num and carries one into q when the remainder reaches den; r stays in
    // 0..den-1 because rStep is below den.
    void next()
    {
        q += qStep;
        r += rStep;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
};

template <typename T>
void fill_row(T* out, std::int64_t n, T value)
{
    for (std::int64_t i = 0; i < n; ++i) out[i] = value;
}

// Drops any pixel off the surface. The clipped line's rounded ends can land one pixel outside, as
// device_apply_line shows.
void put_pixel(DeviceSurface* s, std::int64_t x, std::int64_t y, std::uint32_t pixel)
{
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) return;
    std::uint8_t* p = pixel_at(s, x, y);
    if (s->bitsPerPixel == 8) *p = static_cast<std::uint8_t>(pixel);
    else if (s->bitsPerPixel == 16) *reinterpret_cast<std::uint16_t*>(p) = static_cast<std::uint16_t>(pixel);
    else *reinterpret_cast<std::uint32_t*>(p) = pixel;
}

// Whether a copy or a stretch may touch any pixel at all.
bool check_blt_fast(const DeviceSurface* dest, const DeviceSurface* src, const Rect* srcRect)
{
    // Depths must match, since no conversion is done. An inverted source rectangle fails, but one
    // lying partly or wholly off the source passes and is clipped when the blit is applied.
    return usable(dest) && usable(src) && dest->bitsPerPixel == src->bitsPerPixel && !inverted(box_of(src, srcRect));
}

bool check_blt(const DeviceSurface* dest, const Rect* destRect, const DeviceSurface* src, const Rect* srcRect)
{
    // The stretch also needs a destination rectangle that is not inverted.
    return check_blt_fast(dest, src, srcRect) && !inverted(box_of(dest, destRect));
}

}  // namespace

int device_bytes_per_pixel(int bits)
{
    return bytes_per_pixel(bits);
}

// The pitch is rounded up to four bytes: width 3 at 8 bits gives (3 + 3) & ~3 = 4, and at 16 bits
// gives (6 + 3) & ~3 = 8. calloc zeroes the pixels, so a new surface holds only the key value 0.
DeviceSurface* device_new_surface(int width, int height, int bits, int greenMask, int withPixels)
{
    auto* s = static_cast<DeviceSurface*>(std::calloc(1, sizeof(DeviceSurface)));
    if (!s) return nullptr;
    s->width = width;
    s->height = height;
    s->bitsPerPixel = bits;
    s->greenMask = bits == 16 ? greenMask : 0;
    s->pitch = (width * bytes_per_pixel(bits) + 3) & ~3;
    if (withPixels) {
        s->pixels = static_cast<std::uint8_t*>(
            std::calloc(static_cast<std::size_t>(s->pitch), static_cast<std::size_t>(height)));
        if (!s->pixels) {
            std::free(s);
            return nullptr;
        }
    }
    // Each surface starts with a version no surface has had before, taken from the same counter
    // that retained_before_write advances.
    s->version = retained_new_version();
    return s;
}

void device_free_surface(DeviceSurface* s)
{
    // Done before the memory goes, so kept writes that read this surface are carried out first,
    // or, when it is the kept frame's target, the kept writes are forgotten.
    retained_before_free(s);
    std::free(s->pixels);
    std::free(s);
}

bool device_usable(const DeviceSurface* surface)
{
    return usable(surface);
}

DeviceError device_create_surface(DisplayDevice* device, int width, int height, int bitsPerPixel, int keyed,
                                  DeviceSurface** out)
{
    // *out is cleared before any other check, so every failure but a null out leaves it null.
    if (!out) return DeviceError::InvalidParams;
    *out = nullptr;
    if (!device || width <= 0 || height <= 0) return DeviceError::InvalidParams;
    if (width > kDeviceMaxSide || height > kDeviceMaxSide) return DeviceError::TooBigSize;
    if (!bytes_per_pixel(bitsPerPixel)) return DeviceError::InvalidPixelFormat;
    // Plain surfaces take the screen's 16-bit layout, as DirectDraw's did.
    const DeviceSurface* primary = device_current_primary();
    // With no primary, or one that is not 16-bit, surfaces take the 5-6-5 mask 0x07E0.
    int green = primary && primary->bitsPerPixel == 16 ? primary->greenMask : 0x07E0;
    DeviceSurface* s = device_new_surface(width, height, bitsPerPixel, green, 1);
    if (!s) return DeviceError::OutOfVideoMemory;
    s->keyed = keyed ? 1 : 0;
    *out = s;
    return DeviceError::None;
}

void device_release(DeviceSurface* surface)
{
    // A null surface is ignored; the primary has its own release path, and every other surface is
    // freed here.
    if (!surface) return;
    if (surface->primary) device_release_primary(surface);
    else device_free_surface(surface);
}

void device_set_color_key(DeviceSurface* surface, int on)
{
    if (surface) surface->keyed = on ? 1 : 0;
}

// Clipping to the source moves the destination point along: a source left of -5 with x 10 gives
// left 0 and dx 15. Clipping to the destination moves the source corner along: x -3 gives dx 0 and
// source left 3.
void device_apply_blt_fast(DeviceSurface* dest, int x, int y, const DeviceSurface* src, const Rect* srcRect,
                           std::uint32_t flags)
{
    Box s = box_of(src, srcRect);
    std::int64_t dx = x, dy = y;
    // Clip to the source first, moving the destination point along.
    if (s.left < 0) {
        dx -= s.left;
        s.left = 0;
    }
    if (s.top < 0) {
        dy -= s.top;
        s.top = 0;
    }
    s.right = std::min<std::int64_t>(s.right, src->width);
    s.bottom = std::min<std::int64_t>(s.bottom, src->height);
    // Then to the destination, moving the source corner along.
    if (dx < 0) {
        s.left -= dx;
        dx = 0;
    }
    if (dy < 0) {
        s.top -= dy;
        dy = 0;
    }
    std::int64_t w = std::min(s.right - s.left, dest->width - dx);
    std::int64_t h = std::min(s.bottom - s.top, dest->height - dy);
    // Returns with nothing drawn when nothing is left after clipping, or when the source rectangle
    // was empty.
    if (w <= 0 || h <= 0) return;

    bool keyed = (flags & DEVICE_BLT_KEYSRC) != 0;
    // Overlapping copies on one surface run in the direction that reads before it writes.
    bool upward = src == dest && dy > s.top;
    // backwards matters only when each row is copied onto itself shifted right; with a leftward
    // shift, forward order already reads each pixel before it is written.
    bool backwards = src == dest && dy == s.top && dx > s.left;
    for (std::int64_t i = 0; i < h; ++i) {
        std::int64_t row = upward ? h - 1 - i : i;
        copy_row(pixel_at(dest, dx, dy + row), pixel_at(src, s.left, s.top + row), w, dest->bitsPerPixel, keyed,
                 backwards);
    }
}

bool device_blt_fast(DeviceSurface* dest, int x, int y, DeviceSurface* src, const Rect* srcRect, std::uint32_t flags)
{
    if (!check_blt_fast(dest, src, srcRect)) return false;
    // Only the place and flags are filled in here; retained_record adds the rectangles and source
    // when it keeps the write. Otherwise the write is done at once, and true means accepted, not
    // that any pixel changed.
    RetainedOp op{.kind = RetainedKind::BltFast, .flags = flags, .x = x, .y = y};
    if (!retained_record(dest, src, srcRect, nullptr, op)) device_apply_blt_fast(dest, x, y, src, srcRect, flags);
    return true;
}

void device_apply_blt(DeviceSurface* dest, const Rect* destRect, const DeviceSurface* src, const Rect* srcRect,
                      std::uint32_t flags)
{
    // The scale is the clipped source size over the whole destination rectangle. The destination
    // is then clipped to the surface, and each Ratio starts at the clipped offset: with d.left -4,
    // dw 8 and sw 4, column 0 starts at i 4 and reads source column s.left + 2.
    Box d = box_of(dest, destRect);
    Box s = box_of(src, srcRect);
    s.left = std::max<std::int64_t>(s.left, 0);
    s.top = std::max<std::int64_t>(s.top, 0);
    s.right = std::min<std::int64_t>(s.right, src->width);
    s.bottom = std::min<std::int64_t>(s.bottom, src->height);
    std::int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    std::int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    std::int64_t x0 = std::max<std::int64_t>(d.left, 0), x1 = std::min<std::int64_t>(d.right, dest->width);
    std::int64_t y0 = std::max<std::int64_t>(d.top, 0), y1 = std::min<std::int64_t>(d.bottom, dest->height);
    if (x0 >= x1 || y0 >= y1) return;

    // Stretching a surface onto itself reads from a copy of the source.
    DeviceSurface copy{};
    std::vector<std::uint8_t> copied;
    const DeviceSurface* from = src;
    // A stretch may read source pixels its earlier rows already wrote, so all pitch * height bytes
    // are copied first.
    if (src == dest) {
        copied.assign(src->pixels, src->pixels + static_cast<std::size_t>(src->pitch) * src->height);
        copy = *src;
        copy.pixels = copied.data();
        from = &copy;
    }
    // One source column for each output column, shared by every row of the blit.
    std::vector<std::int32_t> xs(static_cast<std::size_t>(x1 - x0));
    Ratio column(x0 - d.left, sw, dw);
    for (std::size_t i = 0; i < xs.size(); ++i, column.next()) xs[i] = static_cast<std::int32_t>(s.left + column.q);
    bool keyed = (flags & DEVICE_BLT_KEYSRC) != 0;
    std::int64_t n = x1 - x0;
    StretchPlan16 plan;
    // Only keyed 16-bit stretches use the plan. The source width bounds how far its loads may
    // read.
    if (keyed && dest->bitsPerPixel == 16) rows_plan_stretch16(&plan, xs.data(), n, from->width);
    Ratio row(y0 - d.top, sh, dh);
    for (std::int64_t y = y0; y < y1; ++y, row.next()) {
        std::int64_t sy = s.top + row.q;
        const std::uint8_t* in = pixel_at(from, 0, sy);
        std::uint8_t* out = pixel_at(dest, x0, y);
        // Pairs run while two rows remain. The extra row.next() keeps the row ratio in step with y
        // advancing by two. An odd last row takes the single planned form below.
        if (keyed && dest->bitsPerPixel == 16 && y + 1 < y1) {
            // Two rows a step: they share the plan's loads.
            row.next();
            std::int64_t sy1 = s.top + row.q;
            rows_stretch_keyed16_planned_pair(
                reinterpret_cast<std::uint16_t*>(out), reinterpret_cast<std::uint16_t*>(pixel_at(dest, x0, y + 1)),
                reinterpret_cast<const std::uint16_t*>(in),
                reinterpret_cast<const std::uint16_t*>(pixel_at(from, 0, sy1)), xs.data(), &plan, n);
            ++y;
        } else if (dest->bitsPerPixel == 8) {
            stretch_row(out, in, xs.data(), n, keyed);
        } else if (dest->bitsPerPixel == 16) {
            auto* out16 = reinterpret_cast<std::uint16_t*>(out);
            auto* in16 = reinterpret_cast<const std::uint16_t*>(in);
            if (keyed) rows_stretch_keyed16_planned(out16, in16, xs.data(), &plan, n);
            else stretch_row(out16, in16, xs.data(), n, false);
        } else {
            auto* out32 = reinterpret_cast<std::uint32_t*>(out);
            auto* in32 = reinterpret_cast<const std::uint32_t*>(in);
            if (keyed) rows_stretch_keyed32(out32, in32, xs.data(), n);
            else stretch_row(out32, in32, xs.data(), n, false);
        }
    }
}

bool device_blt(DeviceSurface* dest, const Rect* destRect, DeviceSurface* src, const Rect* srcRect, std::uint32_t flags)
{
    if (!check_blt(dest, destRect, src, srcRect)) return false;
    RetainedOp op{.kind = RetainedKind::Blt, .flags = flags};
    if (!retained_record(dest, src, srcRect, destRect, op)) device_apply_blt(dest, destRect, src, srcRect, flags);
    return true;
}

// The rectangle is clipped to the surface. The pixel is cut to the depth: its low byte at 8 bits,
// its low 16 bits at 16.
void device_apply_fill(DeviceSurface* dest, const Rect* rect, std::uint32_t pixel)
{
    Box d = box_of(dest, rect);
    std::int64_t x0 = std::max<std::int64_t>(d.left, 0), x1 = std::min<std::int64_t>(d.right, dest->width);
    std::int64_t y0 = std::max<std::int64_t>(d.top, 0), y1 = std::min<std::int64_t>(d.bottom, dest->height);
    if (x0 >= x1 || y0 >= y1) return;
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint8_t* out = pixel_at(dest, x0, y);
        if (dest->bitsPerPixel == 8)
            std::memset(out, static_cast<int>(pixel & 0xFF), static_cast<std::size_t>(x1 - x0));
        else if (dest->bitsPerPixel == 16)
            fill_row(reinterpret_cast<std::uint16_t*>(out), x1 - x0, static_cast<std::uint16_t>(pixel));
        else fill_row(reinterpret_cast<std::uint32_t*>(out), x1 - x0, pixel);
    }
}

bool device_fill(DeviceSurface* dest, const Rect* rect, std::uint32_t pixel)
{
    // An empty or off-surface rectangle is accepted and draws nothing; only an inverted one fails.
    if (!usable(dest) || inverted(box_of(dest, rect))) return false;
    RetainedOp op{.kind = RetainedKind::Fill, .pixel = pixel};
    if (!retained_record(dest, nullptr, nullptr, rect, op)) device_apply_fill(dest, rect, pixel);
    return true;
}

void device_apply_line(DeviceSurface* dest, int x0, int y0, int x1, int y1, std::uint32_t pixel)
{
    // Cut the line to the surface first (Liang-Barsky), so that absurd ends cost nothing.
    double ax = x0, ay = y0, bx = x1, by = y1;
    double t0 = 0.0, t1 = 1.0, dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    // The bounds lie at pixel edges, -0.5 and width - 0.5. A zero p[i] means the line runs
    // parallel to that edge, and it is dropped when it lies outside.
    const double q[4] = {ax + 0.5, dest->width - 0.5 - ax, ay + 0.5, dest->height - 0.5 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    if (t0 > t1) return;
    // For (-10,5) to (10,5) on a width 8 surface, t0 is 0.475 and t1 is 0.875, giving ends
    // llround(-0.5) = -1 and llround(7.5) = 8. put_pixel drops both, and columns 0..7 are drawn.
    std::int64_t cx0 = std::llround(ax + t0 * dx), cy0 = std::llround(ay + t0 * dy);
    std::int64_t cx1 = std::llround(ax + t1 * dx), cy1 = std::llround(ay + t1 * dy);
    // ddy is kept negative so one error term serves every direction: a step moves x when 2 * err
    // >= ddy and y when 2 * err <= ddx, and both on a diagonal.
    std::int64_t ddx = std::llabs(cx1 - cx0), ddy = -std::llabs(cy1 - cy0);
    std::int64_t sx = cx0 < cx1 ? 1 : -1, sy = cy0 < cy1 ? 1 : -1, err = ddx + ddy;
    for (;;) {
        put_pixel(dest, cx0, cy0, pixel);
        if (cx0 == cx1 && cy0 == cy1) break;
        std::int64_t e2 = 2 * err;
        if (e2 >= ddy) {
            err += ddy;
            cx0 += sx;
        }
        if (e2 <= ddx) {
            err += ddx;
            cy0 += sy;
        }
    }
}

bool device_line(DeviceSurface* dest, int x0, int y0, int x1, int y1, std::uint32_t pixel)
{
    // Any ends are accepted; the clip in device_apply_line bounds the work.
    if (!usable(dest)) return false;
    RetainedOp op{.kind = RetainedKind::Line, .pixel = pixel, .x = x0, .y = y0, .x1 = x1, .y1 = y1};
    if (!retained_record(dest, nullptr, nullptr, nullptr, op)) device_apply_line(dest, x0, y0, x1, y1, pixel);
    return true;
}

// Whoever locks a surface may write it: what is kept for it is done first, and a source's
// writes are told to the frame being kept.
bool device_lock(DeviceSurface* surface, void** pixels, std::int32_t* pitch)
{
    // The outputs are cleared first, so a failed lock leaves them null and 0.
    if (pixels) *pixels = nullptr;
    if (pitch) *pitch = 0;
    if (!usable(surface)) return false;
    // Kept writes are carried out and the version advanced before the caller sees the pixels,
    // since writes through the lock are not recorded.
    retained_before_write(surface);
    if (pixels) *pixels = surface->pixels;
    if (pitch) *pitch = surface->pitch;
    return true;
}

// Writes through a lock are done at once: nothing is left to finish.
void device_unlock(DeviceSurface*) {}

DeviceError device_create_palette(DisplayDevice* device, const std::uint8_t entries[256][4], DevicePalette** out)
{
    if (!out) return DeviceError::InvalidParams;
    *out = nullptr;
    if (!device || !entries) return DeviceError::InvalidParams;
    auto* palette = static_cast<DevicePalette*>(std::calloc(1, sizeof(DevicePalette)));
    if (!palette) return DeviceError::OutOfMemory;
    // The caller's entries are copied, so its array need not outlive the palette.
    std::memcpy(palette->entries, entries, sizeof palette->entries);
    *out = palette;
    return DeviceError::None;
}

void device_release_palette(DevicePalette* palette)
{
    std::free(palette);
}
