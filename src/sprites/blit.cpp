// blit.cpp -- frame placement and clipping, device copies and squeezes, row blends on locked surfaces
#include "sprites/blit.h"

#include <algorithm>
#include <cstdio>

#include "base/log.h"
#include "device/display_device.h"
#include "display/display.h"
#include "images/image.h"
#include "sprites/sprite.h"

namespace {

// What stands in the message's brackets: a missing sprite has no name to show.
constexpr const char* kNullSpriteName = "null";

// The result of place: the clipped top-left on the target (x, y), the matching top-left inside the
// frame's surface (sx, sy), and the clipped width and height. All are held in 64 bits so sums of
// int coordinates and sizes cannot overflow while clipping.
struct Placement {
    std::int64_t x, y, sx, sy, w, h;
};

// How place treats a frame that only touches the clip edge. Inclusive keeps it, so with clip left
// 0 a frame at x = -10 of width 10 survives with w = 0. Strict rejects the same frame because x +
// w <= left.
enum class Reject { Inclusive, Strict };

// Bounds the frame by the table capacity kSpriteMaxFrames, not by frameCount, so any slot of the
// frame tables passes.
bool frame_in_table(int frame)
{
    return frame >= 0 && frame < kSpriteMaxFrames;
}

// The surface frame `frame` lies on; null when the table points past the strips.
DeviceSurface* frame_surface(const Sprite* s, int frame)
{
    // With no strips, every frame lies on the single main surface. Otherwise frameSurface names
    // the strip, checked against both the strip count and the array size.
    if (s->surfaceCount == 0) return s->surface;
    std::int32_t i = s->frameSurface[frame];
    if (i < 0 || i >= s->surfaceCount || i >= kSpriteMaxSurfaces) return nullptr;
    return s->surfaces[i];
}

// The returned pointer may be the Display's own targetClip, so a caller that narrows it changes
// the display's clip for every later blit.
Rect* clip_or_target(Display* d, Rect* clip)
{
    return clip ? clip : &d->targetClip;
}

// Rejects or clips the frame rectangle at (x, y) against clip; false when nothing shows.
bool place(Rect* clip, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t sx, std::int64_t sy,
           Reject form, Placement* out)
{
    // Trimming the left or top edge moves the source origin by the same amount, so the visible
    // part of the frame stays aligned; the right and bottom edges only shorten the size. Example:
    // clip 0..640, x = -3, w = 20, sx = 100 gives x = 0, w = 17, sx = 103.
    std::int64_t left = clip->left, top = clip->top, right = clip->right, bottom = clip->bottom;
    if (form == Reject::Inclusive) {
        if (y + h < top || y > bottom || x + w < left || x > right) return false;
    } else {
        if (y + h <= top || y >= bottom || x + w <= left || x >= right) return false;
    }
    if (x < left) {
        w -= left - x;
        sx += left - x;
        x = left;
    }
    // An inclusive placement can end with w or h of 0 when the frame lies exactly on an edge.
    // Callers pass that on or, like blit_frame_blended, stop.
    if (x + w > right) w = right - x;
    if (y < top) {
        h -= top - y;
        sy += top - y;
        y = top;
    }
    if (y + h > bottom) h = bottom - y;
    *out = Placement{x, y, sx, sy, w, h};
    return true;
}

// Only the right edge is lowered, and in place, so the clip passed in keeps the narrower value
// afterwards.
void narrow_to_screen(const Display* d, Rect* clip)
{
    if (clip->right > d->width) clip->right = d->width;
}

// The clipped part of the frame in its surface's coordinates, narrowed back to 32-bit fields.
Rect source_rect(const Placement& p)
{
    return Rect{static_cast<std::int32_t>(p.sx), static_cast<std::int32_t>(p.sy), static_cast<std::int32_t>(p.sx + p.w),
                static_cast<std::int32_t>(p.sy + p.h)};
}

// Places the frame at its own size, then removes s = w * amount / 256 pixels from one side of the
// destination box. device_blt then stretches the whole surface (null source rectangle) into what
// remains. Example: w = 200, amount = 64 gives s = 50, so the box spans left..left+150 when
// keeping the left edge, left+50..left+200 otherwise.
int squeeze(Sprite* sprite, int x, int y, int frame, int amount, bool keepLeft)
{
    if (!sprite) fatal_error(display_current(), "Trying to blit NULL sprite! [%s]", kNullSpriteName);
    if (!frame_in_table(frame)) return 0;
    Display* d = sprite->display;
    if (!d) return 0;
    Rect* clip = &d->targetClip;
    narrow_to_screen(d, clip);
    Placement p;
    if (!place(clip, x, y, sprite->frameWidth[frame], sprite->frameHeight[frame], sprite->frameX[frame],
               sprite->frameY[frame], Reject::Inclusive, &p))
        return 0;
    // The clamp keeps s below w: even amount 255 on a 256-wide frame leaves 1 pixel.
    amount = std::clamp(amount, 0, 255);
    std::int64_t s = p.w * amount / 256;
    // The frame's source position moves the box; the transition's sprites have it at 0, 0.
    std::int64_t left = p.x + p.sx, top = p.y + p.sy;
    Rect dest = keepLeft ? Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                                static_cast<std::int32_t>(left + p.w - s), static_cast<std::int32_t>(top + p.h)}
                         : Rect{static_cast<std::int32_t>(left + s), static_cast<std::int32_t>(top),
                                static_cast<std::int32_t>(left + p.w), static_cast<std::int32_t>(top + p.h)};
    // Keying here follows the sprite alone; the Display's colorKeying is not consulted, unlike in
    // blit_frame.
    std::uint32_t flags = DEVICE_BLT_WAIT | (sprite->keyed ? DEVICE_BLT_KEYSRC : 0);
    device_blt(d->target, &dest, sprite->surface, nullptr, flags);
    return 1;
}

