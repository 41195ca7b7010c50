// image.h -- decoded pictures: BMP and JPEG files from the virtual disk into 32-bit pixels
#pragma once

#include <cstdint>
#include <string>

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

// Why a picture did not load.
enum class ImageFailure {
    None,         // it loaded
    Missing,      // no member and no loose file of that name
    NotAPicture,  // not a BMP, or no JPEG libjpeg recognises
    Unsupported,  // a kind the reader does not read: another depth, a colour table, CMYK...
    TooLarge,     // the size its header claims is refused (image_size_allowed)
    Truncated,    // its data ends before its last row
    Damaged,      // libjpeg cannot decode it
    NoMemory,     // its pixels (or libjpeg's working memory) cannot be had
};

// A load's picture, or why there is none. The record is plain data but for reason.
struct ImageLoad {
    Image* image = nullptr;  // the caller's to free
    ImageFailure failure = ImageFailure::None;
    std::int64_t width = 0;  // the size the header claims, once read
    std::int64_t height = 0;
    // What is wrong in a few words, ready for "Error while loading bitmap - [name] - reason":
    // "probably file not found", "too large (WxH)", "not a BMP", libjpeg's message...
    std::string reason;
};

// Logs "[time] loading bitmap 'name' " and decodes the file: names containing ".jpg" as JPEG,
// every other as an uncompressed 24-bit BMP. On success the log line ends with "WxH\n"; on a
// failure the result says why and the line is left open for the caller: the fatal line that
// ends the reader begins with the line's end, and a caller that goes on ends it (log_end_line). A BMP whose pixel data ends within
// its last row keeps zeros (black) there; one whose data does not reach its last row is
// refused, as is a sequential JPEG whose data ends before its last row (load_jpeg), and any
// picture image_size_allowed refuses or larger than libjpeg's memory limit.
ImageLoad load_image_checked(const char* name);
// load_image_checked's picture alone, for callers that go on without it: a failure's log line
// is ended.
Image* load_image(const char* name);

// The decoders' results: a failure with its reason; a size image_size_allowed refuses, as
// "too large (WxH)" (or "no pixels (WxH)" for a side of 0 or less), with the size kept.
constexpr const char* kImageMissing = "probably file not found";
ImageLoad image_failed(ImageFailure failure, std::string reason);
ImageLoad image_size_refused(std::int64_t width, std::int64_t height);
// A black width x height picture; null when memory runs out or image_size_allowed refuses it.
Image* make_empty_image(const char* name, int width, int height);
// Frees the pixels and the record; null is accepted.
void image_free(Image* image);
