// image.h -- decoded pictures: BMP and JPEG files from the virtual disk into 32-bit pixels
#pragma once

#include <cstdint>

// A picture: width x height pixels 0x00RRGGBB, rows top to bottom. Record and pixels come
// from mem_alloc; whoever holds the Image frees them (image_free, or mem_free on each).
struct Image {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t* pixels;
};

// Pictures wider or taller than this are refused.
constexpr std::int32_t kImageMaxSide = 16384;
// Pictures of more pixels than this are refused: 4096 x 4096, over fifty screens of 640 x 480,
// more than any page, skin or cover of the magazine needs. Each pixel costs four bytes once
// decoded, so a small file whose header claims 16384 x 16384 would cost a gigabyte and seconds.
constexpr std::int64_t kImageMaxPixels = 4096LL * 4096;

// 1 when a picture of width x height may be decoded: both sides 1..kImageMaxSide and no more
// than kImageMaxPixels pixels.
int image_size_allowed(std::int64_t width, std::int64_t height);

// Logs "[time] loading bitmap 'name' " and decodes the file: names containing ".jpg" as JPEG,
// every other as an uncompressed 24-bit BMP. Null when missing or not readable; the log line
// is then left unterminated. A BMP whose pixel data ends within its last row keeps zeros
// (black) there; one whose data does not reach its last row is refused, as is a sequential
// JPEG whose data ends before its last row (load_jpeg), and any picture image_size_allowed
// refuses or larger than libjpeg's memory limit.
Image* load_image(const char* name);
// A black width x height picture; null when memory runs out or image_size_allowed refuses it.
Image* make_empty_image(const char* name, int width, int height);
// Frees the pixels and the record; null is accepted.
void image_free(Image* image);