// The valid span [*first, *last) of 0..n-1 for buffers starting at offsets[i] of sizes[i].
void common_span(std::int64_t n, const std::int64_t* offsets, const std::int64_t* sizes, int count, std::int64_t* first,
                 std::int64_t* last)
{
    // Index r is valid for buffer i when 0 <= offsets[i] + r < sizes[i]; the loop intersects those
    // ranges with [0, n). Example: n = 100, offsets {-5, 10}, sizes {640, 50} give [5, 40). The
    // span may be empty, with *last at or below *first, which callers see as n <= 0 or r0 >= r1.
    std::int64_t a = 0, b = n;
    for (int i = 0; i < count; ++i) {
        a = std::max(a, -offsets[i]);
        b = std::min(b, sizes[i] - offsets[i]);
    }
    *first = a;
    *last = b;
}

// Locks the source, then the target, and unlocks the source again if the target lock fails. Depths
// other than 32 and 16 change no pixel but still unlock both surfaces. Rows are stepped by each
// surface's pitch in bytes, columns by pixel size.
void blend_surfaces(Display* display, DeviceSurface* target, int x, int y, DeviceSurface* source, const Rect* rect,
                    int alpha, bool keyed)
{
    if (!display || !target || !source || !rect) return;
    // One pixel loop reads both surfaces, so their depths must match.
    if (target->bitsPerPixel != source->bitsPerPixel) return;
    void* src = nullptr;
    void* dst = nullptr;
    std::int32_t srcPitch = 0, dstPitch = 0;
    device_lock(source, &src, &srcPitch);
    if (!src) return;
    device_lock(target, &dst, &dstPitch);
    if (!dst) {
        device_unlock(source);
        return;
    }
    int bits = target->bitsPerPixel;
    if (bits == 32 || bits == 16) {
        // Target columns start at x and source columns at rect->left, so the span is trimmed
        // wherever either lies off its surface. For example, a negative x drops the first -x
        // columns.
        std::int64_t cols[2] = {x, rect->left}, widths[2] = {target->width, source->width};
        std::int64_t rows[2] = {y, rect->top}, heights[2] = {target->height, source->height};
        std::int64_t c0, c1, r0, r1;
        common_span(static_cast<std::int64_t>(rect->right) - rect->left, cols, widths, 2, &c0, &c1);
        common_span(static_cast<std::int64_t>(rect->bottom) - rect->top, rows, heights, 2, &r0, &r1);
        int n = static_cast<int>(c1 - c0);
        for (std::int64_t r = r0; n > 0 && r < r1; ++r) {
            auto* outRow = static_cast<std::uint8_t*>(dst) + (y + r) * dstPitch;
            auto* inRow = static_cast<const std::uint8_t*>(src) + (rect->top + r) * srcPitch;
            if (bits == 32) {
                auto* out = reinterpret_cast<std::uint32_t*>(outRow) + x + c0;
                auto* over = reinterpret_cast<const std::uint32_t*>(inRow) + rect->left + c0;
                // out is passed as both destination and under, so the blend happens in place over
                // the target's current pixels.
                if (keyed) blend_row32_keyed(out, over, out, n, alpha);
                else blend_row32(out, over, out, n, alpha);
            } else {
                auto* out = reinterpret_cast<std::uint16_t*>(outRow) + x + c0;
                auto* over = reinterpret_cast<const std::uint16_t*>(inRow) + rect->left + c0;
                if (keyed) blend_row16_keyed(out, over, out, n, alpha);
                else blend_row16(out, over, out, n, alpha);
            }
        }
    }
    device_unlock(source);
    device_unlock(target);
}

