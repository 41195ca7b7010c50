// font.cpp -- proportional fonts cut at blank columns, the 256-cell regular font, text drawing and colours
#include "sprites/font.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/memory.h"
#include "device/display_device.h"
#include "display/display.h"
#include "display/pixels.h"
#include "images/image.h"
#include "sprites/blit.h"
#include "sprites/sprite.h"

namespace {

constexpr std::uint32_t kInk = 0x00020202;  // a column with a brighter pixel holds a glyph
// Floor for a proportional font's advance, the step taken for a character with no glyph.
constexpr int kMinAdvance = 5;
// The regular font picture is cut into 256 cells; add_regular gives it an advance of 8 and a
// height of 16.
constexpr int kCells = 256;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// In font_add, only this exact file name, compared with strcmp, selects the regular font.
constexpr const char* kRegularFontFile = "dosfont.bmp";

// Maps each byte to a glyph index, where index n is the n-th ink run from the left of a
// proportional font picture; unmapped bytes get kFontNoGlyph. Digits take 0-9, lowercase 10-35,
// the punctuation string 36-50 and uppercase 54-79; both quote marks share 51.
constexpr std::array<std::uint8_t, 256> make_char_map()
{
    std::array<std::uint8_t, 256> map{};
    for (auto& g : map) g = kFontNoGlyph;
    for (int c = '0'; c <= '9'; ++c) map[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'z'; ++c) map[c] = static_cast<std::uint8_t>(10 + c - 'a');
    const char punctuation[] = "~!@#$%^&*()-+\\=";
    for (int i = 0; punctuation[i]; ++i)
        map[static_cast<std::uint8_t>(punctuation[i])] = static_cast<std::uint8_t>(36 + i);
    map['"'] = 51;
    map['\''] = 51;
    map[','] = 52;
    map['.'] = 53;
    for (int c = 'A'; c <= 'Z'; ++c) map[c] = static_cast<std::uint8_t>(54 + c - 'A');
    map[':'] = 80;
    map[';'] = 81;
    map['['] = 82;
    map[']'] = 83;
    // Polish letters of Windows-1250, small then capital: a, c, e, l, n, o, s, z-dot, z-acute.
    const std::uint8_t small[] = {0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0xBF, 0x9F};
    const std::uint8_t capital[] = {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0xAF, 0x8F};
    // Small letters take 84-92 and capitals 93-101, pairing the two arrays position by position.
    for (int i = 0; i < 9; ++i) {
        map[small[i]] = static_cast<std::uint8_t>(84 + i);
        map[capital[i]] = static_cast<std::uint8_t>(93 + i);
    }
    map['/'] = 102;
    map['?'] = 103;
    map['<'] = 104;
    map['>'] = 105;
    return map;
}

// Built at compile time, so lookups in text_draw and text_width are plain indexing.
constexpr std::array<std::uint8_t, 256> kCharMap = make_char_map();

// Any pixel above the threshold, compared as one packed number, marks the column as ink. So the
// highest nonzero byte decides: 0x00030000 counts as ink while 0x0000FFFF does not.
bool column_has_ink(const std::uint32_t* pixels, int width, int height, int column, std::uint32_t threshold)
{
    for (int y = 0; y < height; ++y)
        if (pixels[static_cast<std::size_t>(y) * width + column] > threshold) return true;
    return false;
}

// Text is drawn and measured only up to kTextMaxLength bytes; strnlen also stops at the
// terminator.
int text_length(const char* text)
{
    return static_cast<int>(strnlen(text, kTextMaxLength));
}

// These two kinds go through kCharMap; every other kind draws the byte itself as the frame index.
bool proportional(const Sprite* font)
{
    return font->kind == kSpritePlainFont || font->kind == kSpriteFont;
}

// Glyphs are runs of ink columns; a run still open at the right edge keeps width 0.
int cut_glyphs(Sprite* s, const std::uint32_t* pixels, int width, int height, std::uint32_t threshold,
               std::int64_t* total)
{
    // Each run of ink columns becomes one frame at the run's first column, with full picture
    // height, on surface 0. Once kFontMaxGlyphs frames exist, later runs are ignored because open
    // stays -1. Example: ink in columns 2-4 and 7 of a 10-wide picture gives frames at 2 (width 3)
    // and 7 (width 1), with total 4.
    int glyphs = 0, open = -1;
    bool inRun = false;
    *total = 0;
    for (int c = 0; c < width; ++c) {
        bool ink = column_has_ink(pixels, width, height, c, threshold);
        if (ink && !inRun) {
            inRun = true;
            open = -1;
            if (glyphs < kFontMaxGlyphs) {
                open = glyphs++;
                s->frameX[open] = c;
                s->frameY[open] = 0;
                s->frameWidth[open] = 0;
                s->frameHeight[open] = 0;
                s->frameSurface[open] = 0;
            }
        } else if (!ink && inRun) {
            inRun = false;
            if (open >= 0) {
                s->frameWidth[open] = c - s->frameX[open];
                s->frameHeight[open] = height;
                *total += s->frameWidth[open];
            }
        }
    }
    return glyphs;
}

// Cuts the tinted picture into strips of whole glyphs no wider than the screen; false with the
// reason through sprite_fail.
bool cut_strips(Display* d, Sprite* s, const std::uint32_t* pixels, int width, int height, const char* file,
                Failure* failure)
{
    // Walks the glyphs until one would reach past the screen width measured from the strip's
    // start, steps back to the glyph before it and closes a strip there; the last glyph always
    // closes one. Frame x positions are rebased to their strip. Example: with a 640-wide screen
    // and a strip starting at 0, a glyph at 630 of width 20 reaches 650, so the strip ends at the
    // glyph before it.
    int n = s->frameCount;
    int strip = 0, first = 0;
    std::int64_t left = 0;
    for (int g = 0; g < n; ++g) {
        bool last = g == n - 1;
        if (!last && s->frameX[g] + static_cast<std::int64_t>(s->frameWidth[g]) - left <= d->width) continue;
        if (!last) --g;
        // A glyph that fits no strip, or a 17th strip, has no place in the tables.
        if (g < first || strip >= kSpriteMaxSurfaces) {
            sprite_fail(d, failure, "Can't add font! [%s]", file ? file : "");
            // The count covers the strips already made, keeping them recorded on the sprite.
            s->surfaceCount = std::max(s->surfaceCount, strip);
            return false;
        }
        for (int i = first; i <= g; ++i) {
            s->frameX[i] -= static_cast<std::int32_t>(left);
            s->frameSurface[i] = strip;
        }
        // At least 1, because crop_pixels returns null for a width of 0 or less.
        int stripWidth = std::max(1, s->frameX[g] + s->frameWidth[g]);
        std::uint32_t* part = crop_pixels(pixels, width, height, static_cast<int>(left), stripWidth);
        if (!part) {
            sprite_fail(d, failure, "Error while creating surface - [%s]", file ? file : "");
            s->surfaceCount = std::max(s->surfaceCount, strip);
            return false;
        }
        if (!sprite_make_surface(d, part, stripWidth, height, true, &s->surfaces[strip], file, failure)) {
            s->surfaceCount = std::max(s->surfaceCount, strip);
            return false;
        }
        // The next strip starts at the next glyph's original column, read before that glyph is
        // rebased.
        if (!last) left = s->frameX[g + 1];
        first = g + 1;
        ++strip;
    }
    s->surfaceCount = strip;
    return true;
}

// Takes the decoded pixels out of the loaded picture and cuts glyphs from them. The advance is set
// to the average glyph width, raised to at least kMinAdvance: total 300 over 100 glyphs averages 3
// and becomes 5. Every pixel is tinted with the mapped colour, then one surface is made when the
// picture is narrower than the screen, or strips otherwise.
Sprite* add_proportional(Display* d, const char* file, const char* name, std::int32_t color, Failure* failure)
{
    Sprite* s = nullptr;
    Image* image = sprite_load_picture(d, file, &s, failure);
    if (!image) return nullptr;
    int width = image->width, height = image->height;
    std::uint32_t* pixels = image->pixels;
    // Detaching the buffer keeps it alive through image_free.
    image->pixels = nullptr;
    image_free(image);

    s->x = s->y = 0;
    s->keyed = true;
    s->width = width;
    s->height = height;
    s->frameCount = 0;
    std::int64_t total = 0;
    int glyphs = cut_glyphs(s, pixels, width, height, kInk, &total);
    // A picture with no ink column holds no glyph, so the sprite is set aside.
    if (glyphs == 0) {
        mem_free(pixels);
        sprite_fail(d, failure, "Trying to load empty bitmap [%s] as a font!", s->file ? s->file : "");
        return sprite_set_aside(s);
    }
    s->frameCount = static_cast<std::int8_t>(glyphs);
    s->font.advance = std::max<std::int32_t>(static_cast<std::int32_t>(total / glyphs), kMinAdvance);
    // The pointer comparison avoids copying the name onto itself.
    if (s->name != name) std::snprintf(s->name, kSpriteTextSize, "%s", name ? name : "");
    s->kind = kSpriteFont;
    s->level = 255;
    s->frame = 0;
    s->visible = false;

    tint_pixels(pixels, static_cast<std::uint32_t>(map_color(d, color)), width * height);
    bool made = true;
    // A picture as wide as the screen or wider goes into strips, and its buffer is freed here
    // after cropping.
    if (width < d->width) {
        made = sprite_make_surface(d, pixels, width, height, true, &s->surface, s->file, failure) != nullptr;
    } else {
        made = cut_strips(d, s, pixels, width, height, s->file, failure);
        mem_free(pixels);
    }
    if (!made) return sprite_set_aside(s);
    s->color = color;
    return s;
}

// Loads the picture as 256 keyed, tinted frames, then fixes the height at 16 and the advance at 8.
// The kind kSpriteTintedFont is not proportional, so text_draw blits each byte as its own frame.
Sprite* add_regular(Display* d, const char* file, const char* name, std::int32_t color, Failure* failure)
{
    Sprite* s = sprite_load_strip(d, file,
                                  StripOptions{.frames = kCells,
                                               .keyed = true,
                                               .tint = true,
                                               .tintColor = static_cast<std::uint32_t>(map_color(d, color))},
                                  failure);
    if (!s) {
        // A reason the strip gave is kept; this one names a strip that failed without one.
        sprite_fail(d, failure, "Can't add regular font! [%s]", file ? file : "");
        return nullptr;
    }
    s->frameHeight[0] = kCellHeight;
    s->height = kCellHeight;
    s->font.advance = kCellWidth;
    s->kind = kSpriteTintedFont;
    s->level = 255;
    s->frame = 0;
    s->visible = true;
    s->frameCount = 0;
    s->color = color;
    if (s->name != name) std::snprintf(s->name, kSpriteTextSize, "%s", name ? name : "");
    return s;
}

}  // namespace

