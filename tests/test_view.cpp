// test_view.cpp -- the page view: offset bounds, reading position, buffer reuse, hover, title and description lines
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/document.h"
#include "display/display.h"
#include "display_fixture.h"
#include "documents/layout.h"
#include "documents/visited.h"
#include "effects/focus.h"
#include "images/bmp_writer.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"
#include "navigation/transition.h"
#include "navigation/view.h"
#include "reading_fixture.h"
#include "settings/settings.h"
#include "sprites/sprite.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// The viewport: 200 x 40 at (20, 100); a column is 100 wide and holds four lines of 10.
constexpr int kVx = 20;
constexpr int kVy = 100;
constexpr int kVw = 200;
constexpr int kVh = 40;
constexpr int kHalf = kVw / 2;
constexpr std::uint32_t kSentinel = 0x123456;

// 54 glyphs 9 wide, each followed by a blank column, 10 high: "a" inks 9 x 10 and advances 10.
ArchiveMember font_member()
{
    return member("font1.bmp", font_bmp());
}

std::string lines(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += "aa<B>";
    return text;
}

class ViewTest : public ::testing::Test {
protected:
    TempDir dir;
    HeadlessDisplay screen{32};
    Display* d = screen.display;
    Sprite* bar = nullptr;
    // Its storage stays, so reader and view stay good when a new one is put in its place.
    std::optional<ReaderCore> fresh{std::in_place};
    ReaderCore& reader = *fresh;
    PageView& view = reader.view;

    void SetUp() override
    {
        ASSERT_NE(d, nullptr);
        reset_reading_state();
        settings().pagefx = 0;
        settings().history = 0;
        set_up_viewport(d, kVx, kVy, kVw, kVh);
        d->titleRect[0] = 0;
        d->titleRect[1] = 0;
        d->titleRect[2] = 100;
        d->titleRect[3] = 10;
        bar = sprite_add_empty(d, "page", 0, 0, 10, 10);
    }
    void TearDown() override
    {
        fresh.reset();
        reset_reading_state();
        disk_close();
    }
    // Opens the page text as the only document, in two columns (format 1) or one.
    NavEntry* show(const std::string& text, int format)
    {
        fresh.emplace();
        disk_close();
        write_archive("wirlo.res", {font_member(), member("p.bml", text + "<B>\n"), member("error.bml", "oops<B>\n")});
        EXPECT_EQ(disk_open("wirlo.res"), 1);
        settings().format = format;
        EXPECT_EQ(nav_open(reader, "p.bml", NavMode::Push), 1);
        return nav_current(reader.nav);
    }
    // One frame as the frame driver and the main loop frame it.
    int frame()
    {
        view.statusShown = 0;
        set_target(d, nullptr);
        display_clear_target(d);
        int drawn = view_frame(reader.view);
        view.hoverHandled = 0;
        return drawn;
    }
    std::uint32_t pixel(int x, int y) const { return surface_pixel(d->backBuffer, x, y); }
    static void mark(Sprite* s) { set_surface_pixel(s->surface, kVw - 1, kVh - 1, kSentinel); }
    static bool marked(const Sprite* s) { return surface_pixel(s->surface, kVw - 1, kVh - 1) == kSentinel; }
};

}  // namespace

TEST_F(ViewTest, NothingToDrawWithoutADocument)
{
    EXPECT_EQ(view_draw(reader.view), 0);
    EXPECT_EQ(view.document, nullptr);
}

