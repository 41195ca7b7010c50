// frame.cpp -- the frame driver
#include "app/frame.h"

#include "app/input.h"
#include "app/pointer.h"
#include "display/blit.h"
#include "display/display.h"
#include "effects/focus.h"
#include "navigation/covers.h"
#include "navigation/moves.h"
#include "navigation/nav.h"
#include "navigation/transition.h"
#include "navigation/view.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/panel.h"
#include "sprites/sprite.h"

namespace {

struct FrameState {
    int cursorAlpha = 256;
};

FrameState frame;

void draw_cursor_sprite(Sprite* s, const InputState& input)
{
    if (!s || frame.cursorAlpha == 0) return;
    if (frame.cursorAlpha == 256) blit_frame(s, input.mouseX, input.mouseY, s->frame, nullptr);
    else blit_frame_blended(s, input.mouseX, input.mouseY, s->frame, nullptr, frame.cursorAlpha);
    animation_step(s);
}

// The custom cursor goes on top of everything; its hot spot is its top-left corner.
void draw_custom_cursor(Display* d)
{
    if (settings().cursor != 1 || pointer_state().cursorFadeOn != 1) return;
    frame.cursorAlpha += pointer_state().cursorFadeStep;
    if (frame.cursorAlpha < 0) frame.cursorAlpha = 0;
    if (frame.cursorAlpha > 256) frame.cursorAlpha = 256;
    const InputState& input = input_state();
    if (view_page_view().hoveredLink == -1) draw_cursor_sprite(sprite_find(d, "cursornormal"), input);
    else draw_cursor_sprite(sprite_find(d, "cursorlink"), input);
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
void frame_keyboard_selection()
{
    PageView& view = view_page_view();
    const NavEntry* entry = nav_current();
    int column = view.selectedColumn == 1 ? 1 : 0;
    if (view.mouseMode != 0 || (view.firstLink[column] == -1 && view.lastLink[column] == -1)) return;
    int link = entry && entry->twoColumns ? view.firstLink[column] + view.selectedLink : view.selectedLink;
    const InputState& input = input_state();
    view_focus_link(link);
    view_show_description(input.mouseX, input.mouseY, link);
}

// The page view reads the pointer and the page drag from the input state.
void hand_pointer_to_view()
{
    const InputState& input = input_state();
    PageView& view = view_page_view();
    view.mouseX = input.mouseX;
    view.mouseY = input.mouseY;
    view.pageDrag = input.viewportDrag ? 1 : 0;
}

// Neither the pointer nor the cursor sprite shows over the covers. When the opening has ended
// the idle count is set as by a mouse event, so the next idle turn shows the pointer at once.
// After the closing they stay hidden: its last frame is black, and the window goes next.
void draw_covers()
{
    PointerState& pointer = pointer_state();
    pointer.pointerHidden = 0;
    pointer.cursorFadeOn = 0;
    platform_set_cursor(0);
    covers_frame();
    if (covers_state().coversRunning || covers_state().coversStage == kCoversEnded) return;
    pointer.pointerHidden = 1;
    pointer.cursorFadeOn = 1;
    pointer.idleCounter = settings().sleep;
}

// The covers while they run; otherwise the panel, then the page-turn transition or the page
// view. The page view switches the focus frame on again when a link is to be framed.
void draw_content(Display* d)
{
    if (covers_showing()) {
        draw_covers();
        return;
    }
    view_page_view().statusShown = 0;
    focus_set_active(0);
    panel_draw(d);
    if (transition_state().transitionRunning && settings().pagefx) {
        transition_frame();
        return;
    }
    hand_pointer_to_view();
    frame_keyboard_selection();
    view_draw();
}

}  // namespace

int draw_frame()
{
    Display* d = display_current();
    if (!d) return 0;
    PageView& view = view_page_view();
    NavEntry* entry = nav_current();
    frame_snap_columns(d, view, entry);
    frame_scroll_step(view, entry);
    if (!input_state().windowActive) {
        view_reset_caches();
        input_end_viewport_drag();
        view.scrollFramesLeft = 0;
        return 1;
    }
    draw_content(d);
    draw_custom_cursor(d);
    display_wait_vblank(d);
    display_present(d);
    return 1;
}

int frame_cursor_alpha()
{
    return frame.cursorAlpha;
}

void frame_reset()
{
    frame = FrameState{};
}
