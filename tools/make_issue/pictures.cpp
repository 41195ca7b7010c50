// pictures.cpp -- skins, covers, plasma, link backgrounds, cursors and the articles' pictures
#include <algorithm>
#include <cmath>

#include "make_issue.h"

namespace {

// Builds every picture of the issue in memory and passes each to issue_add_bmp or issue_add_jpeg
// under a fixed file name. A few anti-aliased rasterisers (triangle, disc, thick line) draw onto a
// Canvas through canvas_blend, and the picture builders combine them with gradients, bevels and
// text. Many pictures are colour keyed: the builder leaves the background at 0 and runs opaque
// over whatever must survive, so only the intended parts are dropped. Two palettes, night and
// amber, give the two skins their colours. issue_pictures chains every addition with &&, so the
// first failing write stops all later ones and the function returns false.
const double pi = 3.14159265358979323846;

// Keyed pictures lose every pixel whose channels are all below 40; opaque parts keep one
// channel at 40 or above.
std::uint32_t opaque(std::uint32_t c)
{
    // Only blue is raised, so rgb(10, 20, 30) becomes rgb(10, 20, 40); red and green keep their
    // values, which tints very dark pixels slightly blue.
    if (red_of(c) < 40 && green_of(c) < 40 && blue_of(c) < 40) return rgb(red_of(c), green_of(c), 40);
    return c;
}

// light and deep serve as bevel edge colours, face and shade as gradient ends, accent for pressed
// buttons and the filled progress bar, and text as label ink.
struct Palette {
    std::uint32_t light, face, shade, deep, accent, text;
};

const Palette night{0xB8C0FF, 0x3C4482, 0x1E2250, 0x0A0C1C, 0x8CA0FF, 0xE8ECFF};
const Palette amber{0xFFE0A0, 0x8A5A24, 0x4A2C10, 0x140A04, 0xFFB040, 0xFFF0D8};

// Signed area test for the triangle fill.
double edge(double ax, double ay, double bx, double by, double px, double py)
{
    // Twice the signed area of triangle a, b, p; its sign says on which side of the line a to b
    // the point p lies.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

void fill_triangle(Canvas* c, double x0, double y0, double x1, double y1, double x2, double y2, std::uint32_t colour)
{
    int minX = int(std::floor(std::min({x0, x1, x2}))), maxX = int(std::ceil(std::max({x0, x1, x2})));
    int minY = int(std::floor(std::min({y0, y1, y2}))), maxY = int(std::ceil(std::max({y0, y1, y2})));
    // A zero area means a degenerate triangle; returning here draws nothing and avoids the
    // division below.
    double area = edge(x0, y0, x1, y1, x2, y2);
    if (area == 0) return;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            int inside = 0;
            // 4 x 4 supersampling at the centres of sub-cells, so inside counts 0..16 and the
            // blend alpha is 16..256 for touched pixels.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    // Dividing by the full area makes all three weights non-negative inside the
                    // triangle for either winding order, so callers may list the vertices
                    // clockwise or anticlockwise.
                    double w0 = edge(x1, y1, x2, y2, px, py) / area, w1 = edge(x2, y2, x0, y0, px, py) / area,
                           w2 = edge(x0, y0, x1, y1, px, py) / area;
                    // Samples exactly on an edge count as inside, so triangles sharing an edge, as
                    // in the cursor arrow, leave no gap.
                    if (w0 >= 0 && w1 >= 0 && w2 >= 0) ++inside;
                }
            if (inside) canvas_blend(c, x, y, colour, inside * 16);
        }
}

void fill_disc(Canvas* c, double cx, double cy, double r, std::uint32_t colour, int alpha)
{
    // The box is padded by one pixel so the half-pixel soft rim is included.
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
        for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Coverage ramps linearly over one pixel around the rim: with r = 2, a pixel centre at
            // distance 2 gets 0.5, at 1.5 or less it gets 1, at 2.5 or more it gets 0.
            double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
            if (cover > 0) canvas_blend(c, x, y, colour, int(cover * alpha));
        }
}

// w is the full stroke width; ends are rounded because the distance is taken to the nearest point
// of the segment.
void thick_line(Canvas* c, double x0, double y0, double x1, double y1, double w, std::uint32_t colour, int alpha)
{
    int minX = int(std::min(x0, x1) - w - 1), maxX = int(std::max(x0, x1) + w + 1);
    int minY = int(std::min(y0, y1) - w - 1), maxY = int(std::max(y0, y1) + w + 1);
    // len2 is floored so a zero-length line divides safely; then t is 0 and the stroke becomes a
    // disc around (x0, y0).
    double dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-9);
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // Projects the pixel centre onto the segment and clamps to its ends, which gives the
            // round caps.
            double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0);
            double d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
            // Example with w = 3: a centre 1 pixel from the segment gets full cover, one 2 pixels
            // away gets none.
            double cover = std::clamp(w / 2 - d + 0.5, 0.0, 1.0);
            if (cover > 0) canvas_blend(c, x, y, colour, int(cover * alpha));
        }
}

