// test_document.cpp -- loading Documents, recording their sprites, the link queries and pagination
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/document.h"
#include "base/log.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "sprites/sprite.h"
#include "test_support.h"

namespace {

// A Document with hand-made links and columns, for the queries.
struct LinkDoc {
    Document* doc = doc_create("links.bml");
    LinkDoc(int viewHeight) { doc_set_view(doc, 0, 0, 0, 0, 300, viewHeight); }
    ~LinkDoc() { doc_destroy(doc); }
    int add(int left, int top, int right, int bottom, int fixed = 0)
    {
        DocLink& l = doc->links[doc->linkCount];
        l = DocLink{left, top, right, bottom, nullptr, nullptr, 0, 0, fixed};
        return doc->linkCount++;
    }
    void columns(std::vector<int> tops)
    {
        doc->columnCount = static_cast<int>(tops.size());
        for (std::size_t i = 0; i < tops.size(); ++i) {
            doc->columnTop[i] = tops[i];
            if (i + 1 < tops.size()) doc->columnBottom[i] = tops[i + 1];
        }
        doc->twoColumns = 1;
    }
};

}  // namespace

TEST(DocLoad, MissingFileLogsOneLineWithoutTheName)
{
    TempDir dir;
    ASSERT_EQ(log_open(dir.file("wirlo.log").c_str()), 1);
    EXPECT_EQ(doc_load("nothere.bml"), nullptr);
    log_close();
    std::string text = read_text_file(dir.file("wirlo.log"));
    EXPECT_TRUE(std::regex_match(text, std::regex("\n\\[[0-9]{2}:[0-9]{2}:[0-9]{2}\\] ERROR: file not found\n")))
        << text;
    EXPECT_EQ(text.find("nothere"), std::string::npos);
}

TEST(DocLoad, LoadsAnyNameUnprepared)
{
    TempDir dir;
    write_archive("wirlo.res", {});
    write_text_file(dir.file("index.hdp"), "hidden <B>page\n");
    Document* doc = doc_load("index.hdp");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->firstItem, nullptr);
    EXPECT_EQ(doc->firstItem->font, nullptr);
    EXPECT_EQ(doc->lineCount, 0);
    doc_free(doc);
}

TEST(DocSprites, RecordsOnceAndStopsAtTheTable)
{
    Document* doc = doc_create("s.bml");
    std::vector<Sprite> fake(kDocMaxSprites + 1);
    for (int i = 0; i < kDocMaxSprites; ++i) ASSERT_EQ(doc_add_sprite(doc, &fake[i]), 1);
    EXPECT_EQ(doc_add_sprite(doc, &fake[3]), 1);
    EXPECT_EQ(doc_add_sprite(doc, &fake[kDocMaxSprites]), 0);
    EXPECT_EQ(doc->spriteCount, kDocMaxSprites);
    // Forget the fakes before anything tries to free them.
    doc->spriteCount = 0;
    EXPECT_EQ(doc_add_sprite(doc, nullptr), 1);
    EXPECT_EQ(doc_add_sprite(doc, nullptr), 1);
    EXPECT_EQ(doc->spriteCount, 1);
    EXPECT_EQ(doc_free_sprites(doc), 1);  // a null entry is skipped
    EXPECT_EQ(doc_free_sprites(nullptr), 0);
    doc_free(doc);
}

TEST(DocView, SetsRectangleAndShift)
{
    EXPECT_EQ(doc_set_view(nullptr, 0, 0, 0, 0, 1, 1), 0);
    Document* doc = doc_create("v.bml");
    EXPECT_EQ(doc_set_view(doc, 3, 4, 10, 20, 300, 200), 1);
    EXPECT_EQ(doc->shiftX, 3);
    EXPECT_EQ(doc->shiftY, 4);
    EXPECT_EQ(doc->viewX, 10);
    EXPECT_EQ(doc->viewY, 20);
    EXPECT_EQ(doc->viewWidth, 300);
    EXPECT_EQ(doc->viewHeight, 200);
    doc_destroy(doc);
}

TEST(LinkQueries, NoLinksOrNoDocumentGiveMinusOne)
{
    LinkDoc d(100);
    EXPECT_EQ(doc_first_link_in_column(d.doc, 0), -1);
    EXPECT_EQ(doc_last_link(d.doc), -1);
    EXPECT_EQ(doc_link_at(d.doc, 5, 5, 0, nullptr), -1);
    EXPECT_EQ(doc_first_link_in_window(nullptr, 0), -1);
    EXPECT_EQ(doc_nearest_link(nullptr, 0, 0, 0), -1);
}

