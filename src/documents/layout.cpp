// layout.cpp -- preparing a Document, breaking it into lines and cutting it into columns
#include "documents/layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/document.h"
#include "base/memory.h"
#include "base/text.h"
#include "display/display.h"
#include "display/pixels.h"
#include "documents/document_load.h"
#include "markup/bml.h"
#include "settings/settings.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace {

constexpr int kPictureLevel = 257;
constexpr const char* kDefaultFont = "font1.bmp";

// The one state record of the layout: the font last selected, shared by prepare and layout.
struct LayoutState {
    Sprite* currentFont = nullptr;
    // The y of each anchor by name, for the anchor list named here: a page of many SECTIONs
    // would otherwise search the whole list for every new one.
    const StringList* indexedAnchors = nullptr;
    std::unordered_map<std::string, std::int32_t> anchorY;
};

LayoutState state;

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

bool is_tag(const Item* item, int tag)
{
    return item->kind == kItemTag && item->tag == tag;
}

bool opening(const Item* item)
{
    return item->state == kTagOpening;
}

bool named(const Attribute* a, const char* name)
{
    return a->name && std::strcmp(a->name, name) == 0;
}

std::int32_t space_advance(const Item* item)
{
    return item->font ? item->font->param1 : 0;
}

// ---- prepare ----

// The font of file in colour, found or built; built ones go with the Document.
Sprite* font_in_color(Document* doc, const char* file, std::int32_t color)
{
    Display* d = display_current();
    Sprite* f = sprite_find_colored(d, file, color);
    if (!f) {
        f = font_add(d, file, file, color, nullptr);
        doc_add_sprite(doc, f);
    }
    return f;
}

void prepare_text(Document* doc, Item* item, std::int32_t color)
{
    if (!state.currentFont) state.currentFont = font_in_color(doc, kDefaultFont, color);
    else if (state.currentFont->color != color) state.currentFont = font_in_color(doc, state.currentFont->name, color);
    Sprite* font = state.currentFont;
    item->font = font;
    // Only a run read inside a LINK has a link part, and only there is a link open.
    if (ItemLinkPart* link = item_link_part(item)) {
        link->visitedFont = nullptr;
        if (doc->openLink == 1 && settings().history == 1 && font)
            link->visitedFont = font_in_color(doc, font->name, static_cast<std::int32_t>(doc->visitedColor));
    }
    item->width = text_width(font, item->text);
    item->height = font ? font->height : 0;
    if (item->width > (doc->viewWidth >> 1)) doc->twoColumnsPossible = 0;
    item->align = kItemAlignLeft;
}

void prepare_font(Document* doc, Item* item, std::int32_t color)
{
    for (Attribute* a = item_attributes(item); a; a = a->next) {
        if (!named(a, "NAME") || !a->value) continue;
        Sprite* f = sprite_find_colored(display_current(), a->value, color);
        if (!f && std::strstr(a->value, ".bmp")) {
            f = font_add(display_current(), a->value, a->value, color, nullptr);
            doc_add_sprite(doc, f);
        }
        // A font that cannot be had leaves none: the next run falls back to the default font.
        state.currentFont = f;
        item->font = f;
    }
}

