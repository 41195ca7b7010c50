// transition.cpp -- the page-turn ("crunch") transition: two captured pages squeezed side by side
#include "navigation/transition.h"

#include "display/display.h"
#include "navigation/view.h"
#include "sprites/blit.h"
#include "sprites/sprite.h"

namespace {

constexpr int kSnapshotLevel = 102;
constexpr int kFullSqueeze = 256;

void add_snapshot(Display* d, const char* name)
{
    sprite_add_canvas(
        d, name,
        CanvasOptions{.width = d->viewportWidth, .height = d->viewportHeight, .keyed = true, .level = kSnapshotLevel});
}

// Draws the page view into into's canvas with the viewport moved to the canvas's origin; the
// title line stays out of it (the page view leaves it out while captureTarget is set).
void capture_into(PageView& view, Display* d, Sprite* into)
{
    const int viewportX = d->viewportX, viewportY = d->viewportY;
    const Rect viewportRect = d->viewportRect;
    d->viewportX = 0;
    d->viewportY = 0;
    d->viewportRect = Rect{0, 0, d->viewportWidth, d->viewportHeight};
    view.captureTarget = into;
    view_frame(view);
    d->viewportX = viewportX;
    d->viewportY = viewportY;
    d->viewportRect = viewportRect;
    view.captureTarget = nullptr;
    set_target(d, nullptr);
}

}  // namespace

void transition_create_snapshots(Display* d)
{
    if (!d || sprite_find(d, kSnapshotOld)) return;
    add_snapshot(d, kSnapshotNew);
    add_snapshot(d, kSnapshotOld);
}

int transition_capture_old(TransitionState& transition, PageView& view)
{
    Display* d = display_current();
    if (!view.document || !d) return 0;
    transition_create_snapshots(d);
    Sprite* old = sprite_find(d, kSnapshotOld);
    fill_black(sprite_find(d, kSnapshotNew));
    fill_black(old);
    capture_into(view, d, old);
    transition.transitionStep = 0;
    return 1;
}

int transition_capture_new(TransitionState& transition, PageView& view)
{
    Display* d = display_current();
    if (!view.document || !d) return 0;
    // Made here too should the page left have had no document to capture (the first page):
    // the old page is then an empty, all-transparent canvas.
    transition_create_snapshots(d);
    capture_into(view, d, sprite_find(d, kSnapshotNew));
    transition.transitionStep = 0;
    transition.transitionRunning = 1;
    return 1;
}

void transition_frame(TransitionState& transition, PageView& view)
{
    Display* d = display_current();
    if (!d) return;
    set_target(d, nullptr);
    Sprite* old = sprite_find(d, kSnapshotOld);
    Sprite* entered = sprite_find(d, kSnapshotNew);
    if (old && entered) {
        // With amounts a and 256 - a the two boxes share the viewport exactly; 256 acts as 255,
        // so the new page starts as a one-256th sliver.
        const int step = transition.transitionStep;
        if (transition.transitionBack) {
            blit_squeezed_right(old, d->viewportX, d->viewportY, 0, step);
            blit_squeezed_left(entered, d->viewportX, d->viewportY, 0, kFullSqueeze - step);
        } else {
            blit_squeezed_left(old, d->viewportX, d->viewportY, 0, step);
            blit_squeezed_right(entered, d->viewportX, d->viewportY, 0, kFullSqueeze - step);
        }
        transition.transitionStep += kTransitionStep;
    } else {
        transition.transitionStep = kFullSqueeze;
    }
    if (transition.transitionStep >= kFullSqueeze - 1) {
        view.captureTarget = nullptr;
        transition.transitionStep = 0;
        transition.transitionRunning = 0;
    }
}
