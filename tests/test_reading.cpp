// test_reading.cpp -- the reader on the sample issue, driven by scripted input and checked at
// named checkpoints of the back buffer (hashes in tests/golden/reading.hashes)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/document.h"
#include "display/display.h"
#include "display_fixture.h"
#include "harness.h"
#include "markup/bml.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/events.h"
#include "sprites/sprite.h"
#include "test_support.h"

namespace {

std::string shown(ReaderHarness& reader)
{
    const NavEntry* entry = nav_current(reader.run().nav);
    return entry ? entry->path : "";
}

// The page buffer the view composed `key` into (a spread in two columns, a page in one), or null.
const DeviceSurface* page_buffer(ReaderHarness& reader, int key, bool twoColumns)
{
    const PageView& v = reader.run().view;
    const int* keys = twoColumns ? v.twoColumnKey : v.oneColumnKey;
    if (keys[0] == key && v.bufferA) return v.bufferA->surface;
    if (keys[1] == key && v.bufferB) return v.bufferB->surface;
    return nullptr;
}

std::vector<std::uint32_t> rows_of(const DeviceSurface* s, int top, int bottom)
{
    std::vector<std::uint32_t> out;
    for (int y = std::max(top, 0); y < std::min(bottom, s->height); ++y)
        for (int x = 0; x < s->width; ++x) out.push_back(surface_pixel(s, x, y));
    return out;
}

// The picture named `name` in the document shown, and the column it was laid out in.
Item* picture_named(ReaderHarness& reader, const char* name, int* column)
{
    Document* doc = reader.run().view.document;
    for (int m = 0; doc && m < doc->columnCount; ++m)
        for (Item* i = doc->columnFirstItem[m]; i && i != doc->columnFirstItem[m + 1]; i = i->next)
            if (i->kind == kItemTag && item_picture(i) && std::strcmp(item_picture(i)->name, name) == 0) {
                *column = m;
                return i;
            }
    return nullptr;
}

}  // namespace

TEST(Reading, TheFirstPageShowsInsideTheSkin)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(3);
    EXPECT_EQ(shown(reader), "index.bml");
    EXPECT_EQ(reader.run().nav.depth, 1);
    reader.checkpoint("first_page");
    // The title runs from the first frame when it is wider than its place; 60 frames on.
    reader.frames(60);
    reader.checkpoint("first_page_60_frames");
}

TEST(Reading, HoveringALinkFramesItAndShowsItsDescriptionAfterTheDelay)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    int x = 0, y = 0;
    int link = harness_link_named(reader.run(), "art_music.bml");
    ASSERT_TRUE(harness_link_centre(reader.run(), link, &x, &y));
    reader.move(x, y);
    reader.frames(1);
    EXPECT_EQ(reader.run().view.hoveredLink, link);
    EXPECT_EQ(reader.run().view.selectedLink, link) << "mouse mode selects the hovered link";
    reader.frames(24);
    reader.checkpoint("hover_framed");
    reader.frames(110);
    reader.checkpoint("hover_135_frames");
}

TEST(Reading, ClickingALinkOpensItsPageAndTheRightButtonComesBack)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    int x = 0, y = 0;
    int link = harness_link_named(reader.run(), "art_city.bml");
    ASSERT_TRUE(harness_link_centre(reader.run(), link, &x, &y));
    reader.move(x, y);
    reader.frames(2);
    reader.click(x, y);
    reader.frames(3);
    EXPECT_EQ(shown(reader), "art_city.bml");
    EXPECT_EQ(reader.run().nav.depth, 2);
    reader.checkpoint("article_opened");

    // Back: the first page returns with its selection.
    reader.right_click(x, y);
    reader.frames(3);
    EXPECT_EQ(shown(reader), "index.bml");
    EXPECT_EQ(reader.run().nav.depth, 1);
    EXPECT_EQ(reader.run().view.selectedLink, link);
    reader.move(0, 0);
    reader.frames(2);
    reader.checkpoint("back_on_first_page");
}

TEST(Reading, AMissingPageShowsTheErrorPage)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    EXPECT_EQ(nav_open(reader.run(), "no_such_page.bml", NavMode::Push), 1);
    reader.frames(3);
    EXPECT_EQ(shown(reader), "error.bml");
    reader.checkpoint("error_page");
    reader.stop();
    EXPECT_NE(read_text_file(reader.folder() + "/history.log").find("no_such_page.bml\r\n"), std::string::npos)
        << "a name that fails to load is still recorded as visited";
}

