// frame.cpp -- the frame driver
#include "app/frame.h"

#include "app/pointer.h"
#include "app/window_proc.h"
#include "display/blit.h"
#include "display/display.h"
#include "effects/focus.h"
#include "navigation/transition.h"
#include "navigation/view.h"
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

// The page view reads the pointer and the page drag from the window messages' state.
void hand_pointer_to_view()
{
    const InputState& input = input_state();
    PageView& view = view_page_view();
    view.mouseX = input.mouseX;
    view.mouseY = input.mouseY;
    view.pageDrag = input.viewportDrag;
}

// The panel, then the page-turn transition or the page view; the page view switches the focus
// frame on again when a link is to be framed.
void draw_content(Display* d)
{
    view_page_view().statusShown = 0;
    focus_set_active(0);
    panel_draw(d);
    if (transition_state().transitionRunning && settings().pagefx) {
        transition_frame();
        return;
    }
    hand_pointer_to_view();
    view_draw();
}

}  // namespace

int draw_frame()
{
    Display* d = display_current();
    if (!d) return 0;
    if (!input_state().windowActive) {
        view_reset_caches();
        input_end_viewport_drag();
        view_page_view().scrollFramesLeft = 0;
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