void prepare_picture(Document* doc, Item* item)
{
    Display* d = display_current();
    bool lowMemory = d && d->lowVideoMemory == 1;
    bool fromAnimation = item->tag == TAG_ANIM;
    // For good: from now on the item is laid out and drawn as a still picture.
    if (fromAnimation && lowMemory) item->tag = TAG_IMG;
    ItemTagPart* tag = item_tag_part(item);
    if (!tag) return;
    tag->picture = nullptr;
    item->width = item->height = 0;
    tag->transparent = false;
    doc->imageSpacing = 2;
    tag->spacing = 2;
    int loopMode = 0, delay = 1;
    const char* name = nullptr;
    for (Attribute* a = item_attributes(item); a; a = a->next) {
        if (!a->value) continue;
        if (named(a, "NAME")) {
            item->align = kItemAlignInline;
            name = a->value;
        } else if (named(a, "ALIGN")) {
            if (!std::strcmp(a->value, "none")) item->align = kItemAlignInline;
            else if (!std::strcmp(a->value, "left")) item->align = kItemAlignLeft;
            else if (!std::strcmp(a->value, "right")) item->align = kItemAlignRight;
        } else if (named(a, "I")) {
            if (!std::strcmp(a->value, "1")) tag->transparent = true;
        } else if (named(a, "S")) {
            doc->imageSpacing = tag->spacing = text_to_int(a->value);
        } else if (fromAnimation && named(a, "M")) {
            loopMode = text_to_int(a->value);
        } else if (fromAnimation && named(a, "F")) {
            delay = text_to_int(a->value);
        }
    }
    if (!name) return;
    // Still pictures are shared by name; every ANIM builds its own sprite.
    Sprite* p = fromAnimation ? nullptr : sprite_find(d, name);
    if (!p) {
        set_surfaces_in_system_memory(1);
        if (fromAnimation && !lowMemory)
            p = sprite_add_animation(d, name, name, 0, 0, tag->transparent, kPictureLevel, loopMode, delay, nullptr);
        else p = sprite_add_bitmap(d, name, name, 0, 0, tag->transparent, kPictureLevel, nullptr);
        set_surfaces_in_system_memory(0);
        doc_add_sprite(doc, p);
    }
    tag->picture = p;
    if (!p) return;
    p->visible = 0;
    item->width = p->width;
    item->height = p->height;
    if (item->width > (doc->viewWidth >> 1)) doc->twoColumnsPossible = 0;
}

// ---- layout ----

void add_link(Document* doc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              const Item* opener)
{
    // Past the table the rest of the page is simply not clickable.
    if (doc->linkCount >= kDocMaxLinks) return;
    DocLink& l = doc->links[doc->linkCount++];
    l.left = left;
    l.top = top;
    l.right = right;
    l.bottom = bottom;
    l.target = item_link_target(opener);
    l.description = item_link_description(opener);
    l.reserved = 0;
    l.image = static_cast<std::int8_t>(opener->imageLink);
    l.fixed = doc->regionStay;
}

// What an item adds after its width: the space advance of a run with spaceAfter; for a tag half
// its spacing while positioning and all of it while measuring.
std::int64_t extra(const Item* item, bool measuring, bool byPicture)
{
    bool tag = byPicture ? item_picture(item) != nullptr : item->kind == kItemTag;
    if (tag) return measuring ? item_spacing(item) : item_spacing(item) >> 1;
    return item->spaceAfter ? space_advance(item) : 0;
}

