// fuzz_font.cpp -- any bytes as a colour text, as text to measure, and as a font picture's columns
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    parse_color(text.c_str());

    // Measuring needs no surface: a proportional font of arbitrary glyph widths.
    static Sprite font{};
    font.kind = kSpriteFont;
    font.frameCount = static_cast<std::int8_t>(size ? data[0] : 0);
    font.font.advance = 5;
    for (int g = 0; g < kSpriteMaxFrames; ++g) font.frameWidth[g] = g % 9;
    text_width(&font, text.c_str());
    font.kind = kSpriteRegularFont;
    text_width(&font, text.c_str());

    // Cropping any strip out of the bytes taken as a picture.
    if (size >= 4) {
        int width = 1 + data[0] % 32, height = 1 + data[1] % 8;
        int left = static_cast<int>(static_cast<std::int8_t>(data[2])), crop = 1 + data[3] % 40;
        std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
        std::memcpy(picture.data(), data, std::min(size, picture.size() * 4));
        mem_free(crop_pixels(picture.data(), width, height, left, crop));
    }
    return 0;
}
