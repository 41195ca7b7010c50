// test_setup_dialog.cpp -- the setup dialog's rules without GTK: opening, the four commands
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/log.h"
#include "platform/settings_file.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "setup/setup_dialog.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// Hold the text and caption of the last message box, as passed to record_box once it is installed
// as the platform's message-box hook; the third argument is ignored.
std::string boxText, boxCaption;

void record_box(const char* text, const char* caption, int)
{
    boxText = text;
    boxCaption = caption;
}

// A store holding these values, opened as start-up opens it.
class SetupDialogTest : public ::testing::Test {
protected:
    // The same isolation as the settings tests. TearDown also clears the message-box hook and
    // closes the archive, which the extract test sets up.
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        platform_settings_reset();
        settings_reset();
        path = dir.file("config/wirlo5/settings.ini");
    }
    void TearDown() override
    {
        settings_close(settings_store());
        settings_reset();
        platform_settings_reset();
        platform_set_message_box_hook(nullptr);
        disk_close();
    }
    void store(const std::string& values)
    {
        std::filesystem::create_directories(dir.file("config/wirlo5"));
        // Every stored file ends with bta, btb and btc after the given values. settings_start then
        // settings_load follow, as at start-up.
        write_text_file(path, "[wirlo5]\n" + values + "bta=1\nbtb=0\nbtc=2\n");
        settings_start();
        settings_load(settings_store());
    }
    std::string stored(const char* name)
    {
        char buffer[100];
        platform_settings_read(kSettingsKey, name, buffer, sizeof buffer);
        return buffer;
    }
    TempDir dir;
    std::string path;
};

// The nine values equal the defaults that a first run writes.
const char* kStored = "panel=0\nformat=1\nmusic=2\nmode=2\ncursor=1\nsleep=2000\npagefx=1\ncovers=1\nhistory=1\n";

}  // namespace

TEST_F(SetupDialogTest, OpeningChecksTheButtonOfEachStoredValueAndNoneForAValueWithoutOne)
{
    struct Case {
        const char* line;
        SetupGroup group;
        int checked;
        const char* label;
    };
    // checked is the index of the button whose value equals the stored one. A value with no button
    // (mode=7, music=5, pagefx=-1) gives -1 and no label; music=3 gives button 3, "Very Good".
    const Case cases[] = {
        {"mode=2\n", kGroupMode, 2, "16 bpp"},       {"mode=0\n", kGroupMode, 0, "Windowed"},
        {"mode=7\n", kGroupMode, -1, nullptr},       {"music=5\n", kGroupMusic, -1, nullptr},
        {"music=3\n", kGroupMusic, 3, "Very Good"},  {"panel=1\n", kGroupPanel, 1, "2"},
        {"cursor=0\n", kGroupCursor, 0, "Hardware"}, {"format=0\n", kGroupFormat, 0, "1 column"},
        {"pagefx=-1\n", kGroupPagefx, -1, nullptr},  {"history=0\n", kGroupHistory, 0, "No"},
    };
    for (const Case& c : cases) {
        settings_close(settings_store());
        settings_reset();
        // The later line of a key wins in the file.
        store(std::string(kStored) + c.line);
        SetupDialogForm form = setup_form(settings());
        EXPECT_EQ(form.groups[c.group].checked, c.checked) << c.line;
        if (c.label) {
            EXPECT_STREQ(form.groups[c.group].buttons[c.checked], c.label) << c.line;
        }
    }
}

TEST_F(SetupDialogTest, TheFormCarriesTheDialogsTextsAndTheSleepTime)
{
    store(std::string(kStored) + "sleep=abc\n");
    SetupDialogForm form = setup_form(settings());
    EXPECT_STREQ(form.caption, "Wirlo #5 - Setup");
    // The sleep box shows the stored integer, so "abc", read as 0, shows "0".
    EXPECT_EQ(form.sleepText, "0") << "a sleep of \"abc\" reads as 0";
    const char* titles[] = {" Panel: ", "Cursor", "Default Formating", "Screen Mode", "sound quality", "Effect",
                            "Covers",   "History"};
    // Titles are listed in SetupGroup order, one for each of the eight groups.
    for (int g = 0; g < kSetupGroupCount; ++g) EXPECT_STREQ(form.groups[g].title, titles[g]);
    EXPECT_STREQ(form.sleepLabel, "Sleep Time");
    EXPECT_EQ(form.sleepGroup, kGroupCursor);
    ASSERT_EQ(form.buttonCount, 4);
    EXPECT_STREQ(form.buttons[0].text, "Save and Run");
    EXPECT_EQ(form.buttons[0].isDefault, 1);
    EXPECT_STREQ(form.buttons[1].text, "Run");
    EXPECT_STREQ(form.buttons[2].text, "Exit");
    EXPECT_STREQ(form.buttons[3].text, "Extract Articles");
}

TEST_F(SetupDialogTest, SaveAndRunStoresTheChosenModeAndChoosingAgainStoresItAgain)
{
    store(kStored);
    SetupDialogForm form = setup_form(settings());
    ASSERT_EQ(form.groups[kGroupMode].checked, 2);
    // The button index is the value stored: index 1 saves mode=1.
    form.groups[kGroupMode].checked = 1;  // "8 bpp"
    EXPECT_EQ(setup_command(kSetupSaveAndRun, form), kSetupGoesOn);
    EXPECT_EQ(stored("mode"), "1");
    EXPECT_EQ(settings().mode, 1) << "start-up goes on with the saved values";
    form.groups[kGroupMode].checked = 2;  // "16 bpp"
    // Choosing again and saving again overwrites the earlier choice.
    EXPECT_EQ(setup_command(kSetupSaveAndRun, form), kSetupGoesOn);
    EXPECT_EQ(stored("mode"), "2");
}