// Placement shared by the full-frame blits: the clip narrowed to the screen, the inclusive
// rejection. False when nothing is to be drawn.
bool place_whole_frame(Sprite* sprite, int x, int y, int frame, Rect* clip, Placement* p)
{
    if (!sprite) fatal_error(display_current(), "Trying to blit NULL sprite! [%s] [2]", kNullSpriteName);
    if (!frame_in_table(frame) || !sprite->display) return false;
    // A null clip becomes the display's targetClip, which narrow_to_screen then lowers in place.
    clip = clip_or_target(sprite->display, clip);
    narrow_to_screen(sprite->display, clip);
    return place(clip, x, y, sprite->frameWidth[frame], sprite->frameHeight[frame], sprite->frameX[frame],
                 sprite->frameY[frame], Reject::Inclusive, p);
}

}  // namespace

int blit_frame(Sprite* sprite, int x, int y, int frame, Rect* clip)
{
    Placement p;
    if (!place_whole_frame(sprite, x, y, frame, clip, &p)) return 0;
    Display* d = sprite->display;
    Rect src = source_rect(p);
    // The copy is keyed only when the display has colorKeying 1 and the sprite is keyed.
    std::uint32_t flags = DEVICE_BLT_WAIT | (d->colorKeying == 1 && sprite->keyed ? DEVICE_BLT_KEYSRC : 0);
    // The surface is the frame's strip when the sprite was cut into strips, else the main surface.
    device_blt_fast(d->target, static_cast<int>(p.x), static_cast<int>(p.y), frame_surface(sprite, frame), &src, flags);
    return 1;
}

int blit_frame_fast(Sprite* sprite, int x, int y, int frame, Rect* clip)
{
    // 65536 is the whole width, since blit_frame_partial scales the width by fraction / 65536.
    return blit_frame_partial(sprite, x, y, 65536, frame, clip);
}

int blit_frame_partial(Sprite* sprite, int x, int y, int fraction, int frame, Rect* clip)
{
    // Unlike blit_frame, the frame is bounded by frameCount and a null sprite just returns 0. The
    // clip is not narrowed to the screen here.
    if (!sprite || frame < 0 || frame > sprite->frameCount - 1) return 0;
    if (fraction < 0 || fraction > 65536) return 0;
    Display* d = sprite->display;
    if (!d) return 0;
    clip = clip_or_target(d, clip);
    // Width in 16.16 fixed point, rounded down: fraction 32768 on a 101-pixel frame gives 50.
    std::int64_t w = static_cast<std::int64_t>(fraction) * sprite->frameWidth[frame] >> 16;
    Placement p;
    if (!place(clip, x, y, w, sprite->frameHeight[frame], sprite->frameX[frame], sprite->frameY[frame], Reject::Strict,
               &p))
        return 0;
    Rect src = source_rect(p);
    std::uint32_t flags = DEVICE_BLT_WAIT | (sprite->keyed ? DEVICE_BLT_KEYSRC : 0);
    // Always the main surface, never a strip, whatever frameSurface says.
    device_blt_fast(d->target, static_cast<int>(p.x), static_cast<int>(p.y), sprite->surface, &src, flags);
    return 1;
}

