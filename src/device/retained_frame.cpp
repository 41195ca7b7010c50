// retained_frame.cpp -- the back buffer's writes of a frame, kept until it is presented, so
// that a still page is not drawn again sixty times a second only to be found unchanged
#include <algorithm>
#include <vector>

#include "device/display_device_internal.h"

namespace {

constexpr std::size_t kMostKept = 4096;

struct RetainedFrame {
    DeviceSurface* target = nullptr;  // the back buffer last presented, whose writes are kept
    std::vector<RetainedOp> ops;      // this frame's writes to it, in order
    std::size_t done = 0;             // how many of them are done already
    bool clean = true;                // nothing but those writes has written it this frame
    std::vector<RetainedOp> last;     // the writes of the frame presented last...
    bool lastValid = false;           // ...when they alone made what it holds
    std::uint64_t versions = 0;
    std::int64_t repeated = 0;
};

RetainedFrame frame;

void apply(const RetainedOp& op)
{
    const Rect srcRect{op.srcRect[0], op.srcRect[1], op.srcRect[2], op.srcRect[3]};
    const Rect destRect{op.destRect[0], op.destRect[1], op.destRect[2], op.destRect[3]};
    const Rect* from = op.hasSrcRect ? &srcRect : nullptr;
    const Rect* to = op.hasDestRect ? &destRect : nullptr;
    switch (op.kind) {
    case RetainedKind::BltFast:
        device_apply_blt_fast(frame.target, op.x, op.y, op.src, from, op.flags);
        break;
    case RetainedKind::Blt:
        device_apply_blt(frame.target, to, op.src, from, op.flags);
        break;
    case RetainedKind::Fill:
        device_apply_fill(frame.target, to, op.pixel);
        break;
    case RetainedKind::Line:
        device_apply_line(frame.target, op.x, op.y, op.x1, op.y1, op.pixel);
        break;
    }
}

// Counted on the surface: a page drawn glyph by glyph into its buffer asks this thousands of
// times a frame.
bool reads(const DeviceSurface* surface)
{
    return surface->keptReads > 0;
}

// The rows a write may set, as a span clipped to 0..height-1 (empty when none).
FrameChange rows_of(const RetainedOp& op, int height)
{
    std::int64_t top = 0, bottom = height;
    switch (op.kind) {
    case RetainedKind::BltFast: {
        // Clipping only takes rows away: the rectangle's height below the place is enough.
        const std::int64_t sourceTop = op.hasSrcRect ? op.srcRect[1] : 0;
        const std::int64_t sourceBottom = op.hasSrcRect ? op.srcRect[3] : op.srcHeight;
        top = op.y;
        bottom = static_cast<std::int64_t>(op.y) + (sourceBottom - sourceTop);
        break;
    }
    case RetainedKind::Blt:
    case RetainedKind::Fill:
        if (op.hasDestRect) {
            top = op.destRect[1];
            bottom = op.destRect[3];
        }
        break;
    case RetainedKind::Line:
        top = std::min(op.y, op.y1);
        bottom = static_cast<std::int64_t>(std::max(op.y, op.y1)) + 1;
        break;
    }
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, height);
    return FrameChange{static_cast<int>(top), static_cast<int>(bottom - 1)};
}

void widen(FrameChange* span, FrameChange rows)
{
    if (rows.first > rows.last) return;
    span->first = std::min(span->first, rows.first);
    span->last = std::max(span->last, rows.last);
}

// Every write sets its pixels from its source alone, so a pixel no differing write covers
// ends as the same write (or, with none, the frame before) left it in both frames.
FrameChange differing_rows(int height)
{
    FrameChange span{height, -1};
    const std::size_t n = std::max(frame.ops.size(), frame.last.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool inNew = i < frame.ops.size(), inOld = i < frame.last.size();
        if (inNew && inOld && frame.ops[i] == frame.last[i]) continue;
        if (inNew) widen(&span, rows_of(frame.ops[i], height));
        if (inOld) widen(&span, rows_of(frame.last[i], height));
    }
    return span;
}

