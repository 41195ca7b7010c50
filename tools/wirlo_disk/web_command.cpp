// web_command.cpp -- wirlo-disk web: the issue as a static site that any browser shows
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "web_site.h"

const char* const kWebUsage = "web FILE OUTDIR [--two-columns] [--skin 0|1] [--max-frames N] [--max-size MIB]";
const char* const kWebHelp =
    "write the issue as a static site into OUTDIR (made when missing): index.html\n"
    "      opens index.bml; every document the reader can reach gets one HTML file\n"
    "      holding each spread (--two-columns, as the two-column setting) or screenful\n"
    "      drawn as render draws it, inside the skin (--skin 0 panel.sdl, 1\n"
    "      panel1.sdl), its links over the picture, and its text; the pictures go to\n"
    "      OUTDIR/img, linked modules to OUTDIR/music. Only the archive is read. Links\n"
    "      left out and pages shown as error.bml are reported on stderr. A document of\n"
    "      more than N screens or spreads (--max-frames, default 256) or a site of more\n"
    "      than MIB MiB (--max-size, default 512) ends the export with an error naming\n"
    "      the document, and nothing written stays";

namespace {

int usage_error(const std::string& what)
{
    std::fprintf(stderr, "wirlo-disk web: %s\nusage: wirlo-disk %s\n", what.c_str(), kWebUsage);
    return 2;
}

// A whole number 1 to most.
bool number(const char* text, long long most, long long* out)
{
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || v < 1 || v > most) return false;
    *out = v;
    return true;
}

}  // namespace

int cmd_web(int argc, char** argv)
{
    WebOptions options;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--two-columns")) {
            options.twoColumns = 1;
        } else if (!std::strcmp(a, "--skin")) {
            if (i + 1 >= argc) return usage_error("--skin needs a value");
            const char* v = argv[++i];
            if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0) return usage_error("--skin must be 0 or 1");
            options.skin = v[0] - '0';
        } else if (!std::strcmp(a, "--max-frames") || !std::strcmp(a, "--max-size")) {
            const bool frames = a[6] == 'f';
            long long most = frames ? 65536 : 1LL << 30;
            long long v = 0;
            if (i + 1 >= argc || !number(argv[++i], most, &v))
                return usage_error(std::string(a) + " must be 1 to " + std::to_string(most));
            if (frames) options.maxFrames = static_cast<int>(v);
            else options.maxBytes = v << 20;
        } else if (a[0] == '-' && a[1]) {
            return usage_error(std::string("unknown option '") + a + "'");
        } else if (!options.archive) {
            options.archive = a;
        } else if (!options.folder) {
            options.folder = a;
        } else {
            return usage_error(std::string("unexpected argument '") + a + "'");
        }
    }
    if (!options.archive || !options.folder) return usage_error("FILE and OUTDIR are needed");
    return web_export(options);
}
