// panel.cpp -- panel drawing and hit tests
#include "sprites/panel.h"

#include "display/blit.h"
#include "display/display.h"
#include "platform/display_device.h"
#include "sprites/sprite.h"

namespace {

// The blitters answer 0 both for a lost surface and for a sprite clipped away; only the first
// is worth a restore, so the surfaces themselves are asked.
bool sprite_surface_lost(const Sprite* s)
{
    if (s->surface && s->surface->lost) return true;
    for (int i = 0; i < s->surfaceCount && i < kSpriteMaxSurfaces; ++i)
        if (s->surfaces[i] && s->surfaces[i]->lost) return true;
    const Display* d = s->display;
    return d && d->target && d->target->lost;
}

// Moves a button one step toward its pressed or normal look and draws it.
int draw_button(Sprite* s, Rect* clip)
{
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
    bool lost = false;
    for (Sprite* s = d->spriteHead; s; s = s->next) {
        if (!s->visible || s->level >= 255) continue;
        int drawn = 1;
        switch (s->kind) {
        case kSpriteBitmap:
            drawn = blit_frame_fast(s, s->x, s->y, 0, d->screenRect);
            break;
        case kSpriteButton:
            drawn = draw_button(s, d->screenRect);
            break;
        case kSpriteProgressBar:
            blit_frame_fast(s, s->x, s->y, 0, d->screenRect);
            drawn = blit_frame_partial(s, s->x, s->y, s->bar.fill, 1, d->screenRect);
            break;
        default:
            break;
        }
        if (!drawn && sprite_surface_lost(s)) lost = true;
        s->visible = true;
    }
    if (lost) display_restore(d);
}