// Rounds the corners of a keyed picture part by making them pure black.
void round_corners(Canvas* c, int x, int y, int w, int h, int r)
{
    // Only the r x r corner squares are visited; a pixel is cleared when its centre lies outside
    // the circle of radius r whose centre sits r pixels in from the corner, mirrored into all four
    // corners. With r = 4 on the top row, i = 0 (distance 4.95) and i = 1 (4.30) are cleared while
    // i = 2 (3.81) is kept.
    for (int j = 0; j < r; ++j)
        for (int i = 0; i < r; ++i) {
            double d = std::hypot(r - i - 0.5, r - j - 0.5);
            if (d <= r) continue;
            canvas_put(c, x + i, y + j, 0);
            canvas_put(c, x + w - 1 - i, y + j, 0);
            canvas_put(c, x + i, y + h - 1 - j, 0);
            canvas_put(c, x + w - 1 - i, y + h - 1 - j, 0);
        }
}

enum class Icon { None, Left, Right, Up, Down };

// The tip lies s from the centre and the base 0.7 s on the other side, so each arrow is 1.7 s long
// and 2 s wide.
void draw_icon(Canvas* c, Icon icon, double cx, double cy, double s, std::uint32_t colour)
{
    switch (icon) {
    case Icon::Left:
        fill_triangle(c, cx - s, cy, cx + s * 0.7, cy - s, cx + s * 0.7, cy + s, colour);
        break;
    case Icon::Right:
        fill_triangle(c, cx + s, cy, cx - s * 0.7, cy + s, cx - s * 0.7, cy - s, colour);
        break;
    case Icon::Up:
        fill_triangle(c, cx, cy - s, cx + s, cy + s * 0.7, cx - s, cy + s * 0.7, colour);
        break;
    case Icon::Down:
        fill_triangle(c, cx, cy + s, cx - s, cy - s * 0.7, cx + s, cy - s * 0.7, colour);
        break;
    case Icon::None:
        break;
    }
}

// A button picture: the normal look over the pressed look, each w x h, corners keyed away.
Canvas button(const Palette& p, const PsfFont& font, int w, int h, const std::string& label, Icon icon)
{
    // The canvas is twice as tall: look 0, the normal button, fills rows 0..h-1 and look 1, the
    // pressed one, fills rows h..2h-1.
    Canvas c = canvas_make(w, h * 2, 0);
    for (int look = 0; look < 2; ++look) {
        int y = look * h;
        std::uint32_t top = look ? mix(p.accent, p.face, 96) : mix(p.face, p.light, 40);
        std::uint32_t bottom = look ? p.face : p.shade;
        canvas_vgradient(&c, 0, y, w, h, opaque(top), opaque(bottom));
        // A glassy highlight over the upper half of the normal look.
        if (!look)
            for (int j = 1; j < h / 2; ++j)
                for (int i = 2; i < w - 2; ++i) canvas_blend(&c, i, y + j, p.light, 40 - j * 60 / h);
        // The two bevel colours swap places for the pressed look so it appears sunk rather than
        // raised.
        canvas_bevel(&c, 0, y, w, h, 2, look ? p.deep : p.light, look ? p.light : p.deep);
        // The pressed look moves its icon or label one pixel right and down.
        int shift = look;
        std::uint32_t ink = look ? 0xFFFFFF : p.text;
        if (icon != Icon::None) {
            // A one-pixel offset copy in the deep colour is drawn first as a shadow, then the icon
            // in the ink colour over it.
            draw_icon(&c, icon, w / 2.0 + shift + 1, y + h / 2.0 + shift + 1, h * 0.28, p.deep);
            draw_icon(&c, icon, w / 2.0 + shift, y + h / 2.0 + shift, h * 0.28, ink);
        } else {
            int tw = text_extent(font, label, 1);
            // The label is centred using its measured width at scale 1 and the font height.
            int tx = (w - tw) / 2 + shift, ty = y + (h - font.height) / 2 + shift;
            draw_text(&c, font, label, tx + 1, ty + 1, 1, p.deep, p.deep);
            draw_text(&c, font, label, tx, ty, 1, ink, mix(ink, p.accent, 120));
        }
        // Every pixel is forced out of the key range after all drawing, so dark gradients and
        // shadows stay visible; round_corners runs afterwards because this pass would otherwise
        // lift the cleared corners back out of the key.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) canvas_put(&c, i, y + j, opaque(canvas_get(c, i, y + j)));
        round_corners(&c, 0, y, w, h, 4);
    }
    return c;
}

