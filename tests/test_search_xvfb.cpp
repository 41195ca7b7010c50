// test_search_xvfb.cpp -- the GTK search dialog under Xvfb, used from the keyboard alone
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "xvfb_support.h"

namespace {

constexpr int kSearch = 1;
constexpr int kClose = 2;

// Runs GTK's events until an event of the dialog's arrives (or seconds pass); it, or command 0.
DialogEvent next_event(PlatformDialog* dialog, double seconds)
{
    DialogEvent e;
    poll(seconds, [&] {
        platform_dialog_pump();
        while (platform_dialog_next_event(dialog, &e))
            if (e.command != kDialogChanged) return true;
        e = DialogEvent{};
        return false;
    });
    return e;
}

// Inside the X server: the dialog is found by its title, typed into and left by the keyboard.
void run_session()
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    platform_dialogs_use_module_folder(WIRLO_BINARY_DIR);
    ASSERT_EQ(platform_dialogs_available(), 1) << "GTK did not start under Xvfb";
    SearchDialogForm form;
    form.title = "Search";
    form.searchText = "Search";
    form.searchCommand = kSearch;
    form.closeText = "Close";
    form.closeCommand = kClose;
    form.authorText = "by Author";
    form.contentText = "by Content";
    form.wholeWordsText = "Whole Words";
    form.lines = {"first result", "second result", "third result"};
    PlatformDialog* dialog = platform_search_dialog_open(nullptr, form);
    ASSERT_NE(dialog, nullptr);
    std::string window;
    poll(20, [&] {
        platform_dialog_pump();
        window = visible_window("Search");
        return !window.empty();
    });
    ASSERT_FALSE(window.empty()) << "no window titled Search";
    std::string name;
    x_call("xdotool getwindowname " + window, &name);
    EXPECT_EQ(name, "Search\n");
    auto keys = [&](const std::string& what) {
        EXPECT_EQ(x_call("xdotool windowfocus --sync " + window + " key --delay 50 " + what), 0) << what;
    };

    // Enter in the text box searches.
    keys("w o r d Return");
    DialogEvent e = next_event(dialog, 10);
    EXPECT_EQ(e.command, kSearch);
    EXPECT_EQ(platform_search_dialog_text(dialog), "word");

    // Down goes into the list, on its first line; Down again the next; Enter opens it.
    keys("Down Down Return");
    e = next_event(dialog, 10);
    EXPECT_EQ(e.command, kDialogRowActivated);
    EXPECT_EQ(e.row, 1);

    // Up moves to the line above; Enter opens it, and searches nothing.
    keys("Up Return");
    e = next_event(dialog, 10);
    EXPECT_EQ(e.command, kDialogRowActivated);
    EXPECT_EQ(e.row, 0);

    keys("Escape");
    EXPECT_EQ(next_event(dialog, 10).command, kDialogEscape);
    platform_dialog_destroy(dialog);

    // With an empty list Down stays in the text box, where Enter searches.
    form.lines.clear();
    dialog = platform_search_dialog_open(nullptr, form);
    ASSERT_NE(dialog, nullptr);
    poll(20, [&] {
        platform_dialog_pump();
        window = visible_window("Search");
        return !window.empty();
    });
    keys("Down Return");
    EXPECT_EQ(next_event(dialog, 10).command, kSearch);
    platform_dialog_destroy(dialog);
}

}  // namespace

TEST(SearchDialogXvfb, DownEntersTheListAndEnterOpensTheLine)
{
    if (xvfb_session_folder()) {
        run_session();
        return;
    }
    if (!xvfb_tools_present()) GTEST_SKIP() << "no Xvfb tools";
    TempDir dir;
    std::string out;
    int status = run_test_in_xvfb("SearchDialogXvfb.DownEntersTheListAndEnterOpensTheLine", dir.path(), &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}
