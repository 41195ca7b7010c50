// memory.cpp -- counting allocator
#include "documents/memory.h"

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
