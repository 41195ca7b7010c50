// test_settings.cpp -- the settings store over its file: first run, readings, damaged files
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/log.h"
#include "platform/presentation.h"
#include "platform/settings_file.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// Each test points XDG_CONFIG_HOME at its own temporary folder, so the settings file is
// dir/config/wirlo5/settings.ini. Both the platform layer and the settings module are reset before
// and after every test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable is set before the resets; the first test checks that
        // platform_settings_path() then equals this path.
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        platform_settings_reset();
        settings_reset();
        path = dir.path() + "/config/wirlo5/settings.ini";
    }
    void TearDown() override
    {
        // The store that settings_start opened is closed before settings_reset clears the module's
        // state.
        settings_close(settings_store());
        settings_reset();
        platform_settings_reset();
    }
    void write_file(const std::string& text)
    {
        std::filesystem::create_directories(dir.path() + "/config/wirlo5");
        write_text_file(path, text);
    }
    std::string value(const char* name)
    {
        // Reads one key of the wirlo5 group straight through the platform layer rather than the
        // settings module. A missing key comes back as an empty string.
        char buffer[100];
        platform_settings_read(kSettingsKey, name, buffer, sizeof buffer);
        return buffer;
    }
    TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(SettingsTest, FirstRunWritesTheDefaultsAndTheSecondRunNothing)
{
    EXPECT_STREQ(platform_settings_path(), path.c_str());
    // settings_start returns 1 on a first run, when it writes the defaults, and 0 when the group
    // is already there.
    EXPECT_EQ(settings_start(), 1);
    const char* names[] = {"panel",  "format", "music",   "mode", "cursor", "sleep",
                           "pagefx", "covers", "history", "bta",  "btc",    "btb"};
    const char* expected[] = {"0", "1", "2", "2", "1", "2000", "1", "1", "1", "1", "2", "0"};
    // Names and defaults pair by index; for example "sleep" is the sixth name and expects "2000".
    for (int i = 0; i < 12; ++i) EXPECT_EQ(value(names[i]), expected[i]) << names[i];
    std::string text = read_text_file(path);
    EXPECT_NE(text.find("[wirlo5]"), std::string::npos);
    // "panel=" coming before "history=" shows that the keys are written in a fixed order.
    EXPECT_LT(text.find("panel="), text.find("history=")) << "saved in order";

    settings_close(settings_store());
    // A hand-added comment line is appended; a second start must leave the file unchanged byte for
    // byte, comment included.
    write_file(text + "# mine\n");
    EXPECT_EQ(settings_start(), 0);
    EXPECT_EQ(read_text_file(path), text + "# mine\n") << "a second run writes nothing";
}

