// psf.cpp -- PSF1/PSF2 console font reader for the issue generator's bitmap fonts
#include "psf.h"

#include <zlib.h>

namespace {

// Loads a PSF1 or PSF2 console font, read through zlib, into a PsfFont: the glyph bitmaps are
// copied as they stand, and the font's Unicode table becomes a map from code point to glyph index.
// Fonts without a Unicode table are refused. After psf_load succeeds, psf_glyph turns a code point
// into a glyph index, or -1, and psf_ink reads one pixel of that glyph, giving 0 for anything
// outside the glyph or the bitmap data.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
           (std::uint32_t(d[at + 3]) << 24);
}

bool read_gzip(const std::string& path, std::vector<std::uint8_t>* out)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint8_t buffer[16384];
    int n = 0;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out->insert(out->end(), buffer, buffer + n);
    // gzread returns 0 at the end and a negative value on error, so only a clean end counts as
    // success.
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

// Decodes one UTF-8 sequence at d[*at]; advances *at. 0xFFFFFFFF on a malformed byte.
std::uint32_t next_utf8(const std::vector<std::uint8_t>& d, std::size_t* at, std::size_t end)
{
    std::uint8_t b = d[(*at)++];
    // The lead byte gives the number of continuation bytes; a stray continuation byte or 0xF8 and
    // above is malformed but still consumed, so the caller keeps moving.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0) return 0xFFFFFFFFu;
    std::uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int i = 0; i < extra; ++i) {
        if (*at >= end || (d[*at] & 0xC0) != 0x80) return 0xFFFFFFFFu;
        cp = (cp << 6) | (d[(*at)++] & 0x3F);
    }
    return cp;
}

}  // namespace

bool psf_load(const std::string& path, PsfFont* font, std::string* error)
{
    std::vector<std::uint8_t> d;
    if (!read_gzip(path, &d)) {
        *error = "cannot read font " + path;
        return false;
    }
    std::size_t glyphs = 0, header = 0, table = 0;
    // PSF1 stores its mode in d[2] and its height in d[3].
    bool psf1 = d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04;
    bool psf2 = d.size() >= 32 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86;
    if (psf1) {
        font->width = 8;
        font->height = d[3];
        // Mode bit 0 means 512 glyphs; bits 1 and 2 each mark a Unicode table.
        glyphs = (d[2] & 1) ? 512 : 256;
        header = 4;
        if (!(d[2] & 6)) {
            *error = path + " has no Unicode table";
            return false;
        }
    } else if (psf2) {
        // PSF2 fields are little-endian: header size at 8, flags at 12, glyph count at 16, height
        // at 24, width at 28.
        header = le32(d, 8);
        if (!(le32(d, 12) & 1)) {
            *error = path + " has no Unicode table";
            return false;
        }
        glyphs = le32(d, 16);
        font->height = int(le32(d, 24));
        font->width = int(le32(d, 28));
    } else {
        *error = path + " is not a PSF font";
        return false;
    }
    // Rows are padded to whole bytes, so width 9 takes 2 bytes per row.
    font->rowBytes = (font->width + 7) / 8;
    font->bytesPerGlyph = font->rowBytes * font->height;
    table = header + glyphs * std::size_t(font->bytesPerGlyph);
    if (font->height <= 0 || font->width <= 0 || font->width > 64 || table > d.size()) {
        *error = path + " is cut short";
        return false;
    }
    font->bitmaps.assign(d.begin() + long(header), d.begin() + long(table));
    std::size_t at = table;
    for (std::size_t g = 0; g < glyphs && at < d.size(); ++g) {
        bool sequences = false;  // after the separator come multi-character sequences; skip them
        if (psf1) {
            while (at + 1 < d.size()) {
                // PSF1 entries are 16-bit little-endian: 0xFFFF ends a glyph, 0xFFFE starts its
                // sequences.
                std::uint32_t v = d[at] | (std::uint32_t(d[at + 1]) << 8);
                at += 2;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) sequences = true;
                else if (!sequences) font->glyphOf.emplace(v, int(g));
            }
        } else {
            while (at < d.size()) {
                // PSF2 uses 0xFF to end a glyph and 0xFE to start sequences; code points are
                // UTF-8, and malformed ones are skipped.
                if (d[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (d[at] == 0xFE) {
                    sequences = true;
                    ++at;
                    continue;
                }
                std::uint32_t cp = next_utf8(d, &at, d.size());
                if (!sequences && cp != 0xFFFFFFFFu) font->glyphOf.emplace(cp, int(g));
            }
        }
    }
    return true;
}

int psf_glyph(const PsfFont& font, std::uint32_t codePoint)
{
    auto it = font.glyphOf.find(codePoint);
    return it == font.glyphOf.end() ? -1 : it->second;
}

int psf_ink(const PsfFont& font, int glyph, int x, int y)
{
    if (glyph < 0 || x < 0 || y < 0 || x >= font.width || y >= font.height) return 0;
    std::size_t at = std::size_t(glyph) * std::size_t(font.bytesPerGlyph) + std::size_t(y * font.rowBytes + x / 8);
    if (at >= font.bitmaps.size()) return 0;
    // Bit 7 holds the leftmost pixel of each byte; x = 3 reads bit 4.
    return (font.bitmaps[at] >> (7 - x % 8)) & 1;
}
