// memory.h -- the counting allocator every record of the reader comes from
#pragma once

#include <cstddef>
#include <cstdint>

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
