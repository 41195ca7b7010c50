// test_commands.cpp -- the command table against itself and against the key lists of README.md
// and the manual page
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "app/commands.h"
#include "harness.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

std::string source_file(const char* path)
{
    return read_text_file(std::string(WIRLO_SOURCE_DIR) + "/" + path);
}

// The text from the line starting with `from` up to the next line starting with `to`.
std::string section(const std::string& text, const std::string& from, const std::string& to)
{
    std::size_t start = text.find("\n" + from);
    if (start == std::string::npos) return "";
    std::size_t end = text.find("\n" + to, start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool is_word_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// 1 when name stands in text as a whole word (or words).
bool names(const std::string& text, const std::string& name)
{
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        bool before = at == 0 || !is_word_char(text[at - 1]);
        bool after = at + name.size() >= text.size() || !is_word_char(text[at + name.size()]);
        if (before && after) return true;
    }
    return false;
}

// The README's keyboard item, with the keys of two words taken out, so that "Up" is not found
// in "Page Up".
std::string readme_keyboard_words(const std::string& keyboard)
{
    std::string words = keyboard;
    for (const char* two : {"Page Up", "Page Down"})
        for (std::size_t at = words.find(two); at != std::string::npos; at = words.find(two))
            words.replace(at, std::strlen(two), "#");
    return words;
}

// The names the manual page's KEYS section sets in bold: `.BR "Page Down" ", " Right` gives
// "Page Down" and "Right".
std::set<std::string> man_key_names(const std::string& keys)
{
    std::set<std::string> found;
    std::istringstream lines(keys);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0) continue;
        line = line.substr(line.find(' ') + 1);
        for (std::size_t at; (at = line.find("\\%")) != std::string::npos;) line.erase(at, 2);
        std::size_t i = 0;
        while (i < line.size()) {
            if (line[i] == ' ') {
                ++i;
                continue;
            }
            std::string token;
            if (line[i] == '"') {
                std::size_t close = line.find('"', i + 1);
                token = line.substr(i + 1, close - i - 1);
                i = close == std::string::npos ? line.size() : close + 1;
            } else {
                std::size_t space = line.find(' ', i);
                token = line.substr(i, space - i);
                i = space == std::string::npos ? line.size() : space;
            }
            if (token.find_first_not_of(", ") != std::string::npos) found.insert(token);
        }
    }
    return found;
}

std::set<std::string> table_key_names()
{
    std::set<std::string> keys;
    for (const Command& c : command_table())
        for (Key k : c.keys)
            if (k != Key::NoKey) keys.insert(event_key_name(k));
    return keys;
}

// The key column of a help page's keyboard table: the text after the SECTION of each row
// (`<PAGE START=3 END=28><SECTION NAME="#k1">Page Down`), one cell a line.
std::string help_key_cells(const std::string& page)
{
    std::string cells;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
        const std::size_t row = line.find("<SECTION NAME=\"#k");
        const std::size_t end = row == std::string::npos ? row : line.find('>', row);
        if (end != std::string::npos) cells += line.substr(end + 1) + "\n";
    }
    return cells;
}

}  // namespace

TEST(Commands, EachKeyAndEachPanelMomentGivesOneCommand)
{
    std::set<Key> keys;
    std::set<std::string> buttons;
    for (const Command& c : command_table()) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.run, nullptr);
        EXPECT_TRUE(c.keys[0] != Key::NoKey || c.button) << "neither a key nor a button gives it";
        for (Key k : c.keys)
            if (k != Key::NoKey) {
                EXPECT_TRUE(keys.insert(k).second) << event_key_name(k) << " is in two rows";
                EXPECT_STRNE(event_key_name(k), "");
            }
        if (c.button) {
            std::string at = std::string(c.button) + (c.moment == PanelMoment::Press ? " pressed" : " released");
            EXPECT_TRUE(buttons.insert(at).second) << at << " is in two rows";
        }
    }
    // The platform keeps Alt+Enter and F11 for the window and full screen.
    EXPECT_EQ(keys.count(Key::F11), 0u);
}

TEST(Commands, TheReadmeAndTheManualPageListEveryKey)
{
    std::string readme = source_file("README.md");
    std::string keyboard = section(readme, "- Keyboard:", "- ");
    ASSERT_FALSE(keyboard.empty()) << "README.md has no \"- Keyboard:\" item under Controls";
    std::string words = readme_keyboard_words(keyboard);

    std::string man = source_file("data/man/wirlo.1");
    std::set<std::string> manKeys = man_key_names(section(man, ".SH KEYS", ".SH "));
    ASSERT_FALSE(manKeys.empty()) << "wirlo.1 has no KEYS section";

    for (const std::string& key : table_key_names()) {
        bool twoWords = key.find(' ') != std::string::npos;
        EXPECT_TRUE(names(twoWords ? keyboard : words, key)) << key << " is missing from README.md's keyboard item";
        EXPECT_EQ(manKeys.count(key), 1u) << key << " is missing from the KEYS section of wirlo.1";
    }
    // And the manual page lists no key that does nothing: only the table's and the platform's.
    std::set<std::string> known = table_key_names();
    known.insert({"Alt+Enter", "F11"});
    for (const std::string& key : manKeys) EXPECT_EQ(known.count(key), 1u) << "wirlo.1 lists " << key;
}

