// search_dialog.cpp -- the modeless search dialog: its events turned into searches and openings
#include "setup/search_dialog.h"

#include <chrono>
#include <cstdio>

#include "base/cp1250.h"
#include "base/log.h"
#include "navigation/nav.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "setup/search.h"

namespace {

constexpr int kCommandSearch = 1;
constexpr int kCommandClose = 2;

// Process-wide: the one dialog window of the window system.
PlatformDialog* dialog = nullptr;

// The search and its results keep their text in Windows-1250, while the dialog's widgets are given
// UTF-8, so every list of lines passes through here on its way to the dialog.
std::vector<std::string> to_utf8(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) out.push_back(cp1250_to_utf8(line.c_str()));
    return out;
}

// Copies the three check boxes into the in-memory settings, so that whatever follows works on what
// the dialog shows at that moment.
void read_options()
{
    Settings& s = settings();
    platform_search_dialog_options(dialog, &s.bta, &s.btb, &s.btc);
}

// Reads the check boxes afresh, then writes each of bta, btb and btc as decimal text, "1" for 1.
void save_options()
{
    read_options();
    const Settings& s = settings();
    const struct {
        const char* name;
        int value;
    } options[] = {{"bta", s.bta}, {"btb", s.btb}, {"btc", s.btc}};
    for (const auto& o : options) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", o.value);
        settings_write(settings_store(), o.name, text);
    }
}

// Runs after every event that leaves the dialog open. Only a change is written back, to memory and
// to the widgets: with "by Author" 1, "by Content" 0 and "Whole Words" 1, btc becomes 2.
void couple_options()
{
    read_options();
    Settings& s = settings();
    SearchOptions o{s.bta, s.btb, s.btc};
    if (!search_couple_options(&o)) return;
    s.btc = o.btc;
    platform_search_dialog_set_options(dialog, o.bta, o.btb, o.btc);
}

// Hiding the system pointer again undoes the show in search_dialog_show. Clearing dialog ends the
// loop in search_dialog_turn and makes the next search_dialog_show build a new dialog.
void close_dialog(int saveOptions)
{
    if (saveOptions) save_options();
    if (settings().cursor == 1) platform_show_cursor(0);
    platform_dialog_destroy(dialog);
    dialog = nullptr;
}

// How often a long search lets the dialog show what it found and answer the window system.
constexpr auto kSearchShowEvery = std::chrono::milliseconds(40);

// The line count and the time of the last refresh; show_progress compares the search's progress
// with both.
struct SearchShown {
    std::size_t lines = 0;
    std::chrono::steady_clock::time_point at;
};

// Results appear as they are found; the events GTK takes meanwhile wait in the dialog's queue.
void show_progress(const std::vector<std::string>& lines, void* context)
{
    // Called after every parsed page. Within 40 ms of the last refresh it returns at once;
    // otherwise it redraws the list only when lines were added, pumps events either way, and
    // restarts the clock after the pump so the pump's own time is not counted.
    auto& shown = *static_cast<SearchShown*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now - shown.at < kSearchShowEvery) return;
    if (lines.size() != shown.lines) platform_search_dialog_set_lines(dialog, to_utf8(lines));
    platform_dialog_pump();
    shown = {lines.size(), std::chrono::steady_clock::now()};
}

// The list is emptied first so that old results are not shown while a long search runs. matchable,
// from the conversion, is passed on, so text with a character Windows-1250 lacks ends in the
// not-found line.
void search()
{
    read_options();
    std::string text;
    int matchable = utf8_to_cp1250(platform_search_dialog_text(dialog).c_str(), &text);
    const Settings& s = settings();
    platform_search_dialog_set_lines(dialog, {});
    SearchShown shown{0, std::chrono::steady_clock::now()};
    std::vector<std::string> lines =
        search_run(text.c_str(), matchable, SearchOptions{s.bta, s.btb, s.btc}, show_progress, &shown);
    platform_search_dialog_set_lines(dialog, to_utf8(lines));
}

// 1 when the event closed the dialog.
int handle(ReaderCore& reader, const DialogEvent& e)
{
    switch (e.command) {
    case kCommandSearch:
        search();
        return 0;
    case kCommandClose:
    case kDialogEscape:
        // Close and Escape keep the options; a window closed by the window system does not.
        close_dialog(1);
        return 1;
    case kDialogClosed:
        close_dialog(0);
        return 1;
    case kDialogRowActivated:
        // search_result_name gives null for a row that is not a result, such as the not-found
        // line, and the dialog then stays open.
        if (const char* name = search_result_name(e.row)) {
            // The dialog has no way up to the reader's top: a page that fails ends the run here.
            nav_open(reader, name, NavMode::Push);
            close_dialog(1);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

// settings_read_int leaves a missing value as it is, so on a first run the in-memory defaults
// stand.
void read_stored_options()
{
    Settings& s = settings();
    settings_read_int(settings_store(), "bta", &s.bta);
    settings_read_int(settings_store(), "btb", &s.btb);
    settings_read_int(settings_store(), "btc", &s.btc);
}

}  // namespace

int search_dialog_show(PlatformWindow* owner)
{
    // A second call raises the open dialog without rereading the stored options.
    if (dialog) {
        platform_dialog_present(dialog);
        return 1;
    }
    if (!platform_dialogs_available()) {
        log_write("[%s] no display for the search dialog\n", log_time_stamp());
        return 0;
    }
    read_stored_options();
    const Settings& s = settings();
    SearchDialogForm form;
    form.title = "Search";
    form.searchText = "Search";
    form.searchCommand = kCommandSearch;
    form.closeText = "Close";
    form.closeCommand = kCommandClose;
    form.authorText = "by Author";
    form.contentText = "by Content";
    form.wholeWordsText = "Whole Words";
    form.author = s.bta;
    form.content = s.btb;
    form.wholeWords = s.btc;
    form.lines = to_utf8(search_result_lines());
    dialog = platform_search_dialog_open(owner, form);
    if (!dialog) return 0;
    // The skin's cursor is drawn only over the pages; the dialog needs the system pointer.
    if (s.cursor == 1) platform_show_cursor(1);
    return 1;
}

void search_dialog_turn(ReaderCore& reader)
{
    // The pump comes first, so that events the window system holds reach the dialog's queue before
    // it is read.
    platform_dialog_pump();
    DialogEvent e;
    // handle may destroy the dialog, so the loop tests it each time and returns before
    // couple_options could reach a closed dialog.
    while (dialog && platform_dialog_next_event(dialog, &e)) {
        if (handle(reader, e)) return;
        couple_options();
    }
}

int search_dialog_open()
{
    return dialog != nullptr;
}

void search_dialog_destroy()
{
    // Neither the options are saved nor the system pointer hidden.
    if (!dialog) return;
    platform_dialog_destroy(dialog);
    dialog = nullptr;
}
