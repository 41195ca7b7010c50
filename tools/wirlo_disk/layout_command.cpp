// layout_command.cpp -- wirlo-disk layout: where the reader's layout puts everything on a page
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/document.h"
#include "base/log.h"
#include "commands.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "markup/bml.h"
#include "terminal_text.h"
#include "vdisk/disk.h"

// The record formats listed here are the ones print_layout writes, so a change to either one must
// be matched in the other.
const char* const kLayoutHelp =
    "lay PAGE of the archive FILE out as the reader does, in a view of W x H\n"
    "      (default 576 x 384), in one column or with --two-columns as when a page\n"
    "      opens (half width, cut into columns, one column when that fails).\n"
    "      --log LOG keeps the reader's log there. One record per line, fields\n"
    "      separated by a tab, texts as their bytes:\n"
    "        doc     documentHeight twoColumns twoColumnsPossible stay\n"
    "        line    y lineHeight                  (each laid-out line, in order)\n"
    "        item    x y width height kind text    (kind T text run, F filler,\n"
    "                P picture or animation with its NAME; in chain order)\n"
    "        link    left top right bottom image fixed target description\n"
    "        anchor  y name\n"
    "        column  top bottom                    (two columns; bottom -1 for the last)\n"
    "      A fatal error of the reader (a missing font or picture) exits 1 with its\n"
    "      log line on standard error.";

namespace {

// Kept at file scope because report_fatal_exit only receives the message, yet it must still know
// which log to remove before leaving.
struct LayoutRun {
    std::string logPath;
    // True only when mkstemp actually created the file, so only a log this command made is ever
    // unlinked.
    bool tempLog = false;
};

LayoutRun run;

// The reader ends on a fatal error with status 0; a tool must say it failed.
[[noreturn]] void report_fatal_exit(const char* message)
{
    std::fprintf(stderr, "wirlo-disk: the reader stopped: %s\n", terminal_text(message).c_str());
    // _exit skips stdio flushing, so records already printed would otherwise be lost.
    std::fflush(stdout);
    if (run.tempLog) unlink(run.logPath.c_str());
    // _exit leaves at once, without returning into the reader's code; status 1 marks the failure.
    _exit(1);
}

// Takes only a whole decimal string in range: "576" gives 576, while "576px" fails on the leftover
// text and "" or "0" fail as below 1.
bool parse_size(const char* text, int* out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Wide enough for any screen, small enough that rows of leader dots stay small.
    if (!end || *end || v < 1 || v > 16384) return false;
    *out = static_cast<int>(v);
    return true;
}

void put_text(const char* text)
{
    if (text) std::fputs(terminal_text(text).c_str(), stdout);
}

// Returns the value of the first attribute whose name matches exactly, or null when the item has
// none.
const char* attribute(const Item* item, const char* name)
{
    for (const Attribute* a = item_attributes(item); a; a = a->next)
        if (a->name && !std::strcmp(a->name, name)) return a->value;
    return nullptr;
}

// Writes one doc record, then lines, then items in chain order, then links and anchors; column
// records follow only when two columns were asked for.
void print_layout(const Document* doc, bool twoColumnsAsked)
{
    std::printf("doc\t%d\t%d\t%d\t%d\n", doc->documentHeight, doc->twoColumns, doc->twoColumnsPossible, doc->stay);
    for (int i = 0; i < doc->lineCount; ++i)
        std::printf("line\t%d\t%d\n", doc->lineFirstItem[i]->y, doc->lineHeight[i]);
    for (const Item* item = doc->firstItem; item; item = item->next) {
        char kind;
        const char* text;
        if (item->kind == kItemText) {
            kind = item->state == kItemStateFiller ? 'F' : 'T';
            text = item->text;
        } else if (item->kind == kItemTag && (item->tag == TAG_IMG || item->tag == TAG_ANIM)) {
            kind = 'P';
            // The picture may have no NAME; put_text then writes nothing and the field stays
            // empty.
            text = attribute(item, "NAME");
        } else {
            continue;
        }
        std::printf("item\t%d\t%d\t%d\t%d\t%c\t", item->x, item->y, item->width, item->height, kind);
        put_text(text);
        std::printf("\n");
    }
    // Stops at kDocMaxLinks, so a count above the table size never reads past doc->links.
    for (int i = 0; i < doc->linkCount && i < kDocMaxLinks; ++i) {
        const DocLink& l = doc->links[i];
        std::printf("link\t%d\t%d\t%d\t%d\t%d\t%d\t", l.left, l.top, l.right, l.bottom, l.image, l.fixed);
        put_text(l.target);
        std::printf("\t");
        put_text(l.description);
        std::printf("\n");
    }
    for (const StringEntry* a = doc->anchors ? doc->anchors->first : nullptr; a; a = a->next) {
        std::printf("anchor\t%d\t", a->anchorY);
        put_text(a->text);
        std::printf("\n");
    }
    if (!twoColumnsAsked) return;
    for (int m = 0; m < doc->columnCount; ++m)
        std::printf("column\t%d\t%d\n", doc->columnTop[m], m == doc->columnCount - 1 ? -1 : doc->columnBottom[m]);
}

}  // namespace