TEST_F(ViewTest, TwoColumnOffsetStaysWithinTheColumns)
{
    // 30 lines: eight columns, the last spread starts at column 6.
    NavEntry* e = show(lines(30), 1);
    ASSERT_EQ(e->twoColumns, 1);
    ASSERT_EQ(e->document->columnCount, 8);
    struct Case {
        int offset;
        int expected;
        bool stopped;
        int aligned;
        int position;  // the bar's fill: (offset + 200) * 65535 / (8 * 100)
    };
    const Case cases[] = {
        {-15, 0, true, 0, 200 * 65535 / 800},
        {0, 0, false, 1, 200 * 65535 / 800},
        {310, 310, false, 0, 510 * 65535 / 800},
        {300, 300, false, 1, 500 * 65535 / 800},
        {600, 600, false, 1, 65535},
        {650, 600, true, 0, 65535},
        {1 << 30, 600, true, 0, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        e->columnOffset = c.offset;
        view.scrollFramesLeft = 5;
        ASSERT_EQ(frame(), 1);
        EXPECT_EQ(e->columnOffset, c.expected);
        EXPECT_EQ(view.scrollFramesLeft, c.stopped ? 0 : 5);
        EXPECT_EQ(view.pageAligned, c.aligned);
        EXPECT_EQ(bar->bar.fill, c.position);
    }

    // A page that fills one column only stays at 0.
    e = show(lines(3), 1);
    ASSERT_EQ(e->twoColumns, 1);
    ASSERT_EQ(e->document->columnCount, 1);
    e->columnOffset = 100;
    view.scrollFramesLeft = 5;
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(e->columnOffset, 0);
    EXPECT_EQ(view.scrollFramesLeft, 0);
    EXPECT_EQ(view.pageAligned, 1);
    EXPECT_EQ(bar->bar.fill, 65535);
}

TEST_F(ViewTest, OneColumnOffsetStaysWithinTheDocument)
{
    NavEntry* e = show(lines(2), 0);
    ASSERT_EQ(e->twoColumns, 0);
    e->scrollOffset = 50;
    view.scrollFramesLeft = 5;
    view.scrollHeld = 1;
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(e->scrollOffset, 0) << "a page shorter than the viewport";
    EXPECT_EQ(view.scrollFramesLeft, 0);
    EXPECT_EQ(view.scrollHeld, 0);
    EXPECT_EQ(bar->bar.fill, 65535);

    e = show(lines(30), 0);  // 300 high
    struct Case {
        int offset;
        int expected;
        bool stopped;
    };
    const Case cases[] = {{-3, 0, true}, {100, 100, false}, {260, 260, false}, {500, 260, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        e->scrollOffset = c.offset;
        view.scrollFramesLeft = 5;
        view.scrollHeld = 1;
        ASSERT_EQ(frame(), 1);
        EXPECT_EQ(e->scrollOffset, c.expected);
        EXPECT_EQ(view.scrollFramesLeft, c.stopped ? 0 : 5);
        EXPECT_EQ(view.scrollHeld, c.stopped ? 0 : 1);
        EXPECT_EQ(view.currentColumn, c.expected);
        EXPECT_EQ(view.pageAligned, 1);
        EXPECT_EQ(bar->bar.fill, (c.expected + kVh) * 65535 / 300);
    }
}

TEST_F(ViewTest, TwoColumnViewSettlesOnColumnBoundaries)
{
    // A link at the top of every column from column 2 on.
    std::string text = lines(8);
    for (int i = 0; i < 6; ++i) text += "<LINK NAME=x.bml>bb</LINK><B>aa<B>aa<B>aa<B>";
    NavEntry* e = show(text, 1);
    ASSERT_EQ(e->twoColumns, 1);
    e->columnOffset = 300;  // spread 1 and half: columns 3 and 4 show
    view.columnSettled = 0;
    frame();
    EXPECT_EQ(view.currentColumn, 3);
    EXPECT_EQ(view.columnSettled, 1);
    EXPECT_EQ(view.firstLink[0], 1);
    EXPECT_EQ(view.firstLink[1], 2);
    e->columnOffset = 310;
    frame();
    EXPECT_EQ(view.columnSettled, 0);
    EXPECT_EQ(view.currentColumn, 3) << "taken only at rest";
    e->columnOffset = 400;
    frame();
    EXPECT_EQ(view.currentColumn, 4);
    EXPECT_EQ(view.firstLink[0], 2);
}

TEST_F(ViewTest, MovingOneSpreadRendersOnlyTheBufferThatChanged)
{
    NavEntry* e = show(lines(30), 1);
    ASSERT_EQ(frame(), 1);
    Sprite* x = view.bufferA;
    Sprite* y = view.bufferB;
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_STREQ(x->name, "buf01");
    EXPECT_EQ(view.twoColumnKey[0], 0);
    EXPECT_EQ(view.twoColumnKey[1], 1);
    // Both columns of spread 0 on the screen, and the key colour lets the background through.
    EXPECT_NE(pixel(kVx, kVy), 0u);
    EXPECT_NE(pixel(kVx + kHalf, kVy), 0u);
    EXPECT_EQ(pixel(kVx + 9, kVy), 0u);

    // Forward by one spread: the buffer holding spread 1 moves to the front, only the other is drawn.
    mark(x);
    mark(y);
    e->columnOffset = kVw;
    frame();
    EXPECT_EQ(view.bufferA, y);
    EXPECT_EQ(view.bufferB, x);
    EXPECT_EQ(view.twoColumnKey[0], 1);
    EXPECT_EQ(view.twoColumnKey[1], 2);
    EXPECT_TRUE(marked(y)) << "spread 1 was reused";
    EXPECT_FALSE(marked(x)) << "spread 2 was drawn";

    // Back by one spread: the buffer holding spread 1 moves behind, only the front one is drawn.
    mark(x);
    mark(y);
    e->columnOffset = 0;
    frame();
    EXPECT_EQ(view.bufferA, x);
    EXPECT_EQ(view.bufferB, y);
    EXPECT_EQ(view.twoColumnKey[0], 0);
    EXPECT_EQ(view.twoColumnKey[1], 1);
    EXPECT_FALSE(marked(x));
    EXPECT_TRUE(marked(y));

    // Half way between two columns: nothing to draw, the strip is shifted.
    mark(x);
    mark(y);
    e->columnOffset = 50;
    frame();
    EXPECT_TRUE(marked(x));
    EXPECT_TRUE(marked(y));
    EXPECT_EQ(pixel(kVx, kVy), 0u) << "column 0 starts left of the viewport, clipped";
    EXPECT_NE(pixel(kVx + kHalf - 50, kVy), 0u);

    // Forgotten caches draw both again.
    view_reset_caches(reader.view);
    EXPECT_EQ(view.twoColumnKey[0], -1);
    frame();
    EXPECT_FALSE(marked(x));
    EXPECT_FALSE(marked(y));
}

TEST_F(ViewTest, OneColumnPagesAreReusedTheSameWay)
{
    // Lines of one glyph and of two in turn, so that the second glyph shows where each line is.
    std::string text;
    for (int i = 0; i < 30; ++i) text += i % 2 ? "aa<B>" : "a<B>";
    NavEntry* e = show(text, 0);
    ASSERT_EQ(frame(), 1);
    Sprite* x = view.bufferA;
    Sprite* y = view.bufferB;
    EXPECT_EQ(view.oneColumnKey[0], 0);
    EXPECT_EQ(view.oneColumnKey[1], 1);
    mark(x);
    mark(y);
    e->scrollOffset = kVh;
    frame();
    EXPECT_EQ(view.bufferA, y);
    EXPECT_EQ(view.oneColumnKey[0], 1);
    EXPECT_EQ(view.oneColumnKey[1], 2);
    EXPECT_TRUE(marked(y));
    EXPECT_FALSE(marked(x));
    mark(x);
    e->scrollOffset = kVh + 15;  // within the same two pages
    frame();
    EXPECT_TRUE(marked(x));
    EXPECT_TRUE(marked(y));
    // Line 5 (two glyphs) shows its last five rows at the top, line 6 (one glyph) below them.
    EXPECT_NE(pixel(kVx + 10, kVy + 4), 0u);
    EXPECT_EQ(pixel(kVx + 10, kVy + 5), 0u);
    EXPECT_NE(pixel(kVx + 10, kVy + 15), 0u);
}

TEST_F(ViewTest, HoverFindsTheLinkUnderThePointerInEitherColumn)
{
    // Column 1 starts with a link: on the screen at x 120 (offset 0) or at x 20 (offset 100).
    NavEntry* e = show(lines(4) + "<LINK NAME=x.bml DESC=go>bb</LINK><B>" + lines(10), 1);
    ASSERT_EQ(e->twoColumns, 1);
    view.mouseMode = 1;
    struct Case {
        int offset;
        int mouseX;
        int scrollFramesLeft;
        int pageDrag;
        int hovered;
        Rect rect;
    };
    const Case cases[] = {
        {0, 125, 0, 0, 0, {120, 100, 140, 110}},
        {100, 25, 0, 0, 0, {20, 100, 40, 110}},
        {0, 25, 0, 0, -1, {}},
        {0, 125, 3, 0, -1, {}},  // no hover while the page moves
        {0, 125, 0, 1, -1, {}},  // nor while it is dragged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset * 1000 + c.mouseX);
        view_reset_focus(reader.view);
        view.hoveredLink = -1;
        e->columnOffset = c.offset;
        view.mouseX = c.mouseX;
        view.mouseY = 105;
        view.scrollFramesLeft = c.scrollFramesLeft;
        view.pageDrag = c.pageDrag;
        frame();
        EXPECT_EQ(view.hoveredLink, c.hovered);
        if (c.hovered != -1) {
            EXPECT_EQ(view.lastHoveredLink[0], c.hovered);
            EXPECT_EQ(focus_active(), 1);
            const Rect& r = focus_current().bounds;
            EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                      (std::vector<int>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
            EXPECT_EQ(view.statusShown, 1) << "its description is shown";
        }
    }
    view.pageDrag = 0;
    view.scrollFramesLeft = 0;
    view.mouseMode = 0;
    view.hoveredLink = -1;
    e->columnOffset = 0;
    view.mouseX = 125;
    frame();
    EXPECT_EQ(view.hoveredLink, -1) << "keyboard mode leaves the pointer alone";
}

TEST_F(ViewTest, DescriptionRestsAHundredFramesThenRuns)
{
    // A description of 20 glyphs (200 wide) in a title line 100 wide; the title stays hidden.
    NavEntry* e = show(
        "<TITLE NAME=aaaaaaaaaaaaaaa><LINK NAME=x.bml DESC=aaaaaaaaaaaaaaaaaaaa>bb</LINK><B>"
        "<LINK NAME=y.bml>bb</LINK><B>" +
            lines(3),
        0);
    ASSERT_EQ(e->twoColumns, 0);
    view.mouseMode = 1;
    view.mouseX = kVx + 5;
    view.mouseY = kVy + 5;
    for (int i = 1; i <= 100; ++i) frame();
    EXPECT_EQ(view.hoveredLink, 0);
    EXPECT_EQ(view.statusScroll, 0) << "still resting after 100 frames";
    EXPECT_EQ(view.statusWidth, 200);
    EXPECT_EQ(e->document->titleScroll, 0) << "the title is replaced, not run";
    EXPECT_NE(pixel(0, 0), 0u);
    frame();
    EXPECT_EQ(view.statusScroll, 1);
    for (int i = 0; i < 9; ++i) frame();
    EXPECT_EQ(view.statusScroll, 10);
    // The frame drew it at 9 pixels to the left: the first glyph's last column is at 0.
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_NE(pixel(1, 0), 0u);

    // A link without a description leaves the title line to the title, which runs at once.
    view.mouseY = kVy + 15;
    frame();
    EXPECT_EQ(view.hoveredLink, 1);
    EXPECT_EQ(view.statusShown, 0);
    EXPECT_EQ(e->document->titleScroll, 1);
}

TEST_F(ViewTest, LongTitleRunsFromTheFirstFrameWithACopyBehind)
{
    NavEntry* e = show("<TITLE NAME=aaaaaaaaaaaaaaa>" + lines(3), 0);
    Document* doc = e->document;
    ASSERT_NE(doc->title, nullptr);
    frame();
    EXPECT_EQ(doc->titleWidth, 150);
    EXPECT_EQ(doc->titleScroll, 1);
    EXPECT_NE(pixel(0, 0), 0u);

    // Scrolled so that the text ends 20 pixels into the line: the copy follows 50 pixels later.
    doc->titleScroll = doc->titleWidth - 20;
    frame();
    EXPECT_NE(pixel(18, 0), 0u);
    for (int x = 19; x < 70; ++x) EXPECT_EQ(pixel(x, 5), 0u) << x;
    EXPECT_NE(pixel(70, 5), 0u);
    EXPECT_NE(pixel(78, 9), 0u);
    EXPECT_EQ(pixel(100, 0), 0u) << "clipped to the title rectangle";
    EXPECT_EQ(doc->titleScroll, doc->titleWidth - 19);

    // Past the copy's start the count wraps round: width + 50 later the text is back at 0.
    doc->titleScroll = doc->titleWidth + 50;
    frame();
    EXPECT_EQ(doc->titleScroll, 1);

    // A title that fits stands still; a captured page has no title line at all.
    e = show("<TITLE NAME=aaa>" + lines(3), 0);
    frame();
    EXPECT_EQ(e->document->titleScroll, 0);
    EXPECT_NE(pixel(0, 0), 0u);
    e = show("<TITLE NAME=aaaaaaaaaaaaaaa>" + lines(3), 0);
    // Captured as the page turn does: the viewport moved to the sprite's origin meanwhile.
    Sprite* snapshot =
        sprite_add_canvas(d, "snapshot", CanvasOptions{.width = kVw, .height = kVh, .keyed = true, .level = 102});
    view.captureTarget = snapshot;
    d->viewportX = d->viewportY = 0;
    d->viewportRect = Rect{0, 0, kVw, kVh};
    frame();
    view.captureTarget = nullptr;
    set_target(d, nullptr);
    EXPECT_EQ(e->document->titleScroll, 0);
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_NE(surface_pixel(snapshot->surface, 0, 0), 0u) << "the page went into the capture";
}

// The update moves the view; drawing it again and again only writes the same pixels; what ran
// on moves after the frame is drawn.
TEST_F(ViewTest, DrawingWritesOnlyPixels)
{
    NavEntry* e =
        show("<TITLE NAME=aaaaaaaaaaaaaaa><LINK NAME=x.bml DESC=aaaaaaaaaaaaaaaaaaaa>bb</LINK><B>" + lines(3), 0);
    Document* doc = e->document;
    view.mouseMode = 1;
    view.mouseX = kVx + 5;
    view.mouseY = kVy + 5;
    for (int i = 0; i < 101; ++i) frame();
    ASSERT_EQ(view.statusScroll, 1);
    view.statusShown = 0;
    view.hoverHandled = 0;
    ASSERT_EQ(view_update(view), 1);
    ASSERT_EQ(view.hoveredLink, 0);
    const int statusScroll = view.statusScroll, titleScroll = doc->titleScroll;
    const std::int32_t fill = bar->bar.fill;
    const FocusFrame box = focus_current();
    const float plasma = focus_plasma_time();
    std::vector<std::uint32_t> first;
    for (int round = 0; round < 2; ++round) {
        set_target(d, nullptr);
        display_clear_target(d);
        ASSERT_EQ(view_draw(view), 1);
        std::vector<std::uint32_t> shown;
        for (int y = 0; y < kVy + kVh; ++y)
            for (int x = 0; x < kVx + kVw; ++x) shown.push_back(pixel(x, y));
        if (round == 0) first = shown;
        else EXPECT_EQ(shown, first) << "the same frame again";
        EXPECT_EQ(view.statusScroll, statusScroll);
        EXPECT_EQ(doc->titleScroll, titleScroll);
        EXPECT_EQ(bar->bar.fill, fill);
        EXPECT_EQ(focus_current().intensity, box.intensity);
        EXPECT_EQ(focus_plasma_time(), plasma);
    }
    view_after_draw(view);
    EXPECT_EQ(view.statusScroll, statusScroll + 1);
}

TEST_F(ViewTest, HoveredLinkBecomesTheSelection)
{
    NavEntry* e = show(lines(30), 1);
    ASSERT_EQ(e->twoColumns, 1);
    view.firstLink[0] = 2;
    view.lastLink[0] = 4;
    view.firstLink[1] = 5;
    view.lastLink[1] = 7;
    struct Case {
        int link;
        int column;
        int selected;
    };
    const Case cases[] = {{3, 0, 1}, {6, 1, 1}, {5, 1, 0}, {9, 1, 0}, {-1, 1, 0}, {2, 0, 0}, {1, 0, 0}};
    for (const Case& c : cases) {
        view_select_hovered(reader.view, c.link);
        EXPECT_EQ(view.selectedColumn, c.column) << c.link;
        EXPECT_EQ(view.selectedLink, c.selected) << c.link;
    }
    e = show(lines(30), 0);
    view_select_hovered(reader.view, 12);
    EXPECT_EQ(view.selectedLink, 12);
    view_select_hovered(reader.view, -1);
    EXPECT_EQ(view.selectedLink, 12);
}

TEST_F(ViewTest, ResettingTheFocusForgetsTheLinks)
{
    show(lines(30), 0);
    view.lastFocusedLink = 3;
    view.lastHoveredLink[0] = 1;
    view.lastHoveredLink[1] = 2;
    Rect r{1, 2, 30, 40};
    focus_select(&r);
    focus_set_active(1);
    view_reset_focus(reader.view);
    EXPECT_EQ(view.lastFocusedLink, -1);
    EXPECT_EQ(view.lastHoveredLink[0], -1);
    EXPECT_EQ(view.lastHoveredLink[1], -1);
    EXPECT_EQ(focus_active(), 0);
}
