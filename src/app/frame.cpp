// frame.cpp -- the frame driver
#include "app/frame.h"

#include "app/reader.h"
#include "display/display.h"
#include "effects/focus.h"
#include "navigation/moves.h"
#include "navigation/nav.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/blit.h"
#include "sprites/panel.h"
#include "sprites/sprite.h"

namespace {

bool custom_cursor_on(const Reader& r)
{
    return settings().cursor == 1 && r.pointer.cursorFadeOn == 1;
}

Sprite* cursor_sprite(const Reader& r, Display* d)
{
    return sprite_find(d, r.view.hoveredLink == -1 ? "cursornormal" : "cursorlink");
}

// The custom cursor goes on top of everything; its hot spot is its top-left corner. Its fade
// still steps as it is drawn: the covers switch it on and off while they draw.
void draw_custom_cursor(Reader& r, Display* d)
{
    if (!custom_cursor_on(r)) return;
    r.cursorAlpha += r.pointer.cursorFadeStep;
    if (r.cursorAlpha < 0) r.cursorAlpha = 0;
    if (r.cursorAlpha > 256) r.cursorAlpha = 256;
    Sprite* s = cursor_sprite(r, d);
    const int alpha = r.cursorAlpha;
    if (!s || alpha == 0) return;
    if (alpha == 256) blit_frame(s, r.input.mouseX, r.input.mouseY, s->frame, nullptr);
    else blit_frame_blended(s, r.input.mouseX, r.input.mouseY, s->frame, nullptr, alpha);
}

}  // namespace

// Column snapping: a two-column page moves one column at a time. A step that would cross a column
// boundary ends exactly on it (the divisions truncate toward zero, as the moves count on).
void frame_snap_columns(const Display* d, PageView& view, NavEntry* entry)
{
    if (!view.scrollFramesLeft || !entry || !entry->twoColumns || view.scrollFree) return;
    int half = d->viewportWidth >> 1;
    if (half == 0) return;
    if (view.scrollStep > 0) {
        int a = entry->columnOffset / half;
        int b = (entry->columnOffset + view.scrollStep) / half;
        if (a < b) {
            entry->columnOffset = (b * d->viewportWidth) >> 1;
            view.scrollFramesLeft = 0;
            view.pageAligned = 1;
        }
    } else if (view.scrollStep < 0) {
        int a = (entry->columnOffset - 1) / half;
        int b = (entry->columnOffset - 1 + view.scrollStep) / half;
        if (b < a) {
            entry->columnOffset = (a * d->viewportWidth) >> 1;
            view.scrollFramesLeft = 0;
            view.pageAligned = 1;
        }
    }
}

// The scroll step: the scroll moves the page; a held key or button keeps it going.
void frame_scroll_step(PageView& view, NavEntry* entry)
{
    if (!view.scrollFramesLeft) return;
    if (entry) {
        if (entry->twoColumns == 1) entry->columnOffset += view.scrollStep;
        else if (entry->twoColumns == 0) entry->scrollOffset += view.scrollStep;
    }
    if (view.scrollHeld != 1) --view.scrollFramesLeft;
}

namespace {

// Framing the keyboard's link: with the keyboard, the selected link is framed and its description shown.
void frame_keyboard_selection(Reader& r)
{
    PageView& view = r.view;
    const NavEntry* entry = nav_current(r.nav);
    int column = view.selectedColumn == 1 ? 1 : 0;
    if (view.mouseMode != 0 || (view.firstLink[column] == -1 && view.lastLink[column] == -1)) return;
    int link = entry && entry->twoColumns ? view.firstLink[column] + view.selectedLink : view.selectedLink;
    view_focus_link(r, link);
    view_show_description(view, r.input.mouseX, r.input.mouseY, link);
}

// The page view reads the pointer and the page drag from the input state.
void hand_pointer_to_view(Reader& r)
{
    const InputState& input = r.input;
    PageView& view = r.view;
    view.mouseX = input.mouseX;
    view.mouseY = input.mouseY;
    view.pageDrag = input.viewportDrag ? 1 : 0;
}

// Neither the pointer nor the cursor sprite shows over the covers. When the opening has ended
// the idle count is set as by a mouse event, so the next idle turn shows the pointer at once.
// After the closing they stay hidden: its last frame is black, and the window goes next.
void draw_covers(Reader& r)
{
    PointerState& pointer = r.pointer;
    pointer.pointerHidden = 0;
    pointer.cursorFadeOn = 0;
    platform_set_cursor(0);
    covers_frame(r.covers);
    if (r.covers.coversRunning || r.covers.coversStage == kCoversEnded) return;
    pointer.pointerHidden = 1;
    pointer.cursorFadeOn = 1;
    pointer.idleCounter = settings().sleep;
}

// The covers while they run; otherwise the panel, then the page-turn transition or the page
// view as the update made it ready.
void draw_content(Reader& r, Display* d)
{
    if (covers_showing(r.covers)) {
        draw_covers(r);
        return;
    }
    panel_draw(d);
    // The transition still steps as it draws, and composes its pictures with whole page-view frames.
    if (r.transition.transitionRunning && settings().pagefx) {
        transition_frame(r.transition, r.view);
        return;
    }
    view_draw(r.view);
}

// The page view's frame but its pixels, before the panel is drawn: the pointer, the keyboard's
// link and then the view. The page view switches the focus frame on again when a link is to be
// framed.
void update_content(Reader& r)
{
    if (covers_showing(r.covers)) return;
    r.view.statusShown = 0;
    r.view.descriptionDrawn = 0;
    focus_set_active(0);
    if (r.transition.transitionRunning && settings().pagefx) return;
    hand_pointer_to_view(r);
    frame_keyboard_selection(r);
    view_update(r.view);
}

}  // namespace

bool frame_advance(Reader& r)
{
    Display* d = display_current();
    if (!d) return false;
    PageView& view = r.view;
    NavEntry* entry = nav_current(r.nav);
    frame_snap_columns(d, view, entry);
    frame_scroll_step(view, entry);
    if (!r.input.windowActive) {
        view_reset_caches(view);
        input_end_viewport_drag(r.input);
        view.scrollFramesLeft = 0;
        return false;
    }
    update_content(r);
    return true;
}

void frame_draw(Reader& r)
{
    Display* d = display_current();
    if (!d) return;
    draw_content(r, d);
    draw_custom_cursor(r, d);
    display_wait_vblank(d);
    display_present(d);
    ++r.framesPresented;
}

void frame_after_draw(Reader& r)
{
    Display* d = display_current();
    if (!d) return;
    view_after_draw(r.view);
    // The cursor drawn moves on to its next picture.
    if (custom_cursor_on(r) && r.cursorAlpha != 0)
        if (Sprite* s = cursor_sprite(r, d)) animation_step(s);
}

int draw_frame(Reader& r)
{
    if (!display_current()) return 0;
    if (frame_advance(r)) {
        frame_draw(r);
        frame_after_draw(r);
    }
    return 1;
}
