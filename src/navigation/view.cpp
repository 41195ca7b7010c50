// view.cpp -- the page view: two cached page buffers, offsets and their bounds, hover, title line
#include "navigation/view.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "base/document.h"
#include "base/rect.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/draw.h"
#include "effects/focus.h"
#include "navigation/nav_entry.h"
#include "sprites/blit.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace {

constexpr const char* kBufferNames[2] = {"buf01", "buf02"};
constexpr const char* kReadingBar = "page";
constexpr std::int64_t kBarFull = 65535;
constexpr int kTwoColumnLayout = 0;
constexpr int kOneColumnLayout = 1;

// The layout the view draws: the shown entry's, which nav keeps equal to its document's.
bool two_columns(const PageView& view)
{
    const NavEntry* e = view.entry;
    if (e && e->document == view.document) return e->twoColumns == 1;
    return view.document && view.document->twoColumns == 1;
}

bool column_has_links(const PageView& view, int column)
{
    return view.firstLink[column] != -1 || view.lastLink[column] != -1;
}

// The buffers start-up made, looked up again whenever the Display is another one.
bool find_buffers(PageView& view, Display* d)
{
    if (view.bufferDisplay != d || !view.bufferA || !view.bufferB) {
        view.bufferA = sprite_find(d, kBufferNames[0]);
        view.bufferB = sprite_find(d, kBufferNames[1]);
        view.bufferDisplay = d;
        view.twoColumnKey[0] = view.twoColumnKey[1] = -1;
        view.oneColumnKey[0] = view.oneColumnKey[1] = -1;
    }
    return view.bufferA && view.bufferB;
}

// The keys belong to the buffers, so both layouts' keys travel with them.
void swap_buffers(PageView& view)
{
    std::swap(view.bufferA, view.bufferB);
    std::swap(view.twoColumnKey[0], view.twoColumnKey[1]);
    std::swap(view.oneColumnKey[0], view.oneColumnKey[1]);
    std::swap(view.bufferStale[0], view.bufferStale[1]);
}

// Makes buffer the drawing target, empty, with the document's view at its origin.
void begin_buffer(Display* d, Document* doc, Sprite* canvas, int vw, int vh)
{
    doc_set_view(doc, 0, 0, 0, 0, vw, vh);
    fill_black(canvas);
    set_target(d, canvas);
}

// The panel is drawn before the page: the bar takes the position once the frame is drawn.
void set_reading_position(PageView& view, std::int64_t shownEnd, std::int64_t total)
{
    std::int64_t v = total == 0 ? kBarFull : shownEnd * kBarFull / total;
    view.readingFill = static_cast<std::int32_t>(v > kBarFull ? kBarFull : v < 0 ? 0 : v);
}

Sprite* title_font(PageView& view, Display* d)
{
    if (!view.titleFont || view.titleFontDisplay != d) {
        view.titleFont = font_add(d, d->titleFont, d->titleFont, d->titleColor);
        view.titleFontDisplay = d;
    }
    return view.titleFont;
}

Rect title_rect(const Display* d)
{
    return Rect{d->titleRect[0], d->titleRect[1], d->titleRect[2], d->titleRect[3]};
}

// Draws text at scroll within the title rectangle, and its copy behind it when it runs.
void draw_running_text(const Display* d, Sprite* font, const char* text, int width, int scroll)
{
    Rect area = title_rect(d);
    Rect clip = area;
    text_draw(font, text, area.left - scroll, area.top, &clip);
    if (width > area.right - area.left) {
        clip = area;
        text_draw(font, text, area.left - scroll + width + kMarqueeGap, area.top, &clip);
    }
}

void advance_marquee(std::int32_t& scroll, int width)
{
    scroll = scroll % (width + kMarqueeGap);
    if (scroll < -width) scroll = 0;
    ++scroll;
}

// A new notice is read before any description takes the title line.
bool notice_in_front(const PageView& view)
{
    return view.notice.text[0] && view.notice.frontFrames > 0;
}

