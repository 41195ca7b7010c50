// layout.cpp -- breaking a prepared Document into lines and cutting it into columns
#include "documents/layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/document.h"
#include "base/failure.h"
#include "base/text.h"
#include "display/display.h"
#include "documents/block_tags.h"
#include "documents/document_load.h"
#include "documents/layout_internal.h"
#include "markup/bml.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace {

// The one state record of the layout: the font last selected, shared by prepare and layout.
struct LayoutState {
    Sprite* currentFont = nullptr;
    // The y of each anchor by name, for the anchor list named here: a page of many SECTIONs
    // would otherwise search the whole list for every new one.
    const StringList* indexedAnchors = nullptr;
    std::unordered_map<std::string, std::int32_t> anchorY;
};

// Process-wide: the working state of the one layout under way, not of a run.
LayoutState state;

// What the layout carries from item to item while it lays one Document out; nothing of it
// outlives doc_layout, which starts it afresh.
struct LayoutCursor {
    Document* doc;
    Item* lineItems[kDocLineItems];  // the line being filled
    std::int32_t lineItemCount;
    std::int32_t lineLeft;
    std::int32_t lineRight;
    std::int32_t lineRemaining;
    std::int32_t align;  // kLineAlign*
    std::int32_t penY;   // top of the line being filled
    std::int32_t regionLeft;
    std::int32_t regionRight;
    std::int32_t regionStay;  // the STAY value of the PAGE region, as written
    Item* floatItem;          // the picture text flows beside, or null
    std::int32_t floatEnd;    // the y below which the float ends; -1 without one
    Item* lastText;
    bool preMode;
    bool openLink;
    bool linkHasImage;
    char* openLinkTarget;
    char* openLinkDescription;
};

