// opener.cpp -- handing mail, web and FTP addresses to the desktop's opener (GIO, in the dialog
// module)
#include "platform/opener.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/dialog_internal.h"

namespace {

constexpr std::size_t kMaxTargetLength = 2048;
constexpr const char* kSchemes[] = {"mailto:", "http://", "https://", "ftp://"};

ExternalOpenHook openHook = nullptr;

int hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<unsigned char>(std::tolower(c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Percent-decodes text once; a "%" not followed by two hex digits stays as it is.
std::string percent_decoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int high = i + 2 < text.size() ? hex_value(static_cast<unsigned char>(text[i + 1])) : -1;
        int low = i + 2 < text.size() ? hex_value(static_cast<unsigned char>(text[i + 2])) : -1;
        if (text[i] == '%' && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The header fields a mail link may fill in. Mail programs take more ("attach=", "insert="
// name local files; some take any header), so a page could mail the reader's files away.
constexpr const char* kMailFields[] = {"subject", "body", "cc", "bcc", "to"};

bool mail_field_allowed(std::string field)
{
    for (char& c : field) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : kMailFields)
        if (field == name) return true;
    return false;
}

// 1 when a "mailto:" address asks only for kMailFields in its query. The address is decoded
// until nothing changes, as a mail program might decode it more than once ("%2561ttach" is
// "attach" after two rounds); the question mark and the "&" may themselves be encoded.
bool mail_query_allowed(const char* target)
{
    std::string decoded = target + 7;
    for (int round = 0;; ++round) {
        std::string next = percent_decoded(decoded);
        if (next == decoded) break;
        // Every round shortens the text; no address anyone writes needs this many.
        if (round == 8) return false;
        decoded = std::move(next);
    }
    std::size_t query = decoded.find('?');
    if (query == std::string::npos) return true;
    for (std::size_t start = query + 1; start <= decoded.size();) {
        std::size_t end = std::min(decoded.find('&', start), decoded.size());
        std::string field = decoded.substr(start, end - start);
        // "&&" and a trailing "&" name no field.
        if (!field.empty() && !mail_field_allowed(field.substr(0, field.find('=')))) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

int platform_external_allowed(const char* target)
{
    if (!target) return 0;
    bool scheme = false;
    for (const char* s : kSchemes)
        if (std::strncmp(target, s, std::strlen(s)) == 0) scheme = true;
    if (!scheme) return 0;
    std::size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(target); *p; ++p, ++n) {
        if (n >= kMaxTargetLength) return 0;
        if (*p < 0x20 || *p == 0x7F) return 0;
    }
    if (std::strncmp(target, "mailto:", 7) == 0 && !mail_query_allowed(target)) return 0;
    return 1;
}

int platform_open_external(const char* target)
{
    if (!platform_external_allowed(target)) return 0;
    if (openHook) return openHook(target);
    const DialogModule* module = dialog_module_load();
    return module ? module->launchUri(target) : 0;
}

void platform_set_external_open_hook(ExternalOpenHook hook)
{
    openHook = hook;
}
