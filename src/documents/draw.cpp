// draw.cpp -- drawing a laid-out Document's text runs and pictures into the current drawing target
#include "documents/draw.h"

#include <algorithm>
#include <cstdint>

#include "base/document.h"
#include "base/rect.h"
#include "documents/visited.h"
#include "markup/bml.h"
#include "settings/settings.h"
#include "sprites/blit.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace {

// Document and screen coordinates are added wide so that odd PAGE positions and shifts cannot
// overflow; what reaches the blitters wraps back to 32 bits.
std::int32_t narrow(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The view as a clip rectangle. Each call builds its own, because the blitters narrow it in place.
Rect view_clip(const Document* doc)
{
    return Rect{doc->viewX, doc->viewY, narrow(std::int64_t{doc->viewX} + doc->viewWidth),
                narrow(std::int64_t{doc->viewY} + doc->viewHeight)};
}

bool animated(const Sprite* picture)
{
    return picture && picture->kind == kSpriteAnimation;
}

bool animation_tag(const Item* item)
{
    return item->kind == kItemTag && animated(item_picture(item));
}

// A link already read takes its visited font; only runs prepared while history was on have one,
// and switching history off afterwards brings the link colour back.
Sprite* run_font(const Item* item)
{
    Sprite* visitedFont = item_visited_font(item);
    if (settings().history == 1 && item->inLink && visitedFont && visited_contains(item_link_target(item)) == 1)
        return visitedFont;
    return item->font;
}

// A picture (or a cut run) at screen x shows only within its item's columns: the layout cuts a
// picture wider than its column to the column, and the rest must not cover the text beside it.
// Rows stay the view's, because the layout never cuts a height. False when nothing of it can show.
bool item_clip(const Item* item, std::int64_t x, const Rect* view, Rect* out)
{
    const std::int64_t left = std::clamp<std::int64_t>(x, view->left, view->right);
    const std::int64_t right = std::clamp<std::int64_t>(x + item->width, view->left, view->right);
    *out = Rect{static_cast<std::int32_t>(left), view->top, static_cast<std::int32_t>(right), view->bottom};
    return left < right;
}

void draw_picture(const Item* item, std::int64_t x, std::int64_t y, int frame, const Rect* view)
{
    Rect clip;
    if (item_clip(item, x, view, &clip)) blit_frame(item_picture(item), narrow(x), narrow(y), frame, &clip);
}

// A run the layout cut to its line (a word or a PRE line wider than it) shows only within its
// cut width, as a picture does, so it never runs into the next column.
void draw_text(const Item* item, std::int64_t x, std::int64_t y, Rect* view)
{
    Sprite* font = run_font(item);
    if (item->width >= text_width(font, item->text)) {
        text_draw(font, item->text, narrow(x), narrow(y), view);
        return;
    }
    Rect clip;
    if (item_clip(item, x, view, &clip)) text_draw(font, item->text, narrow(x), narrow(y), &clip);
}

// Still content: a text run, or a tag's picture that is not animated, at its first frame.
void draw_still(const Item* item, std::int64_t x, std::int64_t y, Rect* clip)
{
    if (item->kind == kItemText) draw_text(item, x, y, clip);
    else if (item->kind == kItemTag && item_picture(item) && !animated(item_picture(item)))
        draw_picture(item, x, y, 0, clip);
}

void draw_animation(const Item* item, std::int64_t x, std::int64_t y, Rect* clip)
{
    draw_picture(item, x, y, item_picture(item)->frame, clip);
}

enum class ColumnPass { Still, Animations };

int draw_column(Document* doc, int column, int xOffset, ColumnPass pass)
{
    if (!doc || column < 0) return 0;
    // Unsigned like the column queries: column columnCount reaches only the end marker, an empty
    // walk; the marker also keeps every column reached within the tables.
    const auto m = static_cast<std::uint32_t>(column);
    const auto count = static_cast<std::uint32_t>(doc->columnCount);
    Item* item = m <= count && m < kDocMaxColumns ? doc->columnFirstItem[m] : nullptr;
    Item* end = m + 1 <= count && m + 1 < kDocMaxColumns ? doc->columnFirstItem[m + 1] : nullptr;
    if (!item) return 1;

    Rect clip = view_clip(doc);
    const std::int64_t top = doc->columnTop[m];
    const std::int64_t viewLeft = doc->viewX;
    const std::int64_t viewRight = viewLeft + doc->viewWidth;
    const std::int64_t originX = viewLeft + doc->shiftX + xOffset;
    const std::int64_t originY = std::int64_t{doc->viewY} + doc->shiftY;
    for (; item && item != end; item = item->next) {
        const std::int64_t x = originX + item->x;
        if (x >= viewRight || viewLeft >= x + item->width) continue;
        const std::int64_t y = item->stay ? item->y : item->y - top;
        // Equal to the height still counts: the walk ends only at the first item wholly below.
        if (y > doc->viewHeight) break;
        if (y + item->height <= 0) continue;
        if (pass == ColumnPass::Still) {
            draw_still(item, x, originY + y, &clip);
        } else if (animation_tag(item)) {
            draw_animation(item, x, originY + y, &clip);
            animation_step(item_picture(item));
        }
    }
    return 1;
}

}  // namespace

int doc_draw_column(Document* doc, int column, int xOffset)
{
    return draw_column(doc, column, xOffset, ColumnPass::Still);
}

int doc_draw_column_animations(Document* doc, int column, int xOffset)
{
    return draw_column(doc, column, xOffset, ColumnPass::Animations);
}

int doc_draw_scrolled(Document* doc, int scrollY)
{
    if (!doc) return 0;
    Rect clip = view_clip(doc);
    const std::int64_t originX = std::int64_t{doc->viewX} + doc->shiftX;
    const std::int64_t originY = std::int64_t{doc->viewY} + doc->shiftY;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (item->stay) continue;
        const std::int64_t y = std::int64_t{item->y} - scrollY;
        if (y + item->height <= 0 || y >= doc->viewHeight) continue;
        draw_still(item, originX + item->x, originY + y, &clip);
    }
    return 1;
}

int doc_draw_fixed_and_animations(Document* doc, int scrollY)
{
    if (!doc) return 0;
    Rect clip = view_clip(doc);
    const std::int64_t originX = std::int64_t{doc->viewX} + doc->shiftX;
    const std::int64_t originY = std::int64_t{doc->viewY} + doc->shiftY;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        const std::int64_t x = originX + item->x;
        if (item->stay) {
            const std::int64_t y = item->y;
            if (y + item->height <= 0 || y >= doc->viewHeight) continue;
            if (animation_tag(item)) {
                draw_animation(item, x, originY + y, &clip);
                animation_step(item_picture(item));
            } else {
                draw_still(item, x, originY + y, &clip);
            }
        } else if (animation_tag(item)) {
            const std::int64_t y = std::int64_t{item->y} - scrollY;
            if (y + item->height > 0 && y < doc->viewHeight) draw_animation(item, x, originY + y, &clip);
            // Stepped even out of view, so an animation scrolled back in has kept running.
            animation_step(item_picture(item));
        }
    }
    return 1;
}
