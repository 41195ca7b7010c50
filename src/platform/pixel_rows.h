// pixel_rows.h -- the per-row pixel loops of the software surfaces and of presentation
#pragma once

#include <cstdint>

// Keyed copies: every source pixel but the key 0 replaces the destination pixel. Overlapping
// rows are safe when out lies after in and backwards is set, or before in and it is not.
// The plain forms use SSE2 where the compiler targets it and fall back to the scalar ones.
void rows_copy_keyed16(std::uint16_t* out, const std::uint16_t* in, std::int64_t n, bool backwards);
void rows_copy_keyed32(std::uint32_t* out, const std::uint32_t* in, std::int64_t n, bool backwards);
// Keyed stretches: out[i] takes in[xs[i]] unless that is the key 0. in and out do not overlap.
void rows_stretch_keyed16(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs, std::int64_t n);
void rows_stretch_keyed32(std::uint32_t* out, const std::uint32_t* in, const std::int32_t* xs, std::int64_t n);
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