TEST_F(SetupDialogTest, SaveAndRunKeepsAGroupWithNothingCheckedAndReadsTheSleepBox)
{
    struct Case {
        const char* sleepText;
        const char* storedSleep;
    };
    // The sleep box is parsed as a number: empty gives 0, leading zeros are dropped, and a value
    // past the int range is stored as 2147483647.
    const Case cases[] = {{"", "0"}, {"1500", "1500"}, {"007", "7"}, {"99999999999", "2147483647"}};
    for (const Case& c : cases) {
        settings_close(settings_store());
        settings_reset();
        store(std::string(kStored) + "music=5\n");
        SetupDialogForm form = setup_form(settings());
        // music=5 has no button, so nothing is checked. The save writes the 5 back instead of a
        // button's value.
        ASSERT_EQ(form.groups[kGroupMusic].checked, -1);
        form.sleepText = c.sleepText;
        EXPECT_EQ(setup_command(kSetupSaveAndRun, form), kSetupGoesOn);
        EXPECT_EQ(stored("sleep"), c.storedSleep) << "box \"" << c.sleepText << "\"";
        EXPECT_EQ(stored("music"), "5") << "a value without a button is stored again";
    }
}

TEST_F(SetupDialogTest, RunGoesOnWithTheStoredValuesAndWritesNothing)
{
    store(kStored);
    const std::string before = read_text_file(path);
    SetupDialogForm form = setup_form(settings());
    // The form is changed, but Run must ignore it: memory and file keep the stored values.
    form.groups[kGroupMode].checked = 3;
    form.groups[kGroupCovers].checked = 0;
    form.sleepText = "5";
    EXPECT_EQ(setup_command(kSetupRun, form), kSetupGoesOn);
    EXPECT_EQ(settings().mode, 2);
    EXPECT_EQ(settings().covers, 1);
    EXPECT_EQ(settings().sleep, 2000);
    EXPECT_EQ(read_text_file(path), before);
}

TEST_F(SetupDialogTest, ExitClosingAndEscape)
{
    store(kStored);
    const std::string before = read_text_file(path);
    SetupDialogForm form = setup_form(settings());
    form.groups[kGroupMode].checked = 1;
    // Exit and closing the window end setup, while Escape keeps the dialog open. None of the three
    // writes anything.
    EXPECT_EQ(setup_command(kSetupExit, form), kSetupEnds);
    EXPECT_EQ(setup_command(kDialogClosed, form), kSetupEnds);
    EXPECT_EQ(setup_command(kDialogEscape, form), kSetupStaysOpen);
    EXPECT_EQ(read_text_file(path), before);
    EXPECT_EQ(settings().mode, 2);
}

TEST_F(SetupDialogTest, ExtractArticlesWritesThemSaysDoneAndStaysOpen)
{
    // The archive holds one .bml page and one other member; only the page is extracted as a .txt.
    write_archive("wirlo.res",
                  {member("art_one.bml", "<TITLE NAME=\"One\">\nSome words here.\n"), member("pic.bmp", "not a page")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    store(kStored);
    platform_set_message_box_hook(record_box);
    SetupDialogForm form = setup_form(settings());
    // Extract returns kSetupStaysOpen so another command can follow.
    EXPECT_EQ(setup_command(kSetupExtract, form), kSetupStaysOpen);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Articles/art_one.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Articles/pic.txt")));
    // "Done!" says where they went.
    EXPECT_EQ(boxText, "Done!\nThe articles are in " + std::filesystem::current_path().string() + "/Articles/");
    EXPECT_EQ(boxCaption, "Wirlo engine");
    EXPECT_EQ(setup_command(kSetupRun, form), kSetupGoesOn) << "a later Run starts normally";
    // A file that cannot be written (here a link in its place) is named instead of "Done!".
    std::filesystem::remove(dir.file("Articles/art_one.txt"));
    // A symbolic link in place of the written file makes the next extract report that member and
    // path in the box instead of "Done!".
    std::filesystem::create_symlink("elsewhere", dir.file("Articles/art_one.txt"));
    EXPECT_EQ(setup_command(kSetupExtract, form), kSetupStaysOpen);
    EXPECT_EQ(boxText,
              "Could not write the article 'art_one.bml' to Articles/art_one.txt: the file is a symbolic link");
}

TEST_F(SetupDialogTest, WithoutADisplayTheDialogActsAsRunWithOneLogLine)
{
    // The dummy SDL video driver gives no display, so setup_dialog_show opens no dialog and
    // returns kSetupGoesOn, as Run would.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    log_open(dir.file("wirlo.log").c_str());
    store(std::string(kStored) + "mode=0\n");
    settings().mode = 3;  // the dialog reads the store again when it opens
    EXPECT_EQ(setup_dialog_show(), kSetupGoesOn);
    // mode is 0 again because the store was read anew; the file's later mode=0 line overrides the
    // earlier mode=2.
    EXPECT_EQ(settings().mode, 0);
    log_close();
    std::string log = read_text_file(dir.file("wirlo.log"));
    EXPECT_NE(log.find("] no display for the setup dialog, running with the stored settings\n"), std::string::npos)
        << log;
    // Exactly one newline means that line is the only one written to the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}