// A null display gives null; any file name other than kRegularFontFile, null included, loads a
// proportional font.
Sprite* font_add(Display* d, const char* file, const char* name, std::int32_t color, Failure* failure)
{
    if (!d) return nullptr;
    if (file && std::strcmp(file, kRegularFontFile) == 0) return add_regular(d, file, name, color, failure);
    return add_proportional(d, file, name, color, failure);
}

// Proportional fonts step by the glyph's width plus one pixel, or by the advance alone for a byte
// with no glyph within frameCount. Example: "ab" with widths 6 and 7 from x = 10 draws at 10 and
// 17 and ends at 25. Other fonts blit each byte as a frame and always step by the advance,
// skipping only the space. Returns 1 whenever drawing was attempted.
int text_draw(Sprite* font, const char* text, int x, int y, Rect* clip)
{
    if (!font || !text || !font->display) return 0;
    if (!clip) clip = &font->display->targetClip;
    int n = text_length(text);
    if (proportional(font)) {
        for (int i = 0; i < n; ++i) {
            int g = kCharMap[static_cast<std::uint8_t>(text[i])];
            if (g < font->frameCount) {
                blit_frame(font, x, y, g, clip);
                x += font->frameWidth[g] + 1;
            } else {
                x += font->font.advance;
            }
        }
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        std::uint8_t byte = static_cast<std::uint8_t>(text[i]);
        if (byte != ' ') blit_frame(font, x, y, byte, clip);
        x += font->font.advance;
    }
    return 1;
}

