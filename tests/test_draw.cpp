// test_draw.cpp -- page drawing: visited colours, vertical limits, columns, picture and cut text boxes, floats, STAY
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/document.h"
#include "display/display.h"
#include "display_fixture.h"
#include "documents/document_load.h"
#include "documents/draw.h"
#include "documents/layout.h"
#include "documents/visited.h"
#include "images/bmp_writer.h"
#include "markup/bml.h"
#include "settings/settings.h"
#include "sprites/font.h"
#include "sprites/sprite.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

constexpr std::uint32_t kRed = 0x00C00000;
constexpr std::uint32_t kGreen = 0x0000C000;
constexpr std::uint32_t kBlue = 0x000000C0;

ArchiveMember picture(const std::string& name, int width, int height, std::uint32_t colour)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, colour);
    return ArchiveMember{name, bmp_encode(width, height, pixels.data())};
}

// "a" inks 9 columns and advances 10.
ArchiveMember font_member()
{
    return member("font1.bmp", font_bmp());
}

// Left, top, right, bottom (exclusive) of every non-black pixel of s; all zero when none.
using Box = std::array<int, 4>;

Box ink_box(const DeviceSurface* s)
{
    Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
            if (surface_pixel(s, x, y) != 0) {
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
            }
    return box[0] == INT_MAX ? Box{0, 0, 0, 0} : box;
}

int count_pixels(const DeviceSurface* s, std::uint32_t value)
{
    int n = 0;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) n += surface_pixel(s, x, y) == value;
    return n;
}

class DrawTest : public ::testing::Test {
protected:
    TempDir dir;
    HeadlessDisplay screen{32};
    Display* d = screen.display;
    std::vector<Document*> docs;

    void SetUp() override
    {
        ASSERT_NE(d, nullptr);
        settings_reset();
        layout_reset();
        visited_reset();
    }
    void TearDown() override
    {
        for (Document* doc : docs) doc_free(doc);
        visited_reset();
        disk_close();
        layout_reset();
        settings_reset();
    }
    // Loads the page (a <B> and a line feed are added: the parser drops a file's last byte) and
    // lays it out as the reader does in a view of 200 x height, in two columns when asked.
    Document* page(const std::string& text, int height, int twoColumns, int width = 200)
    {
        disk_close();
        write_archive("wirlo.res", {font_member(), picture("a1.bmp", 8, 8, kRed), picture("a2.bmp", 8, 8, kGreen),
                                    picture("a3.bmp", 8, 8, kBlue), picture("wide.bmp", 100, 8, kRed),
                                    picture("pic1.bmp", 60, 30, kRed), picture("pic2.bmp", 120, 30, kGreen),
                                    member("p.bml", text + "<B>\n")});
        EXPECT_EQ(disk_open("wirlo.res"), 1);
        Document* doc = doc_load("p.bml");
        EXPECT_NE(doc, nullptr);
        docs.push_back(doc);
        doc_lay_out_view(doc, 0, 0, width, height, twoColumns);
        return doc;
    }
    void clear()
    {
        set_target(d, nullptr);
        display_clear_target(d);
    }
    Box drawn() const { return ink_box(d->backBuffer); }
    std::uint32_t pixel(int x, int y) const { return surface_pixel(d->backBuffer, x, y); }
    static Item* first_animation(const Document* doc)
    {
        for (Item* i = doc->firstItem; i; i = i->next)
            if (i->kind == kItemTag && item_picture(i) && item_picture(i)->kind == kSpriteAnimation) return i;
        return nullptr;
    }
};

}  // namespace

TEST_F(DrawTest, VisitedLinkColourNeedsHistoryAndAVisitedFont)
{
    struct Case {
        int historyWhenPrepared;  // a visitedFont is made only then
        int historyWhenDrawn;
        bool visited;
        bool visitedColour;
    };
    const Case cases[] = {
        {1, 1, true, true},
        {1, 1, false, false},
        {1, 0, true, false},  // history switched off since: the link colour again
        {0, 1, true, false},  // no visitedFont
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.historyWhenPrepared << c.historyWhenDrawn << c.visited);
        settings().history = c.historyWhenPrepared;
        Document* doc = page("<LINK NAME=x.bml>bb</LINK>", 400, 1);
        ASSERT_EQ(doc->twoColumns, 1);
        settings().history = c.historyWhenDrawn;
        visited_reset();
        visited_load();
        if (c.visited) visited_add("x.bml");
        const Item* run = doc->firstItem;
        while (run->kind != kItemText) run = run->next;
        const Sprite* font = c.visitedColour ? item_visited_font(run) : run->font;
        ASSERT_NE(font, nullptr);
        const int glyph = font_glyph_of('b');
        const std::uint32_t ink = surface_pixel(font->surface, font->frameX[glyph], 0);
        const std::uint32_t linkInk = surface_pixel(run->font->surface, run->font->frameX[glyph], 0);
        ASSERT_NE(linkInk, 0u);
        if (const Sprite* visitedFont = item_visited_font(run)) {
            ASSERT_NE(surface_pixel(visitedFont->surface, visitedFont->frameX[glyph], 0), linkInk);
        }

        doc_set_view(doc, 0, 0, 10, 20, 200, 400);
        for (int column = 0; column < 2; ++column) {
            clear();
            EXPECT_EQ(column ? doc_draw_column(doc, 0, 0) : doc_draw_scrolled(doc, 0), 1);
            EXPECT_EQ(pixel(10, 20), ink) << column;
            EXPECT_EQ(drawn(), (Box{10, 20, 29, 30})) << column;
        }
    }
}