// A progress bar picture: the empty bar over the full bar.
Canvas progress_bar(const Palette& p, int w, int h)
{
    // The empty bar fills rows 0..h-1 and the full bar rows h..2h-1.
    Canvas c = canvas_make(w, h * 2, 0);
    canvas_vgradient(&c, 0, 0, w, h, opaque(p.deep), opaque(p.shade));
    canvas_bevel(&c, 0, 0, w, h, 1, p.deep, p.face);
    for (int i = 0; i < w; ++i) {
        // The fill colour runs from face at the left edge to accent at the right; for w = 110,
        // column 109 gets weight 256. max(w - 1, 1) keeps a one-pixel-wide bar from dividing by
        // zero.
        std::uint32_t along = mix(p.face, p.accent, (i * 256) / std::max(w - 1, 1));
        canvas_vgradient(&c, i, h, 1, h, opaque(mix(along, 0xFFFFFF, 90)), opaque(mix(along, p.deep, 60)));
    }
    canvas_bevel(&c, 0, h, w, h, 1, p.light, p.deep);
    return c;
}

// Smooth value noise made of a few sines; t runs 0..1 over the picture.
double plasma(double x, double y, double k)
{
    // Each sine lies in -1..1, so the sum lies in -4..4 and callers map it to 0..1 with (v + 4) /
    // 8. k scales every frequency; the last term makes rings around (320, 200).
    return std::sin(x * 0.021 * k + 1.3) + std::sin(y * 0.027 * k + 0.4) + std::sin((x + y) * 0.013 * k + 2.1) +
           std::sin(std::hypot(x - 320, y - 200) * 0.031 * k);
}

Canvas background_night()
{
    Canvas c = canvas_make(640, 480, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // v in 0..1 picks a colour between two dark blues.
            double v = (plasma(x, y, 0.6) + 4) / 8;
            std::uint32_t base = mix(rgb(6, 7, 20), rgb(22, 18, 48), int(v * 256));
            // Lightens one diagonal band in eight, each band 3 pixels wide along x + y.
            if (((x + y) / 3) % 8 == 0) base = mix(base, rgb(40, 40, 90), 30);
            canvas_put(&c, x, y, base);
        }
    // A 40-pixel top bar and a 44-pixel bottom bar reaching the canvas's last row, 480.
    canvas_vgradient(&c, 0, 0, 640, 40, rgb(54, 60, 110), rgb(20, 22, 46));
    canvas_bevel(&c, 0, 0, 640, 40, 2, night.light, night.deep);
    canvas_vgradient(&c, 0, 436, 640, 44, rgb(46, 52, 100), rgb(14, 16, 34));
    canvas_bevel(&c, 0, 436, 640, 44, 2, night.light, night.deep);
    // The page area: a dark inset well around the viewport (32, 48, 576 x 384).
    canvas_fill(&c, 28, 44, 584, 392, rgb(4, 4, 12));
    // The well is 4 pixels larger than the viewport on each side, and its bevel colours run the
    // opposite way to the bars so it reads as sunk.
    canvas_bevel(&c, 28, 44, 584, 392, 3, night.deep, night.face);
    canvas_vgradient(&c, 32, 48, 576, 384, rgb(10, 11, 26), rgb(5, 5, 14));
    // The grip of the "move" area.
    for (int i = 0; i < 6; ++i) {
        // Six pairs of dots 10 pixels apart, from x 458 to 508, a light row above a dark one.
        fill_disc(&c, 458 + i * 10, 16, 2, night.light, 160);
        fill_disc(&c, 458 + i * 10, 25, 2, night.deep, 200);
    }
    return c;
}

