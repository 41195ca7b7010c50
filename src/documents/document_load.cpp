// document_load.cpp -- loading and freeing Documents, their sprites, their view and the link queries
#include "documents/document_load.h"

#include <cstdint>

#include "base/document.h"
#include "base/log.h"
#include "display/display.h"
#include "markup/bml.h"
#include "sprites/sprite.h"

namespace {

// Column numbers are compared unsigned, so a negative one is simply out of range; the end
// marker of the column tables keeps every valid column below the table's size.
bool column_out_of_range(const Document* doc, int column)
{
    // With columnCount 3, columns 0..3 pass (3 is the end marker), 4 fails, and -1 becomes
    // 4294967295 and fails. kDocMaxColumns bounds the result regardless of columnCount.
    return static_cast<std::uint32_t>(column) > static_cast<std::uint32_t>(doc->columnCount) ||
           column >= kDocMaxColumns;
}

bool has_links(const Document* doc)
{
    return doc && doc->linkCount > 0;
}

int link_total(const Document* doc)
{
    // Capping at kDocMaxLinks keeps every loop inside the links table even when linkCount is
    // larger.
    return doc->linkCount > kDocMaxLinks ? kDocMaxLinks : doc->linkCount;
}

// Differences of document coordinates, taken wide so that odd PAGE positions cannot overflow.
std::int64_t diff(std::int32_t a, std::int32_t b)
{
    // For example, INT32_MAX minus INT32_MIN gives 4294967295 here, without overflow.
    return static_cast<std::int64_t>(a) - b;
}

// Back to a 32-bit screen coordinate; it wraps rather than overflowing.
std::int32_t narrow(std::int64_t v)
{
    // Only the low 32 bits are kept.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

Document* doc_load(const char* name)
{
    Document* doc = doc_create(name);
    if (!doc) return nullptr;
    if (!bml_parse(doc)) {
        // Any failure of bml_parse is logged as "file not found", without the name.
        log_write("\n[%s] ERROR: file not found\n", log_time_stamp());
        doc_destroy(doc);
        return nullptr;
    }
    return doc;
}

void doc_free(Document* doc)
{
    if (!doc) return;
    // The sprite table is read from doc, so it is freed before doc_destroy.
    doc_free_sprites(doc);
    doc_destroy(doc);
}

int doc_add_sprite(Document* doc, Sprite* s)
{
    if (!doc) return 0;
    // A pointer already in the table is not added again; this includes null.
    for (int i = 0; i < doc->spriteCount; ++i)
        if (doc->sprites[i] == s) return 1;
    // A full table refuses the new sprite; the entries already recorded are unchanged.
    if (doc->spriteCount >= kDocMaxSprites) return 0;
    doc->sprites[doc->spriteCount++] = s;
    return 1;
}

int doc_free_sprites(Document* doc)
{
    if (!doc) return 0;
    for (int i = 0; i < doc->spriteCount; ++i) {
        // Each sprite is freed through whichever Display is current at that moment. Every slot is
        // cleared, including null ones.
        if (doc->sprites[i]) sprite_free(display_current(), doc->sprites[i]);
        doc->sprites[i] = nullptr;
    }
    // With the count reset, a second call frees nothing and still returns 1.
    doc->spriteCount = 0;
    return 1;
}

int doc_set_view(Document* doc, int shiftX, int shiftY, int x, int y, int width, int height)
{
    if (!doc) return 0;
    // The values are stored as given; no size or sign is checked.
    doc->viewX = x;
    doc->viewY = y;
    doc->viewWidth = width;
    doc->viewHeight = height;
    doc->shiftX = shiftX;
    doc->shiftY = shiftY;
    return 1;
}

int doc_first_link_in_column(const Document* doc, int column)
{
    if (!has_links(doc) || column_out_of_range(doc, column)) return -1;
    // Link tops are measured from the column's top. With columnTop 1200 and viewHeight 400, a top
    // of 1500 (offset 300) is in the band, but 1600 (offset 400) is not.
    std::int32_t top = doc->columnTop[column];
    for (int i = 0; i < link_total(doc); ++i) {
        const DocLink& l = doc->links[i];
        std::int64_t d = diff(l.top, top);
        if (!l.fixed && d >= 0 && d < doc->viewHeight) return i;
    }
    return -1;
}

int doc_last_link_in_column(const Document* doc, int column)
{
    if (!has_links(doc) || column_out_of_range(doc, column)) return -1;
    std::int32_t top = doc->columnTop[column];
    int found = -1;
    for (int i = 0; i < link_total(doc); ++i) {
        const DocLink& l = doc->links[i];
        // found is overwritten on each match, so the highest matching index is returned; the
        // bottom bound includes viewHeight itself.
        if (!l.fixed && diff(l.top, top) >= 0 && diff(l.bottom, top) <= doc->viewHeight) found = i;
    }
    return found;
}

int doc_first_link_in_window(const Document* doc, int y)
{
    if (!has_links(doc)) return -1;
    for (int i = 0; i < link_total(doc); ++i) {
        const DocLink& l = doc->links[i];
        // The sum is taken in 64 bits, so y + viewHeight cannot overflow.
        if (!l.fixed && l.top >= y && l.bottom <= static_cast<std::int64_t>(y) + doc->viewHeight) return i;
    }
    return -1;
}

int doc_last_link_in_window(const Document* doc, int y)
{
    if (!has_links(doc)) return -1;
    int found = -1;
    for (int i = 0; i < link_total(doc); ++i) {
        const DocLink& l = doc->links[i];
        if (!l.fixed && l.top >= y && l.bottom <= static_cast<std::int64_t>(y) + doc->viewHeight) found = i;
    }
    return found;
}

int doc_last_link(const Document* doc)
{
    if (!has_links(doc)) return -1;
    // The scan runs backward, so the first free link met has the highest index.
    for (int i = link_total(doc) - 1; i >= 0; --i)
        if (!doc->links[i].fixed) return i;
    return -1;
}

int doc_nearest_link(const Document* doc, int column, int fromColumn, int link)
{
    // A null doc passes last = -1; has_links then returns -1 in any case.
    return doc_nearest_link_among(doc, column, fromColumn, link, 0, doc ? link_total(doc) - 1 : -1);
}

int doc_nearest_link_among(const Document* doc, int column, int fromColumn, int link, int first, int last)
{
    if (!has_links(doc) || column_out_of_range(doc, column) || column_out_of_range(doc, fromColumn)) return -1;
    // The link asked about must exist; the queries elsewhere never hand in a stale index.
    if (link < 0 || link >= link_total(doc)) return -1;
    // The range is clamped to the table; if first > last after clamping, the loop is empty and -1
    // is returned.
    if (first < 0) first = 0;
    if (last >= link_total(doc)) last = link_total(doc) - 1;
    // Link k's height within its own column; each candidate's height within column is compared
    // with it.
    std::int64_t from = diff(doc->links[link].top, doc->columnTop[fromColumn]);
    // The strict < keeps the lower index on a tie. From 300, offsets 250 and 350 are both 50 away,
    // so the earlier link wins.
    std::int64_t best = 10000;
    int found = -1;
    for (int i = first; i <= last; ++i) {
        const DocLink& l = doc->links[i];
        if (l.fixed) continue;
        std::int64_t d = from - diff(l.top, doc->columnTop[column]);
        if (d < 0) d = -d;
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

int doc_link_at(const Document* doc, int x, int y, int position, Rect* rect)
{
    if (!has_links(doc)) return -1;
    // The point is taken relative to the view origin. shiftX moves links horizontally, but shiftY
    // is never applied here.
    std::int64_t dx = diff(x, doc->viewX);
    std::int64_t dy = diff(y, doc->viewY);
    std::int32_t h = doc->viewHeight;
    if (doc->twoColumns == 1) {
        int m = position;
        // Unlike column_out_of_range, this check has no end-marker allowance: m must be below
        // columnCount.
        if (static_cast<std::uint32_t>(m) >= static_cast<std::uint32_t>(doc->columnCount) || m >= kDocMaxColumns)
            return -1;
        std::int32_t top = doc->columnTop[m];
        if (dy < 0) return -1;
        // The last column has no lower limit; the others end where the next one begins.
        if (m < doc->columnCount - 1 && dy > diff(doc->columnBottom[m], top)) return -1;
        for (int i = 0; i < link_total(doc); ++i) {
            const DocLink& l = doc->links[i];
            // The strict comparisons exclude a link's borders; fixed links are not skipped in this
            // search.
            if (!(static_cast<std::int64_t>(l.left) + doc->shiftX < dx &&
                  dx < static_cast<std::int64_t>(l.right) + doc->shiftX))
                continue;
            if (!(diff(l.top, top) < dy && dy < diff(l.bottom, top))) continue;
            // The cut-off test runs only when rect is asked for, so without rect a link below the
            // column's edge is still returned.
            if (rect) {
                // A link cut off by the column's lower edge cannot be taken with the pointer.
                if (diff(l.bottom, top) > h) return -1;
                rect->left = narrow(static_cast<std::int64_t>(l.left) + doc->shiftX + doc->viewX);
                rect->top = narrow(diff(l.top, top) + doc->viewY);
                rect->right = narrow(static_cast<std::int64_t>(l.right) + doc->shiftX + doc->viewX);
                rect->bottom = narrow(diff(l.bottom, top) + doc->viewY);
            }
            return i;
        }
        return -1;
    }
    int s = position;
    // dy may equal h; only a point beyond the view's height misses.
    if (dy < 0 || dy > h) return -1;
    for (int i = 0; i < link_total(doc); ++i) {
        const DocLink& l = doc->links[i];
        if (!(static_cast<std::int64_t>(l.left) + doc->shiftX < dx &&
              dx < static_cast<std::int64_t>(l.right) + doc->shiftX))
            continue;
        // Only STAY="1" keeps a link still; other STAY values scroll but leave the other queries.
        bool still = l.fixed == 1;
        // With s = 1000 and dy = 50, v is 1050, which hits a scrolling link spanning 1040..1060. A
        // STAY="1" link is matched at dy itself.
        std::int64_t v = still ? dy : dy + s;
        if (!(l.top < v && v < l.bottom)) continue;
        if (rect) {
            std::int64_t scroll = still ? 0 : s;
            std::int64_t t = l.top - scroll + doc->viewY;
            std::int64_t b = l.bottom - scroll + doc->viewY;
            // The rectangle is clipped to the view vertically only; left and right are not
            // clipped.
            if (t < doc->viewY) t = doc->viewY;
            if (b > static_cast<std::int64_t>(doc->viewY) + h) b = static_cast<std::int64_t>(doc->viewY) + h;
            rect->left = narrow(static_cast<std::int64_t>(l.left) + doc->shiftX + doc->viewX);
            rect->top = narrow(t);
            rect->right = narrow(static_cast<std::int64_t>(l.right) + doc->shiftX + doc->viewX);
            rect->bottom = narrow(b);
        }
        // Where links overlap, the lowest index wins.
        return i;
    }
    return -1;
}
