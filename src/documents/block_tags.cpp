// block_tags.cpp -- the table of tags that shape lines
#include "documents/block_tags.h"

#include "base/document.h"
#include "markup/bml.h"

namespace {

// Columns: tag, opening's alignment, closing's alignment, closing aligns first {layout, export},
// switches PRE. Closing L is the one row where the walks differ: the layout ends the line with
// the alignment it had (a justified line stays justified), the export left-aligns it first.
constexpr BlockTagRule kRules[] = {
    {TAG_R, kLineAlignRight, kLineAlignLeft, {false, false}, false},
    {TAG_C, kLineAlignCenter, kLineAlignLeft, {false, false}, false},
    {TAG_L, kLineAlignLeft, kLineAlignLeft, {false, true}, false},
    {TAG_J, kLineAlignJustify, kLineAlignLeft, {true, true}, false},
    {TAG_B, kAlignUnchanged, kAlignUnchanged, {false, false}, false},
    {TAG_PRE, kAlignUnchanged, kAlignUnchanged, {false, false}, true},
};

}  // namespace

const BlockTagRule* block_tag_rule(int tag)
{
    for (const BlockTagRule& rule : kRules)
        if (rule.tag == tag) return &rule;
    return nullptr;
}
