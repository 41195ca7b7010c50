// test_layout.cpp -- prepare, lines and alignment, floats, PAGE regions, dots, links, anchors, capacities
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/document.h"
#include "base/memory.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "images/bmp_writer.h"
#include "markup/bml.h"
#include "settings/settings.h"
#include "sprites/font.h"
#include "sprites/sprite.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// An uncompressed 24-bit BMP of width x height, pixel(x, y) with y from the top.
std::vector<std::uint8_t> bmp(int width, int height, const std::function<std::uint32_t(int, int)>& pixel)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = pixel(x, y);
    return bmp_encode(width, height, pixels.data());
}

ArchiveMember binary(const std::string& name, std::vector<std::uint8_t> data)
{
    return ArchiveMember{name, std::move(data)};
}

// 54 glyphs (digits, letters, "." among them), each 9 wide with a blank column after it and
// 10 high: every glyph advances 10, a space (and "_", which has no glyph) advances 9.
std::vector<std::uint8_t> picture(int width, int height)
{
    return bmp(width, height, [](int, int) { return 0x808080u; });
}

class LayoutTest : public ::testing::Test {
protected:
    TempDir dir;
    Display* display = nullptr;
    std::vector<Document*> docs;

    void SetUp() override
    {
        settings_reset();
        layout_reset();
        display = display_create_offscreen(640, 480, 32);
        display_set_current(display);
    }
    void TearDown() override
    {
        for (Document* d : docs) doc_free(d);
        disk_close();
        display_destroy(display);
        display_set_current(nullptr);
        layout_reset();
    }
    // Loads page text (a <B> and a line feed are added: the parser drops a file's last byte) from a
    // fresh archive holding the fonts and pictures, and gives it a view of width x height.
    Document* load(const std::string& page, int width = 200, int height = 400)
    {
        disk_close();
        write_archive("wirlo.res", {member("font1.bmp", font_bmp()), member("font2.bmp", font_bmp()),
                                    binary("pic.bmp", picture(20, 20)), binary("wide.bmp", picture(120, 10)),
                                    binary("half.bmp", picture(100, 10)), binary("a1.bmp", picture(8, 8)),
                                    binary("a2.bmp", picture(8, 8)), binary("tall.bmp", picture(60, 30)),
                                    member("p.bml", page + "<B>\n")});
        EXPECT_EQ(disk_open("wirlo.res"), 1);
        Document* doc = doc_load("p.bml");
        EXPECT_NE(doc, nullptr);
        docs.push_back(doc);
        doc_set_view(doc, 0, 0, 0, 0, width, height);
        return doc;
    }
    Document* lay_out(const std::string& page, int width = 200)
    {
        Document* doc = load(page, width);
        doc_prepare(doc);
        EXPECT_EQ(doc_layout(doc, width), 1);
        return doc;
    }
    // Text runs (and fillers) by their text, in chain order.
    static std::vector<const Item*> runs(const Document* doc)
    {
        std::vector<const Item*> out;
        for (const Item* i = doc->firstItem; i; i = i->next)
            if (i->kind == kItemText) out.push_back(i);
        return out;
    }
    static const Item* tag(const Document* doc, int which)
    {
        for (const Item* i = doc->firstItem; i; i = i->next)
            if (i->kind == kItemTag && i->tag == which) return i;
        return nullptr;
    }
};

}  // namespace

TEST_F(LayoutTest, FontMeasuresAsDesigned)
{
    Document* doc = lay_out("aaaa");
    const Item* run = runs(doc)[0];
    ASSERT_NE(run->font, nullptr);
    EXPECT_EQ(run->width, 40);
    EXPECT_EQ(run->height, 10);
    EXPECT_EQ(run->font->font.advance, 9);
    EXPECT_EQ(doc->documentHeight, 10);
}

