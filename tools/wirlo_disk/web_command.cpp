// web_command.cpp -- wirlo-disk web: the issue as a static site that any browser shows
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "settings/settings.h"
#include "web_site.h"

// The usage line that usage_error prints after every message about the arguments.
const char* const kWebUsage =
    "web FILE OUTDIR [--one-column | --two-columns] [--skin 0|1] [--lang CODE] [--max-frames N] [--max-size MIB] [-j "
    "N] "
    "[--quiet]";
// Help text for the command. Each line after the first starts with six spaces, and the last line
// has no newline.
const char* const kWebHelp =
    "write the issue as a static site into OUTDIR (made when missing): index.html\n"
    "      opens index.bml; every document the reader can reach gets one HTML file\n"
    "      holding each spread (two columns, the reader's default, unless\n"
    "      --one-column) or screenful drawn as render draws it, inside the skin\n"
    "      (--skin 0 panel.sdl, 1 panel1.sdl), its links over the picture, and its\n"
    "      text; the pictures go to\n"
    "      OUTDIR/img (animated pictures moving as animated WebP over them), linked\n"
    "      modules to OUTDIR/music, each rendered once through as Ogg Opus that the\n"
    "      pages play; --lang names the pages' language (<html lang>, e.g. pl). Only\n"
    "      the archive is read. Links left out, modules libopenmpt refuses and pages\n"
    "      shown as error.bml are reported on stderr. A document of more than N\n"
    "      screens or spreads (--max-frames, default 256) or a site of more than MIB\n"
    "      MiB (--max-size, default 512) ends the export with an error naming the\n"
    "      document, and nothing written stays. Documents are drawn N at once (-j,\n"
    "      default one a core); the site is the same for any N. On a terminal one line\n"
    "      shows the documents and pictures done (--quiet: none). OUTDIR/wirlo-web.manifest\n"
    "      lets the next export into OUTDIR draw again only what changed and remove\n"
    "      only the files it wrote that are no longer part of the site";

namespace {

// A language tag as <html lang> takes it: a primary tag of 2 to 8 letters, then subtags of 1 to
// 8 letters or digits, each after a hyphen.
bool language_tag(const char* tag)
{
    // A tag longer than 35 characters is refused before any part is looked at.
    std::size_t length = std::strlen(tag), start = 0;
    if (length == 0 || length > 35) return false;
    // The walk also takes in the terminating zero, so the last part is closed and measured just as
    // a hyphen closes the others. For "en-GB", the hyphen at 2 closes "en" and the zero at 5
    // closes "GB".
    for (std::size_t i = 0; i <= length; ++i) {
        char c = tag[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == '-' || c == '\0') {
            std::size_t part = i - start;
            // The first part needs at least two characters and later parts at least one, each at
            // most eight. So "e", "en--GB" and a trailing hyphen as in "pl-" all fail here.
            if (part < (start == 0 ? 2u : 1u) || part > 8) return false;
            start = i + 1;
        } else if (!letter && !(start > 0 && c >= '0' && c <= '9')) {
            // Digits pass only once start has moved past the first hyphen, so "1a" fails while
            // "en-419" passes.
            return false;
        }
    }
    return true;
}

// Every argument error makes cmd_web return 2.
int usage_error(const std::string& what)
{
    std::fprintf(stderr, "wirlo-disk web: %s\nusage: wirlo-disk %s\n", what.c_str(), kWebUsage);
    return 2;
}

// A whole number 1 to most.
bool number(const char* text, long long most, long long* out)
{
    // errno is cleared so a range error from strtoll is not mixed up with an older value. end ==
    // text rejects text with no digits, and *end rejects a trailing rest such as "12k".
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || v < 1 || v > most) return false;
    *out = v;
    return true;
}

}  // namespace

// argv[0] is taken as an argument like any other. Options and the two operands may come in any
// order: the first non-option is the archive and the second the output folder.
int cmd_web(int argc, char** argv)
{
    WebOptions options;
    // The reader's default column mode unless told.
    options.twoColumns = Settings{}.format;
    // told lets the same column option be repeated, while giving both is an error.
    bool told = false;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--two-columns") || !std::strcmp(a, "--one-column")) {
            // a[2] is 't' only in "--two-columns".
            const int asked = a[2] == 't' ? 1 : 0;
            if (told && options.twoColumns != asked)
                return usage_error("--one-column and --two-columns exclude each other");
            options.twoColumns = asked;
            told = true;
        } else if (!std::strcmp(a, "--skin")) {
            if (i + 1 >= argc) return usage_error("--skin needs a value");
            const char* v = argv[++i];
            if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0) return usage_error("--skin must be 0 or 1");
            options.skin = v[0] - '0';
        } else if (!std::strcmp(a, "--lang")) {
            if (i + 1 >= argc) return usage_error("--lang needs a value");
            options.lang = argv[++i];
            if (!language_tag(options.lang)) return usage_error("--lang must be a language tag such as pl or en-GB");
        } else if (!std::strcmp(a, "--max-frames") || !std::strcmp(a, "--max-size")) {
            // a[6] is 'f' in "--max-frames" and 's' in "--max-size".
            const bool frames = a[6] == 'f';
            // A size of at most 2^30 MiB stays at most 2^50 bytes after the shift by 20, well
            // inside long long.
            long long most = frames ? 65536 : 1LL << 30;
            long long v = 0;
            if (i + 1 >= argc || !number(argv[++i], most, &v))
                return usage_error(std::string(a) + " must be 1 to " + std::to_string(most));
            if (frames) options.maxFrames = static_cast<int>(v);
            else options.maxBytes = v << 20;
        } else if (!std::strncmp(a, "-j", 2)) {
            // -j N or -jN, as make takes it.
            long long v = 0;
            // "-j4" takes the digits after -j, and a bare "-j" takes the next argument. Any other
            // text after -j, such as "-jx", fails in number.
            const char* n = a[2] ? a + 2 : i + 1 < argc ? argv[++i] : nullptr;
            if (!n || !number(n, kWebMaxJobs, &v)) return usage_error("-j must be 1 to " + std::to_string(kWebMaxJobs));
            options.jobs = static_cast<int>(v);
        } else if (!std::strcmp(a, "--quiet")) {
            options.quiet = true;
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
    // Only when both operands are present is the parsed set passed on, and web_export's result
    // becomes the command's status.
    if (!options.archive || !options.folder) return usage_error("FILE and OUTDIR are needed");
    return web_export(options);
}
