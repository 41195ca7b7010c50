// pack_text.cpp -- a text member of pack: the maker's UTF-8 as the reader's Windows-1250
#include "pack_text.h"

#include <algorithm>
#include <cstdio>

#include "base/cp1250.h"
#include "terminal_text.h"

bool pack_text_convert(const std::string& file, std::vector<std::uint8_t>* data, std::vector<std::string>* findings,
                       std::vector<Utf8Stop>* stops)
{
    static const std::uint8_t kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
    const char* text = reinterpret_cast<const char*>(data->data());
    // When utf8_has_non_ascii finds nothing to convert, as with plain ASCII, the bytes already
    // read the same in Windows-1250, so *data stays untouched.
    if (!utf8_has_non_ascii(text, data->size(), nullptr)) return true;
    // A leading EF BB BF byte order mark is skipped, so it is left out of the converted text.
    std::size_t skip = data->size() >= 3 && std::equal(kByteOrderMark, kByteOrderMark + 3, data->begin()) ? 3 : 0;
    std::string converted;
    std::vector<Utf8Stop> missing;
    // All or nothing: *data is replaced only when every character converts. Otherwise missing
    // lists each character that has no form, and *data keeps the original bytes.
    if (utf8_text_to_cp1250_all(text + skip, data->size() - skip, &converted, &missing)) {
        data->assign(converted.begin(), converted.end());
        return true;
    }
    for (const Utf8Stop& stop : missing) {
        char code[16];
        // %04X pads to at least four hex digits: 0x263A prints U+263A and 0x1F600 prints U+1F600.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(stop.codePoint));
        std::string character;
        utf8_append(character, stop.codePoint);
        findings->push_back(file + ":" + std::to_string(stop.line) + ":" + std::to_string(stop.column) + ": error: '" +
                            terminal_text(character) + "' (" + code + ") has no Windows-1250 form");
    }
    // The same stops also go to *stops when the caller passed one.
    if (stops) stops->insert(stops->end(), missing.begin(), missing.end());
    return false;
}