// Positions are 32-bit screen coordinates: they wrap instead of overflowing (no undefined
// behaviour on a hostile page, and the same places on every build).
std::int32_t add32(std::int32_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t clamp32(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

// Line edges and room come from page values (PAGE START/END, picture spacing) that may be
// anything: differences are taken in 64 bits and saturate instead of overflowing.
std::int32_t sub32(std::int64_t a, std::int64_t b)
{
    return clamp32(a - b);
}

std::int32_t space_advance(const Item* item)
{
    return item->font ? item->font->font.advance : 0;
}

void add_link(LayoutCursor& c, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              const Item* opener)
{
    // Past the table the rest of the page is simply not clickable.
    if (c.doc->linkCount >= kDocMaxLinks) return;
    DocLink& l = c.doc->links[c.doc->linkCount++];
    l.left = left;
    l.top = top;
    l.right = right;
    l.bottom = bottom;
    l.target = item_link_target(opener);
    l.description = item_link_description(opener);
    l.reserved = 0;
    l.image = opener->imageLink;
    l.fixed = c.regionStay;
}

// What an item adds after its width: the space advance of a run with spaceAfter; for a tag half
// its spacing while positioning and all of it while measuring.
std::int64_t extra(const Item* item, bool measuring, bool byPicture)
{
    bool tag = byPicture ? item_picture(item) != nullptr : item->kind == kItemTag;
    if (tag) return measuring ? item_spacing(item) : item_spacing(item) >> 1;
    return item->spaceAfter ? space_advance(item) : 0;
}

// The float text flows beside has ended: the line gets the region's edges back, and the picture
// is centred against the text that flowed beside it.
void end_float(LayoutCursor& c)
{
    c.lineLeft = c.regionLeft;
    c.lineRight = sub32(c.regionRight, c.doc->imageSpacing);
    c.lineRemaining = sub32(c.lineRight, c.lineLeft);
    c.floatEnd = -1;
    if (c.floatItem) {
        Item* f = c.floatItem;
        f->y = add32(f->y, (static_cast<std::int64_t>(c.penY) - f->height - f->y) >> 1);
        c.floatItem = nullptr;
    }
}

void finish_line(LayoutCursor& c)
{
    int count = c.lineItemCount;
    if (count <= 0) return;
    std::int32_t w = sub32(c.lineRight, c.lineLeft);
    c.lineRemaining = w;
    std::int32_t h = 0;
    for (int i = 0; i < count; ++i)
        if (c.lineItems[i]->height > h) h = c.lineItems[i]->height;
    Item** items = c.lineItems;
    if (static_cast<std::int64_t>(c.penY) + h > 0) {
        std::int64_t first = 0;
        if (c.align == kLineAlignRight) {
            std::int64_t measured = 0;
            for (int i = 0; i < count; ++i) {
                measured += items[i]->width;
                if (i < count - 1) measured += extra(items[i], true, true);
            }
            first = w - measured;
        } else if (c.align == kLineAlignCenter) {
            std::int64_t measured = 0;
            for (int i = 0; i < count; ++i)
                measured += static_cast<std::int64_t>(items[i]->width) + extra(items[i], true, true);
            // A cut word with its space is wider than its room: half the excess goes to each
            // side (an unsigned shift would throw the line some 2^31 pixels off the page).
            first = (w - measured) >> 1;
        }
        std::uint32_t gap = 0, acc = 0;
        if (c.align == kLineAlignJustify) {
            if (!items[count - 1]->spaceAfter) items[count - 1]->spaceAfter = true;
            std::uint32_t k = 0;
            std::int64_t sum = 0;
            for (int i = 0; i < count; ++i) {
                if (items[i]->spaceAfter) ++k;
                sum += items[i]->width;
            }
            // 16.16 fixed point in 32 unsigned bits: the gaps of a justified line add up to its width
            // with the same rounding on every line.
            std::uint32_t free = static_cast<std::uint32_t>(w - sum) * 65536u;
            gap = k < 2 ? free : free / (k - 1);
        }
        std::int64_t offset = first;
        Item* opener = nullptr;
        std::int32_t openLeft = 0;
        for (int i = 0; i < count; ++i) {
            Item* item = items[i];
            std::int64_t at;
            if (c.align == kLineAlignJustify) {
                at = acc >> 16;
                item->x = add32(c.lineLeft, at);
                acc += static_cast<std::uint32_t>(item->width) * 65536u;
                if (item->spaceAfter && i < count - 1) acc += gap;
            } else {
                at = offset;
                bool tag = item->kind == kItemTag;
                item->x = add32(c.lineLeft, at + (tag ? item_spacing(item) >> 1 : 0));
                offset += static_cast<std::int64_t>(item->width) + extra(item, false, false);
            }
            item->y = add32(c.penY, static_cast<std::int64_t>(h) - item->height);
            if (!opener && item->inLink) {
                opener = item;
                openLeft = add32(c.lineLeft, at);
            }
            if (opener) {
                const Item* next = i < count - 1 ? items[i + 1] : nullptr;
                // Compared as the same string object, so two LINK tags never share a rectangle.
                if (!next || !next->inLink || item_link_target(next) != item_link_target(opener)) {
                    add_link(c, openLeft, c.penY, add32(c.lineLeft, at + item->width), add32(c.penY, h), opener);
                    opener = nullptr;
                }
            }
        }
    }
    Item* firstItem = items[0];
    c.lineItemCount = 0;
    c.penY = add32(c.penY, h);
    if (c.penY > c.doc->documentHeight && c.regionStay == 0) c.doc->documentHeight = c.penY;
    if (c.floatEnd != -1 && c.floatEnd < c.penY) end_float(c);
    if (c.doc->lineCount < kDocMaxLines) {
        c.doc->lineHeight[c.doc->lineCount] = h;
        c.doc->lineFirstItem[c.doc->lineCount++] = firstItem;
    } else {
        // Lines past the table are still laid out, but the page can no longer be cut into columns.
        c.doc->twoColumnsPossible = false;
    }
}

void append_to_line(LayoutCursor& c, Item* item, std::int32_t advance)
{
    // A full line table finishes the line early; the item opens the next one.
    if (c.lineItemCount >= kDocLineItems) finish_line(c);
    c.lineItems[c.lineItemCount++] = item;
    c.lineRemaining = sub32(c.lineRemaining, advance);
}

// The line edges a float leaves beside itself, from the edges the line has now.
struct FloatEdges {
    std::int32_t left;
    std::int32_t right;
};

FloatEdges float_edges(const LayoutCursor& c, const Item* item, std::int32_t w)
{
    std::int32_t half = item_spacing(item) >> 1;
    if (item->align == kItemAlignLeft)
        return {clamp32(static_cast<std::int64_t>(c.regionLeft) + w + half), sub32(c.regionRight, c.doc->imageSpacing)};
    return {c.regionLeft, clamp32(static_cast<std::int64_t>(c.lineRight) - w - half)};
}

// Text flows beside the float from here until the line below its bottom; at the very top a
// float keeps the place it had.
void set_float(LayoutCursor& c, Item* item, FloatEdges edges, std::int32_t used, std::int32_t x)
{
    if (item_picture(item) && c.penY != 0) {
        item->x = x;
        item->y = c.penY;
    }
    c.lineLeft = edges.left;
    c.lineRight = edges.right;
    c.lineRemaining = sub32(sub32(edges.right, edges.left), used);
    c.floatEnd = add32(c.penY, item->height);
    c.floatItem = item;
}

// A float with no room for text beside it stands alone on a line at the region's left edge, cut
// to the region when wider: page drawing clips the picture to that box, so it never covers the
// next column. The line edges it found are kept for the text after it.
void place_lone_float(LayoutCursor& c, Item* item, std::int32_t w)
{
    finish_line(c);
    const bool floatOpen = c.floatEnd != -1;
    const std::int32_t left = c.lineLeft, right = c.lineRight;
    const int align = c.align;
    const std::int32_t region = sub32(c.regionRight, c.regionLeft);
    const std::int32_t margin = std::clamp<std::int32_t>(item_spacing(item) >> 1, 0, std::max(region, 0));
    item->width = std::clamp<std::int32_t>(sub32(region, margin), 0, std::max(item->width, 0));
    c.lineLeft = c.regionLeft;
    c.lineRight = c.regionRight;
    c.align = kLineAlignLeft;
    append_to_line(c, item, w);
    finish_line(c);
    item->x = add32(c.regionLeft, margin);
    c.align = align;
    // Unless that line ended an earlier float (which restores the edges), the edges stay as found.
    if (!floatOpen || c.floatEnd != -1) {
        c.lineLeft = left;
        c.lineRight = right;
    }
    c.lineRemaining = sub32(c.lineRight, c.lineLeft);
}

void place_float(LayoutCursor& c, Item* item, std::int32_t w);

// A float while another still narrows the line: beside it when there is room, the line narrowed
// by both until the lower one ends; otherwise below it, as a float clears another, so that no
// two pictures (and no text and a picture) lie on each other.
void place_second_float(LayoutCursor& c, Item* item, std::int32_t w)
{
    const bool left = item->align == kItemAlignLeft;
    const std::int32_t half = item_spacing(item) >> 1;
    const std::int32_t used = sub32(sub32(c.lineRight, c.lineLeft), c.lineRemaining);
    const FloatEdges edges = left ? FloatEdges{clamp32(static_cast<std::int64_t>(c.lineLeft) + w + half), c.lineRight}
                                  : FloatEdges{c.lineLeft, clamp32(static_cast<std::int64_t>(c.lineRight) - w - half)};
    if (static_cast<std::int64_t>(sub32(sub32(edges.right, edges.left), used)) - w >= 0) {
        Item* earlier = c.floatItem;
        const std::int32_t earlierEnd = c.floatEnd;
        set_float(c, item, edges, used, left ? add32(c.lineLeft, half) : add32(edges.right, half));
        // The lower of the two ends the narrowing, and is the one centred then.
        if (earlierEnd > c.floatEnd) {
            c.floatEnd = earlierEnd;
            c.floatItem = earlier;
        }
        return;
    }
    finish_line(c);
    if (c.floatItem && c.floatEnd != -1 && c.floatEnd > c.penY) {
        c.penY = c.floatEnd;
        end_float(c);
    }
    place_float(c, item, w);
}

void place_float(LayoutCursor& c, Item* item, std::int32_t w)
{
    // A float still narrowing the line below the pen.
    if (c.floatItem && c.floatEnd != -1 && c.floatEnd > c.penY) {
        place_second_float(c, item, w);
        return;
    }
    const bool left = item->align == kItemAlignLeft;
    const std::int32_t half = item_spacing(item) >> 1;
    std::int32_t used = sub32(sub32(c.lineRight, c.lineLeft), c.lineRemaining);
    FloatEdges edges = float_edges(c, item, w);
    std::int32_t room = sub32(edges.right, edges.left);
    // Room beside it for its own width again: placed where the line is, as it always was.
    if (static_cast<std::int64_t>(sub32(room, used)) - w >= 0) {
        set_float(c, item, edges, used, left ? add32(c.lineLeft, half) : add32(edges.right, half));
        return;
    }
    // Otherwise a float that fits its region goes to the region's edge with the text beside it,
    // on this line when the text already on it still fits there, else on the next one.
    if (w <= sub32(c.regionRight, c.regionLeft)) {
        if (used > room && c.lineItemCount > 0) {
            finish_line(c);
            used = sub32(sub32(c.lineRight, c.lineLeft), c.lineRemaining);
            edges = float_edges(c, item, w);
            room = sub32(edges.right, edges.left);
        }
        if (room > 0 && used <= room) {
            set_float(c, item, edges, used, left ? add32(c.regionLeft, half) : add32(edges.right, half));
            return;
        }
    }
    place_lone_float(c, item, w);
}

void place_item(LayoutCursor& c, Item* item)
{
    for (;;) {
        if (!item->font) item->font = state.currentFont;
        // As a byte, as it always was stored: only a STAY of 1 (mod 256) is fixed.
        item->stay = static_cast<std::uint8_t>(c.regionStay) == 1;
        std::int32_t w = item->width;
        if (item->kind == kItemText) {
            if (item->spaceAfter) w = clamp32(static_cast<std::int64_t>(w) + space_advance(item));
            c.lastText = item;
        } else {
            w = clamp32(static_cast<std::int64_t>(w) + item_spacing(item));
        }
        item->inLink = c.openLink != 0;
        item->imageLink = c.linkHasImage != 0;
        // Outside what the parser saw as a LINK the link is always closed, so an item without
        // a link part loses nothing here.
        if (ItemLinkPart* link = item_link_part(item)) {
            link->linkTarget = c.openLinkTarget;
            link->linkDescription = c.openLinkDescription;
        }
        if (item->kind == kItemTag && item->align != kItemAlignInline) {
            place_float(c, item, w);
            return;
        }
        std::int32_t room = sub32(c.lineRight, c.lineLeft);
        if (static_cast<std::int64_t>(c.lineRemaining) - w < 0) {
            if (w > room) {
                // Wider than an empty line: cut to the line and put alone on it.
                item->width = room;
                append_to_line(c, item, w);
                finish_line(c);
                return;
            }
            if (c.lineItemCount > 0) {
                finish_line(c);
                continue;
            }
            // An empty line has all its room, so this is not reached; never loop on it.
        }
        append_to_line(c, item, w);
        return;
    }
}

void index_anchors(const LayoutCursor& c);

// The y of the first anchor of this name, or null.
const std::int32_t* find_anchor(const LayoutCursor& c, const char* name)
{
    if (!c.doc->anchors) return nullptr;
    index_anchors(c);
    auto found = state.anchorY.find(name);
    return found == state.anchorY.end() ? nullptr : &found->second;
}

void open_page(LayoutCursor& c, Item* item, int width)
{
    finish_line(c);
    c.regionStay = 0;
    std::int32_t y = c.penY;
    for (Attribute* a = item_attributes(item); a; a = a->next) {
        if (!a->value) continue;
        if (attribute_named(a, "START")) {
            c.regionLeft = clamp32(static_cast<std::int64_t>(text_to_int(a->value)) * width / 100);
        } else if (attribute_named(a, "END")) {
            c.regionRight = clamp32(static_cast<std::int64_t>(text_to_int(a->value)) * width / 100);
        } else if (attribute_named(a, "Y")) {
            if (a->value[0] == '#') {
                const std::int32_t* found = find_anchor(c, a->value);
                if (found) y = *found;
            } else {
                y = text_to_int(a->value);
            }
        } else if (attribute_named(a, "STAY")) {
            c.regionStay = text_to_int(a->value);
            if (c.regionStay == 1) c.doc->stay = true;
        }
    }
    c.penY = y;
    if (c.regionRight < c.regionLeft) {
        std::int32_t t = c.regionRight;
        c.regionRight = c.regionLeft;
        c.regionLeft = t;
    }
    c.lineLeft = c.regionLeft;
    c.lineRight = c.regionRight;
    c.lineRemaining = sub32(c.regionRight, c.regionLeft);
    c.lineItemCount = 0;
    // 0, not -1: the first line below y 0 restores the edges, narrowing the right one.
    c.floatEnd = 0;
    c.preMode = false;
}

// 0 when the dots do not fit: the layout then fails.
int open_dots(LayoutCursor& c, Item* item)
{
    std::int64_t s = 0;
    // The space after the last run before the closing tag ends the line unseen: it may hang past
    // the edge, so that the text itself ends there.
    std::int64_t hang = 0;
    for (Item* i = item->next; i && !is_tag(i, TAG_DOTS); i = i->next) {
        s += i->width;
        hang = 0;
        if (i->spaceAfter) {
            hang = i->font ? i->font->font.advance : (state.currentFont ? state.currentFont->font.advance : 0);
            s += hang;
        }
        if (i->kind != kItemText) hang = 0;
    }
    Item* last = c.lastText;
    std::int64_t room = c.lineRemaining;
    if (last && !last->spaceAfter) {
        last->spaceAfter = true;
        // The space it gains on this line was not taken from the room when it was placed.
        for (int i = 0; i < c.lineItemCount; ++i)
            if (c.lineItems[i] == last) room -= space_advance(last);
    }
    // A picture on a left-aligned line takes its whole spacing from the room but moves the text
    // after it by half of it: what that leaves at the end of the line is the dots' too.
    if (c.align == kLineAlignLeft)
        for (int i = 0; i < c.lineItemCount; ++i)
            if (c.lineItems[i]->kind == kItemTag)
                room += item_spacing(c.lineItems[i]) - (item_spacing(c.lineItems[i]) >> 1);
    // Measured in the font the dots are drawn in, with the space that follows them, so that
    // dots, space and text end exactly at the line's right edge: a right-aligned number is whole
    // and lines up with the numbers above it.
    const Sprite* dotFont = state.currentFont;
    std::int64_t d = text_width(dotFont, ".");
    if (d == 0) d = 1;
    const std::int64_t gap = dotFont ? dotFont->font.advance : 0;
    const std::int64_t free = room + hang - s;
    if (free < 0) {
        // The page cannot go into these columns; the rest is still laid out (this line without
        // dots), so that a one-column layout, the caller's fall-back, is never left half done.
        c.doc->twoColumns = false;
        c.doc->twoColumnsPossible = false;
        return 0;
    }
    c.lineRemaining = clamp32(room + hang);
    std::int64_t n = free - gap < 0 ? 0 : (free - gap) / d;
    // Far wider than any view: more dots would only cost memory.
    if (n > 65535) n = 65535;
    if (n == 0) {
        // No room for a dot: a blank as wide as what is left still puts the text at the edge.
        if (free > 0 && doc_insert_filler(c.doc, item, ' ', 1, state.currentFont, nullptr)) {
            item->next->width = clamp32(free);
            item->next->spaceAfter = false;
        }
        return 1;
    }
    if (doc_insert_filler(c.doc, item, '.', static_cast<int>(n), state.currentFont,
                          last ? item_visited_font(last) : nullptr) &&
        n < 65535) {
        // Less than a dot is left: the gap after the last piece takes it.
        Item* lastPiece = item->next;
        while (!lastPiece->spaceAfter && lastPiece->next && lastPiece->next->state == kItemStateFiller)
            lastPiece = lastPiece->next;
        std::int64_t drawn = 0;
        for (const Item* p = item->next; p != lastPiece->next; p = p->next) drawn += p->width;
        const std::int64_t slack = free - gap - drawn;
        if (slack > 0) lastPiece->width = clamp32(lastPiece->width + slack);
    }
    return 1;
}

// Makes the index describe doc's anchor list; rebuilt (first y of a name kept) when another
// list was indexed last.
void index_anchors(const LayoutCursor& c)
{
    if (state.indexedAnchors == c.doc->anchors) return;
    state.anchorY.clear();
    state.indexedAnchors = c.doc->anchors;
    for (const StringEntry* a = c.doc->anchors ? c.doc->anchors->first : nullptr; a; a = a->next)
        state.anchorY.emplace(a->text, a->anchorY);
}

void add_anchor(LayoutCursor& c, const char* name)
{
    if (!c.doc->anchors) {
        c.doc->anchors = string_list_create();
        // A new list may sit where a freed one was indexed.
        state.indexedAnchors = nullptr;
    }
    if (!c.doc->anchors) return;
    index_anchors(c);
    // The first y of a name wins.
    if (state.anchorY.count(name)) return;
    StringEntry* entry = string_list_add(c.doc->anchors, name, std::strlen(name));
    if (!entry) return;
    entry->anchorY = c.penY;
    state.anchorY.emplace(name, entry->anchorY);
}

}  // namespace

Sprite* layout_current_font()
{
    return state.currentFont;
}

void layout_select_font(Sprite* font)
{
    state.currentFont = font;
}

void layout_reset()
{
    state = LayoutState{};
}

int doc_layout(Document* doc, int width, Failure* failure)
{
    if (!doc) return 0;
    doc->lineCount = doc->documentHeight = 0;
    doc_remove_fillers(doc);
    doc->stay = false;
    LayoutCursor c{};
    c.doc = doc;
    c.regionRight = c.lineRight = width;
    c.floatEnd = -1;
    c.lineRemaining = c.lineRight - c.lineLeft;
    // Not recorded with the Document: the default white font outlives every page.
    Display* d = display_current();
    state.currentFont = sprite_find_colored(d, kLayoutDefaultFont, 0xFFFFFF);
    if (!state.currentFont) state.currentFont = font_add(d, kLayoutDefaultFont, kLayoutDefaultFont, 0xFFFFFF, failure);
    if (!state.currentFont && failure && *failure) return 0;

    bool dotsFailed = false;
    for (Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind == kItemText) {
            state.currentFont = item->font;
            place_item(c, item);
            if (c.preMode && item->breakAfter) finish_line(c);
            continue;
        }
        if (item->kind != kItemTag) continue;
        bool open = tag_opening(item);
        if (const BlockTagRule* rule = block_tag_rule(item->tag)) {
            block_tag_apply(*rule, open, BlockWalk::Layout, c.align, c.preMode, [&c] { finish_line(c); });
            continue;
        }
        switch (item->tag) {
        case TAG_FONT:
            state.currentFont = item->font;
            break;
        case TAG_LINE:
            if (c.align == kLineAlignJustify) c.align = kLineAlignLeft;
            if (c.lineItemCount) finish_line(c);
            if (doc_insert_filler(doc, item, '_', 1, state.currentFont, nullptr)) {
                item = item->next;
                place_item(c, item);
                finish_line(c);
            }
            break;
        case TAG_IMG:
        case TAG_ANIM:
            c.linkHasImage = true;
            place_item(c, item);
            break;
        case TAG_LINK:
            if (open) {
                c.openLinkDescription = nullptr;
                c.linkHasImage = false;
                for (Attribute* a = item_attributes(item); a; a = a->next) {
                    if (attribute_named(a, "NAME")) {
                        c.openLink = true;
                        c.openLinkTarget = a->value;
                    } else if (attribute_named(a, "DESC")) {
                        c.openLinkDescription = a->value;
                    }
                }
            } else {
                c.openLink = false;
                c.openLinkTarget = c.openLinkDescription = nullptr;
                c.linkHasImage = false;
            }
            break;
        case TAG_SECTION:
            for (Attribute* a = item_attributes(item); a; a = a->next)
                if (attribute_named(a, "NAME") && a->value) add_anchor(c, a->value);
            break;
        case TAG_DOTS:
            if (!open) finish_line(c);
            else if (!open_dots(c, item)) dotsFailed = true;
            break;
        case TAG_PAGE:
            if (open) open_page(c, item, width);
            break;
        default:
            break;
        }
    }
    finish_line(c);
    return dotsFailed ? 0 : 1;
}