TEST(LinkQueries, ColumnEdges)
{
    LinkDoc d(100);
    d.columns({0, 200});
    d.add(0, 150, 10, 190);     // 0: column 0 only by bottom overflow
    d.add(0, 200, 10, 210);     // 1: top exactly on column 1's top
    d.add(0, 250, 10, 301);     // 2: bottom H + 1 below column 1's top
    d.add(0, 260, 10, 270, 1);  // 3: fixed
    EXPECT_EQ(doc_first_link_in_column(d.doc, 1), 1);
    EXPECT_EQ(doc_last_link_in_column(d.doc, 1), 1);
    // m = columnCount is allowed; above it and negative columns are not.
    d.doc->columnTop[2] = 250;
    EXPECT_EQ(doc_first_link_in_column(d.doc, 2), 2);
    EXPECT_EQ(doc_first_link_in_column(d.doc, 3), -1);
    EXPECT_EQ(doc_first_link_in_column(d.doc, -1), -1);
    EXPECT_EQ(doc_last_link_in_column(d.doc, -5), -1);
    EXPECT_EQ(doc_last_link(d.doc), 2);  // the fixed one is skipped
    EXPECT_EQ(doc_first_link_in_window(d.doc, 200), 1);
    EXPECT_EQ(doc_last_link_in_window(d.doc, 200), 1);
    EXPECT_EQ(doc_last_link_in_window(d.doc, 201), 2);   // bottom exactly at y + H counts
    EXPECT_EQ(doc_last_link_in_window(d.doc, 251), -1);  // top above the window
}

TEST(LinkQueries, NearestKeepsTheLowerIndexOnTies)
{
    LinkDoc d(100);
    d.columns({0, 100});
    d.add(0, 20, 10, 30);       // 0: column 0, 20 below its top
    d.add(0, 110, 10, 120);     // 1: column 1, 10 below
    d.add(0, 130, 10, 140);     // 2: column 1, 30 below: same distance as 1
    d.add(0, 120, 10, 125, 1);  // fixed, distance 0: never taken
    EXPECT_EQ(doc_nearest_link(d.doc, 1, 0, 0), 1);
    EXPECT_EQ(doc_nearest_link(d.doc, 0, 1, 2), 0);
    EXPECT_EQ(doc_nearest_link(d.doc, 3, 0, 0), -1);
    EXPECT_EQ(doc_nearest_link(d.doc, 1, -1, 0), -1);
    EXPECT_EQ(doc_nearest_link(d.doc, 1, 0, 99), -1);  // no such link
    d.add(0, 20000, 10, 20010);
    EXPECT_EQ(doc_nearest_link(d.doc, 0, 0, 4), 4);  // itself, distance 0
    d.doc->links[0].top = d.doc->links[1].top = d.doc->links[2].top = 30000;
    EXPECT_EQ(doc_nearest_link(d.doc, 0, 0, 0), 0);
}

TEST(LinkAt, OneColumnBordersFixedLinksAndClamping)
{
    LinkDoc d(100);
    d.doc->viewX = 10;
    d.doc->viewY = 20;
    d.add(0, 0, 50, 30);      // 0
    d.add(50, 0, 90, 30);     // 1: shares the border x = 50 with 0
    d.add(0, 40, 50, 60, 1);  // 2: fixed
    d.add(0, 90, 50, 150);    // 3
    Rect r{};
    EXPECT_EQ(doc_link_at(d.doc, 10 + 25, 20 + 10, 0, &r), 0);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 50);
    EXPECT_EQ(doc_link_at(d.doc, 10 + 50, 20 + 10, 0, nullptr), -1);  // shared border
    EXPECT_EQ(doc_link_at(d.doc, 10 + 25, 20 + 30, 0, nullptr), -1);  // bottom edge
    // A fixed link does not scroll; a free one does.
    EXPECT_EQ(doc_link_at(d.doc, 35, 20 + 50, 500, nullptr), 2);
    EXPECT_EQ(doc_link_at(d.doc, 35, 20 + 65, 40, &r), 3);
    EXPECT_EQ(r.top, 20 + 50);
    EXPECT_EQ(r.bottom, 20 + 100);  // lowered to the view's bottom
    EXPECT_EQ(doc_link_at(d.doc, 35, 20 + 10, 90, &r), 3);
    EXPECT_EQ(r.top, 20);  // raised to the view's top
    // Outside the view vertically.
    EXPECT_EQ(doc_link_at(d.doc, 35, 19, 0, nullptr), -1);
    EXPECT_EQ(doc_link_at(d.doc, 35, 20 + 101, 0, nullptr), -1);
    // The horizontal shift moves the links.
    d.doc->shiftX = 100;
    EXPECT_EQ(doc_link_at(d.doc, 10 + 125, 20 + 10, 0, nullptr), 0);
    // Only the pointer finds the fixed link: it lies inside this window but is skipped.
    EXPECT_EQ(doc_first_link_in_window(d.doc, 40), -1);
    EXPECT_EQ(doc_first_link_in_window(d.doc, 50), 3);
}