Canvas background_amber(const PsfFont& font)
{
    Canvas c = canvas_make(640, 480, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The x offset of 200 shifts the pattern so this skin's texture differs from the night
            // one.
            double v = (plasma(x + 200, y, 0.5) + 4) / 8;
            canvas_put(&c, x, y, mix(rgb(14, 8, 4), rgb(44, 26, 12), int(v * 256)));
        }
    // An 88-pixel left column for the buttons and a 44-pixel top bar to its right.
    canvas_vgradient(&c, 0, 0, 88, 480, rgb(110, 70, 30), rgb(30, 16, 6));
    canvas_bevel(&c, 0, 0, 88, 480, 3, amber.light, amber.deep);
    canvas_vgradient(&c, 88, 0, 552, 44, rgb(70, 42, 18), rgb(24, 14, 6));
    canvas_bevel(&c, 88, 0, 552, 44, 2, amber.light, amber.deep);
    // The page area: viewport (100, 48, 524 x 388).
    canvas_fill(&c, 96, 44, 532, 396, rgb(8, 5, 2));
    canvas_bevel(&c, 96, 44, 532, 396, 3, amber.deep, amber.face);
    canvas_vgradient(&c, 100, 48, 524, 388, rgb(22, 13, 6), rgb(8, 5, 2));
    // Five parallel slanted strokes, 13 pixels apart, near the top of the left column.
    for (int i = 0; i < 5; ++i) thick_line(&c, 14 + i * 13, 10, 24 + i * 13, 28, 3, amber.light, 120);
    draw_text(&c, font, "WIRLO", 24, 380, 1, rgb(255, 200, 120), rgb(140, 80, 30));
    return c;
}

// The keyed logo: gradient letters on pure black.
Canvas logo(const PsfFont& font, const std::string& text, std::uint32_t top, std::uint32_t bottom)
{
    // The extra 4 pixels make room for the 2-pixel shadow offset and a 1-pixel margin.
    int w = text_extent(font, text, 1) + 4;
    Canvas c = canvas_make(w, font.height + 4, 0);
    // The shadow goes first at (3, 3) and the gradient text over it at (1, 1); the shadow's red
    // and green are at least 40, so it survives keying.
    draw_text(&c, font, text, 3, 3, 1, rgb(60, 40, 80), rgb(60, 40, 80));
    draw_text(&c, font, text, 1, 1, 1, top, bottom);
    return c;
}

// Cursor frames: an arrow whose glow follows the frame number.
Canvas cursor_arrow(int frame, int frames, std::uint32_t body, std::uint32_t glow)
{
    Canvas c = canvas_make(20, 24, 0);
    // pulse follows one sine cycle over the frame count; with 4 frames it is 0.5, 1, 0.5 and 0.
    double pulse = 0.5 + 0.5 * std::sin(2 * pi * frame / frames);
    // Seven outline points; the three triangles below cover the head, the stem and the tail.
    const double pts[][2] = {{1, 1}, {1, 19}, {6, 14}, {10, 22}, {13, 21}, {9, 13}, {16, 13}};
    fill_triangle(&c, pts[0][0], pts[0][1], pts[1][0], pts[1][1], pts[6][0], pts[6][1], mix(glow, body, 80));
    fill_triangle(&c, pts[2][0], pts[2][1], pts[3][0], pts[3][1], pts[5][0], pts[5][1], mix(glow, body, 80));
    fill_triangle(&c, pts[3][0], pts[3][1], pts[4][0], pts[4][1], pts[5][0], pts[5][1], mix(glow, body, 80));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint32_t p = canvas_get(c, x, y);
            // Zero pixels are the background and must stay 0 to be keyed; every drawn pixel,
            // including soft edges, is lifted by opaque below.
            if (!p) continue;
            // The glow share grows with the pulse and towards the bottom: row 0 adds nothing, row
            // 23 adds 57, so the weight peaks at 197.
            std::uint32_t lit = mix(body, glow, int(pulse * 140) + (y * 60) / 24);
            canvas_put(&c, x, y, opaque(mix(p, lit, 160)));
        }
    return c;
}

Canvas cursor_hand(int frame, int frames, std::uint32_t body, std::uint32_t glow)
{
    Canvas c = canvas_make(22, 22, 0);
    double angle = 2 * pi * frame / frames;
    // A dark rim from the glow colour mixed towards black, then a body disc inside it.
    fill_disc(&c, 11, 11, 9, mix(glow, 0, 100), 255);
    fill_disc(&c, 11, 11, 6, body, 255);
    // Three glow dots 120 degrees apart on radius 7 turn by one full circle over the frame count.
    for (int k = 0; k < 3; ++k) {
        double a = angle + k * 2 * pi / 3;
        fill_disc(&c, 11 + 7 * std::cos(a), 11 + 7 * std::sin(a), 2.2, glow, 255);
    }
    for (std::uint32_t& p : c.pixels)
        if (p) p = opaque(p);
    return c;
}

Canvas cursor_wait(int frame, int frames, std::uint32_t body)
{
    Canvas c = canvas_make(16, 16, 0);
    for (int k = 0; k < 8; ++k) {
        double a = 2 * pi * k / 8;
        // The double modulo keeps fade in 0..7 even when k is behind the frame offset, since C++ %
        // can return negatives. With 4 frames at frame 1 the offset is 2, so dot 2 gets fade 0
        // (plain body colour) and dot 0 gets fade 6.
        int fade = ((k - frame * 8 / frames) % 8 + 8) % 8;
        fill_disc(&c, 8 + 5.5 * std::cos(a), 8 + 5.5 * std::sin(a), 1.8, mix(body, rgb(40, 40, 60), fade * 28), 255);
    }
    for (std::uint32_t& p : c.pixels)
        if (p) p = opaque(p);
    return c;
}