TEST_F(LayoutTest, JustificationSharesTheFreeWidth)
{
    struct Case {
        const char* page;
        std::vector<int> xs;
    };
    const Case cases[] = {
        {"<J>aaaa aaaaa aaa <B></J>", {0, 80, 170}},               // gaps (200 - 120) / 2
        {"<J>aaaa<B></J>", {0}},                                   // one word stays put
        {"<J>aaaa aaaaa aaa</J>", {0, 49, 108}},                   // closing J: left-aligned
        {"<J>aaaa aaaaa aaa</L>", {0, 80, 170}},                   // closing L: the line ends justified
        {"<J>aaaa aaaaa <LINE>aaa bb<B></J>", {0, 49, 0, 0, 39}},  // LINE ends justification
        {"<R>aaaa aaa<B></R>", {200 - 79, 200 - 30}},              // right: the last space does not count
        {"<C>aaaa aaa <B></C>", {(200 - 88) / 2, (200 - 88) / 2 + 49}},
        {"<C>aaaaaaaaaaaaaaaaaaaaaaaaa <B></C>", {-5}},  // cut to 200, plus its space: (200 - 209) / 2
    };
    for (const Case& c : cases) {
        Document* doc = lay_out(c.page);
        std::vector<int> xs;
        for (const Item* r : runs(doc)) xs.push_back(r->x);
        EXPECT_EQ(xs, c.xs) << c.page;
    }
}

TEST_F(LayoutTest, LineFillerMakesAnEmptyLineOfTheFontHeight)
{
    Document* doc = lay_out("aaa<LINE>bbb");
    std::vector<const Item*> r = runs(doc);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1]->state, kItemStateFiller);
    EXPECT_STREQ(r[1]->text, "_");
    EXPECT_EQ(r[1]->y, 10);
    EXPECT_EQ(r[2]->y, 20);
    EXPECT_EQ(doc->lineCount, 3);
    // A new layout removes the old fillers before making its own.
    doc_reset_layout(doc);
    doc_layout(doc, 200);
    EXPECT_EQ(runs(doc).size(), 3u);
}

TEST_F(LayoutTest, WordWiderThanTheLineIsCutAndEndsIt)
{
    Document* doc = lay_out("aa aaaaaaaaaaaaaaa bb", 100);
    std::vector<const Item*> r = runs(doc);
    ASSERT_EQ(r.size(), 3u);
    // Appended to the current line, cut to the line's width, and the line is finished.
    EXPECT_EQ(r[1]->x, 29);
    EXPECT_EQ(r[1]->y, 0);
    EXPECT_EQ(r[1]->width, 100);
    EXPECT_EQ(r[2]->x, 0);
    EXPECT_EQ(r[2]->y, 10);
}

TEST_F(LayoutTest, WordFittingOnlyWithoutItsSpaceWraps)
{
    // 49 + 49 leave 10: "a" would fit without its space, but its space counts.
    Document* doc = lay_out("aaaa aaaa a b", 108);
    std::vector<const Item*> r = runs(doc);
    EXPECT_EQ(r[2]->y, 10);
}

TEST_F(LayoutTest, LeftFloatWithSpacingFour)
{
    Document* doc = lay_out("aaa<B>aaa<B>aaa<B><IMG NAME=pic.bmp ALIGN=left S=4>bbb<B>bbb<B>bbb<B>ccc");
    const Item* img = tag(doc, TAG_IMG);
    std::vector<const Item*> r = runs(doc);
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(img->x, 0 + 2);
    EXPECT_EQ(r[3]->x, 20 + 4 + 2);
    EXPECT_EQ(r[3]->y, 30);
    EXPECT_EQ(r[5]->x, 26);  // y 50: the float ends below 30 + 20
    EXPECT_EQ(r[6]->x, 0);
    EXPECT_EQ(r[6]->y, 60);
    // Centred against the text beside it: 30 + ((60 - 20) - 30) / 2.
    EXPECT_EQ(img->y, 35);
}

TEST_F(LayoutTest, RightFloatAndFloatAtTheTop)
{
    Document* doc = lay_out("aaa<B><IMG NAME=pic.bmp ALIGN=right>bbb bbb");
    const Item* img = tag(doc, TAG_IMG);
    // lineRight = 200 - 22 - 1; the picture sits half its spacing right of it.
    EXPECT_EQ(img->x, 177 + 1);
    EXPECT_EQ(img->y, 10);
    std::vector<const Item*> r = runs(doc);
    EXPECT_EQ(r[1]->x, 0);
    // At penY 0 a float keeps the position it had.
    doc = lay_out("<IMG NAME=pic.bmp ALIGN=left>aaa");
    EXPECT_EQ(tag(doc, TAG_IMG)->x, 0);
    EXPECT_EQ(runs(doc)[0]->x, 20 + 2 + 1);
}

