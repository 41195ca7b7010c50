// fuzz_cp1250.cpp -- any bytes as a typed search text (UTF-8 to Windows-1250), as page text
// (back), and as a text member pack converts
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/cp1250.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string cp1250;
    int whole = utf8_to_cp1250(text.c_str(), &cp1250);
    // Every character gives one byte; whatever converted whole comes back unchanged.
    if (cp1250.size() > text.size()) std::abort();
    std::string utf8 = cp1250_to_utf8(text.c_str());
    if (whole && cp1250_to_utf8(cp1250.c_str()) != text.substr(0, text.find('\0'))) std::abort();
    std::string back;
    if (!utf8_to_cp1250(utf8.c_str(), &back) && utf8.find("\xef\xbf\xbd") == std::string::npos) std::abort();

    // A member pack converts: NULs included, the stop inside the text, and a text that is
    // UTF-8 stopping only at a character, never at broken bytes.
    const char* bytes = reinterpret_cast<const char*>(data);
    int line = 0;
    int utf8Text = utf8_has_non_ascii(bytes, size, &line);
    Utf8Stop stop{};
    std::string member;
    int converted = utf8_text_to_cp1250(bytes, size, &member, &stop);
    if (member.size() > size || (utf8Text && line < 1)) std::abort();
    if (!converted && (stop.line < 1 || stop.column < 1 || (utf8Text && stop.codePoint == 0xFFFFFFFFu))) std::abort();
    if (converted && member.size() == size && utf8Text) std::abort();
    return 0;
}
