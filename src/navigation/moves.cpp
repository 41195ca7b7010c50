// moves.cpp -- link selection and page moves: the keyboard, the wheel and the panel's arrows
#include "navigation/moves.h"

#include <cstdint>
#include <cstdio>

#include "base/document.h"
#include "base/log.h"
#include "base/rect.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "effects/focus.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"

namespace {

constexpr int kPageFrames = 32;
constexpr int kLineFrames = 16;
constexpr int kEndFrames = 16;
constexpr int kHomeFramesTwoColumns = 32;
constexpr int kLineStep = 2;  // pixels a frame of a one-column line scroll

// What a move works on: the shown entry, its document and the viewport's size.
struct MoveContext {
    NavEntry* entry;
    Document* doc;
    int vw;
    int vh;
    bool twoColumns;
};

// The context, or false when nothing can be moved or framed now.
bool take_context(ReaderCore& r, MoveContext& c)
{
    c.entry = nav_current(r.nav);
    c.doc = c.entry ? c.entry->document : nullptr;
    const Display* d = display_current();
    if (!c.doc || !d || d->viewportWidth < 2 || d->viewportHeight < 1) return false;
    c.vw = d->viewportWidth;
    c.vh = d->viewportHeight;
    c.twoColumns = c.entry->twoColumns == 1;
    // The ranges are taken from the page view's document: the one on display.
    r.view.document = c.doc;
    return true;
}

bool visible_links(const PageView& v, int column)
{
    return v.firstLink[column] != -1 || v.lastLink[column] != -1;
}

bool column_links(const Document* doc, int column)
{
    return view_column_first_link(doc, column) != -1 || view_column_last_link(doc, column) != -1;
}

// Relative index in column of the absolute link, as selectedLink counts in two columns.
int relative(const Document* doc, int column, int link)
{
    return link - view_column_first_link(doc, column);
}

int at_least_zero(int v)
{
    return v < 0 ? 0 : v;
}

// A link starts in the column but none lies wholly in it: nothing there can be framed or opened.
bool no_whole_link(const Document* doc, int column)
{
    return view_column_first_link(doc, column) != -1 && view_column_last_link(doc, column) == -1;
}

// selectedLink for the last link of a column, at least 0: on a column with no whole link that is
// its first, which frames nothing.
int last_relative(const Document* doc, int column)
{
    return at_least_zero(relative(doc, column, view_column_last_link(doc, column)));
}

// The link of column nearest in height to link, which sits in fromColumn; -1 when none. Only
// the column's own links count: a nearer one of the column beside it would take the selection
// out of its column. Ties keep the lower index.
int nearest_in_column(const Document* doc, int column, int fromColumn, int link)
{
    const int first = view_column_first_link(doc, column);
    const int last = view_column_last_link(doc, column);
    if (first == -1 || last == -1) return -1;
    return doc_nearest_link_among(doc, column, fromColumn, link, first, last);
}

// selectedLink for the link of column nearest to link of fromColumn, at least 0.
int nearest_relative(const Document* doc, int column, int fromColumn, int link)
{
    return at_least_zero(relative(doc, column, nearest_in_column(doc, column, fromColumn, link)));
}

// selectedLink for the last visible link of a column of the spread shown.
int last_visible(const PageView& v, int column)
{
    return at_least_zero(v.lastLink[column] - v.firstLink[column]);
}

// Two columns, forward: the selection moves within the spread; true when the page must move.
bool select_forward_two_columns(PageView& v, const MoveContext& c, int j, int kind)
{
    const Document* doc = c.doc;
    const int count = doc->columnCount;
    const int n = doc->linkCount;
    bool move = false;
    if (v.selectedColumn == 0 && !visible_links(v, 0)) v.selectedColumn = 1;
    if (v.selectedColumn == 1 && !visible_links(v, 1)) move = true;
    if (move) return true;

    const int abs = v.selectedLink + v.firstLink[v.selectedColumn];
    if (kind == kMoveEnd) {
        if (j != count - 2) move = true;
        // A page of one column shows its last column on the left.
        const int lastSide = count > 1 ? 1 : 0;
        if (view_column_last_link(doc, count - 1) != -1) {
            v.selectedLink = relative(doc, count - 1, view_column_last_link(doc, count - 1));
            v.selectedColumn = lastSide;
        } else if (view_column_last_link(doc, count - 2) != -1) {
            v.selectedLink = relative(doc, count - 2, view_column_last_link(doc, count - 2));
            v.selectedColumn = 0;
        } else if (no_whole_link(doc, count - 1) || no_whole_link(doc, count - 2)) {
            // The last spread shows no whole link: the selection kept would land on some other
            // column's link there. None is selected.
            v.selectedLink = 0;
            v.selectedColumn = 0;
        }
    } else if (kind == kMovePage) {
        if (abs == n - 1) {
            move = true;
            // The right column becomes the left one as the page moves, unless the last spread holds it.
            if ((j < count - 2 || !column_links(doc, j + 1)) && v.selectedColumn == 1) v.selectedColumn = 0;
        } else if (v.selectedColumn == 0) {
            // A page of one column has no right column to go to.
            if (j + 1 < count) {
                v.selectedColumn = 1;
                v.selectedLink = nearest_relative(doc, j + 1, j, abs);
                console_trace("clink: %d mn: %d mx: %d\n", v.selectedLink, v.firstLink[1], v.lastLink[1]);
            }
        } else if (j + 1 < count - 1) {
            v.selectedLink = nearest_relative(doc, j + 2, j + 1, abs);
            move = true;
        } else {
            // Nothing lies beyond the last spread: its last link is as far as the selection goes.
            v.selectedLink = last_visible(v, 1);
        }
    } else if (kind == kMoveLine) {
        if (abs == n - 1) {
            move = true;
            if (j < count - 2 && v.selectedColumn == 1) v.selectedColumn = 0;
        } else {
            const int previous = v.selectedLink;
            ++v.selectedLink;
            if (v.selectedLink > v.lastLink[v.selectedColumn] - v.firstLink[v.selectedColumn]) {
                if (v.selectedColumn == 1) {
                    if (j + 1 < count - 1) {
                        v.selectedLink = 0;
                        move = true;
                    } else {
                        v.selectedLink = last_visible(v, 1);
                    }
                } else if (!visible_links(v, 1)) {
                    v.selectedLink = previous;
                } else if (no_whole_link(doc, j + 1)) {
                    // The right column has no link to show: on to the column after it, as from
                    // the right column; at the last spread the selection stays where it was.
                    if (j + 1 < count - 1) {
                        v.selectedColumn = 1;
                        v.selectedLink = 0;
                        move = true;
                    } else {
                        v.selectedLink = previous;
                    }
                } else {
                    v.selectedColumn = 1;
                    v.selectedLink = 0;
                }
            }
            v.selectedLink = at_least_zero(v.selectedLink);
        }
    }
    return move;
}

// Two columns, backward: the mirror of select_forward_two_columns.
bool select_backward_two_columns(PageView& v, const MoveContext& c, int j, int kind)
{
    const Document* doc = c.doc;
    bool move = false;
    if (v.selectedColumn == 1 && !visible_links(v, 1)) v.selectedColumn = 0;
    if (v.selectedColumn == 0 && !visible_links(v, 0)) move = true;
    if (move) return true;

    const int abs = v.selectedLink + v.firstLink[v.selectedColumn];
    if (kind == kMoveEnd) {
        if (j != 0) move = true;
        v.selectedLink = 0;
        // A first column with no whole link gives way to the second when that has one.
        if (column_links(doc, 0) && !(no_whole_link(doc, 0) && view_column_last_link(doc, 1) != -1))
            v.selectedColumn = 0;
        else if (column_links(doc, 1)) v.selectedColumn = 1;
    } else if (kind == kMovePage) {
        if (abs == 0 || (v.selectedColumn == 1 && !visible_links(v, 0))) {
            move = true;
            // The left column becomes the right one as the page moves back.
            if (j != 0 && v.selectedColumn == 0) v.selectedColumn = 1;
        } else if (v.selectedColumn == 1) {
            v.selectedColumn = 0;
            v.selectedLink = nearest_relative(doc, j, j + 1, abs);
        } else if (j > 0) {
            v.selectedLink = relative(doc, j - 1, nearest_in_column(doc, j - 1, j, abs));
            console_trace("clink! %d\n", v.selectedLink);
            v.selectedLink = at_least_zero(v.selectedLink);
            move = true;
        } else {
            v.selectedLink = 0;
        }
    } else if (kind == kMoveLine) {
        if (abs == 0) {
            move = true;
            if (j != 0 && v.selectedColumn == 0) v.selectedColumn = 1;
        } else if (--v.selectedLink < 0) {
            if (v.selectedColumn == 1 && no_whole_link(doc, j)) {
                // The left column has no link to show: on to the column before it, as from the
                // left column; at the first spread the selection stays where it was.
                if (j > 0) {
                    v.selectedColumn = 0;
                    v.selectedLink = last_relative(doc, j - 1);
                    move = true;
                } else {
                    v.selectedLink = 0;
                }
            } else if (v.selectedColumn == 1) {
                v.selectedColumn = 0;
                v.selectedLink = relative(doc, j, view_column_last_link(doc, j));
            } else if (j > 0) {
                v.selectedLink = last_relative(doc, j - 1);
                move = true;
            } else {
                v.selectedLink = 0;
            }
        }
    }
    return move;
}

// One column: the selection walks the window's links; true when the page must move.
bool select_one_column(PageView& v, const MoveContext& c, bool forward, int kind)
{
    v.keyboardJump = 0;
    if (!visible_links(v, 0)) return true;
    if (kind == kMoveEnd) {
        v.keyboardJump = 1;
        v.selectedLink = forward ? doc_last_link(c.doc) : 0;
        return true;
    }
    if (kind == kMovePage) {
        v.keyboardJump = 1;
        return true;
    }
    if (forward) return ++v.selectedLink > v.lastLink[0];
    return --v.selectedLink < v.firstLink[0];
}

void set_scroll(PageView& v, int frames, int step)
{
    v.scrollFramesLeft = frames;
    v.scrollStep = step;
}

// The page move the frame driver carries out; divisions truncate toward zero.
void start_scroll(PageView& v, const MoveContext& c, bool forward, int kind)
{
    const NavEntry& e = *c.entry;
    const int half = c.vw >> 1;
    v.scrollHeld = 0;
    v.lineScroll = !c.twoColumns && kind == kMoveLine;
    if (c.twoColumns) {
        const int count = c.doc->columnCount;
        if (kind == kMoveEnd) {
            // End and Home run their whole course; the view's bounds stop them.
            v.scrollFree = 1;
            if (forward) set_scroll(v, kEndFrames, (((count - 2) * c.vw) / 2 - e.columnOffset) / kEndFrames);
            else set_scroll(v, kHomeFramesTwoColumns, -(e.columnOffset + c.vw) / kHomeFramesTwoColumns);
        } else {
            v.scrollFree = 0;
            set_scroll(v, kPageFrames, forward ? half / kPageFrames : -((c.vw / kPageFrames) / 2));
        }
        return;
    }
    if (kind == kMovePage) {
        set_scroll(v, kPageFrames, forward ? c.vh / kPageFrames : -(c.vh / kPageFrames));
    } else if (kind == kMoveLine) {
        // Runs while the key or button is held; view_focus_link ends it at the next link.
        set_scroll(v, kLineFrames, forward ? kLineStep : -kLineStep);
        v.scrollHeld = 1;
    } else if (forward) {
        set_scroll(v, kEndFrames, (c.doc->documentHeight - e.scrollOffset) / kEndFrames);
    } else {
        set_scroll(v, kEndFrames, -(e.scrollOffset + c.vh) / kEndFrames);
    }
}

void move(ReaderCore& r, bool forward, int kind)
{
    if (kind != kMovePage && kind != kMoveLine && kind != kMoveEnd) return;
    MoveContext c{};
    if (!take_context(r, c)) return;
    PageView& v = r.view;
    if (v.scrollFramesLeft != 0 || r.transition.transitionRunning) return;

    bool moveView = true;
    if (c.twoColumns && v.pageAligned == 1 && v.mouseMode == 0) {
        v.hoveredLink = -1;
        const int j = (c.entry->columnOffset * 2) / c.vw;
        view_update_link_ranges(v);
        moveView = forward ? select_forward_two_columns(v, c, j, kind) : select_backward_two_columns(v, c, j, kind);
    } else if (!c.twoColumns && v.mouseMode == 0) {
        v.hoveredLink = -1;
        view_update_link_ranges(v);
        moveView = select_one_column(v, c, forward, kind);
    }
    if (moveView) start_scroll(v, c, forward, kind);
}

}  // namespace