TEST_F(LayoutTest, FloatsStayInTheirColumn)
{
    // After a first line, so that the float is placed at y 10. Columns are half the view.
    struct Case {
        const char* page;
        int view;
        int twoColumns;
        int x, width;      // the picture
        int textX, textY;  // "bbb", the run after it
    };
    const Case cases[] = {
        // Fits beside itself: as it always was.
        {"<IMG NAME=pic.bmp ALIGN=left>bbb", 200, 0, 1, 20, 23, 10},
        {"<IMG NAME=pic.bmp ALIGN=left>bbb", 200, 1, 1, 20, 23, 10},
        {"<IMG NAME=pic.bmp ALIGN=right>bbb", 200, 0, 178, 20, 0, 10},
        {"<IMG NAME=pic.bmp ALIGN=right>bbb", 200, 1, 78, 20, 0, 10},
        // Fits its column but not beside itself (the room left, 45, is less than its 102): at the
        // column's edge as in one column, the text beside it.
        {"<IMG NAME=half.bmp ALIGN=left>bbb", 300, 0, 1, 100, 103, 10},
        {"<IMG NAME=half.bmp ALIGN=left>bbb", 300, 1, 1, 100, 103, 10},
        {"<IMG NAME=half.bmp ALIGN=right>bbb", 300, 0, 198, 100, 0, 10},
        {"<IMG NAME=half.bmp ALIGN=right>bbb", 300, 1, 48, 100, 0, 10},
        {"<IMG NAME=half.bmp ALIGN=left S=10>bbb", 200, 0, 5, 100, 115, 10},
        {"<IMG NAME=half.bmp ALIGN=right S=10>bbb", 200, 0, 90, 100, 0, 10},
        // Text already on the line that does not fit beside it keeps its place; the float goes
        // to the next line.
        {"aaaaaaaaaa <IMG NAME=half.bmp ALIGN=left>bbb", 300, 1, 1, 100, 103, 20},
        // Wider than its column with its spacing: alone at the column's left edge, cut to it.
        {"<IMG NAME=half.bmp ALIGN=left S=10>bbb", 200, 1, 5, 95, 0, 20},
        {"<IMG NAME=half.bmp ALIGN=right S=10>bbb", 200, 1, 5, 95, 0, 20},
        {"<PAGE START=0 END=50><IMG NAME=wide.bmp ALIGN=left>bbb", 200, 0, 1, 99, 0, 20},
        {"<PAGE START=0 END=50><IMG NAME=wide.bmp ALIGN=right>bbb", 200, 0, 1, 99, 0, 20},
    };
    for (const Case& c : cases) {
        Document* doc = load(std::string("aaa<B>") + c.page, c.view);
        EXPECT_EQ(doc_lay_out_view(doc, 0, 0, c.view, 400, c.twoColumns), c.twoColumns) << c.page;
        const Item* img = tag(doc, TAG_IMG);
        std::vector<const Item*> r = runs(doc);
        const Item* bbb = r.back();
        const std::string where =
            std::string(c.page) + " in " + std::to_string(c.view) + (c.twoColumns ? " as two columns" : "");
        EXPECT_EQ(img->x, c.x) << where;
        EXPECT_EQ(img->width, c.width) << where;
        EXPECT_EQ(bbb->x, c.textX) << where;
        EXPECT_EQ(bbb->y, c.textY) << where;
        // The picture's box never reaches past its region (its column, or the PAGE's half of
        // it), so drawing never crosses into the next column.
        const int column = c.twoColumns ? c.view / 2 : c.view;
        const int regionRight = std::strstr(c.page, "END=50") ? column / 2 : column;
        EXPECT_GE(img->x, 0) << where;
        EXPECT_LE(img->x + img->width, regionRight) << where;
    }
}

