// canvas.cpp -- painting helpers and the BMP and JPEG writers of the issue generator
#include "canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "images/bmp_writer.h"

// Clamps each channel to 0..255 and packs them as 0xRRGGBB with the top byte zero; rgb(300, -5,
// 16) gives 0xFF0010.
std::uint32_t rgb(int r, int g, int b)
{
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

int red_of(std::uint32_t c)
{
    return int((c >> 16) & 0xFF);
}
int green_of(std::uint32_t c)
{
    return int((c >> 8) & 0xFF);
}
int blue_of(std::uint32_t c)
{
    return int(c & 0xFF);
}

// Moves a towards b by t/256 per channel, with t clamped to 0..256: t = 128 from red 0 to 255
// gives 127. Division truncates towards zero.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int t)
{
    t = std::clamp(t, 0, 256);
    return rgb(red_of(a) + ((red_of(b) - red_of(a)) * t) / 256, green_of(a) + ((green_of(b) - green_of(a)) * t) / 256,
               blue_of(a) + ((blue_of(b) - blue_of(a)) * t) / 256);
}

Canvas canvas_make(int width, int height, std::uint32_t colour)
{
    Canvas c;
    c.width = width;
    c.height = height;
    // Row-major, one packed colour per pixel.
    c.pixels.assign(std::size_t(width) * std::size_t(height), colour);
    return c;
}

// Writes outside the canvas are ignored, so callers may draw past the edges.
void canvas_put(Canvas* c, int x, int y, std::uint32_t colour)
{
    if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
    c->pixels[std::size_t(y) * std::size_t(c->width) + std::size_t(x)] = colour;
}

std::uint32_t canvas_get(const Canvas& c, int x, int y)
{
    // Outside the canvas the result is 0, the colour canvas_paste skips when keyed.
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 0;
    return c.pixels[std::size_t(y) * std::size_t(c.width) + std::size_t(x)];
}

void canvas_blend(Canvas* c, int x, int y, std::uint32_t colour, int alpha)
{
    if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
    std::uint32_t& p = c->pixels[std::size_t(y) * std::size_t(c->width) + std::size_t(x)];
    p = mix(p, colour, alpha);
}

// Clipped pixel by pixel; zero or negative sizes draw nothing.
void canvas_fill(Canvas* c, int x, int y, int w, int h, std::uint32_t colour)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) canvas_put(c, i, j, colour);
}

void canvas_vgradient(Canvas* c, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom)
{
    for (int j = 0; j < h; ++j) {
        // Row j gets j * 256 / (h - 1), so the last row is exactly bottom; h = 5 gives 0, 64, 128,
        // 192, 256.
        std::uint32_t colour = mix(top, bottom, h > 1 ? (j * 256) / (h - 1) : 0);
        for (int i = 0; i < w; ++i) canvas_put(c, x + i, y + j, colour);
    }
}

void canvas_bevel(Canvas* c, int x, int y, int w, int h, int t, std::uint32_t light, std::uint32_t dark)
{
    for (int k = 0; k < t; ++k) {
        // Alpha falls by 160 / t per ring from 200; t = 4 gives 200, 160, 120, 80.
        int alpha = 200 - k * (160 / std::max(t, 1));
        for (int i = x + k; i < x + w - k; ++i) {
            canvas_blend(c, i, y + k, light, alpha);
            canvas_blend(c, i, y + h - 1 - k, dark, alpha);
        }
        // The sides skip the rows the top and bottom edges already blended, so corners are not
        // blended twice.
        for (int j = y + k + 1; j < y + h - k - 1; ++j) {
            canvas_blend(c, x + k, j, light, alpha);
            canvas_blend(c, x + w - 1 - k, j, dark, alpha);
        }
    }
}

void canvas_paste(Canvas* c, const Canvas& src, int x, int y, bool keyed)
{
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i) {
            std::uint32_t p = canvas_get(src, i, j);
            // When keyed, pure black (0) counts as transparent.
            if (keyed && p == 0) continue;
            canvas_put(c, x + i, y + j, p);
        }
}

std::vector<std::uint8_t> canvas_bmp(const Canvas& c)
{
    return bmp_encode(c.width, c.height, c.pixels.data());
}

std::vector<std::uint8_t> jpeg_encode(const Canvas& c, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and sets size as it writes; it is copied out and freed below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(c.width);
    info.image_height = JDIMENSION(c.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Defaults depend on in_color_space, so it is set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> line(std::size_t(c.width) * 3);
    // One scanline at a time, converted from packed colours to RGB bytes.
    while (info.next_scanline < info.image_height) {
        int y = int(info.next_scanline);
        for (int x = 0; x < c.width; ++x) {
            std::uint32_t p = canvas_get(c, x, y);
            line[std::size_t(x) * 3] = std::uint8_t(red_of(p));
            line[std::size_t(x) * 3 + 1] = std::uint8_t(green_of(p));
            line[std::size_t(x) * 3 + 2] = std::uint8_t(blue_of(p));
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot create " + path;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked as well, since buffered data may only fail to write when the file is
    // closed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) *error = "cannot write " + path;
    return ok;
}
