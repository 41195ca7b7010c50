// render_command.cpp -- wirlo-disk render: a page as the reader shows it, written as a PNG
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/document.h"
#include "base/failure.h"
#include "commands.h"
#include "display/display.h"
#include "display/png_file.h"
#include "images/image.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"
#include "reader_session.h"
#include "settings/settings.h"
#include "terminal_text.h"
#include "vdisk/disk.h"

// Printed after every usage error by usage_error, and listed by main's usage.
const char* const kRenderUsage =
    "render FILE PAGE -o OUT.png [--one-column | --two-columns] [--bits 8|16|32] [--skin 0|1] [--spread N | "
    "--scroll Y]";
const char* const kRenderHelp =
    "draw PAGE of the archive FILE as the reader shows it, inside its skin, and\n"
    "      write the 640 x 480 screen as a PNG, in the reader's default column mode\n"
    "      (two columns where the page can be shown in two) unless --one-column or\n"
    "      --two-columns (one column when the page cannot be shown in two), --bits the\n"
    "      screen depth (default 32), --skin 0 panel.sdl or 1 panel1.sdl, --spread N\n"
    "      the N-th pair of columns (from 0), --scroll Y the one-column page scrolled\n"
    "      down by Y pixels; both are held in range as the reader holds them.\n"
    "      -o - writes the PNG to standard output.\n"
    "      No link is selected and the pointer is outside the page.";

namespace {

// Succeeds only when all of text is a decimal number within [low, high]. Empty text, trailing
// characters such as "12x", or "-3" with low 0 all fail, and *out is then left unchanged.
bool parse_number(const char* text, long low, long high, int* out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || !end || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

// Reports what was wrong, then the usage line, and returns 2, the status main documents for usage
// errors.
int usage_error(const char* what)
{
    std::fprintf(stderr, "wirlo-disk render: %s\nusage: wirlo-disk %s\n", what, kRenderUsage);
    return 2;
}

}  // namespace

int cmd_render(int argc, char** argv)
{
    const char* file = nullptr;
    const char* page = nullptr;
    const char* output = nullptr;
    // -1 means "not given": twoColumns untold, and no spread or scroll. bits and skin start at the
    // reader's defaults.
    int twoColumns = -1, bits = 32, skin = 0, spread = -1, scroll = -1;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        // These options take the next argument as their value.
        bool valued = !std::strcmp(a, "-o") || !std::strcmp(a, "--bits") || !std::strcmp(a, "--skin") ||
                      !std::strcmp(a, "--spread") || !std::strcmp(a, "--scroll");
        if (!std::strcmp(a, "--two-columns") || !std::strcmp(a, "--one-column")) {
            // a[2] tells the flags apart: 't' in "--two-columns", 'o' in "--one-column". Repeating
            // the same flag is accepted; mixing the two is an error.
            const int asked = a[2] == 't' ? 1 : 0;
            if (twoColumns >= 0 && twoColumns != asked)
                return usage_error("--one-column and --two-columns exclude each other");
            twoColumns = asked;
        } else if (valued) {
            if (i + 1 >= argc) return usage_error((std::string(a) + " needs a value").c_str());
            const char* v = argv[++i];
            if (!std::strcmp(a, "-o")) output = v;
            else if (!std::strcmp(a, "--bits") &&
                     !(parse_number(v, 8, 32, &bits) && (bits == 8 || bits == 16 || bits == 32)))
                return usage_error("--bits must be 8, 16 or 32");
            else if (!std::strcmp(a, "--skin") && !parse_number(v, 0, 1, &skin))
                return usage_error("--skin must be 0 or 1");
            else if (!std::strcmp(a, "--spread") && !parse_number(v, 0, 1000000, &spread))
                return usage_error("--spread must be a number from 0");
            else if (!std::strcmp(a, "--scroll") && !parse_number(v, 0, 100000000, &scroll))
                return usage_error("--scroll must be a number from 0");
        } else if (!file) {
            // The first two bare arguments are FILE and PAGE; a third is a usage error.
            file = a;
        } else if (!page) {
            page = a;
        } else {
            return usage_error((std::string("unexpected argument '") + a + "'").c_str());
        }
    }
    if (!file || !page || !output) return usage_error("FILE, PAGE and -o OUT.png are needed");
    if (spread >= 0 && scroll >= 0) return usage_error("--spread and --scroll exclude each other");
    // Told, the mode is said back when the page cannot have it; untold, it is the reader's.
    const bool told = twoColumns >= 0;
    // With no flag given, the default-constructed Settings decides the column mode.
    if (!told) twoColumns = Settings{}.format;
    // Checked here against the requested mode before anything is opened. It is checked again once
    // the page shows whether it really fits in two columns.
    if (spread >= 0 && !twoColumns) return usage_error("--spread needs two columns");

