// test_font.cpp -- cutting and tinting fonts, strips of wide fonts, the character map, text and colours
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/memory.h"
#include "display_fixture.h"
#include "sprites/font.h"
#include "sprites/sprite.h"
#include "test_support.h"

namespace {

// Ink colour that runs() paints by default; every font fixture below is loaded with this same
// value as its colour.
constexpr std::uint32_t kWhite = 0x00FFFFFF;

// A picture of `width` columns whose ink runs are the given [first, first + length) spans.
std::vector<std::uint32_t> runs(const std::vector<std::pair<int, int>>& spans, int width, int height,
                                std::uint32_t ink = kWhite)
{
    // Starts all black, so every column outside a span reads 0, and each span inks its columns
    // over the full height. Spans must lie inside [0, width), since no index is checked.
    std::vector<std::uint32_t> p(static_cast<std::size_t>(width) * height, 0);
    for (auto [first, length] : spans)
        for (int y = 0; y < height; ++y)
            for (int x = first; x < first + length; ++x) p[static_cast<std::size_t>(y) * width + x] = ink;
    return p;
}

// Glyphs of width glyphWidth every `period` columns, count of them.
std::vector<std::pair<int, int>> even_spans(int count, int glyphWidth, int period)
{
    std::vector<std::pair<int, int>> spans;
    // Example: even_spans(3, 10, 13) gives {0, 10}, {13, 10}, {26, 10}, which leaves period -
    // glyphWidth = 3 blank columns between glyphs.
    for (int i = 0; i < count; ++i) spans.emplace_back(i * period, glyphWidth);
    return spans;
}

// Members are built in declaration order, so screen exists before d reads screen.display.
struct FontTest : ::testing::Test {
    TempDir dir;
    HeadlessDisplay screen{32};
    Display* d = screen.display;
    void SetUp() override { ASSERT_NE(d, nullptr); }

    // Writes the picture and loads it at once, passing the file name as both names and white as
    // the colour.
    Sprite* font_of(const char* file, const std::vector<std::pair<int, int>>& spans, int width, int height = 6,
                    std::uint32_t ink = kWhite)
    {
        write_bmp(file, width, height, runs(spans, width, height, ink));
        return font_add(d, file, file, 0x00FFFFFF);
    }
};

// The regular font picture: 256 cells of 8 x 16; cell 'A' a diagonal, the space cell all ink.
void write_dosfont()
{
    // 8 columns by 4096 rows make 256 cells of 16 rows; pixel (x, y) of cell c is at index (c * 16
    // + y) * 8 + x. Cell 'A' gets ink at x = y % 8, so its diagonal runs twice down the cell.
    std::vector<std::uint32_t> cells(8 * 4096, 0);
    for (int y = 0; y < 16; ++y) {
        cells[static_cast<std::size_t>('A' * 16 + y) * 8 + (y % 8)] = kWhite;
        for (int x = 0; x < 8; ++x) cells[static_cast<std::size_t>(' ' * 16 + y) * 8 + x] = kWhite;
    }
    write_bmp("dosfont.bmp", 8, 4096, cells);
}

}  // namespace