// Two floats in a row, on either side, beside each other or not: no two pictures, and no text and
// a picture, ever lie on each other; a float with no room beside the one before goes below it.
TEST_F(LayoutTest, ASecondFloatNeverLandsOnTheFirst)
{
    struct Case {
        const char* page;
        int view;
        int twoColumns;
    };
    const std::string text = "bbb bbb bbb bbb bbb bbb bbb bbb bbb bbb bbb bbb bbb bbb bbb bbb";
    const Case cases[] = {
        // Before: the second was placed over the first.
        {"<PAGE START=0 END=58 Y=120> <IMG NAME=tall.bmp ALIGN=right S=0> <IMG NAME=wide.bmp ALIGN=right S=8>", 576, 1},
        {"<IMG NAME=tall.bmp ALIGN=left S=0><IMG NAME=wide.bmp ALIGN=left S=8>", 300, 1},
        {"<IMG NAME=pic.bmp ALIGN=left><IMG NAME=half.bmp ALIGN=left>", 200, 0},
        {"<IMG NAME=pic.bmp ALIGN=left><IMG NAME=half.bmp ALIGN=right>", 200, 0},
        {"<IMG NAME=half.bmp ALIGN=right><IMG NAME=pic.bmp ALIGN=left>", 200, 0},
        // Room beside each other: side by side, the text beside both until the lower one ends.
        {"<IMG NAME=pic.bmp ALIGN=left><IMG NAME=pic.bmp ALIGN=right>", 400, 0},
        {"<IMG NAME=half.bmp ALIGN=right><IMG NAME=pic.bmp ALIGN=right>", 400, 0},
        {"<IMG NAME=pic.bmp ALIGN=left>bbb<IMG NAME=half.bmp ALIGN=left>", 400, 0},
        {"<IMG NAME=half.bmp ALIGN=left>bbb bbb<B><IMG NAME=pic.bmp ALIGN=right>", 400, 0},
    };
    struct Box {
        int left, top, right, bottom;
        std::string what;
    };
    for (const Case& c : cases) {
        const std::string page = std::string("aaa<B>") + c.page + text;
        Document* doc = load(page, c.view);
        EXPECT_EQ(doc_lay_out_view(doc, 0, 0, c.view, 400, c.twoColumns), c.twoColumns) << page;
        std::vector<Box> floats, runsOf;
        for (const Item* i = doc->firstItem; i; i = i->next) {
            if (i->kind == kItemTag && (i->tag == TAG_IMG) && i->align != kItemAlignInline)
                floats.push_back(
                    {i->x, i->y, i->x + i->width, i->y + i->height, "picture at x " + std::to_string(i->x)});
            else if (i->kind == kItemText)
                runsOf.push_back({i->x, i->y, i->x + i->width, i->y + i->height, std::string("run ") + i->text});
        }
        ASSERT_EQ(floats.size(), 2u) << page;
        auto overlap = [](const Box& a, const Box& b) {
            return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        };
        EXPECT_FALSE(overlap(floats[0], floats[1])) << page << ": " << floats[0].what << ", " << floats[1].what;
        for (const Box& f : floats)
            for (const Box& r : runsOf)
                EXPECT_FALSE(overlap(f, r))
                    << page << ": " << f.what << " under " << r.what << " at " << r.left << "," << r.top;
    }
}

TEST_F(LayoutTest, PageRegionStartEndYAndStay)
{
    // START and END in percent of the width, swapped when END comes first: the region is 20..100.
    Document* doc = lay_out("aaa<PAGE START=50 END=10 Y=7>bbb</PAGE>");
    std::vector<const Item*> r = runs(doc);
    EXPECT_EQ(r[1]->x, 20);
    EXPECT_EQ(r[1]->y, 7);
    doc = lay_out("aaa<PAGE START=50 END=10 Y=7><R>bbb</R></PAGE>");
    r = runs(doc);
    EXPECT_EQ(r[1]->x + r[1]->width, 100) << "right-aligned at the region's right edge";
    EXPECT_EQ(doc->stay, 0);

    doc = lay_out("aaaa<B><SECTION NAME=#s>aaaa<B>aaaa<PAGE Y=#s STAY=1><LINK NAME=x.bml>cc</LINK><B>dd<B>dd<B>dd");
    r = runs(doc);
    EXPECT_EQ(r[3]->y, 10);
    EXPECT_EQ(r[3]->stay, 1);
    EXPECT_EQ(doc->stay, 1);
    EXPECT_EQ(doc->documentHeight, 30);  // the STAY region does not extend it
    ASSERT_EQ(doc->linkCount, 1);
    EXPECT_EQ(doc->links[0].fixed, 1);
    // The fixed link is found by the pointer only.
    EXPECT_EQ(doc_last_link(doc), -1);
    EXPECT_EQ(doc_link_at(doc, 5, 15, 100, nullptr), 0);
}

