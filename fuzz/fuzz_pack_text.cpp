// fuzz_pack_text.cpp -- any bytes as a text member pack converts: what is written reads back as
// the UTF-8 given, and every character without a Windows-1250 form is named at its line and
// column, in order and printably
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "pack_text.h"

namespace {

// Code point -> Windows-1250 byte, from the reader's own table.
const std::map<std::uint32_t, std::uint8_t>& windows_1250()
{
    static const std::map<std::uint32_t, std::uint8_t> table = [] {
        std::map<std::uint32_t, std::uint8_t> t;
        for (int b = 0; b < 256; ++b) {
            std::uint32_t c = cp1250_code_point(static_cast<unsigned char>(b));
            if (c != 0 || b == 0) t[c] = static_cast<std::uint8_t>(b);
        }
        return t;
    }();
    return table;
}

// The well-formed UTF-8 character at text[i]: its code point and length (the input is known to
// be UTF-8 here, so any malformed byte is the target's fault to find).
std::size_t decode(const std::vector<std::uint8_t>& text, std::size_t i, std::uint32_t* c)
{
    const std::uint8_t lead = text[i];
    std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + n > text.size()) std::abort();
    *c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) *c = (*c << 6) | (text[i + k] & 0x3F);
    return n;
}

bool printable(const std::string& line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) return false;
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return false;
        if (c == 0xE2 && next == 0x80 && i + 2 < line.size() && static_cast<unsigned char>(line[i + 2]) >= 0xAA &&
            static_cast<unsigned char>(line[i + 2]) <= 0xAE)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input(data, data + size);
    std::vector<std::uint8_t> member = input;
    std::vector<std::string> findings;
    std::vector<Utf8Stop> stops;
    const bool converted = pack_text_convert("page.bml", &member, &findings, &stops);
    if (findings.size() != stops.size()) std::abort();
    if (!utf8_has_non_ascii(reinterpret_cast<const char*>(data), size, nullptr)) {
        // ASCII, or no UTF-8 (Windows-1250 already): packed byte for byte.
        if (!converted || member != input) std::abort();
        return 0;
    }
    // The same conversion done here, character by character.
    const std::size_t start = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    std::size_t i = start;
    std::vector<std::uint8_t> expected;
    int line = 1, column = 1;
    std::size_t missing = 0;
    while (i < size) {
        std::uint32_t c = 0;
        std::size_t n = decode(input, i, &c);
        auto byte = windows_1250().find(c);
        if (byte == windows_1250().end()) {
            // Each character without a form is named where it is, in order.
            if (missing >= stops.size()) std::abort();
            const Utf8Stop& stop = stops[missing];
            if (stop.line != line || stop.column != column || stop.codePoint != c) std::abort();
            const std::string where = "page.bml:" + std::to_string(line) + ":" + std::to_string(column) + ": error: '";
            if (findings[missing].compare(0, where.size(), where) != 0 || !printable(findings[missing])) std::abort();
            ++missing;
        } else {
            expected.push_back(byte->second);
        }
        if (c == '\n') ++line, column = 1;
        else ++column;
        i += n;
    }
    if (missing != stops.size()) std::abort();
    // One character without a form and nothing is converted.
    if (missing) {
        if (converted || member != input) std::abort();
        return 0;
    }
    // Whole: every character became its one byte, and the bytes read back as the text.
    if (!converted || member != expected) std::abort();
    std::string back;
    for (std::uint8_t b : member) utf8_append(back, cp1250_code_point(b));
    if (back != std::string(input.begin() + static_cast<std::ptrdiff_t>(start), input.end())) std::abort();
    return 0;
}
