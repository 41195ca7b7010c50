// bmp_writer.h -- writing pictures in the one BMP layout the reader reads
#pragma once

#include <cstdint>
#include <vector>

// The bytes of a 24-bit BMP of width x height pixels 0x00RRGGBB (rows top to bottom): 14+40-byte
// headers, data at offset 54, bottom-up rows padded to 4 bytes, the data size set. Empty for a
// size that is not positive.
std::vector<std::uint8_t> bmp_encode(int width, int height, const std::uint32_t* pixels);