TEST(Commands, TheHelpPagesListEveryKey)
{
    std::set<std::string> keys = table_key_names();
    keys.insert({"Alt+Enter", "F11"});
    for (const char* path : {"issue/pages/help.bml", "issue/template/help.bml"}) {
        SCOPED_TRACE(path);
        const std::string cells = help_key_cells(source_file(path));
        ASSERT_FALSE(cells.empty()) << "no rows of the keyboard table";
        const std::string words = readme_keyboard_words(cells);
        for (const std::string& key : keys)
            EXPECT_TRUE(names(key.find(' ') != std::string::npos ? cells : words, key))
                << key << " is not in the table";
    }
}

namespace {

// Opens art_music.bml from the contents as a click would.
void open_article(ReaderHarness& reader)
{
    reader.frames(2);
    ASSERT_EQ(nav_open(reader.run(), "art_music.bml", NavMode::Push), 1);
    reader.frames(40);
    ASSERT_EQ(reader.run().nav.depth, 2);
}

}  // namespace

// Backspace and Alt+Left go back as Escape does, as in a browser; Left alone still turns a
// page. The Alt+Left comes through the platform as a real key press would.
TEST(CommandsInTheReader, BackspaceAndAltLeftGoBack)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    for (bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "Alt+Left" : "Backspace");
        open_article(reader);
        if (alt) {
            platform_test_key_event(1, Key::Left, 1, 0);
            platform_test_key_event(0, Key::Left, 1, 0);
            reader.dispatch();
        } else {
            reader.key(Key::Backspace);
        }
        reader.frames(40);
        EXPECT_EQ(reader.run().nav.depth, 1);
        EXPECT_STREQ(nav_current(reader.run().nav)->path, "index.bml");
    }
    open_article(reader);
    platform_test_key_event(1, Key::Left, 0, 0);
    platform_test_key_event(0, Key::Left, 0, 0);
    reader.dispatch();
    reader.frames(40);
    EXPECT_EQ(reader.run().nav.depth, 2) << "Left without Alt is a page back";
}

// With the covers on, Q shows the back cover; a second Q or Escape (or the window's close)
// while it shows ends the run at once. The first press held down keeps the cover.
TEST(CommandsInTheReader, LeavingIsQuickWhenAskedTwice)
{
    const Event held{.kind = EventKind::KeyDown, .key = Key::Q, .repeat = true};
    const Event close{.kind = EventKind::Close};
    for (const Event& second : {Event{.kind = EventKind::KeyDown, .key = Key::Q},
                                Event{.kind = EventKind::KeyDown, .key = Key::Escape}, close}) {
        SCOPED_TRACE(second.kind == EventKind::Close ? "close" : event_key_name(second.key));
        HarnessSettings s;
        s.covers = 1;
        ReaderHarness reader(s);
        ASSERT_TRUE(reader.started());
        reader.frames(300);  // the opening covers
        reader.key(Key::Q);
        reader.frames(5);
        EXPECT_TRUE(reader.running()) << "one press keeps the cover";
        platform_post_event(held);
        reader.frames(5);
        EXPECT_TRUE(reader.running()) << "a held Q is not a second press";
        platform_post_event(second);
        reader.frames(1);
        EXPECT_FALSE(reader.running());
        EXPECT_EQ(reader.stop(), 0);
    }
    // Q alone lets the back cover run its course.
    HarnessSettings s;
    s.covers = 1;
    ReaderHarness reader(s);
    reader.frames(300);
    reader.key(Key::Q);
    reader.frames(200);
    EXPECT_TRUE(reader.running()) << "the back cover still shows";
}

// Every action says what it did: F2 where the text file went, a tune asked for in silence why.
TEST(CommandsInTheReader, F2AndASilentTuneSayWhatHappened)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader);
    reader.key(Key::F2);
    const std::string saved = "saved as " + std::filesystem::current_path().string() + "/Articles/art_music.txt";
    ASSERT_NE(view_notice(reader.run().view), nullptr);
    EXPECT_EQ(view_notice(reader.run().view), saved);
    EXPECT_TRUE(std::filesystem::exists("Articles/art_music.txt"));
    reader.frames(kNoticeFrontFrames);
    EXPECT_EQ(view_notice(reader.run().view), nullptr) << "said for a few seconds";

    // The stored music is Silence here; without a device it is off for this run only.
    EXPECT_EQ(nav_open(reader.run(), "nocturne.xm", NavMode::Push), 0);
    EXPECT_STREQ(view_notice(reader.run().view), "music is off: choose a sound quality in the setup dialog");
    settings_music_off_for_run();
    EXPECT_EQ(nav_open(reader.run(), "nocturne.xm", NavMode::Push), 0);
    EXPECT_STREQ(view_notice(reader.run().view), kNoAudioNotice);
}

// The first time a run is shown full screen, at start or by F11, the title line says how back.
TEST(CommandsInTheReader, FullScreenSaysOnceHowToGetBackToAWindow)
{
    const char* hint = "full screen: Alt+Enter or F11 switch back to a window";
    {
        HarnessSettings s;
        s.mode = 2;
        ReaderHarness reader(s);
        ASSERT_TRUE(reader.started());
        ASSERT_TRUE(platform_window_full_screen(reader.run().window));
        EXPECT_STREQ(view_notice(reader.run().view), hint);
    }
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    EXPECT_EQ(view_notice(reader.run().view), nullptr);
    for (int i = 0; i < 3; ++i) {
        platform_test_key_event(1, Key::F11, 0, 0);
        platform_test_key_event(0, Key::F11, 0, 0);
        reader.frames(2);
        if (i == 0) {
            ASSERT_TRUE(platform_window_full_screen(reader.run().window));
            EXPECT_STREQ(view_notice(reader.run().view), hint);
            reader.frames(kNoticeFrontFrames);
        }
    }
    EXPECT_EQ(view_notice(reader.run().view), nullptr) << "said once a run";
}