int text_width(const Sprite* font, const char* text)
{
    if (!font || !text) return 0;
    int n = text_length(text);
    // Only kSpriteRegularFont is measured as count times advance; every other kind goes through
    // kCharMap as proportional drawing does.
    if (font->kind == kSpriteRegularFont) return n * font->font.advance;
    int width = 0;
    for (int i = 0; i < n; ++i) {
        int g = kCharMap[static_cast<std::uint8_t>(text[i])];
        width += g < font->frameCount ? font->frameWidth[g] + 1 : font->font.advance;
    }
    return width;
}

// Skips the first character and reads up to six digits. Once the terminator is reached, the
// remaining places count as 0 rather than being dropped, so "#FF" gives 0xFF0000. Null or empty
// text gives 0.
std::int32_t parse_color(const char* text)
{
    if (!text || !text[0]) return 0;
    std::int32_t value = 0;
    bool ended = false;
    for (int i = 1; i <= 6; ++i) {
        if (!ended && !text[i]) ended = true;  // never read past the terminator
        value = value * 16 + (ended ? 0 : hex_digit(static_cast<unsigned char>(text[i])));
    }
    return value;
}

// Maps by range alone: up to 0x40 through 0x30, up to 0x60 through 55 ('A' gives 10), above that
// through 87 ('a' gives 10). Other characters follow the same arithmetic, e.g. 'G' gives 16.
int hex_digit(int c)
{
    if (c <= 0x40) return c - 0x30;
    if (c <= 0x60) return c - 55;
    return c - 87;
}

std::uint8_t font_glyph_of(std::uint8_t byte)
{
    return kCharMap[byte];
}

// Copies a cropWidth-wide band starting at column left into a new buffer from mem_alloc. Columns
// outside 0..width-1 are filled with 0, so left may be negative. Returns null for a missing buffer
// or a non-positive size.
std::uint32_t* crop_pixels(const std::uint32_t* pixels, int width, int height, int left, int cropWidth)
{
    if (!pixels || width <= 0 || height <= 0 || cropWidth <= 0) return nullptr;
    auto* out = static_cast<std::uint32_t*>(mem_alloc(static_cast<std::size_t>(cropWidth) * height * 4));
    if (!out) return nullptr;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
        std::uint32_t* to = out + static_cast<std::size_t>(y) * cropWidth;
        for (int c = 0; c < cropWidth; ++c) {
            std::int64_t from = static_cast<std::int64_t>(left) + c;
            to[c] = from >= 0 && from < width ? row[from] : 0;
        }
    }
    return out;
}