TEST_F(FontTest, GlyphsAreRunsOfInkColumns)
{
    struct Case {
        std::vector<std::pair<int, int>> spans;
        int width;
        std::vector<int> widths;
        int advance;
    };
    // Advance is the average glyph width, raised to 5 when lower. Case one averages 15 / 3 = 5 and
    // case three averages 18 / 2 = 9.
    const Case cases[] = {
        {{{1, 5}, {8, 7}, {17, 3}}, 21, {5, 7, 3}, 5},
        {{{0, 2}, {4, 4}}, 9, {2, 4}, 5},  // 3 on average, raised to 5
        {{{0, 9}, {11, 9}}, 21, {9, 9}, 9},
        {{{0, 2}, {4, 3}}, 7, {2, 0}, 5},  // the last run touches the edge: width 0
    };
    // Each font is freed before the same file name is written and loaded again.
    for (const Case& c : cases) {
        Sprite* f = font_of("font.bmp", c.spans, c.width);
        ASSERT_EQ(f->frameCount, static_cast<int>(c.widths.size()));
        for (std::size_t g = 0; g < c.widths.size(); ++g) {
            EXPECT_EQ(f->frameX[g], c.spans[g].first);
            EXPECT_EQ(f->frameWidth[g], c.widths[g]);
            EXPECT_EQ(f->frameHeight[g], c.widths[g] ? 6 : 0);
        }
        EXPECT_EQ(f->font.advance, c.advance);
        EXPECT_EQ(f->kind, kSpriteFont);
        EXPECT_EQ(f->level, 255);
        EXPECT_EQ(f->visible, 0);
        EXPECT_EQ(f->surfaceCount, 0);
        sprite_free(d, f);
    }

    // A glyph on the right edge measures 1; the one before it its width plus 1.
    Sprite* edge = font_of("edge.bmp", {{0, 2}, {4, 3}}, 7);
    // A glyph measures its width plus one column of gap. Glyph '1' has width 0 and gives 1; glyph
    // '0' is 2 wide and gives 3.
    EXPECT_EQ(text_width(edge, "1"), 1);
    EXPECT_EQ(text_width(edge, "0"), 3);

    // Only pixels brighter than 0x020202 are ink.
    write_bmp("dim.bmp", 5, 1, {0x00020202, 0, 0x00020203, 0, 0});
    // 0x020202 at column 0 is not ink but 0x020203 at column 2 is, so the only run starts at
    // column 2.
    Sprite* dim = font_add(d, "dim.bmp", "dim.bmp", 0xFFFFFF);
    EXPECT_EQ(dim->frameCount, 1);
    EXPECT_EQ(dim->frameX[0], 2);
}

TEST_F(FontTest, WidthsOfTextInBothKindsOfFont)
{
    // Twelve glyphs 3 wide, 5 apart, in 60 columns give glyphs for '0'..'9', 'a' and 'b'. Their
    // average width of 3 is raised to an advance of 5.
    Sprite* f = font_of("font.bmp", even_spans(12, 3, 5), 60);
    f->frameWidth[10] = 4;  // 'a'
    f->frameWidth[11] = 6;  // 'b'
    // With the widths patched to 4 and 6, "a b" is (4 + 1) + 5 for the unmapped space + (6 + 1) =
    // 17.
    EXPECT_EQ(text_width(f, "a b"), 4 + 1 + f->font.advance + 6 + 1);
    EXPECT_EQ(text_width(f, "_"), f->font.advance);  // no glyph
    EXPECT_EQ(text_width(f, "A"), f->font.advance);  // glyph 54 is beyond this font
    EXPECT_EQ(text_width(f, nullptr), 0);
    EXPECT_EQ(text_width(nullptr, "a"), 0);
    std::string longText(300, 'a');
    // Only the first 255 'a's count, each 4 + 1 wide.
    EXPECT_EQ(text_width(f, longText.c_str()), 255 * 5);  // texts end at 255 bytes

    write_dosfont();
    // Loaded from "dosfont.bmp", the font becomes fixed cells rather than cut runs. Cell c starts
    // at row c * 16, as 'A' = 65 at 1040, and each character adds exactly 8 with no gap column.
    Sprite* dos = font_add(d, "dosfont.bmp", "dosfont.bmp", 0x00FFFFFF);
    EXPECT_EQ(dos->kind, kSpriteTintedFont);
    EXPECT_EQ(dos->frameCount, 0);
    EXPECT_EQ(dos->font.advance, 8);
    EXPECT_EQ(dos->height, 16);
    EXPECT_EQ(dos->frameY[65], 65 * 16);
    EXPECT_EQ(dos->frameWidth[255], 8);
    EXPECT_EQ(text_width(dos, "abc"), 24);
}

