// block_tags.h -- what the tags that shape lines (R, C, L, J, B, PRE) do, one row per tag,
// read by both walks of a page: the layout and the article export
#pragma once

#include <cstdint>

// Which walk applies a row; they differ only where a row says so.
enum class BlockWalk : std::uint8_t { Layout = 0, Export = 1 };  // indexes closeAlignsFirst

constexpr std::int32_t kAlignUnchanged = -1;

struct BlockTagRule {
    int tag;
    std::int32_t openAlign;   // the alignment an opening tag sets, kAlignUnchanged to keep it
    std::int32_t closeAlign;  // the same for a closing tag
    // A closing tag sets its alignment before it ends the line, so that line already takes
    // it (J: a justified paragraph's last line is left-aligned), per walk.
    bool closeAlignsFirst[2];
    bool switchesPre;  // opening starts preformatted text, closing ends it
};

// The row of tag, or null for a tag that does not shape lines.
const BlockTagRule* block_tag_rule(int tag);

// Applies rule for an opening or closing tag in walk: ends the line being filled through
// endLine and sets align and pre, in the row's order.
template <typename EndLine>
void block_tag_apply(const BlockTagRule& rule, bool opening, BlockWalk walk, std::int32_t& align, bool& pre,
                     EndLine endLine)
{
    const std::int32_t newAlign = opening ? rule.openAlign : rule.closeAlign;
    const bool alignFirst = !opening && rule.closeAlignsFirst[static_cast<int>(walk)];
    if (alignFirst && newAlign != kAlignUnchanged) align = newAlign;
    endLine();
    if (!alignFirst && newAlign != kAlignUnchanged) align = newAlign;
    if (rule.switchesPre) pre = opening;
}
