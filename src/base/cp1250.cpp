// cp1250.cpp -- Windows-1250 <-> UTF-8 through one table of the upper half
#include "base/cp1250.h"

#include <cstdint>
#include <cstring>

namespace {

// Unicode of the bytes 0x80..0xFF; 0 where Windows-1250 has no character.
const std::uint16_t kUpperHalf[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The marker returned for a broken sequence; it lies above U+10FFFF and above every table entry,
// so to_cp1250 also gives -1 for it.
constexpr std::uint32_t kBroken = 0xFFFFFFFFu;

// The next code point of s (before end), advancing it; kBroken for a broken sequence (one
// byte skipped).
std::uint32_t next_code_point(const unsigned char*& s, const unsigned char* end)
{
    // The lead byte is consumed at once, so a broken sequence moves s by exactly one byte and the
    // caller resumes at the next byte.
    unsigned char lead = *s++;
    if (lead < 0x80) return lead;
    // 0xC0 and 0xC1 are rejected here because they could only start overlong two-byte forms. Bytes
    // from 0xF5 up still get 2 from this chain, so the next line catches them.
    int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || lead >= 0xF5) return kBroken;
    // Keeps only the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    std::uint32_t c = lead & (0x3F >> extra);
    const unsigned char* p = s;
    // Continuations are read through p, and s is committed only after every check passes. Example:
    // C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    for (int i = 0; i < extra; ++i, ++p) {
        if (p >= end || (*p & 0xC0) != 0x80) return kBroken;
        c = (c << 6) | (*p & 0x3F);
    }
    // Overlong forms and surrogates are broken too.
    static const std::uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // Indexed by extra: a two-byte form must give at least 0x80, a three-byte form at least 0x800,
    // and a four-byte form at least 0x10000.
    if (c < kSmallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return kBroken;
    s = p;
    return c;
}

int to_cp1250(std::uint32_t c)
{
    if (c < 0x80) return static_cast<int>(c);
    // Reverse lookup by a linear scan of the upper half. Zero entries never match, because c is at
    // least 0x80 here.
    for (int i = 0; i < 128; ++i)
        if (kUpperHalf[i] == c) return 0x80 + i;
    return -1;
}

}  // namespace

std::string cp1250_to_utf8(const char* text)
{
    std::string out;
    if (!text) return out;
    // Stops at the first NUL, unlike the sized conversions below.
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
        if (*s < 0x80) {
            out += static_cast<char>(*s);
            continue;
        }
        std::uint16_t c = kUpperHalf[*s - 0x80];
        utf8_append(out, c ? c : 0xFFFD);
    }
    return out;
}

int utf8_to_cp1250(const char* text, std::string* out)
{
    out->clear();
    if (!text) return 1;
    int whole = 1;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    // The length comes from strlen, so next_code_point never reads past the terminator.
    const unsigned char* end = s + std::strlen(text);
    while (s < end) {
        int b = to_cp1250(next_code_point(s, end));
        if (b < 0) {
            whole = 0;
            b = '?';
        }
        *out += static_cast<char>(b);
    }
    return whole;
}

std::uint32_t cp1250_code_point(unsigned char byte)
{
    return byte < 0x80 ? byte : kUpperHalf[byte - 0x80];
}

int utf8_has_non_ascii(const char* text, std::size_t size, int* line)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    // A null text gives an empty range, so the result is 0.
    const unsigned char* end = s + (text ? size : 0);
    int at = 1, first = 0;
    while (s < end) {
        std::uint32_t c = next_code_point(s, end);
        // Any broken sequence gives 0, even after a non-ASCII character was already found, because
        // the text is then taken as Windows-1250.
        if (c == kBroken) return 0;
        // first keeps the line of the earliest non-ASCII character; later ones do not overwrite
        // it.
        if (c >= 0x80 && !first) first = at;
        if (c == '\n') ++at;
    }
    if (first && line) *line = first;
    return first ? 1 : 0;
}

namespace {

// The conversion of a sized text, stopping at the first character without a form, or going on
// past each (as '?') when every one is wanted.
int text_to_cp1250(const char* text, std::size_t size, std::string* out, std::vector<Utf8Stop>* stops, bool first)
{
    out->clear();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = s + (text ? size : 0);
    int line = 1, column = 1;
    int whole = 1;
    while (s < end) {
        std::uint32_t c = next_code_point(s, end);
        int b = c == kBroken ? -1 : to_cp1250(c);
        if (b < 0) {
            // The stop records the column before it is advanced, so it points at the offending
            // character itself.
            if (stops) stops->push_back(Utf8Stop{line, column, c});
            // In first mode *out keeps only the bytes converted before the stop.
            if (first) return 0;
            whole = 0;
            b = '?';
        }
        *out += static_cast<char>(b);
        ++column;
        // A newline still advances column, but the reset that follows starts the next line at
        // column 1.
        if (c == '\n') {
            ++line;
            column = 1;
        }
    }
    return whole;
}

}  // namespace

int utf8_text_to_cp1250(const char* text, std::size_t size, std::string* out, Utf8Stop* stop)
{
    std::vector<Utf8Stop> stops;
    int whole = text_to_cp1250(text, size, out, &stops, true);
    // front() is valid here: a 0 result comes only from a path that pushed a stop into the
    // non-null vector.
    if (!whole && stop) *stop = stops.front();
    return whole;
}

int utf8_text_to_cp1250_all(const char* text, std::size_t size, std::string* out, std::vector<Utf8Stop>* stops)
{
    return text_to_cp1250(text, size, out, stops, false);
}

void utf8_append(std::string& out, std::uint32_t c)
{
    // Builds one to four bytes from the value's range. Example: 0xE9 gives 0xC0 | 3 = 0xC3, then
    // 0x80 | 0x29 = 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