Canvas colour_plasma(double k, std::uint32_t a, std::uint32_t b, std::uint32_t cc)
{
    Canvas c = canvas_make(640, 480, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            double v = (plasma(x, y, k) + 4) / 8;
            // A second diagonal wave, w in 0..1, mixes in the third colour up to weight 180.
            double w = (std::sin(x * 0.011 * k - y * 0.017 * k) + 1) / 2;
            canvas_put(&c, x, y, mix(mix(a, b, int(v * 256)), cc, int(w * 180)));
        }
    return c;
}

Canvas grey_plasma()
{
    Canvas c = canvas_make(640, 480, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            double v = (plasma(x, y, 1.0) + 4) / 8;
            // The clamp keeps g in 0..255 even if rounding pushes v past its range.
            int g = int(std::clamp(v, 0.0, 1.0) * 255);
            canvas_put(&c, x, y, rgb(g, g, g));
        }
    return c;
}

Canvas cover(const PsfFont& big, const PsfFont& small, bool front)
{
    Canvas c = canvas_make(640, 480, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The back cover samples the plasma 300 rows lower so its pattern differs from the
            // front.
            double v = (plasma(x, y + (front ? 0 : 300), 0.45) + 4) / 8;
            std::uint32_t sky = front ? mix(rgb(8, 10, 40), rgb(70, 30, 90), int(v * 256))
                                      : mix(rgb(40, 20, 8), rgb(10, 6, 30), int(v * 256));
            // Darkens towards the bottom: weight 0 on the top row, 119 on the last.
            canvas_put(&c, x, y, mix(sky, 0, (y * 120) / 480));
        }
    // Stars from a fixed sequence, so every build draws the same sky.
    std::uint32_t seed = front ? 7u : 11u;
    for (int i = 0; i < 160; ++i) {
        // A 32-bit linear congruential step; unsigned arithmetic wraps modulo 2^32, and the low 8
        // bits are dropped before taking the position.
        seed = seed * 1103515245u + 12345u;
        int x = int((seed >> 8) % 640);
        seed = seed * 1103515245u + 12345u;
        // y stays within 0..299, so stars appear only in the upper sky.
        int y = int((seed >> 8) % 300);
        // Radii cycle through 0.6, 1.0 and 1.4 and alphas through 120..220.
        fill_disc(&c, x, y, 0.6 + (i % 3) * 0.4, 0xFFFFFF, 120 + (i % 5) * 25);
    }
    fill_disc(&c, front ? 500 : 140, front ? 110 : 120, 46, rgb(250, 240, 210), 255);
    // A second disc in a colour close to the sky, shifted 20 right and 14 up, covers most of the
    // first and leaves a crescent.
    fill_disc(&c, front ? 520 : 160, front ? 96 : 106, 44, mix(rgb(20, 14, 40), rgb(250, 240, 210), 20), 255);
    for (int i = 0; i < 12; ++i) {
        // Twelve buildings 56 pixels apart and 50 wide; (i * 37) % 110 gives heights of 60..169,
        // for example 97 for i = 1.
        int bx = i * 56, bh = 60 + (i * 37) % 110;
        canvas_vgradient(&c, bx, 480 - bh, 50, bh, rgb(24, 20, 44), rgb(6, 6, 14));
        for (int wy = 480 - bh + 8; wy < 470; wy += 12)
            for (int wx = bx + 6; wx < bx + 44; wx += 10)
                if (((wx * 7 + wy * 13 + i) % 5) == 0) canvas_fill(&c, wx, wy, 4, 5, rgb(255, 210, 120));
    }
    std::string title = front ? "WIRLO" : "DO ZOBACZENIA";
    int scale = front ? 6 : 3;
    int tw = text_extent(big, title, scale);
    // The title is centred by its width at the chosen scale; its shadow below is offset by 6
    // pixels.
    int tx = (640 - tw) / 2, ty = front ? 150 : 190;
    draw_text(&c, big, title, tx + 6, ty + 6, scale, rgb(10, 6, 20), rgb(10, 6, 20));
    draw_text(&c, big, title, tx, ty, scale, rgb(255, 250, 230), rgb(255, 140, 60));
    std::string line = front ? "issue 01 - the sample magazine" : "see you in the next issue";
    int lw = text_extent(small, line, 2);
    draw_text(&c, small, line, (640 - lw) / 2, front ? 360 : 300, 2, rgb(230, 230, 255), rgb(150, 160, 230));
    return c;
}

