// opener.cpp -- handing mail, web and FTP addresses to the desktop's opener (GIO)
#include "platform/opener.h"

#include <gio/gio.h>

#include <cstring>

namespace {

constexpr std::size_t kMaxTargetLength = 2048;
constexpr const char* kSchemes[] = {"mailto:", "http://", "https://", "ftp://"};

ExternalOpenHook openHook = nullptr;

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
    return 1;
}

int platform_open_external(const char* target)
{
    if (!platform_external_allowed(target)) return 0;
    if (openHook) return openHook(target);
    GError* error = nullptr;
    // GIO starts the handler registered for the scheme directly; no shell ever sees the target.
    gboolean launched = g_app_info_launch_default_for_uri(target, nullptr, &error);
    if (error) g_error_free(error);
    return launched ? 1 : 0;
}

void platform_set_external_open_hook(ExternalOpenHook hook)
{
    openHook = hook;
}
