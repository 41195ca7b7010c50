// text.h -- the small string helpers of the parser and its users
#pragma once

// Index of the first ch in str, or -1 (also for a null str).
int index_of_char(const char* str, char ch);
// Index of the first occurrence of pattern in str (0 for an empty pattern), or -1.
int index_of_text(const char* str, const char* pattern);
// Index of the first character that is not a space (0x20), or -1 for an empty or all-space str.
int skip_spaces(const char* str);
// Replaces the first occurrence of pattern by ch and rescans from the start, until none is
// left; returns str, or null when str or pattern is null. An empty pattern changes nothing.
char* replace_all(char* str, const char* pattern, char ch);