TEST_F(LayoutTest, DotsFillTheLineOrFailTheTwoColumnAttempt)
{
    Document* doc = load("aaaa<DOTS>aaaaaaa</DOTS>bb");
    EXPECT_EQ(doc_lay_out_view(doc, 0, 0, 200, 400, 1), 0);
    EXPECT_EQ(doc->twoColumns, 0);
    EXPECT_EQ(doc->twoColumnsPossible, 0);
    std::vector<const Item*> r = runs(doc);
    ASSERT_EQ(r.size(), 4u);
    // aaaa kept the space the failed attempt gave it: 151 left, less 70 and a space of 9 after the
    // dots: 7 dots, and the 2 pixels short of a dot widen the gap after them.
    EXPECT_EQ(r[1]->state, kItemStateFiller);
    EXPECT_STREQ(r[1]->text, ".......");
    EXPECT_EQ(r[1]->x, 49);
    EXPECT_EQ(r[1]->width, 72);
    EXPECT_EQ(r[2]->x + r[2]->width, 200);
    EXPECT_EQ(r[3]->y, 10);  // the closing DOTS ends the line

    // A DOTS line that does not fit even in one column: 0, but the rest of the page is still
    // laid out instead of being left unplaced.
    doc = load("aaaa<DOTS>aaaaaaa</DOTS>bb<B>cc");
    doc_prepare(doc);
    EXPECT_EQ(doc_layout(doc, 100), 0);
    r = runs(doc);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1]->y, 10);  // no dots: the text after the tag wraps as usual
    EXPECT_EQ(r[2]->y, 20);
    EXPECT_EQ(r[3]->y, 30);
    EXPECT_EQ(doc->documentHeight, 40);
    // Dots before any text measure with a width of 1 and draw nothing wrong.
    doc = lay_out("<DOTS>aa</DOTS>");
    EXPECT_EQ(runs(doc).size(), 2u);
}

