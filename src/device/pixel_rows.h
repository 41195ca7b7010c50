// pixel_rows.h -- the per-row pixel loops of the software surfaces and of presentation
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Keyed copies: every source pixel but the key 0 replaces the destination pixel. Overlapping
// rows are safe when out lies after in and backwards is set, or before in and it is not.
// The plain forms use AVX2 where the CPU has it, else SSE2 where the compiler targets it, and
// fall back to the scalar ones.
void rows_copy_keyed16(std::uint16_t* out, const std::uint16_t* in, std::int64_t n, bool backwards);
void rows_copy_keyed32(std::uint32_t* out, const std::uint32_t* in, std::int64_t n, bool backwards);
// Keyed stretches: out[i] takes in[xs[i]] unless that is the key 0. in and out do not overlap.
void rows_stretch_keyed16(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs, std::int64_t n);
void rows_stretch_keyed32(std::uint32_t* out, const std::uint32_t* in, const std::int32_t* xs, std::int64_t n);
// A keyed 16-bit stretch prepared once for the rows of one blit, which all share xs. When the
// sources of every block of eight output pixels lie within 16 (or 32) pixels of its first,
// each block is two (or four) 16-byte loads from its start and a byte shuffle per load.
constexpr std::size_t kStretchMaskBytes = 64;
struct StretchPlan16 {
    int loads;                         // 2 or 4 per block; 0 when every pixel is gathered through xs
    std::int64_t shuffled;             // leading blocks done by shuffles; the loads stop short of the row end
    std::vector<std::int32_t> starts;  // first source pixel of each block
    std::vector<std::uint8_t> masks;   // kStretchMaskBytes per block, 16 per load
};
// readable is how many pixels of each source row may be read (the row's width).
void rows_plan_stretch16(StretchPlan16* plan, const std::int32_t* xs, std::int64_t n, std::int64_t readable);
void rows_stretch_keyed16_planned(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs,
                                  const StretchPlan16* plan, std::int64_t n);
// Two rows of one blit at once (out0 and out1 distinct rows; in0 and in1 may be one row): the
// plan's loads are shared by both.
void rows_stretch_keyed16_planned_pair(std::uint16_t* out0, std::uint16_t* out1, const std::uint16_t* in0,
                                       const std::uint16_t* in1, const std::int32_t* xs, const StretchPlan16* plan,
                                       std::int64_t n);
// 16-bit pixels (5-6-5, or 5-5-5 when greenMask is 0x03E0) into XRGB8888, each channel widened
// by repeating its top bits (31 -> 255, 0 -> 0).
void rows_expand16(std::uint32_t* out, const std::uint16_t* in, std::int64_t n, int greenMask);

// The portable forms of the same loops, without a branch per pixel; tests hold the vector
// forms to them.
void rows_copy_keyed16_scalar(std::uint16_t* out, const std::uint16_t* in, std::int64_t n, bool backwards);
void rows_copy_keyed32_scalar(std::uint32_t* out, const std::uint32_t* in, std::int64_t n, bool backwards);
void rows_stretch_keyed16_scalar(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs, std::int64_t n);
void rows_stretch_keyed32_scalar(std::uint32_t* out, const std::uint32_t* in, const std::int32_t* xs, std::int64_t n);
void rows_expand16_scalar(std::uint32_t* out, const std::uint16_t* in, std::int64_t n, int greenMask);