// A description takes the title line: a new text is measured and rests before it runs.
void choose_description(PageView& view, const char* text)
{
    Display* d = display_current();
    if (!d || !text) return;
    if (notice_in_front(view)) {
        view.statusShown = 0;
        return;
    }
    view.statusShown = 1;
    Sprite* font = title_font(view, d);
    if (!font) return;
    if (text != view.lastStatusText) {
        view.lastStatusText = text;
        view.statusWidth = text_width(font, text);
        view.statusScroll = 0;
        view.statusDelay = kStatusDelayFrames;
    }
    view.descriptionDrawn = 1;
}

// The text the title line shows when no description does: the notice, else the title, measured
// once; null when none is drawn.
const char* choose_title(PageView& view, Display* d, Document* doc)
{
    if (view.captureTarget || view.statusShown) return nullptr;
    Sprite* font = title_font(view, d);
    if (view.notice.text[0]) {
        if (!font) return nullptr;
        if (view.notice.width < 0) view.notice.width = text_width(font, view.notice.text);
        return view.notice.text;
    }
    if (!doc->title || !font) return nullptr;
    if (doc->titleWidth == 0) doc->titleWidth = text_width(font, doc->title);
    return doc->title;
}

Sprite* drawn_title_font(const PageView& view, const Display* d)
{
    return view.titleFontDisplay == d ? view.titleFont : nullptr;
}

// The title line as the update chose it: a description, the notice or the title. The title
// line belongs to the screen, never to a captured page.
void draw_title_line(const PageView& view, const Display* d, const Document* doc)
{
    Sprite* font = drawn_title_font(view, d);
    if (view.captureTarget || !font) return;
    if (view.descriptionDrawn) {
        draw_running_text(d, font, view.lastStatusText, view.statusWidth, view.statusScroll);
        return;
    }
    if (view.titleDrawn == TitleLine::Notice)
        draw_running_text(d, font, view.notice.text, view.notice.width, view.notice.scroll);
    else if (view.titleDrawn == TitleLine::Document)
        draw_running_text(d, font, doc->title, doc->titleWidth, doc->titleScroll);
}

void handle_hover(PageView& view, Document* doc, int link, const Rect& rect, int layout)
{
    focus_set_active(1);
    if (link != view.lastHoveredLink[layout]) {
        focus_select(&rect);
        focus_set_style(doc->links[link].image);
    }
    view.lastHoveredLink[layout] = link;
    view_show_description(view, 0, 0, link);
}

// Which spread (two columns) or page (one column) each buffer is to hold from first on: the
// buffers swap so that one keeps what it holds, and one given another is drawn again.
void plan_buffers(PageView& view, Display* d, int first, int* keys, int* otherKeys)
{
    const bool buffers = find_buffers(view, d);
    if (first + 1 == keys[0] || first == keys[1] || keys[1] < keys[0]) swap_buffers(view);
    if (!buffers) return;
    for (int k = 0; k < 2; ++k) {
        if (keys[k] == first + k) continue;
        keys[k] = first + k;
        otherKeys[k] = -1;
        view.bufferStale[k] = 1;
    }
}

void update_two_columns(PageView& view, Display* d, const NavEntry& entry, Document* doc)
{
    const int vx = d->viewportX, vy = d->viewportY, vw = d->viewportWidth, vh = d->viewportHeight;
    const int half = vw >> 1;
    const int s = entry.columnOffset / vw;
    const int r = entry.columnOffset - s * vw;
    plan_buffers(view, d, s, view.twoColumnKey, view.oneColumnKey);

    if (view.pageAligned) {
        // End and Home may move exactly one column a frame and never leave a boundary: the
        // column the view rests on decides, not only the flag.
        const int column = r > 0 ? 2 * s + 1 : 2 * s;
        if (!view.columnSettled || view.currentColumn != column) {
            view.currentColumn = column;
            view_update_link_ranges(view);
            view.columnSettled = 1;
        }
    } else {
        view.columnSettled = 0;
    }

    if (view.scrollFramesLeft == 0 && !view.pageDrag && view.mouseMode == 1) {
        for (int k = 0; k < 4 && !view.hoverHandled; ++k) {
            doc_set_view(doc, k * half - r, 0, vx, vy, vw, vh);
            Rect rect{};
            view.hoveredLink = doc_link_at(doc, view.mouseX, view.mouseY, 2 * s + k, &rect);
            if (view.hoveredLink != -1) {
                handle_hover(view, doc, view.hoveredLink, rect, kTwoColumnLayout);
                view.hoverHandled = 1;
            }
        }
        doc_set_view(doc, 0, 0, vx, vy, vw, vh);
    }
}