// However many dots the line takes, dots, the space after them and the text after them end
// exactly at the line's right edge: never past it, and right-aligned numbers line up. Past 255
// dots (what a text draws) they come as pieces glued together, the space after the last only.
TEST_F(LayoutTest, TextAfterTheDotsEndsAtTheLineEdge)
{
    struct Case {
        const char* page;
        int width;
        int dots;  // -1: the line does not fit, the layout fails
    };
    // "aaaa " takes 49, "bb" 20, the space after the dots 9, a dot 10.
    const Case cases[] = {
        {"aaaa<DOTS>bb</DOTS>", 78 + 2540, 254},
        {"aaaa<DOTS>bb</DOTS>", 78 + 2549, 254},
        {"aaaa<DOTS>bb</DOTS>", 78 + 2550, 255},
        {"aaaa<DOTS>bb</DOTS>", 78 + 2555, 255},
        {"aaaa<DOTS>bb</DOTS>", 78 + 2560, 256},
        {"aaaa<DOTS>bb</DOTS>", 78 + 2569, 256},
        {"aaaa<DOTS>bb</DOTS>", 78 + 5100, 510},
        {"aaaa<DOTS>bb</DOTS>", 78 + 5107, 510},
        {"aaaa<DOTS>bb</DOTS>", 78 + 5110, 511},
        {"aaaa<DOTS>bb</DOTS>", 78 + 10, 1},
        {"aaaa<DOTS>bb</DOTS>", 78 + 3, 0},
        {"aaaa<DOTS>bb</DOTS>", 69, 0},
        {"aaaa<DOTS>bb</DOTS>", 68, -1},
        // The link text before the tag gains its space only then; the number after the dots is
        // followed by a space of its own, which hangs past the edge unseen.
        {"<LINK NAME=x.bml>aaaa</LINK><DOTS>bb</DOTS>", 300, 22},
        {"aaaa <DOTS>bb </DOTS>", 300, 22},
        // A picture on the line moves the text by half its spacing.
        {"<IMG NAME=a1.bmp S=6>aaaa <DOTS>bb</DOTS>", 300, 21},
        {"aaaa <DOTS>b b</DOTS>", 300, 21},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.page) + " in " + std::to_string(c.width);
        Document* doc = load(c.page, c.width);
        doc_prepare(doc);
        ASSERT_EQ(doc_layout(doc, c.width), c.dots >= 0 ? 1 : 0) << where;
        if (c.dots < 0) continue;
        int dots = 0;
        const Item* previous = nullptr;
        const Item* last = nullptr;
        for (const Item* i = doc->firstItem; i; i = i->next) {
            if (i->kind != kItemText) continue;
            EXPECT_EQ(i->y, 0) << where << ": one line";
            if (i->state == kItemStateFiller) {
                // No room for a dot: a blank filler as wide as what is left.
                const int n = i->text[0] == '.' ? static_cast<int>(std::string(i->text).size()) : 0;
                EXPECT_LE(n, 255) << where;
                // Glued: each piece starts where the one before ends; the last may be wider by
                // less than a dot.
                if (previous && previous->state == kItemStateFiller) {
                    EXPECT_EQ(i->x, previous->x + previous->width) << where;
                }
                EXPECT_GE(i->width, 10 * n) << where;
                EXPECT_LT(i->width, 10 * n + (n ? 10 : 19)) << where;
                dots += n;
            }
            previous = last = i;
        }
        EXPECT_EQ(dots, c.dots) << where;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->x + last->width, c.width) << where << ": the text ends at the edge";
        // Laid out again, the old pieces go first.
        const std::size_t count = runs(doc).size();
        doc_reset_layout(doc);
        doc_layout(doc, c.width);
        EXPECT_EQ(runs(doc).size(), count) << where;
    }
}

TEST_F(LayoutTest, TwoColumnsPossible)
{
    struct Case {
        const char* page;
        int possible;
    };
    const Case cases[] = {
        {"aaa", 1},
        {"aaa<NP>", 0},
        {"<IMG NAME=wide.bmp>", 0},  // 120 > 200 / 2
        {"<IMG NAME=half.bmp>", 1},  // exactly half
        {"aaaaaaaaaaa", 0},          // 110 > 100
    };
    for (const Case& c : cases) {
        Document* doc = load(c.page);
        doc_prepare(doc);
        EXPECT_EQ(doc->twoColumnsPossible, c.possible) << c.page;
    }
    Document* doc = load("<NP>aaa<B>bbb");
    EXPECT_EQ(doc_lay_out_view(doc, 0, 0, 200, 400, 1), 0);
    EXPECT_EQ(doc->lineCount, 2);
    doc = load("aaa<B>bbb<B>ccc", 200, 15);
    EXPECT_EQ(doc_lay_out_view(doc, 0, 0, 200, 15, 1), 1);
    EXPECT_EQ(doc->columnCount, 3);
}

TEST_F(LayoutTest, PictureAndCaptionLinkGivesOneRectanglePerLine)
{
    Document* doc = lay_out("<LINK NAME=x.bml DESC=go><IMG NAME=pic.bmp><B>caption</LINK> <LINK NAME=y.bml>aa</LINK>");
    ASSERT_EQ(doc->linkCount, 3);
    const DocLink* l = doc->links;
    EXPECT_EQ(l[0].left, 0);
    EXPECT_EQ(l[0].top, 0);
    EXPECT_EQ(l[0].right, 20);
    EXPECT_EQ(l[0].bottom, 20);
    EXPECT_EQ(l[0].image, 1);
    EXPECT_STREQ(l[0].target, "x.bml");
    EXPECT_STREQ(l[0].description, "go");
    EXPECT_EQ(l[1].top, 20);
    EXPECT_EQ(l[1].bottom, 30);
    EXPECT_EQ(l[1].right, 70);
    EXPECT_EQ(l[1].target, l[0].target);
    // Adjacent links of two LINK tags never share a rectangle.
    EXPECT_STREQ(l[2].target, "y.bml");
    EXPECT_EQ(l[2].description, nullptr);
    EXPECT_EQ(l[2].top, 20);
}

