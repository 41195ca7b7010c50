// layout_internal.h -- what preparing a Document (layout_resources.cpp) and laying it out
// (layout.cpp) share
#pragma once

#include <cstring>

#include "base/document.h"
#include "markup/bml.h"

struct Sprite;

constexpr const char* kLayoutDefaultFont = "font1.bmp";

// Selects the font the next runs take, read back with layout_current_font: preparing and laying
// out each start it afresh as they walk the chain.
void layout_select_font(Sprite* font);

inline bool attribute_named(const Attribute* a, const char* name)
{
    return a->name && std::strcmp(a->name, name) == 0;
}

inline bool tag_opening(const Item* item)
{
    return item->state == kTagOpening;
}

inline bool is_tag(const Item* item, int tag)
{
    return item->kind == kItemTag && item->tag == tag;
}
