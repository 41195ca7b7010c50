// make_issue.h -- the parts of wirlo-make-issue: text members, fonts, pictures and modules
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "psf.h"

// Where generated members go; every writer reports its first failure in error.
struct IssueOutput {
    std::string dir;
    std::string error;
    std::vector<std::string> written;
};

// Writes bytes as member name; false (and error set) on failure.
bool issue_add(IssueOutput* out, const std::string& name, const std::vector<std::uint8_t>& bytes);
bool issue_add_bmp(IssueOutput* out, const std::string& name, const Canvas& picture);
bool issue_add_jpeg(IssueOutput* out, const std::string& name, const Canvas& picture);

// The Unicode code point of a Windows-1250 byte (0 for the five unassigned bytes).
std::uint32_t cp1250_to_unicode(std::uint8_t byte);
// UTF-8 text converted to Windows-1250; false with the line and reason in *error when a
// character has no Windows-1250 byte or the UTF-8 is malformed.
bool utf8_to_cp1250(const std::string& text, std::string* out, std::string* error);
// Converts every page (.bml, .hdp) of pagesDir from UTF-8 and copies every skin (.sdl) of
// skinsDir, checking that each ends with a line feed (the reader never reads a member's last byte).
bool issue_text_members(IssueOutput* out, const std::string& pagesDir, const std::string& skinsDir);

// "font1.bmp", "font2.bmp", "font3.bmp" and "dosfont.bmp" from the console fonts in fontDir.
bool issue_fonts(IssueOutput* out, const std::string& fontDir);
// Skin pictures of both skins, covers, plasma, link background and the articles' pictures.
bool issue_pictures(IssueOutput* out, const PsfFont& labelFont, const PsfFont& bigFont);
// The tracker modules.
bool issue_modules(IssueOutput* out);
// The reader's desktop icons, drawn from the issue's cover: DIR/NxN/wirlo.png for N = 16, 32,
// 48, 64, 128 and 256, with transparent corners; false with the reason in *error.
bool issue_icons(const std::string& dir, std::string* error);

// Draws UTF-8 text in a console font at (x, y), each dot scale x scale, coloured by shade(row).
void draw_text(Canvas* c, const PsfFont& font, const std::string& utf8, int x, int y, int scale, std::uint32_t top,
               std::uint32_t bottom);
// Width in pixels that draw_text covers.
int text_extent(const PsfFont& font, const std::string& utf8, int scale);
