// test_memory.cpp -- the counting allocator, the arena, the item chain and the text helpers
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/document.h"
#include "base/memory.h"
#include "base/text.h"

TEST(Memory, CountsFailedAllocationsButNotNullFrees)
{
    int allocs = mem_alloc_count(), frees = mem_free_count();
    mem_free(nullptr);
    EXPECT_EQ(mem_free_count(), frees);
    EXPECT_EQ(mem_alloc(SIZE_MAX), nullptr);
    EXPECT_EQ(mem_alloc_count(), allocs + 1);
}

TEST(Arena, BoundaryRequestIsServedAndTheNextGoesToMemAlloc)
{
    Arena* arena = arena_create();
    ASSERT_NE(arena, nullptr);
    void* first = arena_alloc(arena, 100);
    EXPECT_EQ(first, arena->base);
    EXPECT_EQ(arena->used, 128) << "100 + 16 spare bytes, rounded up to keep records aligned";
    EXPECT_EQ(arena->remaining + arena->used, kArenaSize);

    void* last = arena_alloc(arena, static_cast<std::size_t>(arena->remaining - 16));
    EXPECT_EQ(last, arena->base + 128);
    EXPECT_EQ(arena->remaining, 0);

    int allocs = mem_alloc_count(), frees = mem_free_count();
    void* outside = arena_alloc(arena, 1);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(mem_alloc_count(), allocs + 1);
    arena_free(arena, last);
    EXPECT_EQ(mem_free_count(), frees) << "a block inside the arena is not released alone";
    arena_free(arena, outside);
    EXPECT_EQ(mem_free_count(), frees + 1);
    EXPECT_EQ(arena_destroy(arena), 1);
    EXPECT_EQ(arena_destroy(nullptr), 0);
}

TEST(Arena, OneByteTooLargeComesFromMemAlloc)
{
    Arena* arena = arena_create();
    ASSERT_NE(arena, nullptr);
    void* p = arena_alloc(arena, static_cast<std::size_t>(kArenaSize - 15));
    EXPECT_EQ(arena->used, 0);
    arena_free(arena, p);
    arena_destroy(arena);
    void* loose = arena_alloc(nullptr, 8);
    EXPECT_NE(loose, nullptr);
    arena_free(nullptr, loose);
}

TEST(Arena, BlocksEndInSixteenZeroBytes)
{
    Arena* arena = arena_create();
    auto* a = static_cast<unsigned char*>(arena_alloc(arena, 5));
    std::memset(a, 'x', 5);
    auto* b = static_cast<unsigned char*>(arena_alloc(arena, 5));
    EXPECT_EQ(b - a, 32);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a[5 + i], 0);
    arena_destroy(arena);
}

TEST(ItemChain, AddInsertRemoveAndLeakMeter)
{
    int balance = mem_alloc_count() - mem_free_count();
    Document* doc = doc_create("page.bml");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->name, "page.bml");
    EXPECT_EQ(doc->imageSpacing, 2);
    EXPECT_EQ(doc_has_item(doc, "a"), 0);

    Item* a = doc_add_item(doc);
    Item* c = doc_add_item(doc);
    EXPECT_EQ(doc->firstItem, a);
    EXPECT_EQ(doc->lastItem, c);
    EXPECT_EQ(a->owner, doc);
    Item* b = item_insert_after(a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->prev, b);
    Item* d = item_insert_after(c);
    EXPECT_EQ(doc->lastItem, d) << "inserting after the last item makes the new one last";

    char* heapText = static_cast<char*>(mem_alloc(3));
    std::memcpy(heapText, "xy", 2);
    b->text = heapText;
    Attribute* first = item_add_attribute(doc, b);
    Attribute* second = item_add_attribute(doc, b);
    EXPECT_EQ(b->firstAttribute, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(b->lastAttribute, second);
    EXPECT_EQ(item_add_attribute(doc, nullptr), nullptr);

    EXPECT_EQ(doc_has_item(doc, "xy"), 1);
    EXPECT_EQ(doc_has_item(doc, "XY"), 0);
    doc_remove_item(doc, b);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    doc_remove_item(doc, a);
    EXPECT_EQ(doc->firstItem, c);
    EXPECT_EQ(c->prev, nullptr);
    doc_remove_item(doc, d);
    EXPECT_EQ(doc->lastItem, c);

    doc->anchors = doc_create("dummy");
    doc_destroy(doc);
    doc_destroy(nullptr);
    EXPECT_EQ(mem_alloc_count() - mem_free_count(), balance);
}