TEST_F(FontTest, WideFontIsCutIntoStripsOfWholeGlyphs)
{
    // 100 glyphs 10 wide, 13 apart, span 1300 columns. Strip 0 holds glyphs 0..48 and ends at
    // column 634, right after glyph 48. Glyph 49 starts strip 1 at picture column 637, so its
    // frameX is 0. Strip 2 begins at glyph 98 (column 1274), which puts glyph 99 at 13 and makes
    // the strip 23 wide.
    Sprite* f = font_of("wide.bmp", even_spans(100, 10, 13), 1300);
    ASSERT_EQ(f->frameCount, 100);
    ASSERT_EQ(f->surfaceCount, 3);
    EXPECT_EQ(f->surface, nullptr);
    const int widths[3] = {634, 634, 23};
    for (int s = 0; s < 3; ++s) EXPECT_EQ(f->surfaces[s]->width, widths[s]) << s;
    EXPECT_EQ(f->frameSurface[48], 0);
    EXPECT_EQ(f->frameSurface[49], 1);
    EXPECT_EQ(f->frameX[49], 0);
    EXPECT_EQ(f->frameX[97], 13 * 97 - 637);
    EXPECT_EQ(f->frameSurface[98], 2);
    EXPECT_EQ(f->frameX[99], 13);

    // Glyph 98 (capital O acute, 0xD3) is drawn from the third strip.
    set_target(d, nullptr);
    display_clear_target(d);
    // Byte 0xD3 maps to glyph 98, which is 10 x 6. It inks (100, 50) through (109, 55) and leaves
    // column 110 clear.
    EXPECT_EQ(text_draw(f, "\xD3", 100, 50, nullptr), 1);
    EXPECT_NE(surface_pixel(d->backBuffer, 100, 50), 0u);
    EXPECT_NE(surface_pixel(d->backBuffer, 109, 55), 0u);
    EXPECT_EQ(surface_pixel(d->backBuffer, 110, 50), 0u);
}

TEST_F(FontTest, ManyGlyphsStopAtTheTable)
{
    // 140 one-column glyphs exceed the glyph table, so cutting stops at kFontMaxGlyphs. Glyph '0'
    // is still measured as 1 + 1.
    Sprite* f = font_of("many.bmp", even_spans(140, 1, 2), 280, 2);
    EXPECT_EQ(f->frameCount, kFontMaxGlyphs);
    EXPECT_EQ(text_width(f, "0"), 2);  // glyphs still draw
}

TEST_F(FontTest, ColoursMakeSpritesOfTheirOwn)
{
    write_bmp("font.bmp", 6, 2, runs({{1, 3}}, 6, 2));
    // Registers 0x0000FF00 as the replacement for 0x00FF0000. The red font keeps red as its colour
    // and lookup key, but its white ink is drawn from the replacement, giving 0xFE in the green
    // channel.
    sprite_add_color(d, "color", 0x00FF0000, 0x0000FF00);
    Sprite* red = font_add(d, "font.bmp", "font.bmp", 0x00FF0000);
    Sprite* blue = font_add(d, "font.bmp", "font.bmp", 0x000000FF);
    EXPECT_NE(red, blue);
    EXPECT_EQ(red->color, 0x00FF0000);  // the colour asked for, found again under it
    EXPECT_EQ(sprite_find_colored(d, "font.bmp", 0x00FF0000), red);
    EXPECT_EQ(sprite_find_colored(d, "font.bmp", 0x000000FF), blue);
    EXPECT_EQ(surface_pixel(red->surface, 1, 0), 0x0000FE00u);  // drawn in the replacement
    EXPECT_EQ(surface_pixel(blue->surface, 2, 1), 0x000000FEu);
}

