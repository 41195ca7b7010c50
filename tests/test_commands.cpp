// test_commands.cpp -- the command table against itself and against the key lists of README.md
// and the manual page
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "app/commands.h"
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
