// bml.h -- the BML parser: one file of the virtual disk into a Document's item chain
#pragma once

#include <vector>

struct Document;
struct Item;
struct DiskStream;

// Positions in the tag table, stored in Item::tag.
enum BmlTag {
    TAG_FONT = 0,
    TAG_LINE = 1,
    TAG_R = 2,
    TAG_C = 3,
    TAG_L = 4,
    TAG_J = 5,
    TAG_B = 6,
    TAG_PRE = 7,
    TAG_IMG = 8,
    TAG_ANIM = 9,
    TAG_COLOR = 10,
    TAG_LINK = 11,
    TAG_SECTION = 12,
    TAG_DOTS = 13,
    TAG_PAGE = 14,
    TAG_TITLE = 15,
    TAG_AUTHOR = 16,
    TAG_NP = 17,
    TAG_UNKNOWN = 255,
};

constexpr int kBmlTagCount = 18;
constexpr int kBmlTokenLimit = 4096;

// Upper-case tag names in table order.
extern const char* const kBmlTagNames[kBmlTagCount];

// Item::kind and Item::state values.
constexpr int kItemText = 1;
constexpr int kItemTag = 2;
constexpr int kTagOpening = 3;
constexpr int kTagClosing = 4;

// Table index of an upper-case tag name, or TAG_UNKNOWN.
int bml_tag_index(const char* upperName);
// Reads the file named by doc->name (member or loose file) and appends its items to the
// chain. 1 when the file was read; 0 when doc is null or the file cannot be opened.
int bml_parse(Document* doc);
// bml_parse from a stream the caller opened (and closes). 1 when read; 0 for a null argument.
int bml_parse_stream(Document* doc, DiskStream* stream);
// bml_parse that also tells where each item came from: lines receives, for every item it
// appends, in chain order, the 1-based source line of the item's first character (a tag's
// name, a run's first letter).
int bml_parse_lines(Document* doc, std::vector<int>* lines);
// Called with each item bml_parse_visit appends, once the item is whole (only its spaceAfter may
// still change, when the next run starts with a space); false stops the parse there.
using BmlVisit = bool (*)(const Item* item, void* context);
// bml_parse that hands every item to visit as it is made and stops reading when visit says so:
// a reader that needs only a page's first match need not parse the rest. 1 when the file was
// read (stopped or not); 0 as bml_parse.
int bml_parse_visit(Document* doc, BmlVisit visit, void* context);