int cmd_layout(int argc, char** argv)
{
    const char* file = nullptr;
    const char* page = nullptr;
    const char* logPath = nullptr;
    int width = 576, height = 384;
    bool twoColumns = false;
    // Options may come in any order; the first two plain arguments are FILE and PAGE, and a third
    // is refused.
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--two-columns")) {
            twoColumns = true;
        } else if (!std::strcmp(a, "--width") || !std::strcmp(a, "--height") || !std::strcmp(a, "--log")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "wirlo-disk layout: %s needs a value\n", a);
                return 2;
            }
            const char* v = argv[++i];
            if (!std::strcmp(a, "--log")) {
                logPath = v;
            } else if (!parse_size(v, !std::strcmp(a, "--width") ? &width : &height)) {
                std::fprintf(stderr, "wirlo-disk layout: %s must be 1 to 16384\n", a);
                return 2;
            }
        } else if (!file) {
            file = a;
        } else if (!page) {
            page = a;
        } else {
            std::fprintf(stderr, "wirlo-disk layout: unexpected argument '%s'\n", a);
            return 2;
        }
    }
    if (!file || !page) {
        std::fprintf(stderr,
                     "usage: wirlo-disk layout FILE PAGE [--width W] [--height H] [--two-columns] [--log LOG]\n");
        return 2;
    }
    const char* reason = nullptr;
    if (!disk_open_checked(file, &reason)) {
        std::fprintf(stderr, "wirlo-disk layout: cannot open %s: %s\n", file, reason ? reason : "not an archive");
        return 1;
    }
    // Without --log, the reader's log goes to a fresh temporary file that is removed at the end.
    if (logPath) {
        run.logPath = logPath;
    } else {
        char name[] = "/tmp/wirlo-layout-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        run.logPath = name;
        run.tempLog = fd >= 0;
    }
    // The log and the fatal hook are both set up before the page loads, so a missing font or
    // picture while loading exits through report_fatal_exit.
    log_open(run.logPath.c_str());
    fatal_on_exit(report_fatal_exit);

    int status = 1;
    // The screen size is fixed at 640 x 480; --width and --height size only the layout view passed
    // below.
    Display* display = display_create_offscreen(640, 480, 32);
    display_set_current(display);
    Document* doc = doc_load(page);
    if (!doc) {
        std::fprintf(stderr, "wirlo-disk layout: %s not found\n", page);
    } else {
        // Passing 1 lays the page out as it opens, in two columns, falling back to one when that
        // fails.
        doc_lay_out_view(doc, 0, 0, width, height, twoColumns ? 1 : 0);
        print_layout(doc, twoColumns);
        doc_free(doc);
        status = 0;
    }
    // Teardown runs in reverse order of setup; the temporary log is unlinked only after log_close
    // has released it.
    display_destroy(display);
    display_set_current(nullptr);
    disk_close();
    log_close();
    fatal_on_exit(nullptr);
    if (run.tempLog) unlink(run.logPath.c_str());
    std::fflush(stdout);
    return status;
}
