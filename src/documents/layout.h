// layout.h -- preparing a Document, breaking it into lines and cutting it into columns
#pragma once

struct Document;
struct Failure;
struct Item;
struct Sprite;

// A font or picture that cannot be had fails the page: with a Failure, its reason goes there,
// the work stops and 0 is returned (the page cannot be shown); without one the run ends there.
// Resolves fonts (per file and colour), pictures and animations, widths, heights, colours, the
// title and twoColumnsPossible; run once after doc_set_view. 1, or 0 for a null doc or a failure.
int doc_prepare(Document* doc, Failure* failure = nullptr);
// Lays the chain out into lines at most width wide: positions, lines, links, anchors and
// documentHeight. 1 when laid out; 0 for a null doc, a failure, or when a DOTS line did not fit
// (then twoColumns and twoColumnsPossible are 0; that line has no dots but the rest is laid
// out). Call doc_reset_layout before laying a Document out again.
int doc_layout(Document* doc, int width, Failure* failure = nullptr);
// Clears the results of the last layout (links, lines, columns, anchors, pen); 1, or 0 for null.
int doc_reset_layout(Document* doc);
// When twoColumnsPossible is 1, cuts the laid-out lines into columns of viewHeight and sets
// twoColumns; 1 when cut, 0 when nothing was done (also when the columns would not fit their
// table: then twoColumnsPossible is cleared and the Document stays in one column).
int doc_paginate(Document* doc);
// Lays a prepared Document out afresh: two columns at half of width when tryTwoColumns (laid
// out, not a STAY page, and paginated), otherwise, or when that fails, one column of the full
// width. Returns the resulting twoColumns, which it also records.
int doc_lay_out_columns(Document* doc, int width, int tryTwoColumns, Failure* failure = nullptr);
// The reader's sequence for a page: view, prepare, then the two-column attempt at half width
// (when asked) with the fall-back to one full-width column. Returns the resulting twoColumns.
int doc_lay_out_view(Document* doc, int x, int y, int width, int height, int tryTwoColumns, Failure* failure = nullptr);

// Inserts after `after` a filler of count times character in font: one item, or past the
// length a text draws a row of items glued together, only the last with its space after it.
// 1, or 0 (nothing inserted) when font is null, count is not positive or memory is refused.
int doc_insert_filler(Document* doc, Item* after, char character, int count, Sprite* font, Sprite* visitedFont);
// Removes every filler item of the chain.
void doc_remove_fillers(Document* doc);

// The layout's current font (shared by every layout), and its reset for tests.
Sprite* layout_current_font();
void layout_reset();
