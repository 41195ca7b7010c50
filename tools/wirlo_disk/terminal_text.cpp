// terminal_text.cpp -- names and texts of an archive made safe to print on a terminal
#include "terminal_text.h"

#include <cstdint>

namespace {

void escape_byte(std::string& out, unsigned char c)
{
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

// The length of the well-formed UTF-8 character of more than one byte at text[i] with its code
// point in *code; 0 when none starts there.
std::size_t utf8_character(const std::string& text, std::size_t i, std::uint32_t* code)
{
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned lead = at(0);
    std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (n == 0 || i + n > text.size()) return 0;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (at(1) < low || at(1) > high) return 0;
    std::uint32_t c = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((at(k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (at(k) & 0x3F);
    }
    *code = c;
    return n;
}

bool control_code_point(std::uint32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string terminal_text(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        if (std::size_t n = utf8_character(text, i, &code)) {
            for (std::size_t k = 0; k < n; ++k) {
                if (control_code_point(code)) escape_byte(out, static_cast<unsigned char>(text[i + k]));
                else out += text[i + k];
            }
            i += n - 1;
        } else if (c < 0x20 || c == 0x7F) {
            escape_byte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