int blit_frame_blended(Sprite* sprite, int x, int y, int frame, Rect* clip, int alpha)
{
    Placement p;
    if (!place_whole_frame(sprite, x, y, frame, clip, &p)) return 0;
    Display* d = sprite->display;
    // A frame that survives inclusive rejection with zero size counts as issued but blends
    // nothing.
    if (p.w <= 0 || p.h <= 0) return 1;
    Rect src = source_rect(p);
    DeviceSurface* surface = frame_surface(sprite, frame);
    // The keyed blend needs the same two conditions as blit_frame's keyed copy.
    if (d->colorKeying == 1 && sprite->keyed)
        blend_surface_keyed(d, d->target, static_cast<int>(p.x), static_cast<int>(p.y), surface, &src, alpha);
    else blend_surface(d, d->target, static_cast<int>(p.x), static_cast<int>(p.y), surface, &src, alpha);
    return 1;
}

int blit_squeezed_left(Sprite* sprite, int x, int y, int frame, int amount)
{
    return squeeze(sprite, x, y, frame, amount, true);
}

int blit_squeezed_right(Sprite* sprite, int x, int y, int frame, int amount)
{
    return squeeze(sprite, x, y, frame, amount, false);
}

void blend_surface(Display* display, DeviceSurface* target, int x, int y, DeviceSurface* source, const Rect* rect,
                   int alpha)
{
    blend_surfaces(display, target, x, y, source, rect, alpha, false);
}

void blend_surface_keyed(Display* display, DeviceSurface* target, int x, int y, DeviceSurface* source, const Rect* rect,
                         int alpha)
{
    blend_surfaces(display, target, x, y, source, rect, alpha, true);
}

// Three buffers share one span: the surface is indexed by pitch, the two pictures by row * width
// with no pitch. under is read at the same (x, y) as the output, so it is laid out in the
// surface's coordinates, while over is read from rect.
void blend_pictures_to_surface(Display* display, DeviceSurface* surface, const Image* under, int x, int y,
                               const Image* over, const Rect* rect, int alpha)
{
    if (!display || !surface || !under || !over || !rect || !over->pixels || !under->pixels) return;
    int bits = surface->bitsPerPixel;
    void* base = nullptr;
    std::int32_t pitch = 0;
    // Only the target is locked; both pictures are plain memory. If the lock yields no pointer,
    // nothing is written and nothing is unlocked.
    device_lock(surface, &base, &pitch);
    if (!base) return;
    if (bits == 32 || bits == 16) {
        std::int64_t cols[3] = {x, rect->left, x}, widths[3] = {surface->width, over->width, under->width};
        std::int64_t rows[3] = {y, rect->top, y}, heights[3] = {surface->height, over->height, under->height};
        std::int64_t c0, c1, r0, r1;
        common_span(static_cast<std::int64_t>(rect->right) - rect->left, cols, widths, 3, &c0, &c1);
        common_span(static_cast<std::int64_t>(rect->bottom) - rect->top, rows, heights, 3, &r0, &r1);
        int n = static_cast<int>(c1 - c0);
        for (std::int64_t r = r0; n > 0 && r < r1; ++r) {
            // Pixel indices into the pictures: over counts from rect's corner and under from (x,
            // y), both shifted by the span's first row and column.
            std::int64_t overAt = (rect->top + r) * over->width + rect->left + c0;
            std::int64_t underAt = (y + r) * under->width + x + c0;
            auto* outRow = static_cast<std::uint8_t*>(base) + (y + r) * pitch;
            if (bits == 32) {
                blend_row32(reinterpret_cast<std::uint32_t*>(outRow) + x + c0, over->pixels + overAt,
                            under->pixels + underAt, n, alpha);
            } else {
                // At 16 bits the pictures hold 16-bit pixels in the same buffers.
                auto* over16 = reinterpret_cast<const std::uint16_t*>(over->pixels);
                auto* under16 = reinterpret_cast<const std::uint16_t*>(under->pixels);
                blend_row16(reinterpret_cast<std::uint16_t*>(outRow) + x + c0, over16 + overAt, under16 + underAt, n,
                            alpha);
            }
        }
    }
    device_unlock(surface);
}

