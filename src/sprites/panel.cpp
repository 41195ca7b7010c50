// panel.cpp -- panel drawing and hit tests
#include "sprites/panel.h"

#include "display/display.h"
#include "sprites/blit.h"
#include "sprites/sprite.h"

namespace {

// Moves a button one step toward its pressed or normal look and draws it.
int draw_button(Sprite* s, Rect* clip)
{
    // Each draw moves a button one frame: held, it climbs toward its last frame; released, it
    // falls back toward 0. With six fade frames, a press from frame 0 looks fully pressed after
    // five panel draws.
    if (s->pressed) {
        if (s->frame < s->frameCount - 1) ++s->frame;
    } else if (s->frame > 0) {
        --s->frame;
    }
    return blit_frame(s, s->x, s->y, s->frame, clip);
}

}  // namespace

Sprite* panel_press(Display* d, int x, int y)
{
    // The hit test is a bit test, kind & 5, and the first match in list order wins; bitmaps (kind
    // 0) never match.
    Sprite* s = sprite_find_at_kind(d, x, y, kPanelHitMask);
    if (s && s->kind == kSpriteButton) {
        s->pressed = true;
        s->visible = true;
    }
    return s;
}

int panel_release(Display* d, Sprite* pressed, int x, int y)
{
    if (!pressed) return 0;
    pressed->pressed = false;
    pressed->visible = true;
    Sprite* at = sprite_find_at_kind(d, x, y, kPanelHitMask);
    return at && at->id == pressed->id;
}

void panel_draw(Display* d)
{
    if (!d) return;
    for (Sprite* s = d->spriteHead; s; s = s->next) {
        if (!s->visible || s->level >= 255) continue;
        switch (s->kind) {
        case kSpriteBitmap:
            blit_frame_fast(s, s->x, s->y, 0, d->screenRect);
            break;
        case kSpriteButton:
            draw_button(s, d->screenRect);
            break;
        case kSpriteProgressBar:
            blit_frame_fast(s, s->x, s->y, 0, d->screenRect);
            // Frame 0, the empty bar, goes down first, and the fill of frame 1 is then drawn over
            // it.
            blit_frame_partial(s, s->x, s->y, s->bar.fill, 1, d->screenRect);
            break;
        default:
            break;
        }
        s->visible = true;
    }
}