TEST(TextHelpers, IndexAndSkip)
{
    EXPECT_EQ(index_of_char("abc", 'c'), 2);
    EXPECT_EQ(index_of_char("abc", 'x'), -1);
    EXPECT_EQ(index_of_text("abc", ""), 0);
    EXPECT_EQ(index_of_text("abcbc", "bc"), 1);
    EXPECT_EQ(index_of_text("abc", "cd"), -1);
    EXPECT_EQ(skip_spaces(""), -1);
    EXPECT_EQ(skip_spaces("   "), -1);
    EXPECT_EQ(skip_spaces("  a"), 2);
    EXPECT_EQ(skip_spaces("\ta"), 0);
}

TEST(TextHelpers, ReplaceAllRescansSoNewOccurrencesAreReplaced)
{
    struct Case {
        const char* in;
        const char* pattern;
        char ch;
        const char* out;
    } cases[] = {
        {"fish &amp; chips", "&amp;", '&', "fish & chips"},
        {"&amp;amp;", "&amp;", '&', "&"},
        {"&amp;amp;amp;x", "&amp;", '&', "&x"},
        {"a&&amp;amp;;", "&amp;", '&', "a&&;"},
        {"no entity", "&lt;", '<', "no entity"},
        {"&lt;&lt;", "&lt;", '<', "<<"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", c.in);
        EXPECT_EQ(replace_all(buffer, c.pattern, c.ch), buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    EXPECT_EQ(replace_all(nullptr, "a", 'b'), nullptr);
}

// Past the first block requests come from chained chunks: zero-filled, aligned, apart, and
// counted one by one so that the leak meter balances only when each is released. The second
// arena gets the first one's chunks back, zeroed again, and releases its blocks newest first.
TEST(Arena, ChainsChunksPastTheBlockAndKeepsTheCountsBalanced)
{
    for (int round = 0; round < 2; ++round) {
        int allocs = mem_alloc_count(), frees = mem_free_count();
        Arena* arena = arena_create();
        ASSERT_NE(arena, nullptr);
        ASSERT_NE(arena_alloc(arena, static_cast<std::size_t>(arena->remaining - 16)), nullptr);
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 3000; ++i) {
            auto* p = static_cast<unsigned char*>(arena_alloc(arena, 2000));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            if (!blocks.empty()) {
                ASSERT_GE(p < blocks.back() ? blocks.back() - p : p - blocks.back(), 2016);
            }
            for (int j = 0; j < 2016; ++j) ASSERT_EQ(p[j], 0) << "round " << round << " block " << i;
            std::memset(p, 'x', 2000);
            blocks.push_back(p);
        }
        EXPECT_EQ(arena->remaining, 0);
        EXPECT_EQ(mem_alloc_count() - allocs, 2 + 3000);
        if (round == 0) {
            for (std::size_t i = 0; i + 1 < blocks.size(); ++i) arena_free(arena, blocks[i]);
        } else {
            for (std::size_t i = blocks.size() - 1; i > 0; --i) arena_free(arena, blocks[i]);
        }
        EXPECT_EQ(arena_destroy(arena), 1);
        EXPECT_EQ((mem_alloc_count() - allocs) - (mem_free_count() - frees), 1) << "the block never released shows";
    }
}

// Records carry no spare bytes but stay zero-filled and aligned, in the block and in chunks.
TEST(Arena, RecordsTakeTheirSizeRoundedToSixteen)
{
    Arena* arena = arena_create();
    ASSERT_NE(arena, nullptr);
    auto* a = static_cast<unsigned char*>(arena_alloc_record(arena, sizeof(Item)));
    auto* b = static_cast<unsigned char*>(arena_alloc_record(arena, sizeof(Attribute)));
    EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>((sizeof(Item) + 15) / 16 * 16));
    EXPECT_EQ(arena->used, static_cast<std::int32_t>((sizeof(Item) + 15) / 16 * 16 + (sizeof(Attribute) + 15) / 16 * 16));
    ASSERT_NE(arena_alloc(arena, static_cast<std::size_t>(arena->remaining - 16)), nullptr);
    auto* c = static_cast<unsigned char*>(arena_alloc_record(arena, sizeof(Item)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 16, 0u);
    for (std::size_t i = 0; i < sizeof(Item); ++i) ASSERT_EQ(c[i], 0);
    arena_free(arena, c);
    arena_destroy(arena);
    void* loose = arena_alloc_record(nullptr, 8);
    EXPECT_NE(loose, nullptr);
    arena_free(nullptr, loose);
}