void update_one_column(PageView& view, Display* d, Document* doc, int y)
{
    const int vx = d->viewportX, vy = d->viewportY, vw = d->viewportWidth, vh = d->viewportHeight;
    plan_buffers(view, d, y / vh, view.oneColumnKey, view.twoColumnKey);
    // statusShown is left as the frame set it: a description shown for the keyboard's selection
    // replaces the title here as it does in two columns, instead of being overdrawn by it.
    if (view.mouseMode == 1 && view.scrollFramesLeft == 0 && !view.hoverHandled) {
        doc_set_view(doc, 0, 0, vx, vy, vw, vh);
        Rect rect{};
        view.hoveredLink = doc_link_at(doc, view.mouseX, view.mouseY, y, &rect);
        if (view.hoveredLink != -1) {
            handle_hover(view, doc, view.hoveredLink, rect, kOneColumnLayout);
            view.hoverHandled = 1;
        }
    }
}

bool buffers_found(const PageView& view, const Display* d)
{
    return view.bufferDisplay == d && view.bufferA && view.bufferB;
}

Sprite* buffer(const PageView& view, int k)
{
    return k == 0 ? view.bufferA : view.bufferB;
}

void blit_buffers(const PageView& view, Display* d, int ax, int ay, int bx, int by)
{
    Rect clip = d->viewportRect;
    blit_frame(view.bufferA, ax, ay, 0, &clip);
    clip = d->viewportRect;
    blit_frame(view.bufferB, bx, by, 0, &clip);
}

void draw_two_columns(const PageView& view, Display* d, const NavEntry& entry, Document* doc)
{
    const int vx = d->viewportX, vy = d->viewportY, vw = d->viewportWidth, vh = d->viewportHeight;
    const int half = vw >> 1;
    const int s = entry.columnOffset / vw;
    const int r = entry.columnOffset - s * vw;
    const bool buffers = buffers_found(view, d);

    display_set_color_keying(d, 0);
    for (int k = 0; buffers && k < 2; ++k) {
        if (!view.bufferStale[k]) continue;
        begin_buffer(d, doc, buffer(view, k), vw, vh);
        doc_draw_column(doc, 2 * view.twoColumnKey[k], 0);
        doc_draw_column(doc, 2 * view.twoColumnKey[k] + 1, half);
    }
    set_target(d, view.captureTarget);
    display_set_color_keying(d, 1);

    doc_set_view(doc, 0, 0, vx, vy, vw, vh);
    const int shifts[4] = {-r, half - r, vw - r, vw + half - r};
    // The animations still step as they are drawn, deep in the document's drawing.
    for (int k = 0; k < 4; ++k) doc_draw_column_animations(doc, 2 * s + k, shifts[k]);

    focus_draw();
    if (buffers) blit_buffers(view, d, vx - r, vy, vx - r + vw, vy);
}

void draw_one_column(const PageView& view, Display* d, Document* doc, int y)
{
    const int vx = d->viewportX, vy = d->viewportY, vw = d->viewportWidth, vh = d->viewportHeight;
    const int r = y - y / vh * vh;
    const bool buffers = buffers_found(view, d);

    for (int k = 0; buffers && k < 2; ++k) {
        if (!view.bufferStale[k]) continue;
        begin_buffer(d, doc, buffer(view, k), vw, vh);
        doc_draw_scrolled(doc, view.oneColumnKey[k] * vh);
    }
    set_target(d, view.captureTarget);
    doc_set_view(doc, 0, 0, vx, vy, vw, vh);
    // The animations still step as they are drawn, deep in the document's drawing.
    doc_draw_fixed_and_animations(doc, y);

    focus_draw();
    if (buffers) blit_buffers(view, d, vx, vy - r, vx, vy - r + vh);
}

// In one column only the framing takes the ranges again, and the frame driver frames the
// keyboard's link only while the window shows links: once empty, the ranges would stay so. A
// line move over a stretch without links would run its whole course past the link it goes to,
// and a view at rest would frame nothing until the next key. So empty ranges are taken again
// here while a line move runs and whenever the view is at rest.
void keep_keyboard_ranges(PageView& view)
{
    const bool resting = view.scrollFramesLeft == 0;
    if (view.mouseMode == 0 && !column_has_links(view, 0) && (resting || view.lineScroll))
        view_update_link_ranges(view);
    if (resting) view.lineScroll = 0;
}

