// document.h -- the Document record, its item chain and the string lists built on it
#pragma once

#include <cstddef>
#include <cstdint>

struct Arena;
struct Document;
struct Sprite;

// One attribute of a tag, in source order.
struct Attribute {
    char* name;   // upper-cased
    char* value;  // entities decoded, case kept; null when its closing quote is missing
    Attribute* next;
};

// The parts an Item may carry in front of its head, in its own block: only tags have
// attributes and a picture, and only items read inside a LINK can belong to one. A text run,
// nearly every item of a page, is the head and its text alone.
constexpr std::uint8_t kItemPartTag = 1;
constexpr std::uint8_t kItemPartLink = 2;
constexpr std::uint8_t kItemPartsAll = kItemPartTag | kItemPartLink;

// The tag part: attributes, picture and picture spacing.
struct ItemTagPart {
    Attribute* firstAttribute;
    Attribute* lastAttribute;
    Sprite* picture;
    std::int32_t spacing;
    bool transparent;
};

// The link part: what the layout found about the LINK around the item.
struct ItemLinkPart {
    Sprite* visitedFont;
    char* linkTarget;       // borrowed from the LINK's attribute
    char* linkDescription;  // borrowed, or null
};

// One element of a Document's chain: a text run or a tag. Its parts lie in front of it in the
// same block (tag part first, then link part) and its text right behind it. The chain is linked
// one way only: a page is mostly runs, and a link back would cost each of them a fifth more.
struct Item {
    Item* next;
    Sprite* font;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::uint8_t tag;        // tag table index, 255 for an unknown tag
    std::uint8_t kind;       // 1 text run, 2 tag
    std::uint8_t state;      // tags: 3 opening, 4 closing; text: 0, or kItemStateFiller
    std::uint8_t align;      // kItemAlign*: pictures left, right or inline; fillers
    std::uint8_t parts : 2;  // kItemPart* bits
    bool breakAfter : 1;     // the run ended at a line feed
    bool spaceAfter : 1;     // white space followed the run
    bool stay : 1;           // lies in a STAY region
    bool inLink : 1;
    bool imageLink : 1;
    char text[];  // text run, upper-cased tag name or filler; never null
};

// One clickable rectangle of a laid-out Document.
struct DocLink {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    char* target;           // the LINK's NAME value (borrowed)
    char* description;      // the LINK's DESC value (borrowed) or null
    std::int32_t reserved;  // always 0
    bool image;             // the rectangle starts after a picture inside the link
    std::int32_t fixed;     // lies in a STAY region
};

// Item::align: where a picture floats, or what a run is.
constexpr std::uint8_t kItemAlignLeft = 0;
constexpr std::uint8_t kItemAlignRight = 1;
constexpr std::uint8_t kItemAlignFiller = 3;
constexpr std::uint8_t kItemAlignInline = 4;
// Item::state of a run the layout inserted itself (leader dots, the rule of a LINE).
constexpr std::uint8_t kItemStateFiller = 15;
// How the lines being laid out are aligned (L, R, C, J).
constexpr std::int32_t kLineAlignLeft = 0;
constexpr std::int32_t kLineAlignRight = 1;
constexpr std::int32_t kLineAlignCenter = 2;
constexpr std::int32_t kLineAlignJustify = 3;

constexpr int kDocLineItems = 511;
constexpr int kDocMaxLinks = 1024;
constexpr int kDocMaxColumns = 256;
constexpr int kDocMaxLines = 8192;
constexpr int kDocMaxSprites = 256;

// One string of a StringList, its text in the same block.
struct StringEntry {
    StringEntry* next;
    std::int32_t anchorY;  // anchor lists: the y of the anchor
    char text[];
};

// A list of strings in the order added: a page's SECTION anchors, the visited pages.
struct StringList {
    StringEntry* first;
    StringEntry* last;
};

