// memory.cpp -- counting allocator
#include "base/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A chained arena chunk: this header, then the space handed out.
struct ArenaChunk {
    ArenaChunk* next;
    std::size_t used;    // bytes handed out after the header
    std::size_t pad[2];  // keeps the space behind the header 16-byte aligned
};

namespace {

struct MemCounters {
    std::int32_t allocCount = 0;
    std::int32_t freeCount = 0;
};

MemCounters counters;

// One arena block kept back from the last Document, zeroed again as far as it was used: the
// next Document starts without a 4 MiB clear and without faulting in fresh pages.
struct SpareBlock {
    std::uint8_t* block = nullptr;
};

SpareBlock spare;

// Chunks kept back from the last large Documents, zeroed again as far as they were used: a
// large page parsed again reuses warm pages instead of mapping and faulting in new ones.
constexpr int kChunkPoolSize = 4;

struct ChunkPool {
    ArenaChunk* chunks[kChunkPoolSize] = {};
    int count = 0;
};

ChunkPool pool;

// A chunk is two huge pages, header included, so that it costs two faults rather than a
// thousand; the kernel gives small pages where it has no huge ones.
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kChunkBytes = static_cast<std::size_t>(kArenaSize);
constexpr std::size_t kChunkSpace = kChunkBytes - sizeof(ArenaChunk);
static_assert(kChunkBytes % kHugePage == 0, "a chunk is whole huge pages");
static_assert(sizeof(ArenaChunk) % 16 == 0, "chunk space starts aligned");

// Arena blocks are fresh private mappings: already zero, and a page costs only once it is
// touched. A heap block of 4 MiB reused after a free would be cleared in full by calloc,
// though a small page never touches most of it.
void* map_zeroed(std::size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// A zeroed chunk on a huge-page boundary: a larger mapping trimmed at both ends.
void* map_chunk()
{
    auto* p = static_cast<std::uint8_t*>(map_zeroed(kChunkBytes + kHugePage));
    if (!p) return nullptr;
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    std::size_t head = (kHugePage - at % kHugePage) % kHugePage;
    if (head) munmap(p, head);
    munmap(p + head + kChunkBytes, kHugePage - head);
    p += head;
    madvise(p, kChunkBytes, MADV_HUGEPAGE);
    return p;
}

std::uint8_t* chunk_space(ArenaChunk* c)
{
    return reinterpret_cast<std::uint8_t*>(c + 1);
}

bool in_chunk(ArenaChunk* c, const std::uint8_t* q)
{
    return q >= chunk_space(c) && q < chunk_space(c) + kChunkSpace;
}

// Blocks are mostly released in the order they were handed out, so the chunk that held the
// last one nearly always holds the next: the list is walked only when that guess misses.
bool in_chunks(Arena* arena, const std::uint8_t* q)
{
    if (arena->lastChunk && in_chunk(arena->lastChunk, q)) return true;
    for (ArenaChunk* c = arena->chunks; c; c = c->next) {
        if (in_chunk(c, q)) {
            arena->lastChunk = c;
            return true;
        }
    }
    return false;
}

ArenaChunk* chunk_take()
{
    if (pool.count > 0) return pool.chunks[--pool.count];
    return static_cast<ArenaChunk*>(map_chunk());
}

void chunk_give_back(ArenaChunk* c)
{
    if (pool.count == kChunkPoolSize) {
        munmap(c, kChunkBytes);
        return;
    }
    std::memset(chunk_space(c), 0, c->used);
    c->next = nullptr;
    c->used = 0;
    pool.chunks[pool.count++] = c;
}

}  // namespace

void mem_init()
{
    // A fixed threshold also stops glibc from moving it with each block released. Up to
    // 8 MiB released at the heap's top stays for the next pictures instead of going back.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
}

void mem_populate(void* p, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kPage = 4096;
    if (!p || size < 262144) return;
    // The whole pages inside the block, reached from p itself rather than from a number.
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (address + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (address + size) & ~(kPage - 1);
    // Only a speed-up: a kernel without it (before Linux 5.14) answers EINVAL and nothing changes.
    if (end > start) madvise(static_cast<char*>(p) + (start - address), end - start, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)size;
#endif
}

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
    // Counted as the mem_alloc it stands for; the 16 spare bytes lie inside the mapping.
    ++counters.allocCount;
    if (spare.block) {
        arena->base = spare.block;
        spare.block = nullptr;
    } else {
        arena->base = static_cast<std::uint8_t*>(map_zeroed(static_cast<std::size_t>(kArenaSize) + 16));
    }
    // Without its block the arena behaves as a full one: every request goes to mem_alloc.
    arena->remaining = arena->base ? kArenaSize : 0;
    arena->used = arena->base ? 0 : kArenaSize;
    return arena;
}

std::size_t arena_bytes(const Arena* arena)
{
    if (!arena || !arena->base) return 0;
    std::size_t total = static_cast<std::size_t>(arena->used);
    for (ArenaChunk* c = arena->chunks; c; c = c->next) total += c->used;
    return total;
}

// From the newest chunk, or a new one chained in front when it is full.
void* chunk_alloc(Arena* arena, std::size_t step)
{
    ArenaChunk* c = arena->chunks;
    if (!c || step > kChunkSpace - c->used) {
        c = chunk_take();
        if (!c) return nullptr;
        c->next = arena->chunks;
        arena->chunks = c;
    }
    void* p = chunk_space(c) + c->used;
    c->used += step;
    ++counters.allocCount;
    return p;
}

namespace {

// step bytes from the block, else from the chunks, else size bytes from mem_alloc.
void* arena_take(Arena* arena, std::size_t size, std::size_t step)
{
    if (step > static_cast<std::size_t>(arena->remaining)) {
        // A request the chunks cannot hold either still comes from mem_alloc.
        void* p = step <= kChunkSpace ? chunk_alloc(arena, step) : nullptr;
        return p ? p : mem_alloc(size);
    }
    void* p = arena->base + arena->used;
    arena->used += static_cast<std::int32_t>(step);
    arena->remaining -= static_cast<std::int32_t>(step);
    return p;
}

std::size_t round16(std::size_t n)
{
    return (n + 15) & ~static_cast<std::size_t>(15);
}

std::size_t round8(std::size_t n)
{
    return (n + 7) & ~static_cast<std::size_t>(7);
}

}  // namespace

void* arena_alloc(Arena* arena, std::size_t size)
{
    if (!arena || !arena->base || size > SIZE_MAX - 32) return mem_alloc(size);
    // The 16 spare bytes match mem_alloc: every block ends in zeros, never reused. The step is
    // rounded up to 16 so that records carved after an odd-sized string stay aligned.
    return arena_take(arena, size, round16(size + 16));
}

void* arena_alloc_record(Arena* arena, std::size_t size)
{
    if (!arena || !arena->base || size > SIZE_MAX - 32) return mem_alloc(size);
    // Nothing is ever copied into a record past its end, so it needs no spare bytes; records
    // hold nothing wider than a pointer, so 8 bytes align them.
    return arena_take(arena, size, round8(size));
}

void arena_free(Arena* arena, void* p)
{
    if (!p) return;
    if (arena && arena->base) {
        auto* q = static_cast<std::uint8_t*>(p);
        if (q >= arena->base && q < arena->base + kArenaSize) return;
        if (in_chunks(arena, q)) {
            ++counters.freeCount;
            return;
        }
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
    while (ArenaChunk* c = arena->chunks) {
        arena->chunks = c->next;
        chunk_give_back(c);
    }
    arena->lastChunk = nullptr;
    ++counters.freeCount;
    if (!spare.block) {
        std::memset(arena->base, 0, static_cast<std::size_t>(arena->used));
        spare.block = arena->base;
    } else {
        munmap(arena->base, static_cast<std::size_t>(kArenaSize) + 16);
    }
    arena->base = nullptr;
    mem_free(arena);
    return 1;
}