int doc_reset_layout(Document* doc)
{
    if (!doc) return 0;
    doc->linkCount = doc->lineCount = doc->documentHeight = 0;
    string_list_destroy(doc->anchors);
    doc->anchors = nullptr;
    // Columns of an earlier two-column layout must not outlive it in one-column mode.
    doc->columnCount = 0;
    doc->columnTop[0] = 0;
    doc->columnFirstItem[0] = nullptr;
    return 1;
}

int doc_paginate(Document* doc)
{
    if (!doc || !doc->twoColumnsPossible) return 0;
    int i = 0, m = 0;
    doc->columnCount = 0;
    Item** lines = doc->lineFirstItem;
    while (i < doc->lineCount) {
        if (m >= kDocMaxColumns - 1) {
            // No room for another column and the end marker: stay in one column.
            doc->columnCount = 0;
            doc->columnTop[0] = 0;
            doc->columnFirstItem[0] = nullptr;
            doc->twoColumns = false;
            doc->twoColumnsPossible = false;
            return 0;
        }
        std::int32_t top = lines[i]->y;
        doc->columnTop[m] = top;
        doc->columnFirstItem[m] = lines[i];
        ++i;
        // Unsigned on purpose: a line above the column's top (a PAGE moved up) opens a new column.
        while (i < doc->lineCount && static_cast<std::uint32_t>(lines[i]->y) +
                                             static_cast<std::uint32_t>(doc->lineHeight[i]) -
                                             static_cast<std::uint32_t>(top) <=
                                         static_cast<std::uint32_t>(doc->viewHeight))
            ++i;
        if (i < doc->lineCount) doc->columnBottom[m] = add32(lines[i]->y, doc->lineHeight[i]);
        ++m;
        ++doc->columnCount;
    }
    doc->columnFirstItem[m] = nullptr;
    doc->twoColumns = true;
    return 1;
}

