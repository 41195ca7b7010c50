// cp1250.h -- the magazine's Windows-1250 text to and from the UTF-8 of the dialogs
#pragma once

#include <string>

// text (Windows-1250 bytes) as UTF-8; the five bytes without a character become U+FFFD.
// Null gives "".
std::string cp1250_to_utf8(const char* text);
// text (UTF-8) as Windows-1250 bytes into *out. 1 when every character has a Windows-1250
// form; 0 when one has none or the UTF-8 is broken (each such character becomes '?' in *out,
// for showing only: such a text must match nothing). Null gives "" and 1.
int utf8_to_cp1250(const char* text, std::string* out);