TEST(Reading, TheWholeRunEndsInOrderWithItsLog)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(5);
    EXPECT_EQ(reader.stop(), 0);
    std::string log = read_text_file(reader.folder() + "/wirlo.log");
    EXPECT_NE(log.find("] ddlib was initialized succesfully =]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("] shutting down directdraw\n"), std::string::npos) << log;
}

TEST(Reading, FloatingPicturesStayInTheirColumns)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    // Before, the first was drawn over the right column and the second cut at the page's edge.
    struct Case {
        const char* page;
        const char* picture;
        int spread;
    };
    for (const Case& c : {Case{"art_city.bml", "pic_city.bmp", 0}, Case{"art_pixels.bml", "pic_waves.bmp", 1}}) {
        ASSERT_EQ(nav_open(reader.run(), c.page, NavMode::Push), 1);
        reader.frames(3);
        for (int i = 0; i < c.spread; ++i) {
            reader.key(Key::PageDown);
            reader.frames(40);
        }
        ASSERT_EQ(nav_current(reader.run().nav)->twoColumns, 1) << c.page;
        int column = -1;
        Item* picture = picture_named(reader, c.picture, &column);
        ASSERT_NE(picture, nullptr) << c.page;
        ASSERT_EQ(column / 2, c.spread) << c.page;
        const Document* doc = reader.run().view.document;
        const int half = display_current()->viewportWidth / 2;
        const int left = column % 2 * half, right = left + half;
        const int top = picture->y - doc->columnTop[column], bottom = top + picture->height;

        // The picture's pixels are those its spread loses when it is drawn without it.
        const DeviceSurface* buffer = page_buffer(reader, c.spread, true);
        ASSERT_NE(buffer, nullptr) << c.page;
        std::vector<std::uint32_t> with = rows_of(buffer, top, bottom);
        Sprite* sprite = item_picture(picture);
        item_tag_part(picture)->picture = nullptr;
        view_reset_caches(reader.run().view);
        reader.frames(1);
        buffer = page_buffer(reader, c.spread, true);
        ASSERT_NE(buffer, nullptr) << c.page;
        std::vector<std::uint32_t> without = rows_of(buffer, top, bottom);
        item_tag_part(picture)->picture = sprite;
        view_reset_caches(reader.run().view);
        ASSERT_EQ(with.size(), without.size());

        int inside = 0, outside = 0;
        for (std::size_t i = 0; i < with.size(); ++i) {
            if (with[i] == without[i]) continue;
            const int x = static_cast<int>(i % static_cast<std::size_t>(buffer->width));
            ++(x >= left && x < right ? inside : outside);
        }
        // Whole, too: every pixel of it that is not the buffer's black shows in its column.
        int shown = 0;
        for (int y = 0; y < sprite->height; ++y)
            for (int x = 0; x < sprite->width; ++x) shown += surface_pixel(sprite->surface, x, y) != 0;
        EXPECT_EQ(outside, 0) << c.page << ": picture pixels outside column " << column;
        EXPECT_EQ(inside, shown) << c.page;
    }
}

TEST(Reading, LeaderDotsPastTheLengthOfATextFillTheLine)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    // A page lying loose beside the archive, in one column (NP): after "a" the line has room for
    // more dots than one text draws.
    write_text_file(reader.folder() + "/dots.bml", "<NP>\n<B>a <DOTS>99</DOTS>\n<B>end\n");
    ASSERT_EQ(nav_open(reader.run(), "dots.bml", NavMode::Push), 1);
    reader.frames(3);
    ASSERT_EQ(shown(reader), "dots.bml");
    ASSERT_EQ(nav_current(reader.run().nav)->twoColumns, 0);
    const DeviceSurface* buffer = page_buffer(reader, 0, false);
    ASSERT_NE(buffer, nullptr);
    const Item* line = reader.run().view.document->lineFirstItem[0];
    const int lineHeight = reader.run().view.document->lineHeight[0];
    std::vector<bool> ink(static_cast<std::size_t>(buffer->width) + 1, false);
    for (int x = 0; x < buffer->width; ++x)
        for (int y = line->y; y < line->y + lineHeight; ++y) ink[x] = ink[x] || surface_pixel(buffer, x, y) != 0;

    // A dot is an ink column standing alone; the letters of the font are wider.
    std::vector<int> dots;
    for (int x = 1; x < buffer->width; ++x)
        if (ink[x] && !ink[x - 1] && !ink[x + 1]) dots.push_back(x);
    ASSERT_GT(dots.size(), 255u);
    const int d = dots[1] - dots[0];
    for (std::size_t i = 1; i < dots.size(); ++i)
        ASSERT_EQ(dots[i] - dots[i - 1], d) << "a gap in the dots at " << dots[i];
    // "99" after them, its width from its first ink column to past the blank column after its last.
    int first = -1, last = -1;
    for (int x = dots.back() + 1; x < buffer->width; ++x)
        if (ink[x]) {
            if (first < 0) first = x;
            last = x;
        }
    ASSERT_GT(first, dots.back());
    const int dotsEnd = dots.back() + d;
    // "99" ends at the line's end (its blank column the view's last), the gap before it the
    // space after the dots and what is left of a dot.
    EXPECT_EQ(last + 2, display_current()->viewportWidth);
    const int gap = first - dotsEnd;
    EXPECT_GE(gap, 1);
    EXPECT_LT(gap, 1 + d + reader.run().view.document->lineFirstItem[0]->font->font.advance);
}

