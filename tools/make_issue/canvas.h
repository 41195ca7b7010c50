// canvas.h -- 32-bit pictures the issue generator paints, and their BMP and JPEG writers
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels are 0x00RRGGBB words, rows top to bottom, like the reader's own pictures.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

std::uint32_t rgb(int r, int g, int b);
int red_of(std::uint32_t c);
int green_of(std::uint32_t c);
int blue_of(std::uint32_t c);
// a blended toward b by t out of 256.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int t);

// A width x height canvas filled with colour.
Canvas canvas_make(int width, int height, std::uint32_t colour);
// Sets one pixel; points outside are ignored.
void canvas_put(Canvas* c, int x, int y, std::uint32_t colour);
// The pixel at (x, y), or 0 outside.
std::uint32_t canvas_get(const Canvas& c, int x, int y);
// Blends colour over one pixel by alpha out of 256; points outside are ignored.
void canvas_blend(Canvas* c, int x, int y, std::uint32_t colour, int alpha);
void canvas_fill(Canvas* c, int x, int y, int w, int h, std::uint32_t colour);
// A vertical gradient from top to bottom over the rectangle.
void canvas_vgradient(Canvas* c, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom);
// A bevel of thickness t: light on the top and left edges, dark on the bottom and right.
void canvas_bevel(Canvas* c, int x, int y, int w, int h, int t, std::uint32_t light, std::uint32_t dark);
// Copies src onto c at (x, y); with keyed set, source pixels of value 0 are skipped.
void canvas_paste(Canvas* c, const Canvas& src, int x, int y, bool keyed);

// The bytes of a 24-bit BMP: 14+40-byte headers, data at 54, bottom-up rows padded to 4 bytes.
std::vector<std::uint8_t> canvas_bmp(const Canvas& c);
// A baseline RGB JPEG through libjpeg at this quality; no time stamps, so repeatable.
std::vector<std::uint8_t> jpeg_encode(const Canvas& c, int quality);
// Writes bytes to path; false with a reason in *error.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);
