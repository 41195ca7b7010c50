// png_file.cpp -- colours from the Display's surfaces, thumbnails, sharp scaling, PNG output
#include "display/png_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "platform/presentation.h"

// Returns an empty picture for a null display, surface or pixel buffer. Rows are stepped by pitch
// rather than width, so any padding at a row's end is skipped. Any depth other than 32 or 16 is
// read as 8-bit palette indices.
RgbPicture surface_to_rgb(const Display* d, const DeviceSurface* s)
{
    RgbPicture out;
    if (!d || !s || !s->pixels) return out;
    out.width = s->width;
    out.height = s->height;
    out.rgb.resize(static_cast<std::size_t>(s->width) * s->height * 3);
    std::uint8_t* o = out.rgb.data();
    for (int y = 0; y < s->height; ++y) {
        const std::uint8_t* row = s->pixels + static_cast<std::size_t>(y) * s->pitch;
        for (int x = 0; x < s->width; ++x, o += 3) {
            if (s->bitsPerPixel == 32) {
                std::uint32_t p;
                // memcpy reads the word even when row + x * 4 is not aligned for a 32-bit load;
                // byte 3 of the word is dropped.
                std::memcpy(&p, row + x * 4, 4);
                o[0] = (p >> 16) & 0xFF, o[1] = (p >> 8) & 0xFF, o[2] = p & 0xFF;
            } else if (s->bitsPerPixel == 16) {
                std::uint16_t p;
                std::memcpy(&p, row + x * 2, 2);
                bool five = d->rgb555 != 0;
                std::uint32_t r = five ? (p >> 10) & 31 : (p >> 11) & 31;
                // In 5-5-5, green has only 5 bits; shifting it left by one puts it on the 6-bit
                // scale, so both formats share the / 63 below. Full 5-bit green 31 becomes 62, and
                // 62 * 255 / 63 gives 250, not 255.
                std::uint32_t g = five ? ((p >> 5) & 31) << 1 : (p >> 5) & 63;
                std::uint32_t b = p & 31;
                // Integer expansion truncates: 31 gives 255, 16 gives 4080 / 31 = 131.
                o[0] = static_cast<std::uint8_t>(r * 255 / 31);
                o[1] = static_cast<std::uint8_t>(g * 255 / 63);
                o[2] = static_cast<std::uint8_t>(b * 255 / 31);
            } else {
                const std::uint8_t* e = d->paletteEntries[row[x]];
                o[0] = e[0], o[1] = e[1], o[2] = e[2];
            }
        }
    }
    return out;
}

// Returns an empty picture for null pixels or a non-positive size.
RgbPicture words_to_rgb(const std::uint32_t* pixels, int width, int height)
{
    RgbPicture out;
    if (!pixels || width <= 0 || height <= 0) return out;
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        out.rgb[i * 3] = (pixels[i] >> 16) & 0xFF;
        out.rgb[i * 3 + 1] = (pixels[i] >> 8) & 0xFF;
        out.rgb[i * 3 + 2] = pixels[i] & 0xFF;
    }
    return out;
}

RgbPicture square_thumbnail(const RgbPicture& picture, int size)
{
    RgbPicture out;
    if (picture.width <= 0 || picture.height <= 0 || size <= 0) return out;
    int side = std::min(picture.width, picture.height);
    // The centre square has side min(width, height), and the excess is halved; an odd excess
    // leaves the extra column or row on the right or bottom. For 640 x 480 the square is 480 on a
    // side, starting at column 80.
    int left = (picture.width - side) / 2, top = (picture.height - side) / 2;
    out.width = out.height = size;
    out.rgb.resize(static_cast<std::size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        // Output row y averages source rows y0 up to but not including y1. For side 480 and size
        // 64, row 0 covers rows 0..6 and row 1 covers rows 7..14. When growing, the max gives each
        // row at least one source row, so the nearest pixel is used.
        int y0 = top + y * side / size, y1 = std::max(y0 + 1, top + (y + 1) * side / size);
        for (int x = 0; x < size; ++x) {
            int x0 = left + x * side / size, x1 = std::max(x0 + 1, left + (x + 1) * side / size);
            unsigned long sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += picture.rgb[(static_cast<std::size_t>(sy) * picture.width + sx) * 3 + c];
            // n is at least 1 because of the max above, so the division is defined.
            unsigned long n = static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
            for (int c = 0; c < 3; ++c)
                out.rgb[(static_cast<std::size_t>(y) * size + x) * 3 + c] = static_cast<std::uint8_t>(sum[c] / n);
        }
    }
    return out;
}

namespace {

// Nearest neighbour at a whole factor.
RgbPicture scaled_whole(const RgbPicture& picture, int factor)
{
    RgbPicture out;
    // Each output pixel copies source pixel (x / factor, y / factor).
    out.width = picture.width * factor;
    out.height = picture.height * factor;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* in = picture.rgb.data() + static_cast<std::size_t>(y / factor) * picture.width * 3;
        std::uint8_t* o = out.rgb.data() + static_cast<std::size_t>(y) * out.width * 3;
        for (int x = 0; x < out.width; ++x, o += 3) std::memcpy(o, in + (x / factor) * 3, 3);
    }
    return out;
}

