// fonts.cpp -- the issue's bitmap fonts, cut out of Terminus console fonts
#include <algorithm>

#include "make_issue.h"

namespace {

// The reader's proportional glyphs in glyph-index order (UTF-8); 106 of them.
const char* const glyphOrder[] = {
    "0", "1", "2", "3", "4", "5",  "6", "7",  "8", "9", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
    "m", "n", "o", "p", "q", "r",  "s", "t",  "u", "v", "w", "x", "y", "z", "~", "!", "@", "#", "$", "%", "^", "&",
    "*", "(", ")", "-", "+", "\\", "=", "\"", ",", ".", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
    "M", "N", "O", "P", "Q", "R",  "S", "T",  "U", "V", "W", "X", "Y", "Z", ":", ";", "[", "]", "ą", "ć", "ę", "ł",
    "ń", "ó", "ś", "ż", "ź", "Ą",  "Ć", "Ę",  "Ł", "Ń", "Ó", "Ś", "Ż", "Ź", "/", "?", "<", ">",
};
const int glyphCount = int(sizeof glyphOrder / sizeof glyphOrder[0]);

// Ink in the reader's font cutter is any pixel above this; keyed surfaces drop pixels whose
// channels are all below 40. A pixel of this value joins a glyph without being seen.
const std::uint32_t hiddenInk = 0x030303;

std::uint32_t first_code_point(const std::string& utf8)
{
    unsigned char b = static_cast<unsigned char>(utf8[0]);
    if (b < 0x80) return b;
    if ((b >> 5) == 6) return (std::uint32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[1]) & 0x3F);
    return (std::uint32_t(b & 0x0F) << 12) | (std::uint32_t(static_cast<unsigned char>(utf8[1]) & 0x3F) << 6) |
           (static_cast<unsigned char>(utf8[2]) & 0x3F);
}

std::vector<std::uint32_t> code_points(const std::string& utf8)
{
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        out.push_back(first_code_point(utf8.substr(i, n)));
        i += n;
    }
    return out;
}

// A proportional font: each glyph trimmed to its ink columns, one blank column after each.
bool proportional_font(IssueOutput* out, const std::string& name, const PsfFont& font, std::uint32_t top,
                       std::uint32_t bottom, int* widthOut)
{
    struct Cut {
        int glyph, first, last;
    };
    std::vector<Cut> cuts;
    int width = 0;
    for (int i = 0; i < glyphCount; ++i) {
        int g = psf_glyph(font, first_code_point(glyphOrder[i]));
        int first = -1, last = -1;
        for (int x = 0; x < font.width; ++x)
            for (int y = 0; y < font.height; ++y)
                if (psf_ink(font, g, x, y)) {
                    if (first < 0) first = x;
                    last = x;
                }
        if (g < 0 || first < 0) {
            out->error = name + ": the console font has no glyph for " + glyphOrder[i];
            return false;
        }
        cuts.push_back({g, first, last});
        width += last - first + 2;
    }
    Canvas c = canvas_make(width, font.height, 0);
    int x0 = 0;
    for (const Cut& cut : cuts) {
        for (int x = cut.first; x <= cut.last; ++x) {
            bool any = false;
            for (int y = 0; y < font.height; ++y) {
                if (!psf_ink(font, cut.glyph, x, y)) continue;
                any = true;
                canvas_put(&c, x0 + x - cut.first, y, mix(top, bottom, (y * 256) / std::max(font.height - 1, 1)));
            }
            // A gap inside a glyph (the two strokes of a quote) would split it in two.
            if (!any) canvas_put(&c, x0 + x - cut.first, font.height - 1, hiddenInk);
        }
        x0 += cut.last - cut.first + 2;
    }
    *widthOut = width;
    return issue_add_bmp(out, name, c);
}

}  // namespace

int text_extent(const PsfFont& font, const std::string& utf8, int scale)
{
    return int(code_points(utf8).size()) * font.width * scale;
}

void draw_text(Canvas* c, const PsfFont& font, const std::string& utf8, int x, int y, int scale, std::uint32_t top,
               std::uint32_t bottom)
{
    for (std::uint32_t cp : code_points(utf8)) {
        int g = psf_glyph(font, cp);
        for (int gy = 0; gy < font.height; ++gy) {
            std::uint32_t colour = mix(top, bottom, (gy * 256) / std::max(font.height - 1, 1));
            for (int gx = 0; gx < font.width; ++gx)
                if (g >= 0 && psf_ink(font, g, gx, gy))
                    canvas_fill(c, x + gx * scale, y + gy * scale, scale, scale, colour);
        }
        x += font.width * scale;
    }
}

bool issue_fonts(IssueOutput* out, const std::string& fontDir)
{
    PsfFont body, title, large, dos;
    if (!psf_load(fontDir + "/Uni2-Terminus12x6.psf.gz", &body, &out->error) ||
        !psf_load(fontDir + "/Uni2-TerminusBold20x10.psf.gz", &title, &out->error) ||
        !psf_load(fontDir + "/Uni2-TerminusBold32x16.psf.gz", &large, &out->error) ||
        !psf_load(fontDir + "/Uni2-Terminus16.psf.gz", &dos, &out->error))
        return false;
    int width = 0;
    // The default font stays narrower than the screen: one surface, no strips.
    if (!proportional_font(out, "font1.bmp", body, 0xFFFFFF, 0xFFFFFF, &width)) return false;
    if (width >= 640) {
        out->error = "font1.bmp is " + std::to_string(width) + " pixels wide; it must stay below 640";
        return false;
    }
    // Title fonts are wider than the screen, so the reader cuts them into strips (at most 16).
    for (int i = 0; i < 2; ++i) {
        const PsfFont& f = i == 0 ? title : large;
        const char* name = i == 0 ? "font2.bmp" : "font3.bmp";
        if (!proportional_font(out, name, f, 0xFFFFFF, 0xB8B8B8, &width)) return false;
        if (width <= 640 || width > 16 * (640 - 2 * f.width)) {
            out->error = std::string(name) + " must be wider than 640 and fit in 16 strips";
            return false;
        }
    }
    // "dosfont.bmp": 256 cells of 8 x 16 stacked in Windows-1250 byte order.
    Canvas cells = canvas_make(8, 16 * 256, 0);
    for (int b = 32; b < 256; ++b) {
        int g = psf_glyph(dos, cp1250_to_unicode(std::uint8_t(b)));
        if (g < 0) continue;
        for (int y = 0; y < 16 && y < dos.height; ++y)
            for (int x = 0; x < 8; ++x)
                if (psf_ink(dos, g, x, y)) canvas_put(&cells, x, b * 16 + y, 0xE0E0E0);
    }
    return issue_add_bmp(out, "dosfont.bmp", cells);
}