// The sample's contents page in one and two columns: after the leader dots every number is drawn
// whole, and all of them end at the right edge of the column's text, the page's margin short of
// the column's own edge.
TEST(Reading, ContentsNumbersAreWholeAndRightAligned)
{
    for (int format = 0; format < 2; ++format) {
        SCOPED_TRACE(format ? "two columns" : "one column");
        HarnessSettings settings;
        settings.format = format;
        ReaderHarness reader(settings);
        ASSERT_TRUE(reader.started());
        reader.frames(3);
        ASSERT_EQ(shown(reader), "index.bml");
        ASSERT_EQ(nav_current(reader.run().nav)->twoColumns, format);
        const DeviceSurface* buffer = page_buffer(reader, 0, format == 1);
        ASSERT_NE(buffer, nullptr);
        const Document* doc = reader.run().view.document;
        const int column = format ? display_current()->viewportWidth / 2 : display_current()->viewportWidth;
        // The text's right edge, where its justified lines end too.
        int edge = 0;
        for (const Item* i = doc->firstItem; i; i = i->next)
            if (i->kind == kItemText) edge = std::max(edge, i->x + i->width);
        EXPECT_LT(edge, column - 8) << "a margin between the text and the next column";
        int rows = 0;
        for (const Item* dots = doc->firstItem; dots; dots = dots->next) {
            if (dots->state != kItemStateFiller || dots->text[0] != '.') continue;
            if (dots->next && dots->next->state == kItemStateFiller) continue;
            // The number: the run after the last piece of dots.
            const Item* number = dots->next;
            while (number && number->kind != kItemText) number = number->next;
            ASSERT_NE(number, nullptr);
            ++rows;
            const std::string what = std::string("the number ") + number->text;
            std::vector<bool> ink(static_cast<std::size_t>(buffer->width), false);
            for (int x = 0; x < buffer->width; ++x)
                for (int y = number->y; y < number->y + number->height; ++y)
                    ink[x] = ink[x] || surface_pixel(buffer, x, y) != 0;
            // The last ink of the row left of the edge is the number's, its blank column the
            // column's last; nothing of it past the edge.
            int last = -1;
            for (int x = 0; x < edge; ++x)
                if (ink[x]) last = x;
            EXPECT_EQ(last + 2, edge) << what;
            for (int x = edge; x < std::min(edge + 8, buffer->width); ++x) EXPECT_FALSE(ink[x]) << what << " at " << x;
            // Whole: its ink spans its width, less the blank column, from where it was laid out.
            int first = -1;
            for (int x = number->x; x < edge && first < 0; ++x)
                if (ink[x]) first = x;
            EXPECT_EQ(first, number->x) << what;
            EXPECT_EQ(number->x + number->width, edge) << what;
        }
        EXPECT_EQ(rows, 10);
    }
}

// The help page's tables, keys on the left and what they do beside them, in both layouts.
TEST(Reading, TheHelpPageShowsItsTablesInOneAndTwoColumns)
{
    for (int format = 0; format < 2; ++format) {
        SCOPED_TRACE(format ? "two columns" : "one column");
        HarnessSettings settings;
        settings.format = format;
        ReaderHarness reader(settings);
        ASSERT_TRUE(reader.started());
        reader.frames(2);
        reader.key(Key::H);
        reader.frames(3);
        ASSERT_EQ(shown(reader), "help.bml");
        ASSERT_EQ(nav_current(reader.run().nav)->twoColumns, format);
        reader.checkpoint(format ? "help_two_columns" : "help_one_column");
    }
}
