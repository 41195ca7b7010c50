// reading_fixture.cpp -- start-up state of the reading path for module tests
#include "reading_fixture.h"

#include "display/display.h"
#include "documents/layout.h"
#include "documents/visited.h"
#include "effects/focus.h"
#include "settings/settings.h"
#include "sprites/sprite.h"

void reset_reading_state()
{
    focus_module_reset();
    visited_reset();
    layout_reset();
    settings_reset();
}

void set_up_viewport(Display* d, int x, int y, int width, int height)
{
    d->viewportX = x;
    d->viewportY = y;
    d->viewportWidth = width;
    d->viewportHeight = height;
    // The rect holds edges, not a size: x 10 with width 100 gives a right edge of 110.
    d->viewportRect = Rect{x, y, x + width, y + height};
    // The two canvases differ only in name: each has the viewport's size, is keyed and sits at
    // level 102.
    sprite_add_canvas(d, "buf01", CanvasOptions{.width = width, .height = height, .keyed = true, .level = 102});
    sprite_add_canvas(d, "buf02", CanvasOptions{.width = width, .height = height, .keyed = true, .level = 102});
}