TEST(CharacterMap, MapsTheMagazinesBytes)
{
    // Bytes without a glyph map to 255; '"' and '\'' share glyph 51.
    const std::pair<int, int> cases[] = {
        {'0', 0},    {'9', 9},    {'a', 10},  {'z', 35},  {'~', 36},   {'!', 37},   {'@', 38},  {'#', 39},  {'$', 40},
        {'%', 41},   {'^', 42},   {'&', 43},  {'*', 44},  {'(', 45},   {')', 46},   {'-', 47},  {'+', 48},  {'\\', 49},
        {'=', 50},   {'"', 51},   {'\'', 51}, {',', 52},  {'.', 53},   {'A', 54},   {'Z', 79},  {':', 80},  {';', 81},
        {'[', 82},   {']', 83},   {0xB9, 84}, {0xE6, 85}, {0xEA, 86},  {0xB3, 87},  {0xF1, 88}, {0xF3, 89}, {0x9C, 90},
        {0xBF, 91},  {0x9F, 92},  {0xA5, 93}, {0xC6, 94}, {0xCA, 95},  {0xA3, 96},  {0xD1, 97}, {0xD3, 98}, {0x8C, 99},
        {0xAF, 100}, {0x8F, 101}, {'/', 102}, {'?', 103}, {'<', 104},  {'>', 105},  {' ', 255}, {'_', 255}, {'`', 255},
        {'{', 255},  {'|', 255},  {'}', 255}, {0, 255},   {'\n', 255}, {0xFF, 255},
    };
    for (auto [byte, glyph] : cases) EXPECT_EQ(font_glyph_of(static_cast<std::uint8_t>(byte)), glyph) << byte;
    int mapped = 0;
    for (int b = 0; b < 256; ++b) mapped += font_glyph_of(static_cast<std::uint8_t>(b)) != kFontNoGlyph;
    // Glyphs 0..105 are 106 in all, plus the second byte for glyph 51, make 107 mapped bytes.
    EXPECT_EQ(mapped, 107);  // 106 glyphs, one of them for two bytes
}

TEST(Colours, ParsesSixHexDigitsAfterAnyFirstCharacter)
{
    // The first character is skipped, and six hex digits are read; later digits are ignored.
    // Shorter text leaves the missing digits zero, as "#FF" gives 0x00FF0000. Null gives 0.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"#FF8000", 0x00FF8000},
        {"#ff8000", 0x00FF8000},
        {"xFF8000", 0x00FF8000},
        {"#000000", 0},
        {"#123456789", 0x00123456},
        {"#FF", 0x00FF0000},
        {"", 0},
        {nullptr, 0},
    };
    for (auto [text, value] : cases) EXPECT_EQ(parse_color(text), value) << (text ? text : "null");
    EXPECT_EQ(hex_digit('0'), 0);
    EXPECT_EQ(hex_digit('9'), 9);
    EXPECT_EQ(hex_digit('A'), 10);
    EXPECT_EQ(hex_digit('F'), 15);
    EXPECT_EQ(hex_digit('a'), 10);
    EXPECT_EQ(hex_digit('f'), 15);
}

