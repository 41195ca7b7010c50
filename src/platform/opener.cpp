// opener.cpp -- handing mail, web and FTP addresses to the desktop's opener (GIO, in the dialog
// module)
#include "platform/opener.h"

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

// A mail address whose query names a file to attach ("attach=", "attachment=", in any case,
// also percent-encoded): some mail programs attach that local file, so a page could mail the
// reader's files away.
bool mail_asks_for_attachment(const char* target)
{
    if (std::strncmp(target, "mailto:", 7) != 0) return false;
    std::string decoded;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(target) + 7; *p; ++p) {
        unsigned char c = *p;
        if (c == '%' && hex_value(p[1]) >= 0 && hex_value(p[2]) >= 0) {
            c = static_cast<unsigned char>(hex_value(p[1]) * 16 + hex_value(p[2]));
            p += 2;
        }
        decoded += static_cast<char>(std::tolower(c));
    }
    std::size_t query = decoded.find('?');
    if (query == std::string::npos) return false;
    return decoded.find("attach=", query) != std::string::npos ||
           decoded.find("attachment=", query) != std::string::npos;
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
    return mail_asks_for_attachment(target) ? 0 : 1;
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
