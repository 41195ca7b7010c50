// text.h -- the small string helpers of the parser and its users
#pragma once

#include <cstdint>

// Index of the first ch in str, or -1 (also for a null str).
int index_of_char(const char* str, char ch);
// Index of the first occurrence of pattern in str (0 for an empty pattern), or -1.
int index_of_text(const char* str, const char* pattern);
// Index of the first character that is not a space (0x20), or -1 for an empty or all-space str.
int skip_spaces(const char* str);
// atoi without its overflow: leading white space, an optional sign, decimal digits; 0 when
// there are none (or text is null); values beyond 32 bits are held at INT32_MIN / INT32_MAX.
std::int32_t text_to_int(const char* text);
// Replaces the first occurrence of pattern by ch and rescans from the start, until none is
// left; returns str, or null when str or pattern is null. An empty pattern changes nothing.
char* replace_all(char* str, const char* pattern, char ch);