Canvas picture_waves()
{
    Canvas c = canvas_make(160, 100, 0);
    canvas_vgradient(&c, 0, 0, 160, 100, rgb(20, 24, 70), rgb(120, 60, 90));
    fill_disc(&c, 118, 30, 14, rgb(255, 236, 200), 255);
    for (int layer = 0; layer < 4; ++layer)
        for (int x = 0; x < 160; ++x) {
            // Four layers, each 11 pixels lower with its own frequency and phase; each fills from
            // its wave line down, so later layers overwrite earlier ones and get darker with layer
            // and depth.
            double h = 58 + layer * 11 + 6 * std::sin(x * (0.07 + layer * 0.02) + layer);
            for (int y = int(h); y < 100; ++y)
                canvas_put(&c, x, y, mix(rgb(30, 50, 120), rgb(6, 10, 40), layer * 70 + (y - int(h)) * 3));
        }
    canvas_bevel(&c, 0, 0, 160, 100, 1, 0xFFFFFF, rgb(40, 40, 40));
    return c;
}

Canvas picture_grid()
{
    Canvas c = canvas_make(120, 120, 0);
    canvas_vgradient(&c, 0, 0, 120, 60, rgb(10, 0, 30), rgb(200, 60, 120));
    canvas_fill(&c, 0, 60, 120, 60, rgb(12, 4, 24));
    fill_disc(&c, 60, 58, 22, rgb(255, 200, 80), 255);
    // Six dark bars cut across the sun, growing from 1 to 3 pixels thick going down.
    for (int k = 0; k < 6; ++k) canvas_fill(&c, 30, 42 + k * 4, 60, 1 + k / 2, rgb(10, 0, 30));
    // Seventeen lines fan out from (60, 60) to the bottom edge, 22 pixels apart where they meet
    // it.
    for (int i = -8; i <= 8; ++i) thick_line(&c, 60, 60, 60 + i * 22, 120, 1, rgb(255, 80, 220), 200);
    for (int j = 0; j < 7; ++j) {
        // The 1.8 power crowds the horizontal lines towards the horizon: j = 3 lands at row 77, j
        // = 6 at row 120.
        int y = 60 + int(60 * std::pow(j / 6.0, 1.8));
        thick_line(&c, 0, y, 120, y, 1, rgb(255, 80, 220), 200);
    }
    return c;
}

Canvas picture_tracker(const PsfFont& font)
{
    Canvas c = canvas_make(200, 112, rgb(8, 8, 16));
    canvas_fill(&c, 0, 0, 200, 14, rgb(40, 44, 90));
    draw_text(&c, font, "row  lead bass drum", 4, 1, 1, 0xFFFFFF, rgb(180, 190, 255));
    const char* lines[] = {"00 C-5 01 A-2 02 C-4", "01 --- .. --- .. ...", "02 E-5 01 --- .. C-5",
                           "03 --- .. A-2 02 ...", "04 G-5 01 --- .. C-4", "05 === .. --- .. ...",
                           "06 A-5 01 E-3 02 C-5", "07 --- .. --- .. ..."};
    for (int i = 0; i < 8; ++i) {
        // Row 4 gets a highlighted background; rows are 12 pixels apart below the 14-pixel header.
        if (i == 4) canvas_fill(&c, 0, 16 + i * 12, 200, 12, rgb(60, 30, 70));
        draw_text(&c, font, lines[i], 4, 16 + i * 12, 1, rgb(150, 230, 160), rgb(90, 170, 110));
    }
    canvas_bevel(&c, 0, 0, 200, 112, 1, rgb(140, 140, 200), rgb(20, 20, 40));
    return c;
}

Canvas picture_city()
{
    Canvas c = canvas_make(180, 110, 0);
    canvas_vgradient(&c, 0, 0, 180, 110, rgb(16, 16, 60), rgb(90, 40, 60));
    fill_disc(&c, 30, 24, 9, rgb(255, 240, 200), 255);
    const int heights[] = {40, 62, 48, 75, 30, 56, 82, 44, 36};
    for (int i = 0; i < 9; ++i) {
        // Nine buildings 20 pixels apart and 18 wide, with heights taken from the table.
        int x = i * 20, h = heights[i];
        canvas_fill(&c, x, 110 - h, 18, h, rgb(12, 10, 26));
        for (int wy = 110 - h + 5; wy < 106; wy += 7)
            for (int wx = x + 3; wx < x + 16; wx += 5)
                if (((wx + wy * 3 + i) % 4) == 0) canvas_fill(&c, wx, wy, 2, 3, rgb(255, 200, 110));
    }
    // A church spire on the skyline.
    fill_triangle(&c, 126, 110 - 82, 130, 110 - 104, 134, 110 - 82, rgb(12, 10, 26));
    canvas_bevel(&c, 0, 0, 180, 110, 1, 0xFFFFFF, rgb(40, 40, 40));
    return c;
}

