// memory.cpp -- counting allocator
#include "base/memory.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct MemCounters {
    std::int32_t allocCount = 0;
    std::int32_t freeCount = 0;
};

MemCounters counters;

}  // namespace

void* mem_alloc(std::size_t size)
{
    ++counters.allocCount;
    if (size > SIZE_MAX - 16) return nullptr;
    // The 16 spare zero bytes are a contract: callers copy n characters into n bytes.
    return std::calloc(1, size + 16);
}

void mem_free(void* p)
{
    if (!p) return;
    ++counters.freeCount;
    std::free(p);
}

void mem_stats()
{
    std::printf("allocs: %d\nfrees:  %d\n", counters.allocCount, counters.freeCount);
}

std::int32_t mem_alloc_count()
{
    return counters.allocCount;
}

std::int32_t mem_free_count()
{
    return counters.freeCount;
}

Arena* arena_create()
{
    auto* arena = static_cast<Arena*>(mem_alloc(sizeof(Arena)));
    if (!arena) return nullptr;
    arena->base = static_cast<std::uint8_t*>(mem_alloc(kArenaSize));
    // Without its block the arena behaves as a full one: every request goes to mem_alloc.
    arena->remaining = arena->base ? kArenaSize : 0;
    arena->used = arena->base ? 0 : kArenaSize;
    return arena;
}

void* arena_alloc(Arena* arena, std::size_t size)
{
    if (!arena || !arena->base || size > static_cast<std::size_t>(arena->remaining)) return mem_alloc(size);
    // The 16 spare bytes match mem_alloc: every block ends in zeros, never reused. The step is
    // rounded up to 16 so that records carved after an odd-sized string stay aligned.
    std::size_t step = (size + 16 + 15) & ~static_cast<std::size_t>(15);
    if (step > static_cast<std::size_t>(arena->remaining)) return mem_alloc(size);
    void* p = arena->base + arena->used;
    arena->used += static_cast<std::int32_t>(step);
    arena->remaining -= static_cast<std::int32_t>(step);
    return p;
}

void arena_free(Arena* arena, void* p)
{
    if (!p) return;
    if (arena && arena->base) {
        auto* q = static_cast<std::uint8_t*>(p);
        if (q >= arena->base && q < arena->base + kArenaSize) return;
    }
    mem_free(p);
}

int arena_destroy(Arena* arena)
{
    if (!arena || !arena->base) {
        // A record without its block still has to go, or it leaks.
        mem_free(arena);
        return 0;
    }
    mem_free(arena->base);
    arena->base = nullptr;
    mem_free(arena);
    return 1;
}
