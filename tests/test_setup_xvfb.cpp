// test_setup_xvfb.cpp -- the real GTK setup dialog under Xvfb: it shows, its buttons act, "Run" starts the reader
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/reader.h"
#include "app/startup.h"
#include "platform/dialog.h"
#include "platform/settings_file.h"
#include "settings/settings.h"
#include "setup/setup_dialog.h"
#include "xvfb_support.h"

namespace fs = std::filesystem;

namespace {

// What the hook does once the dialog is on screen: the labels it clicks, in order.
std::vector<std::string> clicks;
std::string shownTexts;
bool windowSeen = false;
int timesShown = 0;

std::string dialogClass;  // the dialog's WM_CLASS as xprop gives it

// The X class of the window named name, as xprop gives it ("" when there is none).
std::string window_class(const char* name)
{
    const std::string window = visible_window(name);
    std::string found;
    if (window.empty() || x_call("xprop -id " + window + " WM_CLASS", &found) != 0) return "";
    return found;
}

void drive_dialog(PlatformDialog* dialog)
{
    ++timesShown;
    windowSeen = !visible_window(kSetupDialogCaption).empty();
    dialogClass = window_class(kSetupDialogCaption);
    shownTexts = platform_dialog_texts(dialog);
    for (const std::string& label : clicks) EXPECT_EQ(platform_dialog_click(dialog, label.c_str()), 1) << label;
}

const char* kStored =
    "[wirlo5]\npanel=0\nformat=1\nmusic=0\nmode=0\ncursor=1\nsleep=2000\npagefx=1\ncovers=0\nhistory=1\n"
    "bta=1\nbtb=0\nbtc=2\n";

void fresh_settings(const std::string& folder)
{
    write_text_file(folder + "/config/wirlo5/settings.ini", kStored);
    platform_settings_reset();
    settings_reset();
}

std::string stored_mode()
{
    char mode[100];
    platform_settings_read(kSettingsKey, "mode", mode, sizeof mode);
    return mode;
}

// Inside the X server, in folder with the sample issue.
void run_session(const std::string& folder)
{
    ASSERT_EQ(chdir(folder.c_str()), 0);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ASSERT_EQ(platform_dialogs_available(), 1) << "GTK did not start under Xvfb";
    platform_dialog_set_shown_hook(drive_dialog);

    // "Exit" ends start-up with status 0 before any window.
    fresh_settings(folder);
    clicks = {"Exit"};
    int status = -1;
    EXPECT_EQ(reader_start(*std::make_unique<Reader>(), "", &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(windowSeen) << "the dialog's window was not visible";
    const char* expected[] = {" Panel: ",
                              "1",
                              "2",
                              "Cursor",
                              "Hardware",
                              "Software",
                              "Sleep Time",
                              "Default Formating",
                              "1 column",
                              "2 columns",
                              "Screen Mode",
                              "Windowed",
                              "8 bpp",
                              "16 bpp",
                              "32 bpp",
                              "sound quality",
                              "Silence",
                              "Medium",
                              "Good",
                              "Very Good",
                              "Effect",
                              "None",
                              "Crunch",
                              "Covers",
                              "No",
                              "Yes",
                              "History",
                              "No",
                              "Yes",
                              "Extract Articles",
                              "Save and Run",
                              "Run",
                              "Exit"};
    for (const char* text : expected)
        EXPECT_NE(shownTexts.find(std::string(text) + "\n"), std::string::npos) << text << " in\n" << shownTexts;
    std::string log = read_text_file(folder + "/wirlo.log");
    EXPECT_EQ(log.find("creating window"), std::string::npos) << log;

    // The real radio buttons are read: "8 bpp" with "Save and Run" stores 1.
    fresh_settings(folder);
    settings_start();
    clicks = {"8 bpp", "Save and Run"};
    EXPECT_EQ(setup_dialog_show(), kSetupGoesOn);
    EXPECT_EQ(stored_mode(), "1");
    settings_close(settings_store());

    // "Run" after a change starts the reader with the stored values and writes nothing.
    fresh_settings(folder);
    clicks = {"32 bpp", "Run"};
    windowSeen = false;
    auto changed = std::make_unique<Reader>();
    ASSERT_EQ(reader_start(*changed, "", &status), 1);
    EXPECT_TRUE(windowSeen);
    // One program on the desktop: the dialog and the magazine's window share their class.
    EXPECT_NE(dialogClass, "");
    std::string readerClass;
    EXPECT_TRUE(poll(5.0, [&] {
        reader_turn(*changed);
        readerClass = window_class("DWirlo");
        return !readerClass.empty();
    }));
    EXPECT_EQ(readerClass, dialogClass);
    EXPECT_EQ(read_text_file(folder + "/config/wirlo5/settings.ini"), kStored);
    EXPECT_EQ(settings().mode, 0);
    for (int i = 0; i < 10; ++i) reader_turn(*changed);
    EXPECT_EQ(reader_stop(*changed), 0);
    log = read_text_file(folder + "/wirlo.log");
    EXPECT_NE(log.find("] creating window\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] setting up surfaces\n"), std::string::npos) << "windowed, as stored:\n" << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    // "--run" starts the reader with the stored values and never shows the dialog (which,
    // left open here, would wait for a click forever).
    fresh_settings(folder);
    clicks = {"Exit"};
    timesShown = 0;
    StartupOptions run;
    run.skipSetupDialog = 1;
    auto skipping = std::make_unique<Reader>(run);
    ASSERT_EQ(reader_start(*skipping, "", &status), 1);
    EXPECT_EQ(timesShown, 0);
    EXPECT_EQ(settings().covers, 0) << "the stored value, not the first-run default";
    for (int i = 0; i < 10; ++i) reader_turn(*skipping);
    EXPECT_EQ(reader_stop(*skipping), 0);
    EXPECT_EQ(read_text_file(folder + "/config/wirlo5/settings.ini"), kStored);

    // "--first-run-setup" (the desktop entry's): with no settings stored yet the dialog shows
    // all the same, and once they are stored the run starts at once.
    fs::remove(folder + "/config/wirlo5/settings.ini");
    platform_settings_reset();
    settings_reset();
    clicks = {"Exit"};
    timesShown = 0;
    run.firstRunSetup = 1;
    EXPECT_EQ(reader_start(*std::make_unique<Reader>(run), "", &status), 0);
    EXPECT_EQ(timesShown, 1);
    fresh_settings(folder);
    timesShown = 0;
    auto later = std::make_unique<Reader>(run);
    ASSERT_EQ(reader_start(*later, "", &status), 1);
    EXPECT_EQ(timesShown, 0);
    EXPECT_EQ(reader_stop(*later), 0);
    platform_dialog_set_shown_hook(nullptr);
}

}  // namespace

TEST(SetupDialogUnderXvfb, ShowsItsControlsAndItsButtonsAct)
{
    WIRLO_XVFB_TEST_OPENING(run_session);
    TempDir dir;
    fs::copy_file(issue, "wirlo.res");
    fs::create_directories("config/wirlo5");
    std::string out;
    int status = run_test_in_xvfb("SetupDialogUnderXvfb.ShowsItsControlsAndItsButtonsAct", dir.path(), &out);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}