void finish_line(Document* doc)
{
    int count = doc->lineItemCount;
    if (count <= 0) return;
    std::int32_t w = sub32(doc->lineRight, doc->lineLeft);
    doc->lineRemaining = w;
    std::int32_t h = 0;
    for (int i = 0; i < count; ++i)
        if (doc->lineItems[i]->height > h) h = doc->lineItems[i]->height;
    Item** items = doc->lineItems;
    if (static_cast<std::int64_t>(doc->penY) + h > 0) {
        std::int64_t first = 0;
        if (doc->align == kLineAlignRight) {
            std::int64_t measured = 0;
            for (int i = 0; i < count; ++i) {
                measured += items[i]->width;
                if (i < count - 1) measured += extra(items[i], true, true);
            }
            first = w - measured;
        } else if (doc->align == kLineAlignCenter) {
            std::int64_t measured = 0;
            for (int i = 0; i < count; ++i)
                measured += static_cast<std::int64_t>(items[i]->width) + extra(items[i], true, true);
            // A cut word with its space is wider than its room: half the excess goes to each
            // side (an unsigned shift would throw the line some 2^31 pixels off the page).
            first = (w - measured) >> 1;
        }
        std::uint32_t gap = 0, acc = 0;
        if (doc->align == kLineAlignJustify) {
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
            if (doc->align == kLineAlignJustify) {
                at = acc >> 16;
                item->x = add32(doc->lineLeft, at);
                acc += static_cast<std::uint32_t>(item->width) * 65536u;
                if (item->spaceAfter && i < count - 1) acc += gap;
            } else {
                at = offset;
                bool tag = item->kind == kItemTag;
                item->x = add32(doc->lineLeft, at + (tag ? item_spacing(item) >> 1 : 0));
                offset += static_cast<std::int64_t>(item->width) + extra(item, false, false);
            }
            item->y = add32(doc->penY, static_cast<std::int64_t>(h) - item->height);
            if (!opener && item->inLink) {
                opener = item;
                openLeft = add32(doc->lineLeft, at);
            }
            if (opener) {
                const Item* next = i < count - 1 ? items[i + 1] : nullptr;
                // Compared as the same string object, so two LINK tags never share a rectangle.
                if (!next || !next->inLink || item_link_target(next) != item_link_target(opener)) {
                    add_link(doc, openLeft, doc->penY, add32(doc->lineLeft, at + item->width), add32(doc->penY, h),
                             opener);
                    opener = nullptr;
                }
            }
        }
    }
    Item* firstItem = items[0];
    doc->lineItemCount = 0;
    doc->penY = add32(doc->penY, h);
    if (doc->penY > doc->documentHeight && doc->regionStay == 0) doc->documentHeight = doc->penY;
    if (doc->floatEnd != -1 && doc->floatEnd < doc->penY) {
        doc->lineLeft = doc->regionLeft;
        doc->lineRight = sub32(doc->regionRight, doc->imageSpacing);
        doc->lineRemaining = sub32(doc->lineRight, doc->lineLeft);
        doc->floatEnd = -1;
        if (doc->floatItem) {
            Item* f = doc->floatItem;
            // Centres the picture against the text that flowed beside it.
            f->y = add32(f->y, (static_cast<std::int64_t>(doc->penY) - f->height - f->y) >> 1);
            doc->floatItem = nullptr;
        }
    }
    if (doc->lineCount < kDocMaxLines) {
        doc->lineHeight[doc->lineCount] = h;
        doc->lineFirstItem[doc->lineCount++] = firstItem;
    } else {
        // Lines past the table are still laid out, but the page can no longer be cut into columns.
        doc->twoColumnsPossible = 0;
    }
}

void append_to_line(Document* doc, Item* item, std::int32_t advance)
{
    // A full line table finishes the line early; the item opens the next one.
    if (doc->lineItemCount >= kDocLineItems) finish_line(doc);
    doc->lineItems[doc->lineItemCount++] = item;
    doc->lineRemaining = sub32(doc->lineRemaining, advance);
}

// The line edges a float leaves beside itself, from the edges the line has now.
struct FloatEdges {
    std::int32_t left;
    std::int32_t right;
};

FloatEdges float_edges(const Document* doc, const Item* item, std::int32_t w)
{
    std::int32_t half = item_spacing(item) >> 1;
    if (item->align == kItemAlignLeft)
        return {clamp32(static_cast<std::int64_t>(doc->regionLeft) + w + half),
                sub32(doc->regionRight, doc->imageSpacing)};
    return {doc->regionLeft, clamp32(static_cast<std::int64_t>(doc->lineRight) - w - half)};
}

// Text flows beside the float from here until the line below its bottom; at the very top a
// float keeps the place it had.
void set_float(Document* doc, Item* item, FloatEdges edges, std::int32_t used, std::int32_t x)
{
    if (item_picture(item) && doc->penY != 0) {
        item->x = x;
        item->y = doc->penY;
    }
    doc->lineLeft = edges.left;
    doc->lineRight = edges.right;
    doc->lineRemaining = sub32(sub32(edges.right, edges.left), used);
    doc->floatEnd = add32(doc->penY, item->height);
    doc->floatItem = item;
}