TEST_F(LayoutTest, FontsPerFileAndColour)
{
    settings().history = 1;
    Document* doc = lay_out("aa <LINK NAME=x.bml>bb</LINK> <FONT NAME=font2.bmp>cc <FONT NAME=nofont>dd");
    std::vector<const Item*> r = runs(doc);
    EXPECT_EQ(r[0]->font->color, 0xFFFFFF);
    EXPECT_EQ(r[1]->font->color, 0x8F8F8F);
    ASSERT_NE(item_visited_font(r[1]), nullptr);
    EXPECT_EQ(item_visited_font(r[1])->color, 0x5F5F5F);
    EXPECT_STREQ(r[2]->font->name, "font2.bmp");
    EXPECT_STREQ(r[3]->font->name, "font1.bmp");  // a FONT without ".bmp" falls back
    EXPECT_EQ(doc->spriteCount, 4);
    settings().history = 0;
    doc = lay_out("<COLOR LINK=#102030><LINK NAME=x.bml>bb</LINK>");
    EXPECT_EQ(item_visited_font(runs(doc)[0]), nullptr);
    EXPECT_EQ(runs(doc)[0]->font->color, 0x102030);
}

TEST_F(LayoutTest, AnchorsKeepTheFirstY)
{
    Document* doc = lay_out("<SECTION NAME=#a>aa<B>bb<B><SECTION NAME=#a><SECTION NAME=#b>cc");
    ASSERT_NE(doc->anchors, nullptr);
    const StringEntry* a = doc->anchors->first;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->text, "#a");
    EXPECT_EQ(a->anchorY, 0);
    ASSERT_NE(a->next, nullptr);
    EXPECT_EQ(a->next->anchorY, 20);
    EXPECT_EQ(a->next->next, nullptr);
    doc_reset_layout(doc);
    EXPECT_EQ(doc->anchors, nullptr);
}

TEST_F(LayoutTest, CapacitiesAreNeverWrittenPast)
{
    std::string page;
    for (int i = 0; i < 1100; ++i) page += "<LINK NAME=x.bml>a</LINK><B>";
    Document* doc = lay_out(page);
    EXPECT_EQ(doc->linkCount, kDocMaxLinks);
    EXPECT_EQ(doc->lineCount, 1100);

    page.clear();
    for (int i = 0; i < kDocMaxLines + 100; ++i) page += "a<B>";
    doc = load(page);
    EXPECT_EQ(doc_lay_out_view(doc, 0, 0, 200, 400, 1), 0);
    EXPECT_EQ(doc->lineCount, kDocMaxLines);
    EXPECT_EQ(doc->documentHeight, (kDocMaxLines + 100) * 10);

    page.clear();
    for (int i = 0; i < kDocLineItems + 10; ++i) page += "a ";
    doc = lay_out(page, 100000);
    std::vector<const Item*> r = runs(doc);
    EXPECT_EQ(r[kDocLineItems - 1]->y, 0);
    EXPECT_EQ(r[kDocLineItems]->y, 10);  // a full line table finishes the line early
    EXPECT_EQ(r[kDocLineItems]->x, 0);
}

TEST_F(LayoutTest, NullDocumentsAndFillerArguments)
{
    EXPECT_EQ(doc_prepare(nullptr), 0);
    EXPECT_EQ(doc_layout(nullptr, 100), 0);
    EXPECT_EQ(doc_reset_layout(nullptr), 0);
    EXPECT_EQ(doc_paginate(nullptr), 0);
    Document* doc = lay_out("aa");
    EXPECT_EQ(doc_insert_filler(doc, doc->firstItem, '.', 3, nullptr, nullptr), 0);
    EXPECT_EQ(doc_insert_filler(doc, doc->firstItem, '.', 0, runs(doc)[0]->font, nullptr), 0);
    EXPECT_EQ(doc_insert_filler(doc, doc->firstItem, '.', 3, runs(doc)[0]->font, nullptr), 1);
    EXPECT_EQ(runs(doc)[1]->width, 30);
    doc_remove_fillers(doc);
    EXPECT_EQ(runs(doc).size(), 1u);
}