TEST(Crop, ColumnsBeyondThePictureReadZero)
{
    const std::uint32_t picture[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    // Four columns from column 1 of a 3 x 2 picture. Columns 3 and 4 lie past the edge and come
    // back 0. The copy is released with mem_free, and a zero width returns null.
    std::uint32_t* part = crop_pixels(picture, 3, 2, 1, 4);
    ASSERT_NE(part, nullptr);
    const std::uint32_t expected[8] = {2, 3, 0, 0, 5, 6, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(part[i], expected[i]) << i;
    mem_free(part);
    EXPECT_EQ(crop_pixels(picture, 3, 2, 0, 0), nullptr);
}

// Text in a proportional font and in "dosfont.bmp", drawn at each depth.
class TextDrawTest : public ::testing::TestWithParam<int> {};

TEST_P(TextDrawTest, DrawsTintedGlyphsAndSkipsTheKey)
{
    TempDir dir;
    HeadlessDisplay screen(GetParam());
    Display* d = screen.display;
    ASSERT_NE(d, nullptr);
    // Glyph '0' is 3 wide, glyph '1' is 2 wide; both 4 high.
    write_bmp("font1.bmp", 10, 4, runs({{1, 3}, {6, 2}}, 10, 4));
    write_dosfont();
    Sprite* font = font_add(d, "font1.bmp", "font1.bmp", 0x00FF8000);
    Sprite* dos = font_add(d, "dosfont.bmp", "dosfont.bmp", 0x00FF8000);

    // White tinted by #FF8000 is (254, 127, 0) at 32 bits; its 5-6-5 and grey forms below.
    std::uint32_t ink = GetParam() == 32 ? 0x00FE7F00u : GetParam() == 16 ? 0xFBE0u : 127u;
    // The same raw value is used at every depth, so the expectations compare against it
    // unconverted.
    const std::uint32_t background = 0x21;
    set_target(d, nullptr);
    device_fill(d->backBuffer, nullptr, background);
    DeviceSurface* back = d->backBuffer;

    EXPECT_EQ(text_draw(font, "1 0", 10, 20, nullptr), 1);
    // '1' at 10..11, space advances font.advance = 5 after its 2 + 1, '0' at 18..20.
    EXPECT_EQ(surface_pixel(back, 10, 20), ink);
    EXPECT_EQ(surface_pixel(back, 11, 23), ink);
    // Column 12 is the gap after '1', column 17 is the last advanced column before '0', and row 24
    // is just below the 4-high glyphs.
    EXPECT_EQ(surface_pixel(back, 12, 20), background);
    EXPECT_EQ(surface_pixel(back, 17, 20), background);
    EXPECT_EQ(surface_pixel(back, 18, 20), ink);
    EXPECT_EQ(surface_pixel(back, 20, 23), ink);
    EXPECT_EQ(surface_pixel(back, 21, 20), background);
    EXPECT_EQ(surface_pixel(back, 10, 24), background);

    // The space cell is all ink in the picture, yet columns 108..115 stay background. The space is
    // not drawn but still advances 8, so the second 'A' lands at 116.
    EXPECT_EQ(text_draw(dos, "A A", 100, 100, nullptr), 1);
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(surface_pixel(back, 100 + y % 8, 100 + y), ink) << y;
        EXPECT_EQ(surface_pixel(back, 116 + y % 8, 100 + y), ink) << y;
        EXPECT_EQ(surface_pixel(back, 100 + (y + 1) % 8, 100 + y), background) << y;
        for (int x = 108; x < 116; ++x) EXPECT_EQ(surface_pixel(back, x, 100 + y), background);  // space skipped
    }

    // Text hanging over the clip is cut, glyph by glyph.
    Rect clip{0, 0, 19, 480};
    // The clip's right edge 19 is exclusive, so '0' (18..20) keeps only column 18.
    text_draw(font, "1 0", 10, 40, &clip);
    EXPECT_EQ(surface_pixel(back, 18, 40), ink);
    EXPECT_EQ(surface_pixel(back, 19, 40), background);
}

// Every text case runs at 8, 16 and 32 bits, with ink values converted per depth above.
INSTANTIATE_TEST_SUITE_P(Depths, TextDrawTest, ::testing::Values(8, 16, 32));

// Fonts the tables cannot hold are refused through the fatal exit, naming the file.
TEST(FontDeathTest, RefusedFontsNameTheirFile)
{
    struct Case {
        const char* file;
        std::vector<std::pair<int, int>> spans;
        int width;
        const char* message;
    };
    // The messages are matched from "] " on, so whatever the log writes before that bracket is not
    // compared.
    const Case cases[] = {
        {"empty.bmp", {}, 20, "] ERROR: Trying to load empty bitmap [empty.bmp] as a font!\n"},
        {"huge.bmp", {{0, 680}, {690, 5}}, 700, "] ERROR: Can't add font! [huge.bmp]\n"},
        {"strips.bmp", even_spans(18, 600, 650), 18 * 650, "] ERROR: Can't add font! [strips.bmp]\n"},
    };
    for (const Case& c : cases) {
        // Each case has its own directory, so the log read back holds only that case's lines.
        TempDir dir;
        std::string logPath = dir.file("wirlo.log");
        write_bmp(c.file, c.width, 1, runs(c.spans, c.width, 1));
        // The block runs in a child process that builds its own display and log and must exit with
        // code 1. The empty pattern leaves stderr unchecked, and the log file is the only evidence
        // read.
        EXPECT_EXIT(
            {
                HeadlessDisplay screen(32);
                log_open(logPath.c_str());
                font_add(screen.display, c.file, c.file, 0xFFFFFF);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_NE(read_text_file(logPath).find(c.message), std::string::npos) << c.file;
    }
}