// A float with no room for text beside it stands alone on a line at the region's left edge, cut
// to the region when wider: page drawing clips the picture to that box, so it never covers the
// next column. The line edges it found are kept for the text after it.
void place_lone_float(Document* doc, Item* item, std::int32_t w)
{
    finish_line(doc);
    const bool floatOpen = doc->floatEnd != -1;
    const std::int32_t left = doc->lineLeft, right = doc->lineRight;
    const int align = doc->align;
    const std::int32_t region = sub32(doc->regionRight, doc->regionLeft);
    const std::int32_t margin = std::clamp<std::int32_t>(item_spacing(item) >> 1, 0, std::max(region, 0));
    item->width = std::clamp<std::int32_t>(sub32(region, margin), 0, std::max(item->width, 0));
    doc->lineLeft = doc->regionLeft;
    doc->lineRight = doc->regionRight;
    doc->align = kLineAlignLeft;
    append_to_line(doc, item, w);
    finish_line(doc);
    item->x = add32(doc->regionLeft, margin);
    doc->align = align;
    // Unless that line ended an earlier float (which restores the edges), the edges stay as found.
    if (!floatOpen || doc->floatEnd != -1) {
        doc->lineLeft = left;
        doc->lineRight = right;
    }
    doc->lineRemaining = sub32(doc->lineRight, doc->lineLeft);
}

void place_float(Document* doc, Item* item, std::int32_t w)
{
    const bool left = item->align == kItemAlignLeft;
    const std::int32_t half = item_spacing(item) >> 1;
    std::int32_t used = sub32(sub32(doc->lineRight, doc->lineLeft), doc->lineRemaining);
    FloatEdges edges = float_edges(doc, item, w);
    std::int32_t room = sub32(edges.right, edges.left);
    // Room beside it for its own width again: placed where the line is, as it always was.
    if (static_cast<std::int64_t>(sub32(room, used)) - w >= 0) {
        set_float(doc, item, edges, used, left ? add32(doc->lineLeft, half) : add32(edges.right, half));
        return;
    }
    // Otherwise a float that fits its region goes to the region's edge with the text beside it,
    // on this line when the text already on it still fits there, else on the next one.
    if (w <= sub32(doc->regionRight, doc->regionLeft)) {
        if (used > room && doc->lineItemCount > 0) {
            finish_line(doc);
            used = sub32(sub32(doc->lineRight, doc->lineLeft), doc->lineRemaining);
            edges = float_edges(doc, item, w);
            room = sub32(edges.right, edges.left);
        }
        if (room > 0 && used <= room) {
            set_float(doc, item, edges, used, left ? add32(doc->regionLeft, half) : add32(edges.right, half));
            return;
        }
    }
    place_lone_float(doc, item, w);
}

void place_item(Document* doc, Item* item)
{
    for (;;) {
        if (!item->font) item->font = state.currentFont;
        // As a byte, as it always was stored: only a STAY of 1 (mod 256) is fixed.
        item->stay = static_cast<std::uint8_t>(doc->regionStay) == 1;
        std::int32_t w = item->width;
        if (item->kind == kItemText) {
            if (item->spaceAfter) w = clamp32(static_cast<std::int64_t>(w) + space_advance(item));
            doc->lastText = item;
        } else {
            w = clamp32(static_cast<std::int64_t>(w) + item_spacing(item));
        }
        item->inLink = doc->openLink != 0;
        item->imageLink = doc->linkHasImage != 0;
        // Outside what the parser saw as a LINK the link is always closed, so an item without
        // a link part loses nothing here.
        if (ItemLinkPart* link = item_link_part(item)) {
            link->linkTarget = doc->openLinkTarget;
            link->linkDescription = doc->openLinkDescription;
        }
        if (item->kind == kItemTag && item->align != kItemAlignInline) {
            place_float(doc, item, w);
            return;
        }
        std::int32_t room = sub32(doc->lineRight, doc->lineLeft);
        if (static_cast<std::int64_t>(doc->lineRemaining) - w < 0) {
            if (w > room) {
                // Wider than an empty line: cut to the line and put alone on it.
                item->width = room;
                append_to_line(doc, item, w);
                finish_line(doc);
                return;
            }
            if (doc->lineItemCount > 0) {
                finish_line(doc);
                continue;
            }
            // An empty line has all its room, so this is not reached; never loop on it.
        }
        append_to_line(doc, item, w);
        return;
    }
}