// What view_settle settles: a document and a viewport to draw it in.
bool drawable(const PageView& view, const Display* d)
{
    return view.entry && view.document && view.entry->document == view.document && d && d->viewportWidth >= 2 &&
           d->viewportHeight >= 1;
}

}  // namespace

int view_settle(PageView& view)
{
    NavEntry* entry = view.entry;
    view.document = entry ? entry->document : nullptr;
    Display* d = display_current();
    Document* doc = view.document;
    if (!doc || !d) return 0;
    const int vw = d->viewportWidth, vh = d->viewportHeight;
    if (vw < 2 || vh < 1) return 0;
    const int half = vw >> 1;

    if (entry->twoColumns == 1) {
        if (doc->columnCount > 1) {
            view.pageAligned = entry->columnOffset % half == 0;
            const std::int64_t last = std::int64_t{doc->columnCount - 2} * half;
            if (entry->columnOffset < 0) {
                entry->columnOffset = 0;
                view.scrollFramesLeft = 0;
            }
            if (entry->columnOffset > last) {
                entry->columnOffset = static_cast<int>(last);
                view.scrollFramesLeft = 0;
            }
        } else {
            entry->columnOffset = 0;
            view.scrollFramesLeft = 0;
            view.pageAligned = 1;
        }
        set_reading_position(view, std::int64_t{entry->columnOffset} + vw, std::int64_t{doc->columnCount} * half);
    } else {
        view.pageAligned = 1;
        if (doc->documentHeight > vh) {
            const int last = doc->documentHeight - vh;
            if (entry->scrollOffset < 0 || entry->scrollOffset > last) {
                entry->scrollOffset = entry->scrollOffset < 0 ? 0 : last;
                view.scrollFramesLeft = 0;
                view.scrollHeld = 0;
            }
        } else {
            entry->scrollOffset = 0;
            view.scrollFramesLeft = 0;
            view.scrollHeld = 0;
        }
        set_reading_position(view, std::int64_t{entry->scrollOffset} + vh, doc->documentHeight);
        view.currentColumn = entry->scrollOffset;
    }
    return 1;
}

int view_update(PageView& view)
{
    if (!view_settle(view)) return 0;
    Display* d = display_current();
    NavEntry* entry = view.entry;
    Document* doc = view.document;
    if (entry->twoColumns == 1) {
        update_two_columns(view, d, *entry, doc);
    } else {
        keep_keyboard_ranges(view);
        update_one_column(view, d, doc, entry->scrollOffset);
    }
    focus_advance();
    const char* title = choose_title(view, d, doc);
    view.titleDrawn = !title ? TitleLine::None : title == view.notice.text ? TitleLine::Notice : TitleLine::Document;
    return 1;
}

int view_draw(const PageView& view)
{
    Display* d = display_current();
    if (!drawable(view, d)) return 0;
    const NavEntry* entry = view.entry;
    Document* doc = view.document;
    if (entry->twoColumns == 1) draw_two_columns(view, d, *entry, doc);
    else draw_one_column(view, d, doc, entry->scrollOffset);
    draw_title_line(view, d, doc);
    return 1;
}

void view_show_reading_position(PageView& view)
{
    if (view.readingFill < 0) return;
    if (Sprite* bar = sprite_find(display_current(), kReadingBar)) bar->bar.fill = view.readingFill;
    view.readingFill = -1;
}

void view_after_draw(PageView& view)
{
    view_show_reading_position(view);
    view.bufferStale[0] = view.bufferStale[1] = 0;
    const Display* d = display_current();
    const int areaWidth = d ? d->titleRect[2] - d->titleRect[0] : 0;
    if (view.descriptionDrawn && view.statusWidth > areaWidth && view.statusDelay == 0) {
        std::int32_t scroll = view.statusScroll;
        advance_marquee(scroll, view.statusWidth);
        view.statusScroll = scroll;
    }
    if (view.descriptionDrawn && view.statusDelay > 0) --view.statusDelay;
    view.descriptionDrawn = 0;
    ViewNotice& notice = view.notice;
    if (view.titleDrawn == TitleLine::Notice) {
        if (notice.width > areaWidth) advance_marquee(notice.scroll, notice.width);
        if (notice.frontFrames > 0 && --notice.frontFrames == 0 && !notice.lasting) notice.text[0] = '\0';
    }
    if (view.titleDrawn == TitleLine::Document && view.document && view.document->titleWidth > areaWidth)
        advance_marquee(view.document->titleScroll, view.document->titleWidth);
    view.titleDrawn = TitleLine::None;
}