int doc_lay_out_columns(Document* doc, int width, int tryTwoColumns, Failure* failure)
{
    if (!doc) return 0;
    doc_reset_layout(doc);
    if (tryTwoColumns) {
        // A pagination that fails leaves no columns to show: one column then, as after a failed layout.
        if (doc_layout(doc, width >> 1, failure) == 1 && !doc->stay && doc_paginate(doc) == 1) {
            doc->twoColumns = true;
            return 1;
        }
        if (failure && *failure) return 0;
        doc_reset_layout(doc);
    }
    doc_layout(doc, width, failure);
    doc->twoColumns = false;
    return 0;
}

int doc_lay_out_view(Document* doc, int x, int y, int width, int height, int tryTwoColumns, Failure* failure)
{
    if (!doc) return 0;
    doc_set_view(doc, 0, 0, x, y, width, height);
    if (!doc_prepare(doc, failure) && failure && *failure) return 0;
    // A page that cannot go into columns is not laid out at half width at all: that attempt
    // would only leave its traces (dots measured for the half width) in the one-column page.
    return doc_lay_out_columns(doc, width, tryTwoColumns && doc->twoColumnsPossible, failure);
}

int doc_insert_filler(Document* doc, Item* after, char character, int count, Sprite* font, Sprite* visitedFont)
{
    if (!doc || !after || !font || count <= 0) return 0;
    // A text draws at most kTextMaxLength bytes, so a longer filler is a row of pieces glued
    // together (no space between them), drawn as one run would be.
    Item* previous = after;
    for (int left = count; left > 0;) {
        int n = std::min(left, kTextMaxLength);
        // With a link part: a filler sits in the line of whatever surrounds it.
        Item* filler = item_insert_after(doc, previous, kItemPartLink, nullptr, static_cast<std::size_t>(n));
        if (!filler) return previous != after;
        left -= n;
        filler->kind = kItemText;
        filler->state = kItemStateFiller;
        filler->align = kItemAlignFiller;
        filler->spaceAfter = left == 0;
        std::memset(filler->text, character, static_cast<std::size_t>(n));
        filler->width = text_width(font, filler->text);
        filler->height = font->height;
        filler->font = font;
        item_link_part(filler)->visitedFont = visitedFont;
        previous = filler;
    }
    return 1;
}

void doc_remove_fillers(Document* doc)
{
    doc_remove_runs(doc, kItemStateFiller);
}
