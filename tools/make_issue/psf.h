// psf.h -- reads Linux console fonts (PSF1 and PSF2, gzip-compressed) with their Unicode tables
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PsfFont {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int bytesPerGlyph = 0;
    std::vector<std::uint8_t> bitmaps;
    std::map<std::uint32_t, int> glyphOf;  // code point -> glyph index
};

// Loads a .psf or .psf.gz file; false with a reason in *error (also without a Unicode table).
bool psf_load(const std::string& path, PsfFont* font, std::string* error);
// The glyph index for a code point, or -1.
int psf_glyph(const PsfFont& font, std::uint32_t codePoint);
// 1 when pixel (x, y) of the glyph is set.
int psf_ink(const PsfFont& font, int glyph, int x, int y);
