// document_load.h -- loading and freeing Documents, their sprites, their view and the link queries
#pragma once

#include "base/rect.h"

struct Document;
struct Sprite;

// Creates a Document named name and parses it; null (and one "file not found" log line that
// does not name the file) when it cannot be read. The result is not yet prepared or laid out.
Document* doc_load(const char* name);
// Frees the sprites the Document created, then the Document. Null is ignored.
void doc_free(Document* doc);
// Records s as created by doc (once); 1 when recorded or already there, 0 when the table is full.
int doc_add_sprite(Document* doc, Sprite* s);
// Frees every recorded non-null sprite through the current Display; 1, or 0 for a null doc.
int doc_free_sprites(Document* doc);
// Sets the view rectangle and the drawing shift; 1, or 0 for a null doc.
int doc_set_view(Document* doc, int shiftX, int shiftY, int x, int y, int width, int height);

// Link queries: a link index, or -1 when there is none. "Free" links are those outside STAY
// regions; only doc_link_at also finds fixed ones. Columns above columnCount give -1.
// The first free link whose top lies within column m's band.
int doc_first_link_in_column(const Document* doc, int column);
// The last free link lying wholly within column m's band (top and bottom).
int doc_last_link_in_column(const Document* doc, int column);
// The first free link wholly inside the window that starts at document y.
int doc_first_link_in_window(const Document* doc, int y);
// The last free link wholly inside the window that starts at document y.
int doc_last_link_in_window(const Document* doc, int y);
// The free link with the highest index.
int doc_last_link(const Document* doc);
// The free link of column m whose height in its column is nearest to that of link k in column
// fromColumn; ties keep the lower index, distances of 10000 or more never qualify.
int doc_nearest_link(const Document* doc, int column, int fromColumn, int link);
// doc_nearest_link among the links first..last only (a column's own links).
int doc_nearest_link_among(const Document* doc, int column, int fromColumn, int link, int first, int last);
// The link under the screen point (x, y), borders excluded; position is the column in
// two-column mode and the scroll position otherwise. rect (may be null) receives the link's
// screen rectangle. In two columns a link cut off by the column's bottom is not taken when
// rect is asked for.
int doc_link_at(const Document* doc, int x, int y, int position, Rect* rect);