TEST_F(DrawTest, VerticalLimitsOfEachMode)
{
    // Six lines 10 high at y 0 to 50, all in column 0; drawn into a view 30 high at y 100.
    Document* doc = page("aa<B>aa<B>aa<B>aa<B>aa<B>aa", 60, 1);
    ASSERT_EQ(doc->columnCount, 1);
    struct Case {
        const char* what;
        bool columns;
        int scrollY;
        int shiftY;
        Box ink;
    };
    const Case cases[] = {
        // Line 0 lies half above the view (relative y -5): drawn and clipped at the view's top.
        {"half above", false, 5, 0, {0, 100, 19, 130}},
        // A shift up brings relative y 30 (the view's height) inside the clip: one column leaves
        // it out, a column draws it, and stops at the line after it (relative y 40).
        {"one column at the height", false, 0, -10, {0, 100, 19, 120}},
        {"column at the height", true, 0, -10, {0, 100, 19, 130}},
        {"column stops below", true, 0, -20, {0, 100, 19, 120}},
        {"one column shifted", false, 0, -20, {0, 100, 19, 110}},
        {"scrolled past", false, 60, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        doc_set_view(doc, 0, c.shiftY, 0, 100, 200, 30);
        clear();
        EXPECT_EQ(c.columns ? doc_draw_column(doc, 0, 0) : doc_draw_scrolled(doc, c.scrollY), 1);
        EXPECT_EQ(drawn(), c.ink) << c.what;
    }

    // The walk ends at the first item below the view: a STAY run after it, inside the view's
    // height, is not drawn. ("aaaa" at y 0 is wider than the "aa" it overlaps.)
    doc = page("aa<B>aa<B>aa<B><PAGE Y=0 STAY=1>aaaa", 60, 0);
    ASSERT_EQ(doc->stay, 1);
    ASSERT_EQ(doc_paginate(doc), 1);
    ASSERT_EQ(doc->columnCount, 1);
    doc_set_view(doc, 0, 0, 0, 100, 200, 15);
    clear();
    doc_draw_column(doc, 0, 0);
    EXPECT_EQ(drawn(), (Box{0, 100, 19, 115}));
    // In a view tall enough the STAY run is reached and drawn at its own y.
    doc_set_view(doc, 0, 0, 0, 100, 200, 30);
    clear();
    doc_draw_column(doc, 0, 0);
    EXPECT_EQ(drawn(), (Box{0, 100, 39, 130}));
}

TEST_F(DrawTest, ColumnRunsFromItsFirstItemToTheNextColumns)
{
    // One line per column: "aa" (column 0), "aaa" (1), "aaaa" (2), cut for a height of 10, drawn
    // in a taller view so that only the column tables end each walk.
    Document* doc = page("aa<B>aaa<B>aaaa", 10, 1);
    ASSERT_EQ(doc->columnCount, 3);
    doc_set_view(doc, 0, 0, 0, 100, 200, 100);
    struct Case {
        int column;
        int xOffset;
        int result;
        Box ink;
    };
    const Case cases[] = {
        {0, 0, 1, {0, 100, 19, 110}}, {1, 100, 1, {100, 100, 129, 110}},  // the right half of a spread
        {2, 0, 1, {0, 100, 39, 110}},  // the last column runs to the end of the chain
        {3, 0, 1, {0, 0, 0, 0}},       // the end marker: nothing to walk
        {300, 0, 1, {0, 0, 0, 0}},    {-1, 0, 0, {0, 0, 0, 0}},          {INT_MIN, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        clear();
        EXPECT_EQ(doc_draw_column(doc, c.column, c.xOffset), c.result) << c.column;
        EXPECT_EQ(drawn(), c.ink) << c.column;
        EXPECT_EQ(doc_draw_column_animations(doc, c.column, c.xOffset), c.result) << c.column;
    }
    EXPECT_EQ(doc_draw_column(nullptr, 0, 0), 0);
    EXPECT_EQ(doc_draw_column_animations(nullptr, 0, 0), 0);
    EXPECT_EQ(doc_draw_scrolled(nullptr, 0), 0);
    EXPECT_EQ(doc_draw_fixed_and_animations(nullptr, 0), 0);
}

TEST_F(DrawTest, PicturesShowOnlyWithinTheirBox)
{
    // 100 wide with a spacing of 10 is too wide for a column of 100: the layout puts it at x 5,
    // cut to 95, and the 5 columns past the cut are not drawn over the next column.
    Document* doc = page("aa<B><IMG NAME=wide.bmp ALIGN=left S=10>bb", 400, 1);
    const Item* img = nullptr;
    for (const Item* i = doc->firstItem; i; i = i->next)
        if (i->kind == kItemTag && i->tag == TAG_IMG) img = i;
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->x, 5);
    ASSERT_EQ(img->width, 95);
    doc_set_view(doc, 0, 0, 0, 100, 200, 100);
    clear();
    doc_draw_column(doc, 0, 0);
    EXPECT_EQ(count_pixels(d->backBuffer, kRed), 95 * 8);
    EXPECT_EQ(pixel(99, 110), kRed);
    EXPECT_EQ(pixel(100, 110), 0u);

    // Animations the same, in both modes.
    doc = page("aa<B><ANIM NAME=a1.bmp,a2.bmp F=0>", 400, 1);
    Item* anim = first_animation(doc);
    ASSERT_NE(anim, nullptr);
    anim->width = 3;
    const int x = anim->x, y = 100 + anim->y;
    using Draw = std::function<int(Document*)>;
    const Draw draws[] = {[](Document* p) { return doc_draw_column_animations(p, 0, 0); },
                          [](Document* p) { return doc_draw_fixed_and_animations(p, 0); }};
    for (const Draw& draw : draws) {
        item_picture(anim)->frame = 0;
        doc_set_view(doc, 0, 0, 0, 100, 200, 100);
        clear();
        draw(doc);
        EXPECT_EQ(drawn(), (Box{x, y, x + 3, y + 8}));
    }
    // A box of no width shows nothing.
    anim->width = 0;
    clear();
    doc_draw_fixed_and_animations(doc, 0);
    EXPECT_EQ(drawn(), (Box{0, 0, 0, 0}));
}

// A word or a PRE line wider than its line is cut to it by the layout and drawn only within
// that cut, like a picture: no pixel of it lands in the next column or past its region.
TEST_F(DrawTest, CutTextShowsOnlyWithinItsBox)
{
    // Wider than its line, narrower than half the view: the page may still go into columns.
    const std::string longLine(20, 'a');
    struct Case {
        const char* what;
        std::string text;
        int width, twoColumns;
        int columnRight;  // no ink at or right of this x
        int cutX, cutWidth;
    };
    const Case cases[] = {
        // 200 wide in a PAGE region of 70..100 % of a 288 column: x 201, cut to 87.
        {"a PRE line in a region", "first words here <B> <PAGE START=70 END=100 Y=20> <PRE>" + longLine + "</PRE>", 576,
         1, 288, 201, 87},
        {"a word in a region", "first words here <B> <PAGE START=70 END=100 Y=20>" + longLine, 576, 1, 288, 201, 87},
        {"a PRE line in one column", "aa<B><PAGE START=0 END=25><PRE>" + longLine + "</PRE>", 576, 0, 144, 0, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document* doc = page(c.text, 384, c.twoColumns, c.width);
        ASSERT_EQ(doc->twoColumns, c.twoColumns);
        const Item* cut = nullptr;
        for (const Item* i = doc->firstItem; i; i = i->next)
            if (i->kind == kItemText && std::string(i->text) == longLine) cut = i;
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->x, c.cutX);
        EXPECT_EQ(cut->width, c.cutWidth);
        doc_set_view(doc, 0, 0, 0, 0, c.width, 384);
        clear();
        if (c.twoColumns) doc_draw_column(doc, 0, 0);
        else doc_draw_scrolled(doc, 0);
        const Box ink = drawn();
        EXPECT_LE(ink[2], c.columnRight) << "text pixels outside its column";
        // The cut part shows: its ink runs to the cut, mid-glyph.
        EXPECT_EQ(ink[2], c.cutX + c.cutWidth);
    }
}

// The second of two floats that has no room beside the first goes below it: every pixel of both
// shows, none drawn over the other.
TEST_F(DrawTest, TwoFloatsShowWhole)
{
    for (const char* side : {"right", "left"}) {
        const std::string text = std::string("aa<B><PAGE START=0 END=58 Y=120> <IMG NAME=pic1.bmp ALIGN=") + side +
                                 " S=0> <IMG NAME=pic2.bmp ALIGN=" + side + " S=8>";
        SCOPED_TRACE(text);
        Document* doc = page(text, 384, 1, 576);
        ASSERT_EQ(doc->twoColumns, 1);
        doc_set_view(doc, 0, 0, 0, 0, 576, 384);
        clear();
        doc_draw_column(doc, 0, 0);
        EXPECT_EQ(count_pixels(d->backBuffer, kRed), 60 * 30);
        EXPECT_EQ(count_pixels(d->backBuffer, kGreen), 120 * 30);
    }
}

TEST_F(DrawTest, StayAnimationDrawnOncePerFrameAtItsPlace)
{
    Document* doc = page("aa<B>aa<B><PAGE START=50 Y=5 STAY=1><ANIM NAME=a1.bmp,a2.bmp,a3.bmp F=0>", 60, 1);
    Item* anim = first_animation(doc);
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->stay, 1);
    doc_set_view(doc, 0, 0, 0, 100, 200, 60);
    const int x = anim->x, y = 100 + anim->y;
    const std::uint32_t frames[] = {kRed, kGreen, kBlue};
    const int scrolls[] = {0, 17, 400, -3, 0};
    for (int k = 0; k < 5; ++k) {
        clear();
        EXPECT_EQ(doc_draw_fixed_and_animations(doc, scrolls[k]), 1);
        // Only the STAY content: the scrolling text is left to doc_draw_scrolled.
        EXPECT_EQ(drawn(), (Box{x, y, x + 8, y + 8})) << k;
        EXPECT_EQ(pixel(x, y), frames[k % 3]) << k;
        EXPECT_EQ(item_picture(anim)->frame, (k + 1) % 3) << k;  // one step per call, never two
    }
    // The scrolled content leaves STAY items out and advances nothing.
    clear();
    EXPECT_EQ(doc_draw_scrolled(doc, 0), 1);
    EXPECT_EQ(drawn(), (Box{0, 100, 19, 120}));
    EXPECT_EQ(item_picture(anim)->frame, 2);
}

