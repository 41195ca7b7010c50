// frame.cpp -- the frame driver
#include "app/frame.h"

#include "app/pointer.h"
#include "app/window_proc.h"
#include "display/blit.h"
#include "display/display.h"
#include "settings/settings.h"
#include "sprites/panel.h"
#include "sprites/sprite.h"

namespace {

struct FrameState {
    int cursorAlpha = 256;
};

FrameState frame;

// The link under the pointer; no page view draws links yet, so never one.
int hovered_link()
{
    return -1;
}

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
    if (hovered_link() == -1) draw_cursor_sprite(sprite_find(d, "cursornormal"), input);
    else draw_cursor_sprite(sprite_find(d, "cursorlink"), input);
}

void draw_content(Display* d)
{
    panel_draw(d);
}

}  // namespace

int draw_frame()
{
    Display* d = display_current();
    if (!d) return 0;
    if (!input_state().windowActive) {
        input_end_viewport_drag();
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