void index_anchors(const Document* doc);

// The y of the first anchor of this name, or null.
const std::int32_t* find_anchor(const Document* doc, const char* name)
{
    if (!doc->anchors) return nullptr;
    index_anchors(doc);
    auto found = state.anchorY.find(name);
    return found == state.anchorY.end() ? nullptr : &found->second;
}

void open_page(Document* doc, Item* item, int width)
{
    finish_line(doc);
    doc->regionStay = 0;
    std::int32_t y = doc->penY;
    for (Attribute* a = item_attributes(item); a; a = a->next) {
        if (!a->value) continue;
        if (named(a, "START")) {
            doc->regionLeft = clamp32(static_cast<std::int64_t>(text_to_int(a->value)) * width / 100);
        } else if (named(a, "END")) {
            doc->regionRight = clamp32(static_cast<std::int64_t>(text_to_int(a->value)) * width / 100);
        } else if (named(a, "Y")) {
            if (a->value[0] == '#') {
                const std::int32_t* found = find_anchor(doc, a->value);
                if (found) y = *found;
            } else {
                y = text_to_int(a->value);
            }
        } else if (named(a, "STAY")) {
            doc->regionStay = text_to_int(a->value);
            if (doc->regionStay == 1) doc->stay = 1;
        }
    }
    doc->penY = y;
    if (doc->regionRight < doc->regionLeft) {
        std::int32_t t = doc->regionRight;
        doc->regionRight = doc->regionLeft;
        doc->regionLeft = t;
    }
    doc->lineLeft = doc->regionLeft;
    doc->lineRight = doc->regionRight;
    doc->lineRemaining = sub32(doc->regionRight, doc->regionLeft);
    doc->lineItemCount = 0;
    // 0, not -1: the first line below y 0 restores the edges, narrowing the right one.
    doc->floatEnd = 0;
    doc->preMode = 0;
}

// 0 when the dots do not fit: the layout then fails.
int open_dots(Document* doc, Item* item)
{
    std::int64_t s = 0;
    for (Item* i = item->next; i && !is_tag(i, TAG_DOTS); i = i->next) {
        s += i->width;
        if (i->spaceAfter) s += i->font ? i->font->param1 : (state.currentFont ? state.currentFont->param1 : 0);
    }
    Item* last = doc->lastText;
    if (last && !last->spaceAfter) last->spaceAfter = true;
    std::int64_t d = text_width(last ? last->font : nullptr, ".");
    if (d == 0) d = 1;
    std::int64_t n = ((doc->lineRemaining - s) - 4 * d) / d;
    if (n < 0) {
        // The page cannot go into these columns; the rest is still laid out (this line without
        // dots), so that a one-column layout, the caller's fall-back, is never left half done.
        doc->twoColumns = 0;
        doc->twoColumnsPossible = 0;
        return 0;
    }
    // Far wider than any view: more dots would only cost memory.
    if (n > 65535) n = 65535;
    doc_insert_filler(doc, item, '.', static_cast<int>(n), state.currentFont, last ? item_visited_font(last) : nullptr);
    return 1;
}

// Makes the index describe doc's anchor list; rebuilt (first y of a name kept) when another
// list was indexed last.
void index_anchors(const Document* doc)
{
    if (state.indexedAnchors == doc->anchors) return;
    state.anchorY.clear();
    state.indexedAnchors = doc->anchors;
    for (const StringEntry* a = doc->anchors ? doc->anchors->first : nullptr; a; a = a->next)
        state.anchorY.emplace(a->text, a->anchorY);
}

void add_anchor(Document* doc, const char* name)
{
    if (!doc->anchors) {
        doc->anchors = string_list_create();
        // A new list may sit where a freed one was indexed.
        state.indexedAnchors = nullptr;
    }
    if (!doc->anchors) return;
    index_anchors(doc);
    // The first y of a name wins.
    if (state.anchorY.count(name)) return;
    StringEntry* entry = string_list_add(doc->anchors, name, std::strlen(name));
    if (!entry) return;
    entry->anchorY = doc->penY;
    state.anchorY.emplace(name, entry->anchorY);
}

}  // namespace

