// test_memory.cpp -- the counting allocator, the arena, the item chain and the text helpers
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/document.h"
#include "base/memory.h"
#include "base/text.h"

TEST(Memory, CountsFailedAllocationsButNotNullFrees)
{
    // The counters are global and other tests move them, so only differences from these snapshots
    // are checked.
    int allocs = mem_alloc_count(), frees = mem_free_count();
    mem_free(nullptr);
    EXPECT_EQ(mem_free_count(), frees);
    // A request for SIZE_MAX bytes fails, yet it is still counted: the count tracks requests, not
    // successes.
    EXPECT_EQ(mem_alloc(SIZE_MAX), nullptr);
    EXPECT_EQ(mem_alloc_count(), allocs + 1);
}

TEST(Arena, BoundaryRequestIsServedAndTheNextGoesToMemAlloc)
{
    Arena* arena = arena_create();
    ASSERT_NE(arena, nullptr);
    void* first = arena_alloc(arena, 100);
    EXPECT_EQ(first, arena->base);
    // 100 + 16 = 116, rounded up to the next multiple of 16, gives 128.
    EXPECT_EQ(arena->used, 128) << "100 + 16 spare bytes, rounded up to keep records aligned";
    EXPECT_EQ(arena->remaining + arena->used, kArenaSize);

    // A request of remaining - 16 plus its 16 spare bytes fills the block exactly. It lands right
    // after the first block, at base + 128.
    void* last = arena_alloc(arena, static_cast<std::size_t>(arena->remaining - 16));
    EXPECT_EQ(last, arena->base + 128);
    EXPECT_EQ(arena->remaining, 0);

    int allocs = mem_alloc_count(), frees = mem_free_count();
    // With nothing left in the block, even one byte goes to mem_alloc, which shows as one more
    // allocation.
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
    // kArenaSize - 15 plus 16 spare bytes is one byte more than the whole block, so mem_alloc
    // serves it and the block stays unused.
    void* p = arena_alloc(arena, static_cast<std::size_t>(kArenaSize - 15));
    EXPECT_EQ(arena->used, 0);
    arena_free(arena, p);
    arena_destroy(arena);
    // Without an arena, allocation and release go straight to the counted heap path.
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
    // 5 + 16 = 21, rounded up to 32, so b starts 32 bytes past a and stays 16-aligned.
    EXPECT_EQ(b - a, 32);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    // Filling a's five bytes leaves the 16 spare bytes after them zero, so a's text stays
    // terminated.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a[5 + i], 0);
    arena_destroy(arena);
}

TEST(ItemChain, AddInsertRemoveAndLeakMeter)
{
    // Outstanding allocations before the document; doc_destroy must bring the count back to this.
    int balance = mem_alloc_count() - mem_free_count();
    Document* doc = doc_create("page.bml");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->name, "page.bml");
    EXPECT_EQ(doc->imageSpacing, 2);

    // The second argument picks the extra parts: 0 none, kItemPartLink, kItemPartTag, or
    // kItemPartsAll for both.
    Item* a = doc_add_item(doc, 0, "a", 1);
    Item* c = doc_add_item(doc, kItemPartLink, "c", 1);
    EXPECT_EQ(doc->firstItem, a);
    EXPECT_EQ(doc->lastItem, c);
    Item* b = item_insert_after(doc, a, kItemPartsAll, "xyz", 2);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_STREQ(b->text, "xy") << "the text is cut to its length and terminated";
    Item* d = item_insert_after(doc, c, kItemPartTag, nullptr, 3);
    EXPECT_EQ(doc->lastItem, d) << "inserting after the last item makes the new one last";
    EXPECT_STREQ(d->text, "") << "a text left to the caller starts as zeros";

    // Each item has exactly the parts asked for, and they do not overlap its head.
    EXPECT_EQ(item_tag_part(a), nullptr);
    EXPECT_EQ(item_link_part(a), nullptr);
    EXPECT_EQ(item_tag_part(c), nullptr);
    ASSERT_NE(item_link_part(c), nullptr);
    ASSERT_NE(item_tag_part(d), nullptr);
    EXPECT_EQ(item_link_part(d), nullptr);
    ASSERT_NE(item_tag_part(b), nullptr);
    ASSERT_NE(item_link_part(b), nullptr);
    // Values written through the parts read back through item_spacing and item_link_target. An
    // item without a part reads 0 or null.
    item_tag_part(b)->spacing = 7;
    item_link_part(b)->linkTarget = b->text;
    EXPECT_EQ(item_spacing(b), 7);
    EXPECT_EQ(item_link_target(b), b->text);
    EXPECT_EQ(item_spacing(a), 0);
    EXPECT_EQ(item_link_target(a), nullptr);
    EXPECT_STREQ(b->text, "xy");

    // The name is cut to its length of 4, so "NAMEx" becomes "NAME". Attributes chain in the order
    // added, and the tag part tracks the last one.
    Attribute* first = item_add_attribute(doc, b, "NAMEx", 4, "v", 1);
    Attribute* second = item_add_attribute(doc, b, "S", 1, nullptr, 0);
    EXPECT_EQ(item_attributes(b), first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(item_tag_part(b)->lastAttribute, second);
    EXPECT_STREQ(first->name, "NAME");
    EXPECT_STREQ(first->value, "v");
    EXPECT_EQ(second->value, nullptr) << "a missing value stays null";
    EXPECT_EQ(item_add_attribute(doc, nullptr, "X", 1, "v", 1), nullptr);
    EXPECT_EQ(item_add_attribute(doc, a, "X", 1, "v", 1), nullptr) << "a run has no attributes";

    // Removing a middle item relinks its neighbours; removing the first or last moves the
    // document's ends.
    doc_remove_item(doc, b);
    EXPECT_EQ(a->next, c);
    doc_remove_item(doc, a);
    EXPECT_EQ(doc->firstItem, c);
    doc_remove_item(doc, d);
    EXPECT_EQ(doc->lastItem, c);
    EXPECT_EQ(c->next, nullptr);

    // "xyz" with length 2 stores "xy". Lookups need an exact, case-sensitive match.
    doc->anchors = string_list_create();
    ASSERT_NE(string_list_add(doc->anchors, "xyz", 2), nullptr);
    EXPECT_TRUE(string_list_has(doc->anchors, "xy"));
    EXPECT_FALSE(string_list_has(doc->anchors, "XY"));
    EXPECT_FALSE(string_list_has(doc->anchors, "xyz"));
    // The balance check below can only pass if destroying the document releases its items,
    // attributes and anchor list; a null document is accepted.
    doc_destroy(doc);
    doc_destroy(nullptr);
    EXPECT_EQ(mem_alloc_count() - mem_free_count(), balance);
}

