// text.cpp -- the small string helpers of the parser and its users
#include "base/text.h"

#include <cstring>

int index_of_char(const char* str, char ch)
{
    if (!str) return -1;
    for (int i = 0; str[i]; ++i)
        if (str[i] == ch) return i;
    return -1;
}

int index_of_text(const char* str, const char* pattern)
{
    if (!str || !pattern) return -1;
    const char* hit = std::strstr(str, pattern);
    return hit ? static_cast<int>(hit - str) : -1;
}

int skip_spaces(const char* str)
{
    if (!str) return -1;
    for (int i = 0; str[i]; ++i)
        if (str[i] != ' ') return i;
    return -1;
}

char* replace_all(char* str, const char* pattern, char ch)
{
    if (!str || !pattern) return nullptr;
    std::size_t n = std::strlen(pattern);
    // An empty pattern would "occur" forever.
    if (n == 0) return str;
    // Rescanning is deliberate: "&amp;lt;" becomes "&lt;" and then "<". A new occurrence must
    // hold the character just written, so the scan restarts n - 1 bytes before it, which
    // finds what a scan from the start would find.
    for (char* hit = std::strstr(str, pattern); hit;) {
        *hit = ch;
        std::memmove(hit + 1, hit + n, std::strlen(hit + n) + 1);
        char* from = hit - str >= static_cast<long>(n - 1) ? hit - (n - 1) : str;
        hit = std::strstr(from, pattern);
    }
    return str;
}

std::int32_t text_to_int(const char* text)
{
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::int64_t v = 0;
    while (*text >= '0' && *text <= '9') {
        v = v * 10 + (*text++ - '0');
        if (v > 0x80000000LL) v = 0x80000000LL;
    }
    if (negative) v = -v;
    return v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v);
}
