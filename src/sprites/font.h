// font.h -- bitmap fonts: cutting and tinting font pictures, the character map, drawing and measuring text
#pragma once

#include <cstdint>

#include "base/rect.h"

struct Display;
struct Failure;
struct Sprite;

constexpr std::uint8_t kFontNoGlyph = 255;  // character map entry of a byte without glyph
constexpr int kFontMaxGlyphs = 127;         // frameCount is signed 8-bit: further ink runs are ignored
constexpr int kTextMaxLength = 255;         // texts are drawn and measured up to this many bytes

// The font sprite of file tinted to color ("dosfont.bmp": 256 cells of 8 x 16; any other file:
// a proportional font cut at blank columns). A failure goes through sprite_fail: into *failure
// with null returned (the new sprite set aside), or, without a Failure, the end of the run.
Sprite* font_add(Display* d, const char* file, const char* name, std::int32_t color, Failure* failure = nullptr);
// Draws text at (x, y) into the current target, clipped to clip (null: targetClip). 0 for a null
// font or text, else 1; glyphs clipped away are skipped.
int text_draw(Sprite* font, const char* text, int x, int y, Rect* clip);
// Pixels that text_draw advances over text; 0 when either is null.
int text_width(const Sprite* font, const char* text);
// "#RRGGBB" (any first character) to 0x00RRGGBB; a missing digit counts as 0; null gives 0.
std::int32_t parse_color(const char* text);
// The value of a hexadecimal digit ("0"-"9", "A"-"F", "a"-"f").
int hex_digit(int c);
// The glyph index of a Windows-1250 byte in a proportional font, or kFontNoGlyph.
std::uint8_t font_glyph_of(std::uint8_t byte);
// A new buffer (mem_alloc) of columns left..left+cropWidth-1 of every row; pixels outside the
// picture read as 0. Null when memory runs out or a size is not positive.
std::uint32_t* crop_pixels(const std::uint32_t* pixels, int width, int height, int left, int cropWidth);
