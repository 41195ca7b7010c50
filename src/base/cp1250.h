// cp1250.h -- the magazine's Windows-1250 text to and from the UTF-8 of the dialogs
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where a UTF-8 text stopped converting: 1-based line and column (counted in characters) and
// the character found there, 0xFFFFFFFF when the bytes there are no UTF-8.
struct Utf8Stop {
    int line;
    int column;
    std::uint32_t codePoint;
};

// text (Windows-1250 bytes) as UTF-8; the five bytes without a character become U+FFFD.
// Null gives "".
std::string cp1250_to_utf8(const char* text);
// text (UTF-8) as Windows-1250 bytes into *out. 1 when every character has a Windows-1250
// form; 0 when one has none or the UTF-8 is broken (each such character becomes '?' in *out,
// for showing only: such a text must match nothing). Null gives "" and 1.
int utf8_to_cp1250(const char* text, std::string* out);
// The Unicode code point of a Windows-1250 byte; 0 for the five bytes without a character.
std::uint32_t cp1250_code_point(unsigned char byte);
// 1 when the size bytes of text are well-formed UTF-8 and hold at least one character
// outside ASCII (a multi-byte sequence), with the line of the first such character in *line
// (may be null); 0 otherwise: plain ASCII, or bytes that are no UTF-8 (Windows-1250 text).
int utf8_has_non_ascii(const char* text, std::size_t size, int* line);
// The size bytes of UTF-8 text (NULs included) as Windows-1250 bytes into *out. 1 when every
// character has a Windows-1250 form; 0 at the first one that has none, or at bytes that are no
// UTF-8: *out then holds the text before it and *stop (may be null) says where and what.
int utf8_text_to_cp1250(const char* text, std::size_t size, std::string* out, Utf8Stop* stop);
// As utf8_text_to_cp1250, but on to the end: each character without a form (or bytes that are
// no UTF-8) becomes '?' in *out and is added to *stops (may be null), in text order.
int utf8_text_to_cp1250_all(const char* text, std::size_t size, std::string* out, std::vector<Utf8Stop>* stops);
// Appends code point c (at most U+10FFFF) to out as UTF-8.
void utf8_append(std::string& out, std::uint32_t c);