// Red and blue sit 16 bits apart under 0x00FF00FF, so one multiply scales both. The masks keep
// each field and always clear the top byte of out. Example: blue 100 under, 200 over, alpha 128
// gives 100 + (100 * 128 >> 8) = 150. Alpha 0 gives under and 256 gives over.
void blend_row32(std::uint32_t* out, const std::uint32_t* over, const std::uint32_t* under, int n, int alpha)
{
    std::uint32_t a = static_cast<std::uint32_t>(alpha);
    for (int i = 0; i < n; ++i) {
        std::uint32_t o = over[i], u = under[i];
        std::uint32_t rbo = o & 0x00FF00FFu, rbu = u & 0x00FF00FFu;
        std::uint32_t go = o & 0x0000FF00u, gu = u & 0x0000FF00u;
        out[i] = ((rbu + (((rbo - rbu) * a) >> 8)) & 0x00FF00FFu) | ((gu + (((go - gu) * a) >> 8)) & 0x0000FF00u);
    }
}

// A source pixel of 0 is skipped, leaving out as it was. When out is also under, as in
// blend_surfaces, the target shows through there.
void blend_row32_keyed(std::uint32_t* out, const std::uint32_t* over, const std::uint32_t* under, int n, int alpha)
{
    std::uint32_t a = static_cast<std::uint32_t>(alpha);
    for (int i = 0; i < n; ++i) {
        std::uint32_t o = over[i], u = under[i];
        if (o == 0) continue;
        std::uint32_t rbo = o & 0x00FF00FFu, rbu = u & 0x00FF00FFu;
        std::uint32_t go = o & 0x0000FF00u, gu = u & 0x0000FF00u;
        out[i] = ((rbu + (((rbo - rbu) * a) >> 8)) & 0x00FF00FFu) | ((gu + (((go - gu) * a) >> 8)) & 0x0000FF00u);
    }
}

void blend_row16(std::uint16_t* out, const std::uint16_t* over, const std::uint16_t* under, int n, int alpha)
{
    // Alpha 0..256 becomes 0..64, matched by the shift of 6. The masks 0xF81F hold red and blue
    // and 0x07E0 holds green. Example: alpha 128 gives a = 32, and green fields 0x0200 under and
    // 0x0400 over give 0x0200 + (0x0200 * 32 >> 6) = 0x0300.
    std::uint32_t a = static_cast<std::uint32_t>(alpha) >> 2;
    for (int i = 0; i < n; ++i) {
        std::uint32_t o = over[i], u = under[i];
        std::uint32_t rbo = o & 0xF81Fu, rbu = u & 0xF81Fu;
        std::uint32_t go = o & 0x07E0u, gu = u & 0x07E0u;
        out[i] = static_cast<std::uint16_t>(((rbu + (((rbo - rbu) * a) >> 6)) & 0xF81Fu) |
                                            ((gu + (((go - gu) * a) >> 6)) & 0x07E0u));
    }
}

void blend_row16_keyed(std::uint16_t* out, const std::uint16_t* over, const std::uint16_t* under, int n, int alpha)
{
    std::uint32_t a = static_cast<std::uint32_t>(alpha) >> 2;
    for (int i = 0; i < n; ++i) {
        std::uint32_t o = over[i], u = under[i];
        // As in the 32-bit keyed form, a 0 source pixel leaves out untouched.
        if (o == 0) continue;
        std::uint32_t rbo = o & 0xF81Fu, rbu = u & 0xF81Fu;
        std::uint32_t go = o & 0x07E0u, gu = u & 0x07E0u;
        out[i] = static_cast<std::uint16_t>(((rbu + (((rbo - rbu) * a) >> 6)) & 0xF81Fu) |
                                            ((gu + (((go - gu) * a) >> 6)) & 0x07E0u));
    }
}