void view_forward(ReaderCore& reader, int kind)
{
    move(reader, true, kind);
}

void view_backward(ReaderCore& reader, int kind)
{
    move(reader, false, kind);
}

void view_focus_link(ReaderCore& reader, int link)
{
    MoveContext c{};
    if (!take_context(reader, c)) return;
    PageView& v = reader.view;
    const Document* doc = c.doc;

    if (v.scrollFramesLeft != 0 && v.keyboardJump == 0) {
        focus_set_active(0);
        if (c.twoColumns) return;
        view_update_link_ranges(v);
        if (link < v.firstLink[0] || link > v.lastLink[0]) return;
        // The line scroll has brought the selected link wholly into the window.
        v.scrollFramesLeft = 0;
    } else {
        focus_set_active(1);
    }
    if (v.keyboardJump == 1) {
        // No frame while a jump runs: it would race across the page.
        focus_set_active(0);
        if (v.scrollFramesLeft != 0) return;
        v.keyboardJump = 0;
    }

    if (c.twoColumns) {
        // Only a whole link of the selected column is framed: one outside it would be framed
        // where it is not shown.
        const int column = v.selectedColumn == 1 ? 1 : 0;
        if (link < v.firstLink[column] || link > v.lastLink[column]) {
            focus_set_active(0);
            // A link framed again after this is sent to where it is then.
            v.lastFocusedLink = -1;
            return;
        }
    } else {
        view_update_link_ranges(v);
        const int column = v.selectedColumn;
        if (v.selectedLink < v.firstLink[column]) v.selectedLink = v.firstLink[column];
        if (v.selectedLink > v.lastLink[column]) v.selectedLink = v.lastLink[column];
        link = v.selectedLink;
    }
    // A page without links, or a window without any, has nothing to frame.
    if (link < 0 || link >= doc->linkCount || link >= kDocMaxLinks) return;

    const int xShift = v.selectedColumn == 1 ? c.vw >> 1 : 0;
    int yShift = v.currentColumn;
    if (c.twoColumns) {
        const int column = v.currentColumn + v.selectedColumn;
        if (column < 0 || column >= kDocMaxColumns) return;
        yShift = doc->columnTop[column];
    }
    const Display* d = display_current();
    const DocLink& l = doc->links[link];
    const int dx = d->viewportX + xShift;
    const int dy = d->viewportY - yShift;
    const Rect rect{l.left + dx, l.top + dy, l.right + dx, l.bottom + dy};

    if (link == v.lastFocusedLink) {
        // In one column the page may have scrolled under the same link.
        if (!c.twoColumns) focus_follow(&rect);
        return;
    }
    v.lastFocusedLink = link;
    focus_set_active(1);
    focus_select(&rect);
    focus_set_style(l.image);
}