int view_frame(PageView& view)
{
    if (!view_update(view)) return 0;
    view_draw(view);
    view_after_draw(view);
    return 1;
}

void view_update_link_ranges(PageView& view)
{
    const Document* doc = view.document;
    if (!doc) return;
    if (two_columns(view)) {
        for (int k = 0; k < 2; ++k) {
            view.firstLink[k] = view_column_first_link(doc, view.currentColumn + k);
            view.lastLink[k] = view_column_last_link(doc, view.currentColumn + k);
        }
    } else {
        view.firstLink[0] = doc_first_link_in_window(doc, view.currentColumn);
        view.lastLink[0] = doc_last_link_in_window(doc, view.currentColumn);
        view.firstLink[1] = view.lastLink[1] = -1;
    }
}

// Column columnCount passes the queries' guard, but its top was never laid out: it would
// repeat the first column's links.
int view_column_first_link(const Document* doc, int column)
{
    return doc && column < doc->columnCount ? doc_first_link_in_column(doc, column) : -1;
}

int view_column_last_link(const Document* doc, int column)
{
    return doc && column < doc->columnCount ? doc_last_link_in_column(doc, column) : -1;
}

void view_show_description(PageView& view, int, int, int link)
{
    const Document* doc = view.document;
    const char* text = nullptr;
    if (doc && link >= 0 && link < doc->linkCount && link < kDocMaxLinks) text = doc->links[link].description;
    if (text) choose_description(view, text);
    else view.statusShown = 0;
}

void view_reset_caches(PageView& view)
{
    view.twoColumnKey[0] = view.twoColumnKey[1] = -1;
    view.oneColumnKey[0] = view.oneColumnKey[1] = -1;
    view_reset_focus(view);
}

void view_reset_focus(PageView& view)
{
    view.lastFocusedLink = -1;
    view.lastHoveredLink[0] = view.lastHoveredLink[1] = -1;
    focus_reset();
}

void view_select_first_link(PageView& view)
{
    if (!view.document) return;
    view_update_link_ranges(view);
    if (two_columns(view)) {
        if (column_has_links(view, 0)) {
            view.selectedLink = 0;
            view.selectedColumn = 0;
        } else if (column_has_links(view, 1)) {
            view.selectedLink = 0;
            view.selectedColumn = 1;
        }
        return;
    }
    view.selectedLink = 0;
    view.selectedColumn = 0;
}

void view_select_hovered(PageView& view, int link)
{
    if (link == -1 || !view.document) return;
    if (two_columns(view)) {
        if (view.firstLink[0] != -1 && link >= view.firstLink[0] && link <= view.lastLink[0]) {
            view.selectedColumn = 0;
            view.selectedLink = link - view.firstLink[0];
        }
        if (view.firstLink[1] != -1 && link >= view.firstLink[1] && link <= view.lastLink[1]) {
            view.selectedColumn = 1;
            view.selectedLink = link - view.firstLink[1];
        }
        return;
    }
    view.selectedLink = link;
}

void view_show_entry(PageView& view, NavEntry* entry)
{
    view.entry = entry;
}

void view_set_notice(PageView& view, const char* text)
{
    ViewNotice& notice = view.notice;
    std::snprintf(notice.text, sizeof notice.text, "%s", text ? text : "");
    notice.width = -1;
    notice.scroll = 0;
    notice.frontFrames = kNoticeFrontFrames;
    notice.lasting = true;
}

void view_flash_notice(PageView& view, const char* text)
{
    view_set_notice(view, text);
    view.notice.lasting = false;
}

const char* view_notice(const PageView& view)
{
    return view.notice.text[0] ? view.notice.text : nullptr;
}