// Forgets the writes not yet done (a repeated frame's, or a freed back buffer's): their
// sources are no longer read.
void drop_pending()
{
    for (std::size_t i = frame.done; i < frame.ops.size(); ++i)
        if (frame.ops[i].src) --const_cast<DeviceSurface*>(frame.ops[i].src)->keptReads;
    frame.done = frame.ops.size();
}

// Keeps the writes of target (or of none) from a clean start: nothing known of its last frame.
void keep_for(DeviceSurface* target)
{
    drop_pending();
    frame.target = target;
    frame.ops.clear();
    frame.last.clear();
    frame.done = 0;
    frame.clean = true;
    frame.lastValid = false;
}

void copy_rect(const Rect* rect, std::int32_t out[4], bool* has)
{
    *has = rect != nullptr;
    if (!rect) return;
    out[0] = rect->left;
    out[1] = rect->top;
    out[2] = rect->right;
    out[3] = rect->bottom;
}

}  // namespace

std::uint64_t retained_new_version()
{
    return ++frame.versions;
}

void retained_flush()
{
    for (; frame.done < frame.ops.size(); ++frame.done) {
        const RetainedOp& op = frame.ops[frame.done];
        apply(op);
        // The source lives: one about to be freed or written has the kept writes done first.
        if (op.src) --const_cast<DeviceSurface*>(op.src)->keptReads;
    }
}

bool retained_record(DeviceSurface* dest, const DeviceSurface* src, const Rect* srcRect, const Rect* destRect,
                     RetainedOp op)
{
    // Writes without a present in between (a page drawn in a loop, a tool) are kept only so
    // far; past that they are done, and the frame is one that must be compared.
    if (frame.ops.size() >= kMostKept) {
        retained_flush();
        frame.ops.clear();
        frame.done = 0;
        frame.clean = false;
    }
    if (frame.target && dest == frame.target && src != frame.target) {
        copy_rect(srcRect, op.srcRect, &op.hasSrcRect);
        copy_rect(destRect, op.destRect, &op.hasDestRect);
        op.src = src;
        op.srcVersion = src ? src->version : 0;
        op.srcHeight = src ? src->height : 0;
        frame.ops.push_back(op);
        if (src) ++const_cast<DeviceSurface*>(src)->keptReads;
        return true;
    }
    // A write that reads the back buffer reads it as the writes kept so far leave it.
    if (src && src == frame.target) retained_flush();
    retained_before_write(dest);
    return false;
}

void retained_before_write(DeviceSurface* surface)
{
    if (!surface) return;
    if (surface == frame.target) {
        retained_flush();
        frame.clean = false;
    } else if (reads(surface)) {
        retained_flush();
    }
    surface->version = retained_new_version();
}

void retained_before_free(DeviceSurface* surface)
{
    if (surface != frame.target) {
        if (reads(surface)) retained_flush();
        return;
    }
    keep_for(nullptr);
}

FrameChange retained_present(DeviceSurface* backBuffer)
{
    const FrameChange all{0, backBuffer->height - 1};
    if (backBuffer != frame.target) {
        // Another back buffer: what was kept for the old one is done, and this one's writes are
        // kept from now on.
        retained_flush();
        keep_for(backBuffer);
        return all;
    }
    FrameChange change = all;
    if (frame.clean && frame.lastValid) change = differing_rows(backBuffer->height);
    if (change.first > change.last && frame.done == 0) {
        ++frame.repeated;
        drop_pending();
    } else {
        retained_flush();
    }
    frame.lastValid = frame.clean;
    frame.last.swap(frame.ops);
    frame.ops.clear();
    frame.done = 0;
    frame.clean = true;
    return change;
}

std::int64_t device_repeated_frames()
{
    return frame.repeated;
}
