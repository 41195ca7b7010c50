// layout_resources.cpp -- preparing a Document: the fonts, pictures and animations its items
// use, their sizes, colours and the title
#include "documents/layout.h"

#include <cstdint>
#include <cstring>

#include "base/document.h"
#include "base/failure.h"
#include "base/text.h"
#include "display/display.h"
#include "display/pixels.h"
#include "documents/document_load.h"
#include "documents/layout_internal.h"
#include "markup/bml.h"
#include "settings/settings.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace {

constexpr int kPictureLevel = 257;

// What preparing carries from item to item: the colours in force, whether a link is open and
// where a font or picture that cannot be had is told (null: the run ends there).
struct PrepareCursor {
    bool openLink;
    std::uint32_t textColor;
    std::uint32_t linkColor;
    std::uint32_t visitedColor;
    Failure* failure;
};

// The font of file in colour, found or built; built ones go with the Document.
Sprite* font_in_color(Document* doc, const char* file, std::int32_t color, Failure* failure)
{
    Display* d = display_current();
    Sprite* f = sprite_find_colored(d, file, color);
    if (!f) {
        f = font_add(d, file, file, color, failure);
        if (f) doc_add_sprite(doc, f);
    }
    return f;
}

void prepare_text(Document* doc, const PrepareCursor& c, Item* item, std::int32_t color)
{
    // With no font selected (at the start of preparing, or after a FONT that could not be had),
    // the run takes the default font. A current font of another colour is swapped for the same
    // file in this colour, for example when a LINK opens and text turns to the link colour.
    Sprite* font = layout_current_font();
    if (!font) font = font_in_color(doc, kLayoutDefaultFont, color, c.failure);
    else if (font->color != color) font = font_in_color(doc, font->name, color, c.failure);
    // Selecting the recoloured font lets the next run of the same colour reuse it without a
    // lookup.
    layout_select_font(font);
    item->font = font;
    // Only a run read inside a LINK has a link part, and only there is a link open.
    if (ItemLinkPart* link = item_link_part(item)) {
        link->visitedFont = nullptr;
        // The visited font is only built when a link is open, the history setting is 1 and a font
        // was had; otherwise it stays null.
        if (c.openLink && settings().history == 1 && font)
            link->visitedFont = font_in_color(doc, font->name, static_cast<std::int32_t>(c.visitedColor), c.failure);
    }
    item->width = text_width(font, item->text);
    // font may be null when it could not be had; the run then has height 0.
    item->height = font ? font->height : 0;
    // A run wider than half the view cannot fit a half-width column: with viewWidth 640 the limit
    // is 320, so a run 321 wide rules out two columns.
    if (item->width > (doc->viewWidth >> 1)) doc->twoColumnsPossible = false;
    // Text overrides the inline alignment doc_prepare gave every item.
    item->align = kItemAlignLeft;
}

void prepare_font(Document* doc, Item* item, std::int32_t color, Failure* failure)
{
    // Each NAME attribute is taken in turn, so the last one decides the font. A name without
    // ".bmp" is only looked up, never built.
    for (Attribute* a = item_attributes(item); a; a = a->next) {
        if (!attribute_named(a, "NAME") || !a->value) continue;
        Sprite* f = sprite_find_colored(display_current(), a->value, color);
        if (!f && std::strstr(a->value, ".bmp")) {
            f = font_add(display_current(), a->value, a->value, color, failure);
            if (f) doc_add_sprite(doc, f);
        }
        // A font that cannot be had leaves none: the next run falls back to the default font.
        layout_select_font(f);
        item->font = f;
    }
}