TEST(LinkAt, TwoColumnsLimitsAndTheCutOffRule)
{
    LinkDoc d(100);
    d.columns({0, 95, 200});
    d.doc->columnBottom[0] = 95;
    d.add(0, 10, 50, 20);    // 0: column 0
    d.add(0, 80, 50, 110);   // 1: crosses column 0's bottom edge
    d.add(0, 250, 50, 400);  // 2: last column, taller than the view
    Rect r{};
    EXPECT_EQ(doc_link_at(d.doc, 25, 15, 0, &r), 0);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(doc_link_at(d.doc, 25, 90, 0, nullptr), 1);
    EXPECT_EQ(doc_link_at(d.doc, 25, 90, 0, &r), -1);       // cut off: not with a rectangle
    EXPECT_EQ(doc_link_at(d.doc, 25, 96, 0, nullptr), -1);  // below the column's bottom
    EXPECT_EQ(doc_link_at(d.doc, 25, 15, 3, nullptr), -1);  // not below columnCount
    EXPECT_EQ(doc_link_at(d.doc, 25, 15, -1, nullptr), -1);
    EXPECT_EQ(doc_link_at(d.doc, 25, -1, 0, nullptr), -1);
    // The last column has no lower limit.
    EXPECT_EQ(doc_link_at(d.doc, 25, 150, 2, nullptr), 2);
}

TEST(LinkAt, SingleColumnDocumentIsHitAnywhere)
{
    LinkDoc d(100);
    d.columns({0});
    d.add(0, 500, 50, 520, 1);  // fixed links are hit like the others in columns
    d.add(0, 300, 50, 320);
    EXPECT_EQ(doc_link_at(d.doc, 25, 510, 0, nullptr), 0);
    EXPECT_EQ(doc_link_at(d.doc, 25, 310, 0, nullptr), 1);
}

TEST(Paginate, CutsByViewHeightWithTheUnsignedTest)
{
    Document* doc = doc_create("p.bml");
    doc_set_view(doc, 0, 0, 0, 0, 300, 100);
    std::vector<std::pair<int, int>> lines = {{0, 10}, {10, 40}, {50, 50}, {100, 10}, {110, 200}, {5, 10}, {15, 10}};
    for (auto [y, h] : lines) {
        Item* item = doc_add_item(doc, 0, nullptr, 0);
        item->y = y;
        doc->lineHeight[doc->lineCount] = h;
        doc->lineFirstItem[doc->lineCount++] = item;
    }
    doc->twoColumnsPossible = 0;
    EXPECT_EQ(doc_paginate(doc), 0);
    EXPECT_EQ(doc->twoColumns, 0);
    doc->twoColumnsPossible = 1;
    EXPECT_EQ(doc_paginate(doc), 1);
    EXPECT_EQ(doc->twoColumns, 1);
    ASSERT_EQ(doc->columnCount, 4);
    // 0..100 fits exactly; 110 + 200 is taller than a column but still gets one; the line at 5
    // lies above its column's top and so opens a new column.
    EXPECT_EQ(doc->columnTop[0], 0);
    EXPECT_EQ(doc->columnBottom[0], 110);
    EXPECT_EQ(doc->columnTop[1], 100);
    EXPECT_EQ(doc->columnBottom[1], 310);
    EXPECT_EQ(doc->columnTop[2], 110);
    EXPECT_EQ(doc->columnBottom[2], 15);
    EXPECT_EQ(doc->columnTop[3], 5);
    EXPECT_EQ(doc->columnFirstItem[3], doc->lineFirstItem[5]);
    EXPECT_EQ(doc->columnFirstItem[4], nullptr);
    doc_destroy(doc);
}

TEST(Paginate, TooManyColumnsStayInOneColumn)
{
    Document* doc = doc_create("p.bml");
    doc_set_view(doc, 0, 0, 0, 0, 300, 10);
    for (int i = 0; i < 300; ++i) {
        Item* item = doc_add_item(doc, 0, nullptr, 0);
        item->y = i * 10;
        doc->lineHeight[doc->lineCount] = 10;
        doc->lineFirstItem[doc->lineCount++] = item;
    }
    doc->twoColumnsPossible = 1;
    EXPECT_EQ(doc_paginate(doc), 0);
    EXPECT_EQ(doc->twoColumns, 0);
    EXPECT_EQ(doc->twoColumnsPossible, 0);
    EXPECT_EQ(doc->columnCount, 0);
    doc->lineCount = kDocMaxColumns - 1;  // the most that leaves room for the end marker
    doc->twoColumnsPossible = 1;
    EXPECT_EQ(doc_paginate(doc), 1);
    EXPECT_EQ(doc->columnCount, kDocMaxColumns - 1);
    EXPECT_EQ(doc->columnFirstItem[kDocMaxColumns - 1], nullptr);
    doc_destroy(doc);
}
