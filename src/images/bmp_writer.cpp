// bmp_writer.cpp -- 24-bit BMP encoder for tools and tests
#include "images/bmp_writer.h"

namespace {

// Writes the low byte of v first, then the next one (little-endian); bits above 16 are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> bmp_encode(int width, int height, const std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || !pixels) return {};
    // Each stored row is rounded up to a multiple of 4 bytes: width 5 gives 15 bytes, and (15 + 3)
    // & ~3 is 16.
    const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t dataSize = row * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + dataSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + dataSize);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, dataSize);
    put32(out, 2835);  // 72 dots per inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // The positive height in the header means bottom-up rows, so the last input row is written
    // first.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint32_t* line = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // The bytes of 0x00RRGGBB go out as blue, green, red; byte 3 is not written.
            out.push_back(static_cast<std::uint8_t>(line[x]));
            out.push_back(static_cast<std::uint8_t>(line[x] >> 8));
            out.push_back(static_cast<std::uint8_t>(line[x] >> 16));
        }
        // Zeros fill the row to its stride: width 5 writes 15 bytes and then one zero.
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < row; ++pad) out.push_back(0);
    }
    return out;
}