TEST_F(SettingsTest, ReadsConvertLikeAtoi)
{
    // Each value is malformed in its own way: "12abc" reads as 12, "abc" and an empty value read
    // as 0, "-3" reads as -3, and music is absent.
    write_file("[wirlo5]\nsleep=12abc\nmode=abc\npanel=\nformat=-3\n");
    SettingsStore* store = settings_open();
    ASSERT_EQ(settings_open_key(store, kSettingsKey), 1);
    struct Case {
        const char* name;
        int found;
        int value;
    } cases[] = {{"sleep", 1, 12}, {"mode", 1, 0}, {"panel", 1, 0}, {"format", 1, -3}, {"music", 0, 77}};
    for (const Case& c : cases) {
        int v = 77;
        EXPECT_EQ(settings_read_int(store, c.name, &v), c.found) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
    char buffer[100] = "junk";
    // A missing key still makes settings_read return 1 with an empty string, while a null store
    // returns 0.
    EXPECT_EQ(settings_read(store, "missing", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(settings_read(nullptr, "sleep", buffer, sizeof buffer), 0);

    settings_load(store);
    EXPECT_EQ(settings().sleep, 12);
    EXPECT_EQ(settings().mode, 0);
    EXPECT_EQ(settings().music, 2) << "a missing value keeps its default";
    EXPECT_EQ(settings().scale, 0);
}

// "scale" is set by hand: read with the nine, never written by a save, not on the first run.
TEST_F(SettingsTest, AHandSetScaleIsReadAndLeftAsItIs)
{
    // settings_load reads scale, but settings_save does not write it. After scale is set to 5 and
    // saved, the file still says 3.
    write_file("[wirlo5]\nscale=3\nmode=1\n");
    SettingsStore* store = settings_open();
    ASSERT_EQ(settings_open_key(store, kSettingsKey), 1);
    settings_load(store);
    EXPECT_EQ(settings().scale, 3);
    EXPECT_EQ(settings().mode, 1);
    settings().scale = 5;
    settings_save();
    EXPECT_EQ(value("scale"), "3");
    settings_close(store);
    settings_reset();
    // With the file removed, settings_start is a first run, and the defaults it writes contain no
    // scale key.
    std::filesystem::remove(path);
    settings_start();
    EXPECT_EQ(read_text_file(path).find("scale"), std::string::npos);
}

// The hand-set settings take their words as well as numbers.
TEST_F(SettingsTest, HandSetScaleAndScreenshotScaleTakeTheirWords)
{
    // Words match without regard to case ("FIT" gives kScaleFit), "raw" gives 0, numbers pass
    // through, and an unknown word such as "fits" gives 0.
    struct Case {
        const char* file;
        int scale, screenshotScale;
    } cases[] = {
        {"scale=fit\nscreenshotscale=shown\n", kScaleFit, kScreenshotShown},
        {"scale=FIT\nscreenshotscale=raw\n", kScaleFit, 0},
        {"scale=2\nscreenshotscale=1\n", 2, 1},
        {"scale=fits\n", 0, 0},
    };
    for (const Case& c : cases) {
        // Reset for each case, so nothing read in an earlier case can carry into the next.
        settings_reset();
        write_file(std::string("[wirlo5]\n") + c.file);
        SettingsStore* store = settings_open();
        ASSERT_EQ(settings_open_key(store, kSettingsKey), 1);
        settings_load(store);
        EXPECT_EQ(settings().scale, c.scale) << c.file;
        EXPECT_EQ(settings().screenshotScale, c.screenshotScale) << c.file;
        settings_close(store);
    }
}

TEST_F(SettingsTest, WritesKeepTheRestOfTheFile)
{
    write_file("# hand-made\n[other]\nx=1\n[wirlo5]\nmode=3\n");
    SettingsStore* store = settings_open();
    ASSERT_EQ(settings_open_key(store, kSettingsKey), 1);
    EXPECT_EQ(settings_write(store, "btc", "1"), 1);
    // The store was opened but never loaded, so settings() still holds the defaults. The save
    // writes music=0 and mode's default 2 over the file's 3.
    settings().music = 0;
    EXPECT_EQ(settings_save(), 1);
    std::string text = read_text_file(path);
    // The comment line and the other group survive the rewrite.
    EXPECT_NE(text.find("# hand-made"), std::string::npos);
    EXPECT_NE(text.find("[other]\nx=1"), std::string::npos);
    EXPECT_EQ(value("btc"), "1");
    EXPECT_EQ(value("music"), "0");
    EXPECT_EQ(value("mode"), "2") << "save writes the in-memory value";
}

TEST_F(SettingsTest, DamagedOrGrouplessFileIsAFirstRunAndIsKept)
{
    // Text with no [wirlo5] group and a control byte, so it reads as a damaged file.
    const std::string damaged = "this is not\nan ini file [\x01\n";
    write_file(damaged);
    EXPECT_EQ(platform_settings_group_exists(kSettingsKey), 0);
    EXPECT_EQ(value("mode"), "");
    // A file without the group counts as a first run. The old text is copied to path + ".bad"
    // before the defaults are written.
    EXPECT_EQ(settings_start(), 1);
    EXPECT_EQ(read_text_file(path + ".bad"), damaged);
    EXPECT_EQ(value("sleep"), "2000");
    settings_close(settings_store());

    // A well-formed file with only another group is a first run too, and that group stays in the
    // rewritten file.
    write_file("[elsewhere]\nmode=1\n");
    EXPECT_EQ(settings_start(), 1);
    EXPECT_NE(read_text_file(path).find("[elsewhere]"), std::string::npos);
    EXPECT_EQ(value("mode"), "2");
}

TEST_F(SettingsTest, NullStoreAndUnwritableFolder)
{
    // Every call on a null store returns 0; settings_close is given null as well.
    EXPECT_EQ(settings_open_key(nullptr, kSettingsKey), 0);
    EXPECT_EQ(settings_create_key(nullptr, kSettingsKey), 0);
    EXPECT_EQ(settings_write(nullptr, "a", "1"), 0);
    settings_close(nullptr);
    // A settings path that is a folder is never read, moved or replaced.
    std::filesystem::create_directories(path);
    // With a folder at the settings path, start still reports a first run.
    EXPECT_EQ(settings_start(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(SettingsTest, AFailedSaveIsLoggedAndTheValuesStayInMemory)
{
    // A plain file where the settings folder should be: nothing can be saved.
    write_text_file(dir.path() + "/config", "not a folder");
    // The log is opened first, so the save failure is recorded in the file.
    ASSERT_EQ(log_open((dir.path() + "/wirlo.log").c_str()), 1);
    settings().pagefx = 0;
    // settings_save returns 1 even though nothing could be written; the failure shows only in the
    // log.
    EXPECT_EQ(settings_save(), 1);
    log_close();
    EXPECT_EQ(settings().pagefx, 0);
    std::string log = read_text_file(dir.path() + "/wirlo.log");
    EXPECT_NE(log.find("] settings could not be saved to '" + path + "'\n"), std::string::npos) << log;
}

// No audio device at start: music is off for the run, and a save made meanwhile (the custom
// cursor switched off, "Save and Run") keeps the user's stored choice.
TEST_F(SettingsTest, MusicOffForOneRunKeepsTheStoredChoiceThroughSaves)
{
    // The full group is present, so start is not a first run and the stored music is 3.
    write_file("[wirlo5]\npanel=0\nformat=1\nmusic=3\nmode=0\ncursor=1\nsleep=2000\npagefx=1\ncovers=1\nhistory=1\n");
    EXPECT_EQ(settings_start(), 0);
    settings_load(settings_store());
    EXPECT_EQ(settings_music_off_this_run(), 0);
    // settings_music_off_for_run sets music to 0 in memory but remembers the stored 3. A save
    // writes that 3 back, while other changes such as cursor=0 are written as they stand.
    settings_music_off_for_run();
    settings_music_off_for_run();  // twice changes nothing: the stored 3 is not forgotten
    EXPECT_EQ(settings().music, 0);
    EXPECT_EQ(settings_music_off_this_run(), 1);
    settings().cursor = 0;
    settings_save();
    EXPECT_EQ(value("music"), "3");
    EXPECT_EQ(value("cursor"), "0");
    // Starting over forgets the run's switch-off; the store goes with the old state.
    settings_close(settings_store());
    settings_reset();
    // After settings_reset, the run's switch-off is cleared.
    EXPECT_EQ(settings_music_off_this_run(), 0);
}
