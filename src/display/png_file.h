// png_file.h -- the screen as a picture and PNG files: the tools' previews, the reader's screenshots
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Display;
struct DeviceSurface;

// Pixels as red, green, blue bytes, rows top to bottom.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// A surface of the Display read as colours: 32-bit words, 16-bit 5-6-5 or 5-5-5 (the Display's
// rgb555), or 8-bit indices into its palette.
RgbPicture surface_to_rgb(const Display* d, const DeviceSurface* s);
// Pixels 0x00RRGGBB as colours.
RgbPicture words_to_rgb(const std::uint32_t* pixels, int width, int height);
// The centre square of the picture scaled to size x size (an average of the pixels each new
// pixel covers when shrinking, the nearest pixel when growing).
RgbPicture square_thumbnail(const RgbPicture& picture, int size);
// The picture at width x height the way a screen is shown at that size: nearest neighbour to the
// smallest whole multiple that covers it, then bilinear to the size (a whole multiple stays
// nearest neighbour alone). Empty for an empty picture or size.
RgbPicture picture_scaled_sharp(const RgbPicture& picture, int width, int height);
// Writes an 8-bit RGB PNG, marked sRGB and holding nothing else, into f (left open) at zlib level 0-9, or libpng's default for -1;
// false with the reason in *error.
bool write_png_stream(FILE* f, const RgbPicture& picture, int level, std::string* error);
// Writes an 8-bit RGB PNG to path ("-": standard output); false with the reason in *error.
bool write_png(const std::string& path, const RgbPicture& picture, std::string* error);