    // The format is set only after open_display, because open_display calls settings_reset, which
    // would undo it. It is set before open_page so the page is laid out in that mode.
    ReaderSession session("wirlo-disk render");
    if (!session.open_archive(file)) return 1;
    Display* d = session.open_display(bits);
    session.load_skin_and_page_buffers(skin);
    settings().format = twoColumns;
    ReaderCore& reader = session.reader();
    Failure failure;
    // The result is not needed: failure and the navigation entry are inspected below.
    session.open_page(page, &failure);
    if (failure) {
        std::fprintf(stderr, "wirlo-disk render: %s: the reader stopped on it (%s)\n", terminal_text(page).c_str(),
                     terminal_text(failure.message).c_str());
        return 1;
    }
    NavEntry* entry = nav_current(reader.nav);
    if (!entry || !entry->document) {
        std::fprintf(stderr, "wirlo-disk render: %s could not be opened\n", page);
        return 1;
    }
    // A missing page opens kNavErrorDocument in its place. It counts as "not found" only when the
    // page asked for was something else, so "render FILE error.bml" still draws.
    if (std::strcmp(entry->path, page) != 0 && !std::strcmp(entry->path, kNavErrorDocument)) {
        std::fprintf(stderr, "wirlo-disk render: %s not found (the reader shows %s instead)\n", page,
                     kNavErrorDocument);
        return 1;
    }
    // This is only a warning: the one-column page is still drawn, and the exit status stays 0.
    if (told && twoColumns && !entry->twoColumns)
        std::fprintf(stderr, "wirlo-disk render: %s cannot be shown in two columns; drawn in one\n", page);
    if (spread >= 0) {
        if (!entry->twoColumns) return usage_error("--spread needs a page shown in two columns");
        // Spread N starts N viewport widths in. For example, with a 600-pixel viewport, --spread 2
        // gives columnOffset 1200.
        entry->columnOffset = spread * d->viewportWidth;
    }
    if (scroll >= 0) {
        if (entry->twoColumns) return usage_error("--scroll needs a page shown in one column");
        entry->scrollOffset = scroll;
    }
    // The offsets set above change what is on screen, so link ranges are recomputed before the
    // frame is drawn.
    view_update_link_ranges(reader.view);
    session.draw_page_frame();

    std::string error;
    // The back buffer, where draw_page_frame drew the panel and page, is converted to RGB and
    // written. An output of "-" goes to standard output, as the help says.
    if (!write_png(output, surface_to_rgb(d, d->backBuffer), &error)) {
        std::fprintf(stderr, "wirlo-disk render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Needs only the archive, not a display: load_image_checked reads the named member through the
// reader's loader.
int cmd_picture(int argc, char** argv)
{
    const char* file = nullptr;
    const char* name = nullptr;
    const char* output = nullptr;
    int size = 0;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
            output = argv[++i];
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (!parse_number(argv[++i], 1, 4096, &size)) {
                std::fprintf(stderr, "wirlo-disk picture: --size must be 1 to 4096\n");
                return 2;
            }
        } else if (!file) {
            file = argv[i];
        } else if (!name) {
            name = argv[i];
        } else {
            std::fprintf(stderr, "wirlo-disk picture: unexpected argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (!file || !name || !output) {
        std::fprintf(stderr, "usage: wirlo-disk picture FILE NAME -o OUT.png [--size N]\n");
        return 2;
    }
    ReaderSession session("wirlo-disk picture");
    if (!session.open_archive(file)) return 1;
    ImageLoad load = load_image_checked(name);
    Image* image = load.image;
    if (!image) {
        std::fprintf(stderr, "wirlo-disk picture: %s is not a picture the reader loads: %s\n", name,
                     load.reason.c_str());
        return 1;
    }
    // The image is converted to RGB before image_free releases it.
    RgbPicture picture = words_to_rgb(image->pixels, image->width, image->height);
    image_free(image);
    // With --size N, the centre square is taken and scaled to N x N. Without it, the full picture
    // is written at its own size.
    if (size) picture = square_thumbnail(picture, size);
    std::string error;
    if (!write_png(output, picture, &error)) {
        std::fprintf(stderr, "wirlo-disk picture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