Sprite* layout_current_font()
{
    return state.currentFont;
}

void layout_reset()
{
    state = LayoutState{};
}

int doc_prepare(Document* doc)
{
    if (!doc) return 0;
    doc->twoColumns = 0;
    doc->twoColumnsPossible = 1;
    doc->textColor = static_cast<std::uint32_t>(parse_color("#ffffff"));
    doc->linkColor = static_cast<std::uint32_t>(parse_color("#8f8f8f"));
    doc->visitedColor = static_cast<std::uint32_t>(parse_color("#5f5f5f"));
    state.currentFont = nullptr;
    doc->openLink = 0;
    for (Item* item = doc->firstItem; item; item = item->next) {
        std::int32_t color = static_cast<std::int32_t>(doc->openLink == 1 ? doc->linkColor : doc->textColor);
        item->align = kItemAlignInline;
        if (item->kind == kItemText) {
            prepare_text(doc, item, color);
            continue;
        }
        if (item->kind != kItemTag) continue;
        switch (item->tag) {
        case TAG_FONT:
            prepare_font(doc, item, color);
            break;
        case TAG_IMG:
        case TAG_ANIM:
            prepare_picture(doc, item);
            break;
        case TAG_COLOR:
            for (Attribute* a = item_attributes(item); a; a = a->next) {
                if (!a->value) continue;
                std::uint32_t c = static_cast<std::uint32_t>(parse_color(a->value));
                if (named(a, "NAME") || named(a, "TEXT")) doc->textColor = c;
                else if (named(a, "LINK")) doc->linkColor = c;
                else if (named(a, "ULINK")) doc->visitedColor = c;
            }
            break;
        case TAG_LINK:
            if (!opening(item)) {
                doc->openLink = 0;
                break;
            }
            for (Attribute* a = item_attributes(item); a; a = a->next)
                if (named(a, "NAME")) doc->openLink = 1;
            break;
        case TAG_TITLE:
            for (Attribute* a = item_attributes(item); a; a = a->next) {
                if (!named(a, "NAME")) continue;
                doc->title = a->value;
                doc->titleWidth = 0;
                doc->titleScroll = 0;
            }
            break;
        case TAG_NP:
            doc->twoColumnsPossible = 0;
            break;
        default:
            break;
        }
    }
    return 1;
}

