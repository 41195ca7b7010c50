// nav.cpp -- the navigation stack: following links to documents, sections, the web and music
#include "navigation/nav.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/document.h"
#include "base/failure.h"
#include "base/log.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "documents/visited.h"
#include "navigation/reader_core.h"
#include "platform/music.h"
#include "platform/opener.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "vdisk/disk.h"

namespace {

// Every change of the entry shown goes through here, so the page view is always told.
void set_depth(ReaderCore& r, int depth)
{
    r.nav.depth = depth;
    view_show_entry(r.view, depth > 0 && depth < kNavStackSize ? &r.nav.entries[depth] : nullptr);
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

// A tune asked for in silence says why in the title line.
void tell_music_off(PageView& view)
{
    view_flash_notice(view, settings_music_off_this_run() ? kNoAudioNotice
                                                          : "music is off: choose a sound quality in the setup dialog");
}

int play_module(ReaderCore& r, const char* target)
{
    NavStack& stack = r.nav;
    if (settings().music == 0) {
        tell_music_off(r.view);
        return 0;
    }
    DiskStream* s = ds_open(target, "rb");
    if (!s) return 1;
    platform_music_channel_stop(stack.music);
    stack.music =
        s->loose ? platform_music_load_file(target, kMusicLoop) : platform_music_load(s->data, s->size, kMusicLoop);
    if (stack.music == 0) {
        log_write("[%s] cant't play module '%s'\n", log_time_stamp(), target);
        view_flash_notice(r.view, (std::string("cannot play ") + target).c_str());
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
void take_position(PageView& view, const NavEntry& entry)
{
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

bool open_document(ReaderCore& r, const std::string& name, const char* anchor, NavMode mode, Failure* failure)
{
    NavStack& stack = r.nav;
    PageView& view = r.view;
    TransitionState& transition = r.transition;
    const int pagefx = settings().pagefx;

    const bool push = mode == NavMode::Push;
    if (push && pagefx == 1) {
        transition.transitionRunning = 0;
        transition_capture_old(transition, view);
    }
    stack.navReady = 0;
    view_reset_caches(view);
    // A page that failed before goes now that another is opened (only a tool goes on after one).
    doc_free(r.failedPage);
    r.failedPage = nullptr;

    const char* loadedName = name.c_str();
    Document* doc = doc_load(loadedName);
    // A name that failed is recorded too: it was opened, and its link shows as visited.
    if (!visited_contains(loadedName)) visited_add(loadedName);
    if (!doc) {
        loadedName = kNavErrorDocument;
        doc = doc_load(loadedName);
    }

    NavEntry& left = stack.entries[stack.depth];
    if (push && left.document) {
        left.savedLink = view.selectedLink;
        left.savedColumn = view.selectedColumn;
        view.document = nullptr;
        doc_free(left.document);
        left.document = nullptr;
    }
    view.selectedColumn = 0;
    view.selectedLink = 0;
    if (!doc) return false;

    // Full stack: the top entry is replaced, so the first page ("menu") and all below stay reachable.
    const int slot = push && stack.depth >= kNavStackSize - 1 ? stack.depth : stack.depth + 1;
    NavEntry& entry = stack.entries[slot];
    std::snprintf(entry.path, sizeof entry.path, "%s", loadedName);
    std::snprintf(stack.askedName[slot], sizeof stack.askedName[slot], "%s", name.c_str());

    const bool tryTwoColumns = push ? settings().format == 1 : entry.twoColumns == 1;
    Failure failed;
    page_open(doc, tryTwoColumns ? PageLayout::TwoColumns : PageLayout::OneColumn, failure ? &failed : nullptr);
    if (failed) {
        // Kept, not freed: freeing its pictures now would log their deletion before the line
        // that ends the reader.
        r.failedPage = doc;
        failure->set(failed.message);
        return false;
    }

    entry.document = doc;
    if (push) {
        if (!seek_anchor(entry, doc, anchor)) entry.scrollOffset = entry.columnOffset = 0;
        entry.twoColumns = doc->twoColumns;
        set_depth(r, slot);
        view.document = doc;
        take_position(view, entry);
        view_select_first_link(view);
        if (pagefx == 1) {
            transition_capture_new(transition, view);
            transition.transitionRunning = 1;
        }
    } else {
        // Positions stay as they were left. Should the page no longer go into the columns it was
        // shown in, the entry follows the page, since the view draws by the entry's flag.
        entry.twoColumns = doc->twoColumns;
    }
    view_update_link_ranges(view);
    stack.navReady = 1;
    return true;
}

}  // namespace

int page_open(Document* doc, PageLayout layout, Failure* failure)
{
    const Display* d = display_current();
    if (!doc || !d) return 0;
    if (layout == PageLayout::HalfWidth) {
        doc_set_view(doc, 0, 0, d->viewportX, d->viewportY, d->viewportWidth, d->viewportHeight);
        if (doc_prepare(doc, failure)) doc_layout(doc, d->viewportWidth >> 1, failure);
        return 0;
    }
    return doc_lay_out_view(doc, d->viewportX, d->viewportY, d->viewportWidth, d->viewportHeight,
                            layout == PageLayout::TwoColumns, failure);
}

bool nav_open(ReaderCore& r, const char* target, NavMode mode, Failure* failure)
{
    NavStack& stack = r.nav;
    r.view.columnSettled = 0;
    if (!target || !*target) return false;
    if (mode == NavMode::Push) r.transition.transitionBack = 0;

    if (std::strcmp(target, kNavExitTarget) == 0) {
        platform_post_quit(0);
        return true;
    }
    if (nav_is_external(target)) {
        // Only a target that is plainly an address goes out; the opener's own result is not
        // looked at, as the reader has nothing to do about it.
        if (platform_external_allowed(target)) platform_open_external(target);
        else log_refused_target(target);
        return true;
    }
    if (contains_any(target, kModuleExtensions, std::size(kModuleExtensions))) return play_module(r, target) != 0;

    // A document, perhaps with a section. Copied: nav_back hands in the path of the very entry
    // that receives the name.
    view_reset_focus(r.view);
    std::string name = target;
    const char* hash = std::strchr(target, '#');
    std::string anchorText;
    const char* anchor = nullptr;
    if (hash) {
        name.resize(static_cast<std::size_t>(hash - target));
        anchorText = hash;
        anchor = anchorText.c_str();
    }
    if (mode == NavMode::Reload && stack.depth + 1 >= kNavStackSize) return false;

    NavEntry& shown = stack.entries[stack.depth];
    // A bare "#section" names no document: it is a section of the page shown.
    if (name.empty()) {
        if (!shown.document) return false;
        name = shown.path;
    }
    if (shown.document && name == shown.path) {
        seek_anchor(shown, shown.document, anchor);
        return true;
    }
    if (!display_current()) return false;
    return open_document(r, name, anchor, mode, failure);
}

int nav_is_external(const char* target)
{
    return target && contains_any(target, kExternalSchemes, std::size(kExternalSchemes)) ? 1 : 0;
}

bool nav_back(ReaderCore& r, Failure* failure)
{
    NavStack& stack = r.nav;
    if (stack.depth < 2) return true;
    if (!stack.navReady) return false;
    PageView& view = r.view;
    TransitionState& transition = r.transition;
    const int pagefx = settings().pagefx;

    if (pagefx == 1) {
        transition.transitionRunning = 0;
        transition.transitionBack = 1;
        transition_capture_old(transition, view);
    }
    set_depth(r, stack.depth - 1);
    view.document = nullptr;
    NavEntry& left = stack.entries[stack.depth + 1];
    doc_free(left.document);
    left.document = nullptr;
    view_reset_caches(view);

    NavEntry& entry = stack.entries[stack.depth];
    if (!entry.document) {
        set_depth(r, stack.depth - 1);
        const bool opened = nav_open(r, entry.path, NavMode::Reload, failure);
        set_depth(r, stack.depth + 1);
        if (!opened && failure && *failure) return false;
    }
    view.document = entry.document;
    view.selectedLink = entry.savedLink;
    view.selectedColumn = entry.savedColumn;
    take_position(view, entry);
    if (pagefx == 1) {
        transition_capture_new(transition, view);
        transition.transitionBack = 1;
        transition.transitionRunning = 1;
    }
    view_update_link_ranges(view);
    view_reset_focus(view);
    return true;
}

void nav_release_shown(ReaderCore& r)
{
    NavEntry* entry = nav_current(r.nav);
    if (!entry) return;
    PageView& view = r.view;
    entry->savedLink = view.selectedLink;
    entry->savedColumn = view.selectedColumn;
    // A move or a page turn under way ends where it is; the positions are kept as they stand.
    r.transition.transitionRunning = 0;
    view.scrollFramesLeft = 0;
    view.scrollHeld = 0;
    view.document = nullptr;
    doc_free(entry->document);
    entry->document = nullptr;
    view_reset_caches(view);
}

bool nav_reload_shown(ReaderCore& r, Failure* failure)
{
    NavEntry* entry = nav_current(r.nav);
    if (!entry || !display_current()) return false;
    PageView& view = r.view;
    const int depth = r.nav.depth;
    std::string name = r.nav.askedName[depth][0] ? r.nav.askedName[depth] : entry->path;
    // Loaded in place as going back does: positions and column layout as they were.
    set_depth(r, r.nav.depth - 1);
    const bool opened = open_document(r, name, nullptr, NavMode::Reload, failure);
    set_depth(r, depth);
    if (!opened && failure && *failure) return false;
    view.document = entry->document;
    view.selectedLink = entry->savedLink;
    view.selectedColumn = entry->savedColumn;
    take_position(view, *entry);
    view_update_link_ranges(view);
    view_reset_focus(view);
    return entry->document != nullptr;
}

NavEntry* nav_current(NavStack& stack)
{
    if (stack.depth <= 0 || stack.depth >= kNavStackSize) return nullptr;
    return &stack.entries[stack.depth];
}

const NavEntry* nav_current(const NavStack& stack)
{
    if (stack.depth <= 0 || stack.depth >= kNavStackSize) return nullptr;
    return &stack.entries[stack.depth];
}

ReaderCore::~ReaderCore()
{
    view.document = nullptr;
    for (NavEntry& e : nav.entries) {
        doc_free(e.document);
        e.document = nullptr;
    }
    doc_free(info);
    info = nullptr;
    doc_free(failedPage);
    failedPage = nullptr;
    covers_free_pictures(covers);
}
