// memory.h -- the counting allocator every record of the reader comes from
#pragma once

#include <cstddef>
#include <cstdint>

// Sets the C allocator up for the reader: blocks up to 32 MiB (pictures, surfaces, archive
// members) come from the heap, so a block released is reused with its pages already touched,
// where a mapped one would fault every page in again at the next picture.
void mem_init();
// Makes the pages of a block of size bytes at p present at once, in one call, instead of one
// page fault each on first write; nothing for blocks under 256 KiB or where the kernel cannot.
// For pictures and the surfaces they are copied into, which are written whole at once (on a
// virtual machine a fault costs as much as writing its page many times over); not for blocks
// filled in part or later, such as the arena's or a canvas, whose untouched pages cost nothing.
void mem_populate(void* p, std::size_t size);
// A zero-filled block of size bytes followed by 16 more zero bytes; null when refused.
// Counts every call, also a failed one.
void* mem_alloc(std::size_t size);
// Releases a block of mem_alloc; null is ignored and not counted.
void mem_free(void* p);
// Writes "allocs: %d\nfrees:  %d\n" to standard output.
void mem_stats();
// The two counters, for tests and diagnostics.
std::int32_t mem_alloc_count();
std::int32_t mem_free_count();

struct ArenaChunk;

// A 4 MiB bump allocator serving one Document's items, attributes and strings. When the block
// is full, further 4 MiB chunks are chained behind it, so a large page costs the same per byte.
struct Arena {
    std::int32_t remaining;  // bytes of the first block not yet handed out
    std::int32_t used;       // bytes of the first block handed out; remaining + used is always kArenaSize
    std::uint8_t* base;      // the arena block from mem_alloc, or null when it was refused
    ArenaChunk* chunks;      // the chained chunks, newest first; null while the block suffices
    ArenaChunk* lastChunk;   // the chunk that held the last block released, or null
};

constexpr std::int32_t kArenaSize = 4194304;

// A new arena with its zero-filled block; null when the record cannot be had. A refused
// block leaves an arena that sends every request to mem_alloc.
Arena* arena_create();
// size bytes (plus 16 spare zero bytes, the step rounded up to a multiple of 16) from the
// arena. Past the first block a request comes from a chained chunk and is counted as one
// mem_alloc, so the counters read as if each were its own block; a request larger than a
// chunk, or any request of a null or blockless arena, comes from mem_alloc. Null only when
// memory is refused.
void* arena_alloc(Arena* arena, std::size_t size);
// As arena_alloc for a record (an item, an attribute, with or without its strings): zero-filled
// and aligned to 8, without the 16 spare bytes, which only strings copied to their full length
// need.
void* arena_alloc_record(Arena* arena, std::size_t size);
// Releases p with mem_free unless it lies inside the arena block (freed with the arena). A
// block inside a chained chunk is counted as a mem_free and stays until the arena goes.
void arena_free(Arena* arena, void* p);
// The bytes handed out from the block and the chunks, spare and rounding included.
std::size_t arena_bytes(const Arena* arena);
// Releases the block, the chained chunks and the record; 0 when arena is null or has no
// block, else 1.
int arena_destroy(Arena* arena);