Canvas picture_note()
{
    Canvas c = canvas_make(14, 14, 0);
    // A note head, a stem and a flag, lifted out of the key so the black background alone is
    // dropped.
    fill_disc(&c, 4, 11, 3, rgb(255, 200, 100), 255);
    thick_line(&c, 6.5, 11, 6.5, 1.5, 1.6, rgb(255, 200, 100), 255);
    thick_line(&c, 6.5, 1.5, 12, 4, 1.6, rgb(255, 200, 100), 255);
    for (std::uint32_t& p : c.pixels)
        if (p) p = opaque(p);
    return c;
}

Canvas picture_disk()
{
    Canvas c = canvas_make(48, 48, 0);
    canvas_vgradient(&c, 2, 2, 44, 44, rgb(60, 70, 140), rgb(30, 34, 80));
    canvas_fill(&c, 12, 2, 24, 14, rgb(190, 190, 200));
    canvas_fill(&c, 28, 4, 5, 10, rgb(50, 50, 70));
    canvas_fill(&c, 9, 24, 30, 20, rgb(235, 235, 225));
    for (int k = 0; k < 3; ++k) canvas_fill(&c, 12, 28 + k * 5, 24, 1, rgb(120, 120, 160));
    canvas_bevel(&c, 2, 2, 44, 44, 2, rgb(150, 160, 255), rgb(10, 10, 30));
    return c;
}

// A frame of the spinning ring animation, on pure black so that it can be keyed.
Canvas spin_frame(int frame, int frames)
{
    Canvas c = canvas_make(48, 48, 0);
    for (int k = 0; k < 10; ++k) {
        // Dot k sits at k tenths of a turn plus a frame offset; over a full cycle the ring
        // advances a fifth of a turn, which is two dot spacings.
        double a = 2 * pi * (k / 10.0 + double(frame) / frames / 10.0 * 2);
        std::uint32_t colour = mix(rgb(255, 120, 60), rgb(120, 140, 255), k * 25);
        fill_disc(&c, 24 + 17 * std::cos(a), 24 + 17 * std::sin(a), 2.5 + (k % 2) * 1.0, colour, 255);
    }
    // The centre disc pulses between radius 4 and 8 once per cycle.
    fill_disc(&c, 24, 24, 6 + 2 * std::sin(2 * pi * frame / frames), rgb(255, 230, 160), 255);
    for (std::uint32_t& p : c.pixels)
        if (p) p = opaque(p);
    return c;
}

bool add_cursor_set(IssueOutput* out, const std::string& prefix, int kind, int frames, std::uint32_t body,
                    std::uint32_t glow)
{
    // kind 0 draws arrows, 1 hands and any other value the wait ring; frames are named prefix1.bmp
    // to prefixN.bmp, and the first failed write stops the loop.
    for (int f = 0; f < frames; ++f) {
        Canvas c = kind == 0   ? cursor_arrow(f, frames, body, glow)
                   : kind == 1 ? cursor_hand(f, frames, body, glow)
                               : cursor_wait(f, frames, body);
        if (!issue_add_bmp(out, prefix + std::to_string(f + 1) + ".bmp", c)) return false;
    }
    return true;
}

// The label is drawn only when icon is None.
struct ButtonSpec {
    const char* file;
    int w, h;
    const char* label;
    Icon icon;
};

bool add_buttons(IssueOutput* out, const Palette& p, const PsfFont& font, const std::vector<ButtonSpec>& specs)
{
    for (const ButtonSpec& s : specs)
        if (!issue_add_bmp(out, s.file, button(p, font, s.w, s.h, s.label, s.icon))) return false;
    return true;
}

}  // namespace

