// blit.h -- putting sprite frames onto the drawing target: copies, partial copies, squeezes, blends
#pragma once

#include <cstdint>

#include "base/rect.h"

struct Display;
struct DeviceSurface;
struct Image;
struct Sprite;

// Every blit returns 1 when it was issued and 0 when nothing was drawn (clipped away, an
// argument out of range). A null clip means the Display's targetClip.

// Frame copy honouring the key when colorKeying and keyed are both 1. The clip's right edge is
// lowered to the screen width in place. Null sprite: fatal.
int blit_frame(Sprite* sprite, int x, int y, int frame, Rect* clip);
// Copy of a frame of the main surface, keyed whenever the sprite is; strict rejection.
// 0 for a null sprite or a frame outside 0..frameCount-1.
int blit_frame_fast(Sprite* sprite, int x, int y, int frame, Rect* clip);
// As blit_frame_fast, showing the left fraction/65536 of the frame. 0 for fraction outside 0..65536.
int blit_frame_partial(Sprite* sprite, int x, int y, int fraction, int frame, Rect* clip);
// Frame blended onto the target with alpha 0..256 (0: target unchanged). Null sprite: fatal.
int blit_frame_blended(Sprite* sprite, int x, int y, int frame, Rect* clip, int alpha);
// The whole surface stretched into the frame's box narrowed by amount/256 (0..255), keeping its
// left edge (left form) or its right edge (right form). Clip: targetClip. Null sprite: fatal.
int blit_squeezed_left(Sprite* sprite, int x, int y, int frame, int amount);
int blit_squeezed_right(Sprite* sprite, int x, int y, int frame, int amount);

// Blends rect of source onto target at (x, y); the keyed form skips source pixels equal to 0.
// Clipped to both surfaces; nothing at 8 bits, on a depth mismatch or when a lock fails.
void blend_surface(Display* display, DeviceSurface* target, int x, int y, DeviceSurface* source, const Rect* rect,
                   int alpha);
void blend_surface_keyed(Display* display, DeviceSurface* target, int x, int y, DeviceSurface* source, const Rect* rect,
                         int alpha);
// Writes to surface at (x, y) the blend of rect of `over` onto `under` at (x, y); both pictures
// already hold screen pixels with their own width as row length. Clipped to all three.
void blend_pictures_to_surface(Display* display, DeviceSurface* surface, const Image* under, int x, int y,
                               const Image* over, const Rect* rect, int alpha);

// out = under + (over - under) * alpha / 256 per channel, two channels per multiplication in
// unsigned 32-bit arithmetic. The keyed forms leave out alone where over is 0. 16 bits: 5-6-5
// fields with alpha / 4.
void blend_row32(std::uint32_t* out, const std::uint32_t* over, const std::uint32_t* under, int n, int alpha);
void blend_row32_keyed(std::uint32_t* out, const std::uint32_t* over, const std::uint32_t* under, int n, int alpha);
void blend_row16(std::uint16_t* out, const std::uint16_t* over, const std::uint16_t* under, int n, int alpha);
void blend_row16_keyed(std::uint16_t* out, const std::uint16_t* over, const std::uint16_t* under, int n, int alpha);