int doc_layout(Document* doc, int width)
{
    if (!doc) return 0;
    doc->lineCount = doc->preMode = doc->regionLeft = doc->lineLeft = doc->lineItemCount = 0;
    doc->penY = doc->documentHeight = 0;
    doc->floatItem = doc->lastText = nullptr;
    doc->regionRight = doc->lineRight = width;
    doc->floatEnd = -1;
    doc->align = doc->regionStay = doc->openLink = doc->linkHasImage = 0;
    doc->openLinkTarget = doc->openLinkDescription = nullptr;
    doc_remove_fillers(doc);
    doc->lineRemaining = doc->lineRight - doc->lineLeft;
    doc->stay = 0;
    // Not recorded with the Document: the default white font outlives every page.
    Display* d = display_current();
    state.currentFont = sprite_find_colored(d, kDefaultFont, 0xFFFFFF);
    if (!state.currentFont) state.currentFont = font_add(d, kDefaultFont, kDefaultFont, 0xFFFFFF, nullptr);

    bool dotsFailed = false;
    for (Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind == kItemText) {
            state.currentFont = item->font;
            place_item(doc, item);
            if (doc->preMode == 1 && item->breakAfter) finish_line(doc);
            continue;
        }
        if (item->kind != kItemTag) continue;
        bool open = opening(item);
        switch (item->tag) {
        case TAG_FONT:
            state.currentFont = item->font;
            break;
        case TAG_LINE:
            if (doc->align == kLineAlignJustify) doc->align = kLineAlignLeft;
            if (doc->lineItemCount) finish_line(doc);
            if (doc_insert_filler(doc, item, '_', 1, state.currentFont, nullptr)) {
                item = item->next;
                place_item(doc, item);
                finish_line(doc);
            }
            break;
        case TAG_R:
            finish_line(doc);
            doc->align = open ? kLineAlignRight : kLineAlignLeft;
            break;
        case TAG_C:
            finish_line(doc);
            doc->align = open ? kLineAlignCenter : kLineAlignLeft;
            break;
        case TAG_L:
            finish_line(doc);
            doc->align = kLineAlignLeft;
            break;
        case TAG_J:
            if (open) {
                finish_line(doc);
                doc->align = kLineAlignJustify;
            } else {
                // The last line of a justified paragraph is left-aligned.
                doc->align = kLineAlignLeft;
                finish_line(doc);
            }
            break;
        case TAG_B:
            finish_line(doc);
            break;
        case TAG_PRE:
            finish_line(doc);
            doc->preMode = open ? 1 : 0;
            break;
        case TAG_IMG:
        case TAG_ANIM:
            doc->linkHasImage = 1;
            place_item(doc, item);
            break;
        case TAG_LINK:
            if (open) {
                doc->openLinkDescription = nullptr;
                doc->linkHasImage = 0;
                for (Attribute* a = item_attributes(item); a; a = a->next) {
                    if (named(a, "NAME")) {
                        doc->openLink = 1;
                        doc->openLinkTarget = a->value;
                    } else if (named(a, "DESC")) {
                        doc->openLinkDescription = a->value;
                    }
                }
            } else {
                doc->openLink = 0;
                doc->openLinkTarget = doc->openLinkDescription = nullptr;
                doc->linkHasImage = 0;
            }
            break;
        case TAG_SECTION:
            for (Attribute* a = item_attributes(item); a; a = a->next)
                if (named(a, "NAME") && a->value) add_anchor(doc, a->value);
            break;
        case TAG_DOTS:
            if (!open) finish_line(doc);
            else if (!open_dots(doc, item)) dotsFailed = true;
            break;
        case TAG_PAGE:
            if (open) open_page(doc, item, width);
            break;
        default:
            break;
        }
    }
    finish_line(doc);
    return dotsFailed ? 0 : 1;
}

int doc_reset_layout(Document* doc)
{
    if (!doc) return 0;
    doc->linkCount = doc->lineCount = doc->preMode = doc->lineItemCount = 0;
    doc->penY = doc->documentHeight = 0;
    doc->floatEnd = -1;
    doc->floatItem = doc->lastText = nullptr;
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
    if (!doc || doc->twoColumnsPossible != 1) return 0;
    int i = 0, m = 0;
    doc->columnCount = 0;
    Item** lines = doc->lineFirstItem;
    while (i < doc->lineCount) {
        if (m >= kDocMaxColumns - 1) {
            // No room for another column and the end marker: stay in one column.
            doc->columnCount = 0;
            doc->columnTop[0] = 0;
            doc->columnFirstItem[0] = nullptr;
            doc->twoColumns = 0;
            doc->twoColumnsPossible = 0;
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
    doc->twoColumns = 1;
    return 1;
}

int doc_lay_out_columns(Document* doc, int width, int tryTwoColumns)
{
    if (!doc) return 0;
    doc_reset_layout(doc);
    if (tryTwoColumns) {
        // A pagination that fails leaves no columns to show: one column then, as after a failed layout.
        if (doc_layout(doc, width >> 1) == 1 && doc->stay != 1 && doc_paginate(doc) == 1) return doc->twoColumns = 1;
        doc_reset_layout(doc);
    }
    doc_layout(doc, width);
    doc->twoColumns = 0;
    return 0;
}

int doc_lay_out_view(Document* doc, int x, int y, int width, int height, int tryTwoColumns)
{
    if (!doc) return 0;
    doc_set_view(doc, 0, 0, x, y, width, height);
    doc_prepare(doc);
    // A page that cannot go into columns is not laid out at half width at all: that attempt
    // would only leave its traces (dots measured for the half width) in the one-column page.
    return doc_lay_out_columns(doc, width, tryTwoColumns && doc->twoColumnsPossible == 1);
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
