// search_bytes.h -- which pages a search can pass over by their stored bytes, without parsing them
#pragma once

#include <cstddef>
#include <string_view>

// 1 when text can be looked for in a page's bytes: it holds none of the characters the parser
// makes itself (spaces from tabs and line ends, the characters entities decode to), so every
// run or attribute value it matches is a piece of the page as stored.
int search_text_in_bytes(const char* text);

// For a text search_text_in_bytes refuses: its longest piece without those characters. Every
// match holds that piece as stored, so a page whose bytes lack it gives no result. Empty when
// the text is made of those characters alone.
std::string_view search_stored_piece(const char* text);

// What a search looks for: author names beginning with the text, runs containing it, and
// whether a run must equal it.
struct SearchTargets {
    bool authors;
    bool runs;
    bool wholeRuns;
};

// 0 only when the page whose stored bytes these are surely gives no result for text (one that
// search_text_in_bytes accepts): no occurrence sits where a match could be. 1 when it may; the
// parse decides.
int search_page_may_match(const char* bytes, std::size_t size, const char* text, const SearchTargets& targets);
