// icons.cpp -- the reader's desktop icons: the sample issue's cover drawn again as a mark that reads at 16 px
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "make_issue.h"

namespace {

// The mark is drawn on a 64-unit square: the cover's night sky on a rounded tile, its crescent
// moon and skyline, and the "W" of its title in the title's cream-to-orange. Only the large
// sizes get the rim, the skyline with its lit windows and the letter's shadow; at 16 px the
// tile and the letter are all there is.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

Rgba colour(std::uint32_t c, double alpha = 1)
{
    return Rgba{red_of(c) / 255.0, green_of(c) / 255.0, blue_of(c) / 255.0, alpha};
}

Rgba over(const Rgba& top, const Rgba& under)
{
    double a = top.a + under.a * (1 - top.a);
    if (a <= 0) return Rgba{};
    auto channel = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return Rgba{channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b), a};
}

Rgba blend(const Rgba& a, const Rgba& b, double t)
{
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double segment_distance(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The letter's strokes: the title's "W" as one polyline.
constexpr double kLetter[][2] = {{10, 24}, {20, 51}, {32, 32}, {44, 51}, {54, 24}};
constexpr double kStroke = 9;

double letter_distance(double x, double y)
{
    double d = 1e9;
    for (int i = 0; i + 1 < 5; ++i)
        d = std::min(d, segment_distance(x, y, kLetter[i][0], kLetter[i][1], kLetter[i + 1][0], kLetter[i + 1][1]));
    return d;
}

// Inside the tile: a square from 2 to 62 with corners of radius 11.
bool inside_tile(double x, double y)
{
    double cx = std::clamp(x, 13.0, 51.0), cy = std::clamp(y, 13.0, 51.0);
    return std::hypot(x - cx, y - cy) <= 11;
}

// The skyline's height at x: buildings of the cover's widths and heights, scaled down.
double skyline_top(double x)
{
    static const double tops[] = {50, 46, 53, 44, 49, 47, 52, 45};
    int i = std::clamp(static_cast<int>((x - 2) / 7.5), 0, 7);
    return tops[i];
}

Rgba scene(double x, double y, bool detailed, bool moon)
{
    if (!inside_tile(x, y)) return Rgba{};
    // The cover's sky, darker toward the bottom, and a lighter rim so the tile stands out on
    // a dark panel.
    Rgba sky = blend(colour(rgb(70, 30, 90)), colour(rgb(8, 10, 40)), std::clamp((y - 2) / 60, 0.0, 1.0));
    bool rim = detailed && (!inside_tile(x + 1.6, y) || !inside_tile(x - 1.6, y) || !inside_tile(x, y + 1.6) ||
                            !inside_tile(x, y - 1.6));
    Rgba out = rim ? blend(sky, colour(rgb(140, 160, 255)), 0.55) : sky;
    // The crescent above the letter: the moon's disc less the sky-coloured disc beside it.
    if (moon && std::hypot(x - 32, y - 13) <= 8 && std::hypot(x - 36, y - 10) > 7) out = colour(rgb(250, 240, 210));
    if (detailed && !rim && y >= skyline_top(x)) {
        out = blend(colour(rgb(24, 20, 44)), colour(rgb(6, 6, 14)), (y - 44) / 18);
        int wx = static_cast<int>(x), wy = static_cast<int>(y);
        if (wx % 4 == 1 && wy % 4 == 2 && ((wx * 7 + wy * 13) % 3) == 0) out = colour(rgb(255, 210, 120));
    }
    if (detailed && letter_distance(x - 1.8, y - 1.8) <= kStroke / 2) out = over(colour(rgb(10, 6, 20), 0.85), out);
    if (letter_distance(x, y) <= kStroke / 2) {
        double t = std::clamp((y - 24) / 27, 0.0, 1.0);
        out = blend(colour(rgb(255, 250, 230)), colour(rgb(255, 140, 60)), t);
    }
    return out;
}

// One size of the icon: each pixel the average of 8 x 8 samples of the scene (premultiplied),
// so edges are smooth at every size.
std::vector<std::uint8_t> render(int size)
{
    const int n = 8;
    const bool detailed = size >= 48;
    const bool moon = size >= 32;  // at 16 px the crescent would be a smudge over the letter
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    double x = (px + (sx + 0.5) / n) * 64.0 / size, y = (py + (sy + 0.5) / n) * 64.0 / size;
                    Rgba c = scene(x, y, detailed, moon);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            out[0] = static_cast<std::uint8_t>(a > 0 ? std::lround(255 * r / a) : 0);
            out[1] = static_cast<std::uint8_t>(a > 0 ? std::lround(255 * g / a) : 0);
            out[2] = static_cast<std::uint8_t>(a > 0 ? std::lround(255 * b / a) : 0);
            out[3] = static_cast<std::uint8_t>(std::lround(255 * a / (n * n)));
        }
    return rgba;
}

bool write_icon(const std::string& path, int size, const std::vector<std::uint8_t>& rgba, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) return true;
    *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
}

const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

}  // namespace

bool issue_icons(const std::string& dir, std::string* error)
{
    mkdir(dir.c_str(), 0755);
    for (int size : kIconSizes) {
        std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
        mkdir(folder.c_str(), 0755);
        if (!write_icon(folder + "/wirlo.png", size, render(size), error)) return false;
    }
    return true;
}