// One opened page: its item chain, what preparing and laying it out found (lines, columns,
// links, anchors, height), its view and the sprites it created. What the layout needs only
// while it runs lives in its own cursor, not here.
struct Document {
    char* name;
    Item* firstItem;
    Item* lastItem;
    char* title;
    std::int32_t titleWidth;
    std::int32_t titleScroll;
    std::int32_t viewX;
    std::int32_t viewY;
    std::int32_t viewWidth;
    std::int32_t viewHeight;
    std::int32_t shiftX;
    std::int32_t shiftY;
    std::int32_t imageSpacing;  // the S of the last picture prepared (2 without): the room
                                // the layout leaves at a region's right edge beside a float
    std::int32_t documentHeight;
    std::int32_t linkCount;
    std::int32_t lineCount;
    std::int32_t columnCount;
    std::int32_t* columnTop;     // kDocMaxColumns entries, own table
    std::int32_t* columnBottom;  // kDocMaxColumns entries, own table
    Item** columnFirstItem;      // kDocMaxColumns entries, own table
    Item** lineFirstItem;        // kDocMaxLines entries, own table
    std::int32_t* lineHeight;    // kDocMaxLines entries, own table: each line's height
    DocLink links[kDocMaxLinks];
    bool twoColumns;
    bool twoColumnsPossible;
    bool stay;  // some PAGE region has STAY=1
    std::int32_t spriteCount;
    Sprite* sprites[kDocMaxSprites];
    StringList* anchors;  // SECTION anchors, or null
    Arena* arena;
};

// A new zero-filled Document owning a copy of name, its five layout tables and its arena;
// null when the record, the name copy or a table cannot be had.
Document* doc_create(const char* name);
// Releases the name, the tables, the anchor list, every item and the arena, then the record.
// Sprites are not released here. Null is ignored.
void doc_destroy(Document* doc);
// A new zero-filled Item with the parts asked for (kItemPart* bits) and length bytes of text
// (zeros for a null text, for the caller to fill), terminated; appended to the chain. Null
// for a null doc or when memory is refused.
Item* doc_add_item(Document* doc, std::uint8_t parts, const char* text, std::size_t length);
// As doc_add_item, but linked right after item; null for a null doc or item.
Item* item_insert_after(Document* doc, Item* item, std::uint8_t parts, const char* text, std::size_t length);
// A new Attribute appended to item's list, with nameLength bytes of name and valueLength of
// value (a null value stays null) in its block; null when item is null or has no tag part.
Attribute* item_add_attribute(Document* doc, Item* item, const char* name, std::size_t nameLength, const char* value,
                              std::size_t valueLength);
// Unlinks item and releases it with its attributes (arena blocks stay); an item not in the
// chain is left alone.
void doc_remove_item(Document* doc, Item* item);
// Removes every text run of that state (fillers) in one walk of the chain.
void doc_remove_runs(Document* doc, std::uint8_t state);

// An item's parts, or null when it has none of that kind.
inline ItemTagPart* item_tag_part(Item* item)
{
    if (!(item->parts & kItemPartTag)) return nullptr;
    std::size_t back = sizeof(ItemTagPart) + ((item->parts & kItemPartLink) ? sizeof(ItemLinkPart) : 0);
    return reinterpret_cast<ItemTagPart*>(reinterpret_cast<char*>(item) - back);
}

inline const ItemTagPart* item_tag_part(const Item* item)
{
    return item_tag_part(const_cast<Item*>(item));
}

inline ItemLinkPart* item_link_part(Item* item)
{
    if (!(item->parts & kItemPartLink)) return nullptr;
    return reinterpret_cast<ItemLinkPart*>(reinterpret_cast<char*>(item) - sizeof(ItemLinkPart));
}

inline const ItemLinkPart* item_link_part(const Item* item)
{
    return item_link_part(const_cast<Item*>(item));
}

// The fields of the parts, read as null (0) on an item without that part.
template <typename Part, typename Field>
Field item_part_field(const Part* part, Field Part::*field)
{
    return part ? part->*field : Field{};
}

inline Attribute* item_attributes(const Item* item)
{
    return item_part_field(item_tag_part(item), &ItemTagPart::firstAttribute);
}

inline Sprite* item_picture(const Item* item)
{
    return item_part_field(item_tag_part(item), &ItemTagPart::picture);
}

inline std::int32_t item_spacing(const Item* item)
{
    return item_part_field(item_tag_part(item), &ItemTagPart::spacing);
}

inline Sprite* item_visited_font(const Item* item)
{
    return item_part_field(item_link_part(item), &ItemLinkPart::visitedFont);
}

inline char* item_link_target(const Item* item)
{
    return item_part_field(item_link_part(item), &ItemLinkPart::linkTarget);
}

inline char* item_link_description(const Item* item)
{
    return item_part_field(item_link_part(item), &ItemLinkPart::linkDescription);
}

// A new empty list; null when memory is refused.
StringList* string_list_create();
// Releases every entry and the list. Null is ignored.
void string_list_destroy(StringList* list);
// A new entry with length bytes of text appended; null for a null list or when memory is refused.
StringEntry* string_list_add(StringList* list, const char* text, std::size_t length);
// True when some entry equals s byte for byte.
bool string_list_has(const StringList* list, const char* s);