TEST(TextHelpers, IndexAndSkip)
{
    // Both index functions give a 0-based index or -1. An empty pattern is found at 0.
    EXPECT_EQ(index_of_char("abc", 'c'), 2);
    EXPECT_EQ(index_of_char("abc", 'x'), -1);
    EXPECT_EQ(index_of_text("abc", ""), 0);
    EXPECT_EQ(index_of_text("abcbc", "bc"), 1);
    EXPECT_EQ(index_of_text("abc", "cd"), -1);
    // skip_spaces gives the index of the first non-space, or -1 for an empty or all-space string.
    // A tab is not skipped.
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
        // replace_all writes in place, so each literal is first copied into a writable buffer.
        std::snprintf(buffer, sizeof buffer, "%s", c.in);
        // The scan restarts after each replacement. "a&&amp;amp;;" has "&amp;" at index 2 and
        // becomes "a&&amp;;", which has it at index 2 again and becomes "a&&;".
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
        // Filling the block exactly makes every later request a chained chunk.
        ASSERT_NE(arena_alloc(arena, static_cast<std::size_t>(arena->remaining - 16)), nullptr);
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 3000; ++i) {
            auto* p = static_cast<unsigned char*>(arena_alloc(arena, 2000));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            if (!blocks.empty()) {
                // Chunks lie at least 2000 + 16 = 2016 bytes apart, so none overlaps another's
                // bytes or spare zeros.
                ASSERT_GE(p < blocks.back() ? blocks.back() - p : p - blocks.back(), 2016);
            }
            for (int j = 0; j < 2016; ++j) ASSERT_EQ(p[j], 0) << "round " << round << " block " << i;
            std::memset(p, 'x', 2000);
            blocks.push_back(p);
        }
        EXPECT_EQ(arena->remaining, 0);
        // Two allocations for the arena itself plus one per chunk.
        EXPECT_EQ(mem_alloc_count() - allocs, 2 + 3000);
        if (round == 0) {
            // Round 0 frees oldest first and round 1 newest first. Both leave one chunk
            // unreleased, which the leak meter must show as exactly 1 after destroy.
            for (std::size_t i = 0; i + 1 < blocks.size(); ++i) arena_free(arena, blocks[i]);
        } else {
            for (std::size_t i = blocks.size() - 1; i > 0; --i) arena_free(arena, blocks[i]);
        }
        EXPECT_EQ(arena_destroy(arena), 1);
        EXPECT_EQ((mem_alloc_count() - allocs) - (mem_free_count() - frees), 1) << "the block never released shows";
    }
}

// Records carry no spare bytes but stay zero-filled and aligned, in the block and in chunks.
TEST(Arena, RecordsTakeTheirSizeRoundedToEight)
{
    Arena* arena = arena_create();
    ASSERT_NE(arena, nullptr);
    // A text run's block is its head and its text: any size, rounded up to keep the next aligned.
    const std::size_t run = offsetof(Item, text) + 4;
    auto* a = static_cast<unsigned char*>(arena_alloc_record(arena, run));
    auto* b = static_cast<unsigned char*>(arena_alloc_record(arena, sizeof(Attribute)));
    EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>((run + 7) / 8 * 8));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
    EXPECT_EQ(arena->used, static_cast<std::int32_t>((run + 7) / 8 * 8 + (sizeof(Attribute) + 7) / 8 * 8));
    // Filling the block sends the next record to a chunk, which must still come back zeroed and
    // 8-aligned.
    ASSERT_NE(arena_alloc(arena, static_cast<std::size_t>(arena->remaining - 16)), nullptr);
    auto* c = static_cast<unsigned char*>(arena_alloc_record(arena, sizeof(Item)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 8, 0u);
    for (std::size_t i = 0; i < sizeof(Item); ++i) ASSERT_EQ(c[i], 0);
    arena_free(arena, c);
    arena_destroy(arena);
    void* loose = arena_alloc_record(nullptr, 8);
    EXPECT_NE(loose, nullptr);
    arena_free(nullptr, loose);
}