TEST_F(DrawTest, AnimationStepsPerMode)
{
    // Three lines, then the animation (8 x 8, red first) at the bottom of column 0; column 1
    // holds the last line.
    Document* doc = page("aa<B>aa<B>aa<B><ANIM NAME=a1.bmp,a2.bmp,a3.bmp F=0><B>aa", 40, 1);
    ASSERT_EQ(doc->columnCount, 2);
    Item* anim = first_animation(doc);
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->x, 1);  // half its spacing from the edge
    ASSERT_EQ(anim->y, 30);
    using Draw = std::function<int(Document*)>;
    struct Case {
        const char* what;
        Draw draw;
        int viewHeight;
        int shiftY;
        int steps;
        int redPixels;
    };
    const Case cases[] = {
        {"column, in view", [](Document* p) { return doc_draw_column_animations(p, 0, 0); }, 40, 0, 1, 64},
        {"column, relative y at the height", [](Document* p) { return doc_draw_column_animations(p, 0, 0); }, 30, -10,
         1, 64},
        {"column, below the view", [](Document* p) { return doc_draw_column_animations(p, 0, 0); }, 29, -10, 0, 0},
        {"column, partly right of the view", [](Document* p) { return doc_draw_column_animations(p, 0, 196); }, 40, 0,
         1, 3 * 8},
        {"column, right of the view", [](Document* p) { return doc_draw_column_animations(p, 0, 200); }, 40, 0, 0, 0},
        {"another column", [](Document* p) { return doc_draw_column_animations(p, 1, 0); }, 40, 0, 0, 0},
        {"still column", [](Document* p) { return doc_draw_column(p, 0, 0); }, 40, 0, 0, 0},
        {"one column, in view", [](Document* p) { return doc_draw_fixed_and_animations(p, 0); }, 40, 0, 1, 64},
        {"one column, scrolled past", [](Document* p) { return doc_draw_fixed_and_animations(p, 100); }, 40, 0, 1, 0},
        {"one column, below", [](Document* p) { return doc_draw_fixed_and_animations(p, -200); }, 40, 0, 1, 0},
        {"one column, still", [](Document* p) { return doc_draw_scrolled(p, 0); }, 40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        item_picture(anim)->frame = 0;
        item_picture(anim)->animation.steps = 0;
        doc_set_view(doc, 0, c.shiftY, 0, 100, 200, c.viewHeight);
        clear();
        EXPECT_EQ(c.draw(doc), 1) << c.what;
        EXPECT_EQ(item_picture(anim)->frame, c.steps) << c.what;
        EXPECT_EQ(count_pixels(d->backBuffer, kRed), c.redPixels) << c.what;
    }
}
