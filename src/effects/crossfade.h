// crossfade.h -- the covers' full-screen passes: a crossfade of two pictures, or a dissolve
// through a grey plasma map
#pragma once

#include <cstdint>

struct Display;
struct Image;

// One frame into the Display's target (the back buffer while the covers run). from and to hold
// screen pixels (converted at load), plasma its 32-bit pixels as loaded; all are read with the
// Display's width as row length. dissolve 1: every pixel whose plasma blue byte is below
// progress is copied from to, the rest of the target stays; dissolve 0: the crossfade, progress
// 0 shows from and 256 shows to. At 8 bits the dissolve is used whatever dissolve says; other
// depths draw nothing. A picture the chosen pass reads that is null, has no pixels or holds
// fewer pixels than the screen draws nothing (a missing or broken cover or "plazma.jpg").
void covers_blend_frame(Display* display, const Image* from, const Image* to, const Image* plasma, int progress,
                        int dissolve);

// The crossfade rows: out = under + (over - under) * alpha / 256 per channel, the quotient to the
// floor and byte 3 cleared at 32 bits; at 16 bits each 5-6-5 field moves by (alpha / 4) / 64.
// The results of blend_row32 and blend_row16, computed in 16-bit lanes. alpha 0..256 (clamped);
// out must not overlap over or under. n < 1 does nothing.
void crossfade_row32(std::uint32_t* out, const std::uint32_t* over, const std::uint32_t* under, int n, int alpha);
void crossfade_row16(std::uint16_t* out, const std::uint16_t* over, const std::uint16_t* under, int n, int alpha);

// Copies source pixel i into destination where byte 0 of mask pixel i is below level, compared
// unsigned; the other destination pixels keep what they hold. The mask advances one 32-bit
// pixel per pixel whatever the depth. destination must not overlap source or mask. n < 1 does
// nothing.
void threshold_row32(const std::uint32_t* source, std::uint32_t* destination, const std::uint32_t* mask, int n,
                     int level);
void threshold_row16(const std::uint16_t* source, std::uint16_t* destination, const std::uint32_t* mask, int n,
                     int level);
void threshold_row8(const std::uint8_t* source, std::uint8_t* destination, const std::uint32_t* mask, int n, int level);
