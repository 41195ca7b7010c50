// nav.cpp -- the navigation stack: following links to documents, sections, the web and music
#include "navigation/nav.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/document.h"
#include "base/log.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "documents/visited.h"
#include "navigation/transition.h"
#include "navigation/view.h"
#include "platform/music.h"
#include "platform/opener.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "vdisk/disk.h"

namespace {

NavStack stack;
// The name each entry was opened with: "error.bml" stands in the path of one that failed, and
// a reload asks for the page itself again, which may be there by now.
char askedName[kNavStackSize][kNavPathSize];

// Every change of the entry shown goes through here, so the page view is always told.
void set_depth(int depth)
{
    stack.depth = depth;
    view_show_entry(depth > 0 && depth < kNavStackSize ? &stack.entries[depth] : nullptr);
}

// The web of today is https; a magazine's link to it goes out like any web address.
constexpr const char* kExternalSchemes[] = {"mailto:", "http://", "https://", "ftp://"};
constexpr const char* kModuleExtensions[] = {".mo3", ".xm"};
// Flags of the module load: the loop bit is set, so a module repeats forever.
constexpr int kMusicLoop = 1;

bool contains_any(const char* target, const char* const* words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (std::strstr(target, words[i])) return true;
    return false;
}

// The refused target goes into the log with control bytes replaced, so it cannot forge lines.
void log_refused_target(const char* target)
{
    char shown[257];
    std::size_t n = 0;
    for (; target[n] && n < sizeof shown - 1; ++n) {
        unsigned char c = static_cast<unsigned char>(target[n]);
        shown[n] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    shown[n] = '\0';
    log_write("[%s] not opening '%s': not a plain mail, web or ftp address\n", log_time_stamp(), shown);
}

int play_module(const char* target)
{
    if (settings().music == 0) return 0;
    DiskStream* s = ds_open(target, "rb");
    if (!s) return 1;
    platform_music_channel_stop(stack.music);
    stack.music =
        s->loose ? platform_music_load_file(target, kMusicLoop) : platform_music_load(s->data, s->size, kMusicLoop);
    if (stack.music == 0) {
        log_write("[%s] cant't play module '%s'\n", log_time_stamp(), target);
        ds_close(s);
        return 0;
    }
    platform_music_play(stack.music);
    // The music layer copied the module, so the member's bytes may go now.
    ds_close(s);
    return 1;
}

// Every anchor item equal to anchor ("#" included) moves the entry there; the last one wins.
// 1 when some anchor matched.
int seek_anchor(NavEntry& entry, const Document* doc, const char* anchor)
{
    if (!anchor || !doc->anchors) return 0;
    const Display* d = display_current();
    int matched = 0;
    for (const StringEntry* a = doc->anchors->first; a; a = a->next) {
        if (std::strcmp(a->text, anchor) != 0) continue;
        entry.scrollOffset = a->anchorY;
        entry.columnOffset =
            d && d->viewportHeight > 0 ? (a->anchorY / d->viewportHeight) * (d->viewportWidth >> 1) : 0;
        matched = 1;
    }
    return matched;
}

// The column the view rests on for the entry's position, as the page view settles it, so that
// the link ranges of a newly shown page never come from the page before.
void take_position(const NavEntry& entry)
{
    PageView& view = view_page_view();
    const Display* d = display_current();
    if (!entry.twoColumns) {
        view.currentColumn = entry.scrollOffset;
        return;
    }
    int vw = d ? d->viewportWidth : 0;
    if (vw <= 0 || entry.columnOffset < 0) {
        view.currentColumn = 0;
        return;
    }
    int s = entry.columnOffset / vw;
    view.currentColumn = entry.columnOffset - s * vw > 0 ? 2 * s + 1 : 2 * s;
}

int open_document(const std::string& name, const char* anchor, int mode)
{
    Display* d = display_current();
    PageView& view = view_page_view();
    TransitionState& transition = transition_state();
    const int pagefx = settings().pagefx;

    if (mode == 1 && pagefx == 1) {
        transition.transitionRunning = 0;
        transition_capture_old();
    }
    stack.navReady = 0;
    view_reset_caches();

    const char* loadedName = name.c_str();
    Document* doc = doc_load(loadedName);
    // A name that failed is recorded too: it was opened, and its link shows as visited.
    if (!visited_contains(loadedName)) visited_add(loadedName);
    if (!doc) {
        loadedName = kNavErrorDocument;
        doc = doc_load(loadedName);
    }

    NavEntry& left = stack.entries[stack.depth];
    if (mode == 1 && left.document) {
        left.savedLink = view.selectedLink;
        left.savedColumn = view.selectedColumn;
        view.document = nullptr;
        doc_free(left.document);
        left.document = nullptr;
    }
    view.selectedColumn = 0;
    view.selectedLink = 0;
    if (!doc) return 0;

    // Full stack: the top entry is replaced, so the first page ("menu") and all below stay reachable.
    const int slot = mode == 1 && stack.depth >= kNavStackSize - 1 ? stack.depth : stack.depth + 1;
    NavEntry& entry = stack.entries[slot];
    std::snprintf(entry.path, sizeof entry.path, "%s", loadedName);
    std::snprintf(askedName[slot], sizeof askedName[slot], "%s", name.c_str());

    doc_set_view(doc, 0, 0, d->viewportX, d->viewportY, d->viewportWidth, d->viewportHeight);
    doc_prepare(doc);
    int tryTwoColumns =
        (mode == 1 && doc->twoColumnsPossible == 1 && settings().format == 1) || (mode == 0 && entry.twoColumns == 1);
    doc_lay_out_columns(doc, d->viewportWidth, tryTwoColumns);

    entry.document = doc;
    if (mode == 1) {
        if (!seek_anchor(entry, doc, anchor)) entry.scrollOffset = entry.columnOffset = 0;
        entry.twoColumns = doc->twoColumns;
        set_depth(slot);
        view.document = doc;
        take_position(entry);
        view_select_first_link();
        if (pagefx == 1) {
            transition_capture_new();
            transition.transitionRunning = 1;
        }
    } else {
        // Positions stay as they were left. Should the page no longer go into the columns it was
        // shown in, the entry follows the page, since the view draws by the entry's flag.
        entry.twoColumns = doc->twoColumns;
    }
    view_update_link_ranges();
    stack.navReady = 1;
    return 1;
}

}  // namespace

int nav_open(const char* target, int mode)
{
    view_page_view().columnSettled = 0;
    if (!target || !*target) return 0;
    if (mode == 1) transition_state().transitionBack = 0;

    if (std::strcmp(target, kNavExitTarget) == 0) {
        platform_post_quit(0);
        return 1;
    }
    if (nav_is_external(target)) {
        // Only a target that is plainly an address goes out; the opener's own result is not
        // looked at, as the reader has nothing to do about it.
        if (platform_external_allowed(target)) platform_open_external(target);
        else log_refused_target(target);
        return 1;
    }
    if (contains_any(target, kModuleExtensions, std::size(kModuleExtensions))) return play_module(target);

    // A document, perhaps with a section. Copied: nav_back hands in the path of the very entry
    // that receives the name.
    view_reset_focus();
    std::string name = target;
    const char* hash = std::strchr(target, '#');
    std::string anchorText;
    const char* anchor = nullptr;
    if (hash) {
        name.resize(static_cast<std::size_t>(hash - target));
        anchorText = hash;
        anchor = anchorText.c_str();
    }
    if (mode != 0 && mode != 1) return 0;
    if (mode == 0 && stack.depth + 1 >= kNavStackSize) return 0;

    NavEntry& shown = stack.entries[stack.depth];
    // A bare "#section" names no document: it is a section of the page shown.
    if (name.empty()) {
        if (!shown.document) return 0;
        name = shown.path;
    }
    if (shown.document && name == shown.path) {
        seek_anchor(shown, shown.document, anchor);
        return 1;
    }
    if (!display_current()) return 0;
    return open_document(name, anchor, mode);
}

int nav_is_external(const char* target)
{
    return target && contains_any(target, kExternalSchemes, std::size(kExternalSchemes)) ? 1 : 0;
}

int nav_back()
{
    if (stack.depth < 2) return 1;
    if (!stack.navReady) return 0;
    PageView& view = view_page_view();
    TransitionState& transition = transition_state();
    const int pagefx = settings().pagefx;

    if (pagefx == 1) {
        transition.transitionRunning = 0;
        transition.transitionBack = 1;
        transition_capture_old();
    }
    set_depth(stack.depth - 1);
    view.document = nullptr;
    NavEntry& left = stack.entries[stack.depth + 1];
    doc_free(left.document);
    left.document = nullptr;
    view_reset_caches();

    NavEntry& entry = stack.entries[stack.depth];
    if (!entry.document) {
        set_depth(stack.depth - 1);
        nav_open(entry.path, 0);
        set_depth(stack.depth + 1);
    }
    view.document = entry.document;
    view.selectedLink = entry.savedLink;
    view.selectedColumn = entry.savedColumn;
    take_position(entry);
    if (pagefx == 1) {
        transition_capture_new();
        transition.transitionBack = 1;
        transition.transitionRunning = 1;
    }
    view_update_link_ranges();
    view_reset_focus();
    return 1;
}

void nav_release_shown()
{
    NavEntry* entry = nav_current();
    if (!entry) return;
    PageView& view = view_page_view();
    entry->savedLink = view.selectedLink;
    entry->savedColumn = view.selectedColumn;
    // A move or a page turn under way ends where it is; the positions are kept as they stand.
    transition_state().transitionRunning = 0;
    view.scrollFramesLeft = 0;
    view.scrollHeld = 0;
    view.document = nullptr;
    doc_free(entry->document);
    entry->document = nullptr;
    view_reset_caches();
}

int nav_reload_shown()
{
    NavEntry* entry = nav_current();
    if (!entry || !display_current()) return 0;
    PageView& view = view_page_view();
    const int depth = stack.depth;
    std::string name = askedName[depth][0] ? askedName[depth] : entry->path;
    // Loaded in place as going back does: positions and column layout as they were.
    set_depth(stack.depth - 1);
    open_document(name, nullptr, 0);
    set_depth(depth);
    view.document = entry->document;
    view.selectedLink = entry->savedLink;
    view.selectedColumn = entry->savedColumn;
    take_position(*entry);
    view_update_link_ranges();
    view_reset_focus();
    return entry->document ? 1 : 0;
}

void nav_reset()
{
    PageView& view = view_page_view();
    for (NavEntry& e : stack.entries) {
        if (e.document == view.document) view.document = nullptr;
        doc_free(e.document);
    }
    std::memset(&stack, 0, sizeof stack);
    std::memset(askedName, 0, sizeof askedName);
    view_show_entry(nullptr);
}

NavEntry* nav_current()
{
    if (stack.depth <= 0 || stack.depth >= kNavStackSize) return nullptr;
    return &stack.entries[stack.depth];
}

int nav_depth()
{
    return stack.depth;
}

NavStack& nav_stack()
{
    return stack;
}