// Each group starts with ok &&, so once a write fails nothing more is added and false is returned.
bool issue_pictures(IssueOutput* out, const PsfFont& labelFont, const PsfFont& bigFont)
{
    // Skin "panel.sdl": night blue, buttons along the bottom bar.
    bool ok = issue_add_bmp(out, "tlo0a.bmp", background_night()) &&
              issue_add_bmp(out, "logoa.bmp", logo(labelFont, "WIRLO 01", 0xFFFFFF, rgb(140, 160, 255))) &&
              issue_add_bmp(out, "shadea.bmp", canvas_make(64, 16, rgb(60, 60, 120))) &&
              add_buttons(out, night, labelFont,
                          {{"a_left.bmp", 36, 28, "", Icon::Left},
                           {"a_right.bmp", 36, 28, "", Icon::Right},
                           {"a_up.bmp", 36, 28, "", Icon::Up},
                           {"a_down.bmp", 36, 28, "", Icon::Down},
                           {"a_menu.bmp", 52, 28, "MENU", Icon::None},
                           {"a_music.bmp", 52, 28, "MUZA", Icon::None},
                           {"a_help.bmp", 52, 28, "HELP", Icon::None},
                           {"a_exit.bmp", 52, 28, "EXIT", Icon::None},
                           {"a_m1.bmp", 22, 18, "1", Icon::None},
                           {"a_m2.bmp", 22, 18, "2", Icon::None},
                           {"a_m3.bmp", 22, 18, "3", Icon::None}}) &&
              issue_add_bmp(out, "a_page.bmp", progress_bar(night, 110, 12)) &&
              add_cursor_set(out, "cura", 0, 4, rgb(210, 220, 255), rgb(120, 140, 255)) &&
              add_cursor_set(out, "curb", 1, 6, rgb(255, 255, 255), rgb(140, 170, 255)) &&
              add_cursor_set(out, "curc", 2, 4, rgb(200, 210, 255), 0);
    // Skin "panel1.sdl": amber, buttons down a left-hand column.
    ok = ok && issue_add_bmp(out, "tlo0b.bmp", background_amber(labelFont)) &&
         issue_add_bmp(out, "logob.bmp", logo(labelFont, "wirlo", rgb(255, 230, 170), rgb(255, 140, 40))) &&
         issue_add_bmp(out, "shadeb.bmp", canvas_make(64, 16, rgb(120, 80, 40))) &&
         add_buttons(out, amber, labelFont,
                     {{"b_up.bmp", 68, 26, "", Icon::Up},
                      {"b_down.bmp", 68, 26, "", Icon::Down},
                      {"b_left.bmp", 68, 26, "", Icon::Left},
                      {"b_right.bmp", 68, 26, "", Icon::Right},
                      {"b_menu.bmp", 68, 26, "MENU", Icon::None},
                      {"b_music.bmp", 68, 26, "MUSIC", Icon::None},
                      {"b_help.bmp", 68, 26, "HELP", Icon::None},
                      {"b_exit.bmp", 68, 26, "EXIT", Icon::None},
                      {"b_m3.bmp", 32, 20, "3", Icon::None},
                      {"b_m4.bmp", 32, 20, "4", Icon::None},
                      {"b_m5.bmp", 32, 20, "5", Icon::None},
                      {"b_m6.bmp", 32, 20, "6", Icon::None}}) &&
         issue_add_bmp(out, "b_page.bmp", progress_bar(amber, 524, 10)) &&
         add_cursor_set(out, "curd", 0, 4, rgb(255, 230, 180), rgb(255, 150, 40)) &&
         add_cursor_set(out, "cure", 1, 4, rgb(255, 250, 230), rgb(255, 170, 60)) &&
         add_cursor_set(out, "curf", 2, 6, rgb(255, 210, 150), 0);
    // Covers, the dissolve's plasma and the link focus backgrounds.
    ok = ok && issue_add_jpeg(out, "cover1.jpg", cover(bigFont, labelFont, true)) &&
         issue_add_jpeg(out, "cover2.jpg", cover(bigFont, labelFont, false)) &&
         issue_add_jpeg(out, "plazma.jpg", grey_plasma()) &&
         issue_add_jpeg(out, "linkbga.jpg",
                        colour_plasma(1.2, rgb(30, 40, 160), rgb(160, 60, 200), rgb(40, 200, 255))) &&
         issue_add_jpeg(out, "linkbgb.jpg", colour_plasma(0.9, rgb(160, 60, 10), rgb(255, 190, 60), rgb(200, 40, 40)));
    // Pictures of the articles.
    ok = ok && issue_add_bmp(out, "pic_waves.bmp", picture_waves()) &&
         issue_add_bmp(out, "pic_grid.bmp", picture_grid()) &&
         issue_add_bmp(out, "pic_tracker.bmp", picture_tracker(labelFont)) &&
         issue_add_bmp(out, "pic_city.bmp", picture_city()) && issue_add_bmp(out, "pic_note.bmp", picture_note()) &&
         issue_add_bmp(out, "pic_disk.bmp", picture_disk());
    // The spinner needs ok in the loop condition too, so it writes no frame after an earlier
    // failure.
    for (int f = 0; ok && f < 8; ++f)
        ok = issue_add_bmp(out, "spin" + std::to_string(f + 1) + ".bmp", spin_frame(f, 8));
    return ok;
}
