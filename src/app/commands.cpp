// commands.cpp -- what each key and panel button does
#include "app/commands.h"

#include <cstring>

#include "app/reader.h"
#include "app/screenshot.h"
#include "app/startup.h"
#include "base/document.h"
#include "base/failure.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/export.h"
#include "documents/layout.h"
#include "effects/focus.h"
#include "navigation/moves.h"
#include "navigation/nav.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "setup/search_dialog.h"
#include "sprites/skin.h"

namespace {

bool scroll_runs(const Reader& r)
{
    return r.view.scrollFramesLeft != 0;
}

bool transition_runs(const Reader& r)
{
    return r.transition.transitionRunning != 0;
}

// A second press (not the first one held) of Q or Escape, or the window's close, while the back
// cover shows: the user has seen enough, and the rest of the cover would look like a hang.
// True when the closing covers run, whether or not the run ends now.
bool leave_at_once_when_closing(const Reader& r)
{
    if (!covers_closing(r.covers)) return false;
    if (!r.input.keyRepeat) platform_post_quit(0);
    return true;
}

void page_forward(Reader& r)
{
    view_forward(r, kMovePage);
}

void page_back(Reader& r)
{
    view_backward(r, kMovePage);
}

void line_forward(Reader& r)
{
    view_forward(r, kMoveLine);
}

void line_back(Reader& r)
{
    view_backward(r, kMoveLine);
}

void to_the_end(Reader& r)
{
    view_forward(r, kMoveEnd);
}

void to_the_start(Reader& r)
{
    view_backward(r, kMoveEnd);
}

// A page that cannot be opened ends the run from here.
void open_target(Reader& r, const char* target)
{
    Failure failure;
    nav_open(r, target, NavMode::Push, &failure);
    reader_end_on(failure);
}

// Enter: the selected link is followed only while it is visible.
void follow_selected_link(Reader& r)
{
    PageView& view = r.view;
    const NavEntry* entry = nav_current(r.nav);
    const Document* doc = view.document;
    if (!doc || !entry) return;
    int column = view.selectedColumn == 1 ? 1 : 0;
    int link;
    if (entry->twoColumns) {
        if (view.firstLink[column] == -1) return;
        link = view.firstLink[column] + view.selectedLink;
        if (link < view.firstLink[column] || link > view.lastLink[column]) return;
    } else {
        link = view.selectedLink;
        if (link < view.firstLink[0] || link > view.lastLink[0]) return;
    }
    if (link < 0 || link >= doc->linkCount) return;
    view.scrollFramesLeft = 0;
    open_target(r, doc->links[link].target);
}

void open_help(Reader& r)
{
    open_target(r, "help.bml");
}

void open_music(Reader& r)
{
    open_target(r, "music.bml");
}

// The shown page is loaded again and laid out in the other format; the format is switched in
// memory only.
void switch_columns(Reader& r)
{
    NavEntry* entry = nav_current(r.nav);
    PageView& view = r.view;
    Display* d = display_current();
    if (entry && entry->document && entry->document->twoColumnsPossible == 1 && d) {
        view.lastFocusedLink = -1;
        view_reset_focus(view);
        focus_set_active(0);
        char path[kNavPathSize];
        std::memcpy(path, entry->path, sizeof path);
        view.document = nullptr;
        doc_free(entry->document);
        entry->document = nullptr;
        view_reset_caches(view);
        Document* doc = doc_load(path);
        entry->document = doc;
        view.document = doc;
        Settings& s = settings();
        s.format = s.format ? 0 : 1;
        Failure failure;
        const int twoColumns = page_open(doc, s.format == 1 ? PageLayout::TwoColumns : PageLayout::OneColumn, &failure);
        reader_end_on(failure);
        if (doc) entry->twoColumns = twoColumns;
    }
    r.input.f1Armed = false;
    view_select_first_link(view);
    view_update_link_ranges(view);
    view_reset_focus(view);
    focus_set_active(0);
}

// F1 acts once per press: a held key repeats, and only a key's release arms it again.
void switch_columns_once(Reader& r)
{
    if (r.input.f1Armed) switch_columns(r);
}

void export_shown_article(Reader& r)
{
    const NavEntry* entry = nav_current(r.nav);
    if (!entry) return;
    // A text file that could not be written (a full disk, a link in its place) is named; one
    // written is named in the title line, where it went.
    ExportReport report{};
    if (export_article(entry->document, &report)) {
        char file[kDiskNameSize];
        if (export_file_name(entry->document->name, file, sizeof file))
            view_flash_notice(r.view, ("saved as " + export_folder_path() + "/" + file).c_str());
    } else if (report.failedArticle[0]) {
        platform_message_box(report.message, "Wirlo engine", kMessageBoxError);
    }
}

void reload(Reader& r)
{
    reader_reload(r);
}

void open_search(Reader& r)
{
    if (covers_showing(r.covers)) return;
    Display* d = display_current();
    if (search_dialog_show(d ? d->window : nullptr)) r.pointer.dialogOpen = 1;
}

// Going back while the back cover shows (Escape, Backspace, Alt+Left) is asking a second time
// to leave: the run ends at once.
void go_back_or_leave(Reader& r)
{
    if (!leave_at_once_when_closing(r)) command_go_back(r);
}

void save_screenshot(Reader& r)
{
    if (!r.input.shotArmed) return;
    r.input.shotArmed = false;
    screenshot_save(r);
}

// "menu": back to the first page, unless a page turn runs.
void first_page(Reader& r)
{
    if (transition_runs(r)) return;
    while (r.nav.depth > 1) {
        Failure failure;
        const bool back = nav_back(r, &failure);
        reader_end_on(failure);
        if (!back) break;
    }
}

// Keys in the order README.md and the manual page list them.
constexpr Command kCommands[] = {
    {.name = "page forward", .keys = {Key::PageDown, Key::Right}, .button = "right", .run = page_forward},
    {.name = "page back", .keys = {Key::PageUp, Key::Left}, .button = "left", .run = page_back},
    // The panel's arrows scroll from the press; held, they keep scrolling.
    {.name = "line forward", .keys = {Key::Down}, .button = "down", .moment = PanelMoment::Press, .run = line_forward},
    {.name = "line back", .keys = {Key::Up}, .button = "up", .moment = PanelMoment::Press, .run = line_back},
    {.name = "to the end", .keys = {Key::End}, .run = to_the_end},
    {.name = "to the start", .keys = {Key::Home}, .run = to_the_start},
    {.name = "follow the selected link", .keys = {Key::Return}, .run = follow_selected_link},
    {.name = "go back", .keys = {Key::Escape, Key::Backspace, Key::AltLeft}, .run = go_back_or_leave},
    {.name = "help page", .keys = {Key::H}, .button = "help", .run = open_help},
    {.name = "music page", .keys = {Key::M}, .button = "music", .run = open_music},
    {.name = "one or two columns", .keys = {Key::F1}, .run = switch_columns_once},
    {.name = "export the article", .keys = {Key::F2}, .run = export_shown_article},
    {.name = "reload the issue", .keys = {Key::F5}, .run = reload},
    {.name = "search", .keys = {Key::F7}, .run = open_search},
    {.name = "save a screenshot", .keys = {Key::PrintScreen, Key::F12}, .run = save_screenshot},
    // "exit" with the covers on is finished by the window procedure (see command_quit_or_close).
    {.name = "quit", .keys = {Key::Q}, .button = "exit", .run = command_quit_or_close},
    {.name = "first page", .button = "menu", .run = first_page},
};

// The skin's numbered music buttons, "music01" to "music08": the module the skin names for the
// number, when it names one. Their number is not fixed by a row, so they are read here.
bool run_music_button(Reader& r, const char* name)
{
    if (std::strncmp(name, "music0", 6) != 0 || name[6] < '1' || name[6] > '8' || name[7]) return false;
    const char* file = skin_music_file(name[6] - '0');
    if (file && *file) open_target(r, file);
    return true;
}

}  // namespace

