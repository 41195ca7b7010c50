// document.h -- the Document record, its item chain and the string lists built on it
#pragma once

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

// One element of a Document's chain: a text run or a tag (or a string of a StringList).
struct Item {
    char* text;          // text run, upper-cased tag name, filler or list string
    std::uint8_t tag;    // tag table index, 255 for an unknown tag
    std::uint8_t kind;   // 1 text run, 2 tag
    std::uint8_t state;  // tags: 3 opening, 4 closing; text: 0, or kItemStateFiller
    std::int32_t width;
    std::int32_t height;
    std::int32_t lineHeight;  // on the first item of a laid-out line
    std::uint8_t imageLink;
    std::uint8_t breakAfter;  // the run ended at a line feed
    std::uint8_t spaceAfter;  // white space followed the run
    std::uint8_t align;       // kItemAlign*: pictures left, right or inline; fillers
    std::int32_t x;
    std::int32_t y;
    std::int32_t spacing;
    std::uint8_t transparent;
    std::uint8_t stay;
    std::uint8_t inLink;
    std::int32_t anchorY;   // anchor list entries only; here it fills the gap before the pointers
    char* linkTarget;       // borrowed from the LINK's attribute
    char* linkDescription;  // borrowed, or null
    Sprite* font;
    Sprite* visitedFont;
    Sprite* picture;
    Document* owner;  // whose arena holds the item
    Attribute* firstAttribute;
    Attribute* lastAttribute;
    Item* next;
    Item* prev;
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
    std::int8_t image;      // the rectangle starts after a picture inside the link
    std::int32_t fixed;     // lies in a STAY region
};

// Item::align: where a picture floats, or what a run is.
constexpr std::uint8_t kItemAlignLeft = 0;
constexpr std::uint8_t kItemAlignRight = 1;
constexpr std::uint8_t kItemAlignFiller = 3;
constexpr std::uint8_t kItemAlignInline = 4;
// Item::state of a run the layout inserted itself (leader dots, the rule of a LINE).
constexpr std::uint8_t kItemStateFiller = 15;
// Document::align: how the lines being laid out are aligned.
constexpr std::int32_t kLineAlignLeft = 0;
constexpr std::int32_t kLineAlignRight = 1;
constexpr std::int32_t kLineAlignCenter = 2;
constexpr std::int32_t kLineAlignJustify = 3;

constexpr int kDocLineItems = 511;
constexpr int kDocMaxLinks = 1024;
constexpr int kDocMaxColumns = 256;
constexpr int kDocMaxLines = 8192;
constexpr int kDocMaxSprites = 256;

// One opened page: its item chain, layout results, links, view and the sprites it created.
// A StringList is a Document used only as a list of strings.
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
    Item* lineItems[kDocLineItems];
    Item* lastText;
    Item* floatItem;
    std::int32_t align;
    std::int32_t imageSpacing;
    std::int32_t lineLeft;
    std::int32_t lineRight;
    std::int32_t floatEnd;
    std::int32_t regionRight;
    std::int32_t regionLeft;
    std::int32_t penY;
    std::int32_t documentHeight;
    std::int32_t lineItemCount;
    std::int32_t lineRemaining;
    std::int32_t regionStay;
    std::int32_t preMode;
    std::int32_t linkHasImage;
    std::int32_t openLink;
    char* openLinkTarget;
    char* openLinkDescription;
    std::uint32_t textColor;
    std::uint32_t linkColor;
    std::uint32_t visitedColor;
    std::int32_t linkCount;
    std::int32_t lineCount;
    std::int32_t columnCount;
    std::int32_t* columnTop;     // kDocMaxColumns entries, own table
    std::int32_t* columnBottom;  // kDocMaxColumns entries, own table
    Item** columnFirstItem;      // kDocMaxColumns entries, own table
    Item** lineFirstItem;        // kDocMaxLines entries, own table
    DocLink links[kDocMaxLinks];
    std::int32_t twoColumns;
    std::int32_t twoColumnsPossible;
    std::int32_t stay;
    std::int32_t spriteCount;
    Sprite* sprites[kDocMaxSprites];
    Document* anchors;  // StringList of SECTION anchors, or null
    Arena* arena;
};

using StringList = Document;

// A new zero-filled Document owning a copy of name, its four layout tables and its arena;
// null when the record, the name copy or a table cannot be had.
Document* doc_create(const char* name);
// Releases the name, the tables, the anchor list, every item and the arena, then the record.
// Sprites are not released here. Null is ignored.
void doc_destroy(Document* doc);
// A new zero-filled Item appended to the chain; null for a null doc or when memory is refused.
Item* doc_add_item(Document* doc);
// A new zero-filled Item linked right after item, with the same owner; null for a null item.
Item* item_insert_after(Item* item);
// A new zero-filled Attribute appended to item's list; null when item is null.
Attribute* item_add_attribute(Document* doc, Item* item);
// Unlinks item and releases its text and attributes and the item (arena blocks stay).
void doc_remove_item(Document* doc, Item* item);
// 1 when some item's text equals s byte for byte, else 0.
int doc_has_item(const Document* doc, const char* s);