TEST_F(LayoutTest, SampleMagazineLaysOutInOneAndTwoColumns)
{
    // This build's own issue: the test depends on wirlo-issue, so a missing archive is a failure.
    const std::string issue = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
    ASSERT_EQ(disk_open(issue.c_str()), 1) << "build the wirlo-issue target first: " << issue;
    std::vector<std::string> pages;
    for (int i = 0; i < disk_entry_count(); ++i) {
        std::string name = disk_entry_name(i);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bml") == 0) pages.push_back(name);
    }
    ASSERT_FALSE(pages.empty());
    for (const std::string& name : pages) {
        std::string inProcess;
        for (int two = 0; two < 2; ++two) {
            Document* doc = doc_load(name.c_str());
            ASSERT_NE(doc, nullptr) << name;
            doc_lay_out_view(doc, 0, 0, 576, 384, two);
            // Every page has text, so it has lines, and the last line ends within the height.
            ASSERT_GT(doc->lineCount, 0) << name;
            const Item* lastLine = doc->lineFirstItem[doc->lineCount - 1];
            EXPECT_GT(doc->documentHeight, 0) << name;
            EXPECT_LE(lastLine->y + doc->lineHeight[doc->lineCount - 1], doc->documentHeight) << name;
            EXPECT_LE(doc->linkCount, kDocMaxLinks);
            if (two) {
                inProcess = std::string("doc\t") + std::to_string(doc->documentHeight) + "\t" +
                            std::to_string(doc->twoColumns) + "\t" + std::to_string(doc->twoColumnsPossible) + "\t" +
                            std::to_string(doc->stay) + "\n";
            }
            doc_free(doc);
        }
        // The tool lays the page out the same way, in the same default view.
        std::string out;
        EXPECT_EQ(run_command(wirlo_disk_binary() + " layout '" + issue + "' '" + name + "' --two-columns", &out), 0)
            << name;
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), inProcess) << name;
    }
}

TEST(LayoutCommand, PrintsEveryRecordOfASmallPage)
{
    TempDir dir;
    write_archive("wirlo.res", {member("font1.bmp", font_bmp()),
                                member("p.bml", "<SECTION NAME=#top>aa <LINK NAME=x.bml DESC=go>bb</LINK><B>cc<B>\n")});
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " layout wirlo.res p.bml --width 200 --height 15 --two-columns", &out),
              0);
    EXPECT_EQ(out,
              "doc\t20\t1\t1\t0\n"
              "line\t0\t10\n"
              "line\t10\t10\n"
              "item\t0\t0\t20\t10\tT\taa\n"
              "item\t29\t0\t20\t10\tT\tbb\n"
              "item\t0\t10\t20\t10\tT\tcc\n"
              "link\t29\t0\t49\t10\t0\t0\tx.bml\tgo\n"
              "anchor\t0\t#top\n"
              "column\t0\t20\n"
              "column\t10\t-1\n");
    // Quiet: no log is left behind unless asked for.
    EXPECT_FALSE(std::ifstream(dir.file("wirlo.log")).good());
    EXPECT_NE(run_command(wirlo_disk_binary() + " layout wirlo.res missing.bml 2>/dev/null"), 0);
    EXPECT_NE(run_command(wirlo_disk_binary() + " layout wirlo.res p.bml --width 0 2>/dev/null"), 0);
}

TEST(LayoutCommand, FatalErrorOfTheReaderIsAFailure)
{
    TempDir dir;
    write_archive("wirlo.res", {member("p.bml", "no font here<B>\n")});
    std::string out;
    EXPECT_EQ(run_command(wirlo_disk_binary() + " layout wirlo.res p.bml 2>&1", &out), 1);
    EXPECT_NE(out.find("font1.bmp"), std::string::npos) << out;
}

TEST(LayoutCommand, HelpDocumentsTheFormat)
{
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " layout --help", &out), 0);
    for (const char* record :
         {"doc     documentHeight twoColumns twoColumnsPossible stay", "line    y lineHeight",
          "item    x y width height kind text", "link    left top right bottom image fixed target description",
          "anchor  y name", "column  top bottom", "--two-columns", "576 x 384"})
        EXPECT_NE(out.find(record), std::string::npos) << record;
}