// Bilinear, sampling at pixel centres (as a GPU's linear filter does).
RgbPicture scaled_linear(const RgbPicture& picture, int width, int height)
{
    RgbPicture out;
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // Coordinates are clamped to the picture, so taps beyond a border repeat the edge pixel.
    auto source = [&](int x, int y, int c) {
        x = std::clamp(x, 0, picture.width - 1);
        y = std::clamp(y, 0, picture.height - 1);
        return picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3 + c];
    };
    for (int y = 0; y < height; ++y) {
        // For 2 source rows scaled to 5, row 0 maps to -0.3, and both of its taps clamp to row 0.
        // Row 2 maps to 0.5, halfway between rows 0 and 1.
        double sy = (y + 0.5) * picture.height / height - 0.5;
        int y0 = static_cast<int>(std::floor(sy));
        double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            double sx = (x + 0.5) * picture.width / width - 0.5;
            int x0 = static_cast<int>(std::floor(sx));
            double fx = sx - x0;
            for (int c = 0; c < 3; ++c) {
                double top = source(x0, y0, c) * (1 - fx) + source(x0 + 1, y0, c) * fx;
                double bottom = source(x0, y0 + 1, c) * (1 - fx) + source(x0 + 1, y0 + 1, c) * fx;
                // The weights sum to 1, so the rounded value stays within 0..255.
                out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    }
    return out;
}

}  // namespace

RgbPicture picture_scaled_sharp(const RgbPicture& picture, int width, int height)
{
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return RgbPicture{};
    // Same size: a copy of the picture is returned unchanged.
    if (width == picture.width && height == picture.height) return picture;
    // An equal whole factor on both axes, such as 320 x 200 to 960 x 600 (factor 3), stays pure
    // nearest neighbour.
    if (width % picture.width == 0 && height % picture.height == 0 && width / picture.width == height / picture.height)
        return scaled_whole(picture, width / picture.width);
    // Otherwise the factor is the larger rounded-up ratio. 320 x 200 to 1000 x 600 gives max(4, 3)
    // = 4, so the picture is scaled to 1280 x 800 and then bilinear down to 1000 x 600. If the
    // clamp cuts the factor, the bilinear step enlarges instead.
    int factor = std::max((width + picture.width - 1) / picture.width, (height + picture.height - 1) / picture.height);
    return scaled_linear(scaled_whole(picture, std::clamp(factor, 1, kMaxWindowScale)), width, height);
}

namespace {

// libpng's words go into our one line, never to stderr of their own; a failed write of the
// file says the system's reason too (a full disk).
struct PngWords {
    // The message from libpng's error callback; it is appended after "libpng: ".
    std::string error;
    // errno as it stood when libpng reported the error; 0 adds no system reason.
    int systemError = 0;
};

// This is libpng's error callback. It never returns: png_longjmp goes back to the setjmp in
// write_png_stream. errno is saved before the string assignment, which may allocate.
void png_error_words(png_structp png, png_const_charp message)
{
    auto* words = static_cast<PngWords*>(png_get_error_ptr(png));
    words->systemError = errno;
    words->error = message ? message : "unknown error";
    png_longjmp(png, 1);
}

// Warnings are dropped, so nothing reaches stderr.
void png_warning_words(png_structp, png_const_charp) {}

}  // namespace

bool write_png_stream(FILE* f, const RgbPicture& picture, int level, std::string* error)
{
    if (picture.width <= 0 || picture.height <= 0) {
        *error = "nothing to write";
        return false;
    }
    PngWords words;
    // errno is cleared so that a reason saved by png_error_words comes from a call made during
    // this write.
    errno = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &words, png_error_words, png_warning_words);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return false;
    }
    // The row pointers point into picture.rgb without copying; each row is width * 3 bytes, the
    // layout IHDR declares below.
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[y] = const_cast<png_bytep>(picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3);
    // A non-zero return means png_error_words jumped back here. The result is a message such as
    // "libpng: <message> (No space left on device)".
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "libpng: " + words.error;
        if (words.systemError) *error += std::string(" (") + std::strerror(words.systemError) + ")";
        return false;
    }
    png_init_io(png, f);
    // -1 leaves libpng's default compression level.
    if (level >= 0) png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The colours are the screen's: sRGB. No time, text or other chunk says anything more.
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    // A null info writes no chunks after the image data.
    png_write_end(png, nullptr);
    // f is left open; the caller owns it, and write_png closes it.
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_png(const std::string& path, const RgbPicture& picture, std::string* error)
{
    if (picture.width <= 0 || picture.height <= 0) {
        *error = "nothing to write";
        return false;
    }
    // "-" is standard output, so that a preview can go straight into a pipe.
    const bool toStdout = path == "-";
    // The file is opened in binary mode ("wb") so the bytes are written unchanged.
    FILE* f = toStdout ? stdout : std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // On failure a real file is closed, stdout is not, and the path is put before the stream's
    // reason.
    if (!write_png_stream(f, picture, -1, error)) {
        if (!toStdout) std::fclose(f);
        *error = path + ": " + *error;
        return false;
    }
    // stdout is flushed and checked for a stream error but stays open. A real file is closed, and
    // a failed fclose, such as a delayed write error, is reported with errno's reason.
    if (toStdout ? std::fflush(f) != 0 || std::ferror(f) : std::fclose(f) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