std::span<const Command> command_table()
{
    return kCommands;
}

int command_run_key(Reader& reader, Key key)
{
    if (key == Key::NoKey) return 0;
    for (const Command& c : kCommands)
        for (Key k : c.keys)
            if (k == key) {
                c.run(reader);
                return 1;
            }
    return 0;
}

int command_run_button(Reader& reader, const char* button, PanelMoment moment)
{
    if (!button) return 0;
    for (const Command& c : kCommands)
        if (c.button && c.moment == moment && std::strcmp(c.button, button) == 0) {
            c.run(reader);
            return 1;
        }
    return moment == PanelMoment::Release && run_music_button(reader, button);
}

void command_go_back(Reader& r)
{
    if (scroll_runs(r) || transition_runs(r)) return;
    view_reset_focus(r.view);
    Failure failure;
    nav_back(r, &failure);
    reader_end_on(failure);
}

// Without covers the reader quits at once; with them the back cover blends in and dissolves
// to black first, and the covers post the quit. While the covers run (opening or closing)
// nothing happens.
void command_quit_or_close(Reader& r)
{
    if (settings().covers == 0) {
        platform_post_quit(0);
        return;
    }
    if (leave_at_once_when_closing(r)) return;
    if (covers_start_closing(r.covers)) r.pointer.cursorFadeOn = 0;
}