void prepare_picture(Document* doc, Item* item, Failure* failure)
{
    Display* d = display_current();
    bool fromAnimation = item->tag == TAG_ANIM;
    ItemTagPart* tag = item_tag_part(item);
    if (!tag) return;
    // Cleared first, so a tag without NAME, or whose picture cannot be had, ends with no picture
    // and size 0.
    tag->picture = nullptr;
    item->width = item->height = 0;
    tag->transparent = false;
    // Every picture sets the Document's spacing back to 2 unless its S says otherwise, so the last
    // picture's spacing is the one left.
    doc->imageSpacing = 2;
    tag->spacing = 2;
    int loopMode = 0, delay = 1;
    const char* name = nullptr;
    for (Attribute* a = item_attributes(item); a; a = a->next) {
        if (!a->value) continue;
        if (attribute_named(a, "NAME")) {
            // Attribute order matters: an ALIGN after NAME overrides the inline alignment, a NAME
            // after ALIGN restores it.
            item->align = kItemAlignInline;
            name = a->value;
        } else if (attribute_named(a, "ALIGN")) {
            if (!std::strcmp(a->value, "none")) item->align = kItemAlignInline;
            else if (!std::strcmp(a->value, "left")) item->align = kItemAlignLeft;
            else if (!std::strcmp(a->value, "right")) item->align = kItemAlignRight;
        } else if (attribute_named(a, "I")) {
            if (!std::strcmp(a->value, "1")) tag->transparent = true;
        } else if (attribute_named(a, "S")) {
            doc->imageSpacing = tag->spacing = text_to_int(a->value);
        } else if (fromAnimation && attribute_named(a, "M")) {
            loopMode = text_to_int(a->value);
        } else if (fromAnimation && attribute_named(a, "F")) {
            delay = text_to_int(a->value);
        }
    }
    if (!name) return;
    // Still pictures are shared by name; every ANIM builds its own sprite.
    Sprite* p = fromAnimation ? nullptr : sprite_find(d, name);
    if (!p) {
        bool keyed = tag->transparent;
        if (fromAnimation)
            p = sprite_add_animation(
                d, name, name,
                AnimationOptions{.keyed = keyed, .level = kPictureLevel, .loopMode = loopMode, .delay = delay},
                failure);
        else p = sprite_add_bitmap(d, name, name, PictureOptions{.keyed = keyed, .level = kPictureLevel}, failure);
        if (p) doc_add_sprite(doc, p);
    }
    tag->picture = p;
    if (!p) return;
    p->visible = false;
    item->width = p->width;
    item->height = p->height;
    // The same half-width rule as for text runs.
    if (item->width > (doc->viewWidth >> 1)) doc->twoColumnsPossible = false;
}

}  // namespace

int doc_prepare(Document* doc, Failure* failure)
{
    if (!doc) return 0;
    // Two columns start possible; text or a picture wider than half the view, or an NP tag, clears
    // that.
    doc->twoColumns = false;
    doc->twoColumnsPossible = true;
    // Value-initialised, so no link is open at the start.
    PrepareCursor c{};
    c.textColor = static_cast<std::uint32_t>(parse_color("#ffffff"));
    c.linkColor = static_cast<std::uint32_t>(parse_color("#8f8f8f"));
    c.visitedColor = static_cast<std::uint32_t>(parse_color("#5f5f5f"));
    c.failure = failure;
    // Clears the font, so the first run takes the default font.
    layout_select_font(nullptr);
    for (Item* item = doc->firstItem; item; item = item->next) {
        // What failed ends the preparing: the page cannot be shown.
        if (failure && *failure) return 0;
        // The colour comes from the cursor before the item is handled, so COLOR and LINK tags only
        // affect the items after them.
        std::int32_t color = static_cast<std::int32_t>(c.openLink ? c.linkColor : c.textColor);
        item->align = kItemAlignInline;
        if (item->kind == kItemText) {
            prepare_text(doc, c, item, color);
            continue;
        }
        if (item->kind != kItemTag) continue;
        switch (item->tag) {
        case TAG_FONT:
            prepare_font(doc, item, color, failure);
            break;
        case TAG_IMG:
        case TAG_ANIM:
            prepare_picture(doc, item, failure);
            break;
        case TAG_COLOR:
            for (Attribute* a = item_attributes(item); a; a = a->next) {
                if (!a->value) continue;
                std::uint32_t color = static_cast<std::uint32_t>(parse_color(a->value));
                // NAME and TEXT both set the text colour; other attribute names are ignored.
                if (attribute_named(a, "NAME") || attribute_named(a, "TEXT")) c.textColor = color;
                else if (attribute_named(a, "LINK")) c.linkColor = color;
                else if (attribute_named(a, "ULINK")) c.visitedColor = color;
            }
            break;
        case TAG_LINK:
            // Any closing LINK ends the open link.
            if (!tag_opening(item)) {
                c.openLink = false;
                break;
            }
            for (Attribute* a = item_attributes(item); a; a = a->next)
                if (attribute_named(a, "NAME")) c.openLink = true;
            break;
        case TAG_TITLE:
            for (Attribute* a = item_attributes(item); a; a = a->next) {
                if (!attribute_named(a, "NAME")) continue;
                // Each NAME overwrites the title, so the last one wins, with its width and scroll
                // reset to 0.
                doc->title = a->value;
                doc->titleWidth = 0;
                doc->titleScroll = 0;
            }
            break;
        case TAG_NP:
            doc->twoColumnsPossible = false;
            break;
        default:
            break;
        }
    }
    // The loop checks the failure only before each item, so one raised by the last item is caught
    // here.
    return failure && *failure ? 0 : 1;
}
