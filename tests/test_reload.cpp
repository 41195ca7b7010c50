// test_reload.cpp -- F5 on the sample issue: the archive opened again, the page shown reloaded
// where it was, and a damaged archive refused with the old one kept
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/document.h"
#include "display/display.h"
#include "harness.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/events.h"
#include "sprites/sprite.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// Every member of the archive the reader has open, as the maker's sources would give them.
std::vector<ArchiveMember> open_members()
{
    std::vector<ArchiveMember> members;
    for (int i = 0; i < disk_entry_count(); ++i) {
        ArchiveMember m{disk_entry_name(i), std::vector<std::uint8_t>(disk_entry_size(i))};
        if (!m.data.empty()) disk_read_entry(i, m.data.data());
        members.push_back(std::move(m));
    }
    return members;
}

void replace_text(std::vector<ArchiveMember>& members, const std::string& name, const std::string& from,
                  const std::string& to)
{
    for (ArchiveMember& m : members) {
        if (m.name != name) continue;
        std::string text(m.data.begin(), m.data.end());
        std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        m.data.assign(text.begin(), text.end());
    }
}

// As pack does: the new archive is written beside the old one and renamed over it, so that the
// reader's open archive stays whole until it opens the new one.
void repack(const ReaderHarness& reader, const std::vector<ArchiveMember>& members, bool damaged = false)
{
    const std::string path = reader.folder() + "/wirlo.res";
    write_archive(path + ".new", members);
    if (damaged) {
        std::FILE* f = std::fopen((path + ".new").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 30000, SEEK_SET);
        int c = std::fgetc(f);
        std::fseek(f, 30000, SEEK_SET);
        std::fputc(c ^ 0x5A, f);
        std::fclose(f);
    }
    std::filesystem::rename(path + ".new", path);
}

bool shown_text_has(ReaderHarness& reader, const char* word)
{
    const Document* doc = reader.run().view.document;
    for (const Item* item = doc ? doc->firstItem : nullptr; item; item = item->next)
        if (item->kind == 1 && std::string(item->text) == word) return true;
    return false;
}

// Points at the link to target on the page shown and clicks it.
void follow(ReaderHarness& reader, const char* target)
{
    int x = 0, y = 0;
    ASSERT_TRUE(harness_link_centre(reader.run(), harness_link_named(reader.run(), target), &x, &y)) << target;
    reader.move(x, y);
    reader.frames(2);
    reader.click(x, y);
    reader.frames(2);
    ASSERT_STREQ(nav_current(reader.run().nav)->path, target);
}

// Opens art_editor.bml from the contents and turns two pages on.
void read_on(ReaderHarness& reader)
{
    reader.frames(2);
    follow(reader, "art_editor.bml");
    for (int i = 0; i < 2; ++i) {
        reader.key(Key::PageDown);
        reader.frames(40);
    }
}

std::string log_of(const ReaderHarness& reader)
{
    return read_text_file(reader.folder() + "/wirlo.log");
}

}  // namespace

TEST(Reload, F5ShowsTheChangedPageAtTheSamePositionAndLayout)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    read_on(reader);
    const NavEntry before = *nav_current(reader.run().nav);
    ASSERT_EQ(before.twoColumns, 1);
    ASSERT_GT(before.columnOffset, 0);
    const int selected = reader.run().view.selectedLink;
    const Sprite* background = sprite_find(display_current(), "tlo0");
    ASSERT_TRUE(shown_text_has(reader, "evening,"));

    std::vector<ArchiveMember> members = open_members();
    replace_text(members, "art_editor.bml", "Good evening,", "Good morning,");
    repack(reader, members);
    reader.key(Key::F5);
    reader.frames(2);

    const NavEntry* after = nav_current(reader.run().nav);
    ASSERT_NE(after->document, nullptr);
    EXPECT_EQ(reader.run().view.document, after->document);
    EXPECT_STREQ(after->path, "art_editor.bml");
    EXPECT_TRUE(shown_text_has(reader, "morning,"));
    EXPECT_FALSE(shown_text_has(reader, "evening,"));
    EXPECT_EQ(after->twoColumns, before.twoColumns);
    EXPECT_EQ(after->columnOffset, before.columnOffset);
    EXPECT_EQ(reader.run().nav.depth, 2);
    EXPECT_EQ(reader.run().view.selectedLink, selected);
    EXPECT_EQ(sprite_find(display_current(), "tlo0"), background) << "the skin stays as loaded";
    EXPECT_EQ(view_notice(reader.run().view), nullptr);
    EXPECT_NE(log_of(reader).find("] virtual disk 'wirlo.res' reloaded\n"), std::string::npos);

    // A page that was missing shows "error.bml"; once it is in the archive, F5 shows the page.
    reader.key(Key::Escape);
    reader.frames(2);
    ASSERT_EQ(nav_open(reader.run(), "later.bml", NavMode::Push), 1);
    reader.frames(2);
    ASSERT_STREQ(nav_current(reader.run().nav)->path, "error.bml");
    members.push_back(member("later.bml", "<TITLE NAME=Later>\nwritten later\n"));
    repack(reader, members);
    reader.key(Key::F5);
    reader.frames(2);
    EXPECT_STREQ(nav_current(reader.run().nav)->path, "later.bml");
    EXPECT_TRUE(shown_text_has(reader, "written"));
    // Going back reloads the contents from the new archive too.
    reader.key(Key::Escape);
    reader.frames(2);
    EXPECT_STREQ(nav_current(reader.run().nav)->path, "index.bml");
}

TEST(Reload, F5WithADamagedArchiveKeepsTheOneLoadedAndSaysWhy)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    read_on(reader);
    const NavEntry before = *nav_current(reader.run().nav);
    const Document* shown = reader.run().view.document;

    std::vector<ArchiveMember> members = open_members();
    replace_text(members, "art_editor.bml", "Good evening,", "Good morning,");
    repack(reader, members, true);
    reader.key(Key::F5);
    reader.frames(2);

    EXPECT_EQ(reader.run().view.document, shown) << "the page shown is not even reloaded";
    EXPECT_TRUE(shown_text_has(reader, "evening,"));
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, before.columnOffset);
    ASSERT_NE(view_notice(reader.run().view), nullptr);
    EXPECT_STREQ(view_notice(reader.run().view), "wirlo.res not reloaded: CRC-32 trailer does not match");
    const std::string log = log_of(reader);
    EXPECT_NE(log.find("] virtual disk 'wirlo.res' not reloaded, the one loaded stays: "), std::string::npos) << log;
    EXPECT_NE(log.find("wirlo.res is damaged: CRC-32 trailer does not match\n"), std::string::npos) << log;

    // The archive loaded still serves every page.
    reader.key(Key::Escape);
    reader.frames(2);
    follow(reader, "art_music.bml");

    // Mended, the next F5 takes it and the title line is the page's again.
    repack(reader, members);
    reader.key(Key::F5);
    reader.frames(2);
    EXPECT_EQ(view_notice(reader.run().view), nullptr);
    EXPECT_STREQ(nav_current(reader.run().nav)->path, "art_music.bml");
    reader.key(Key::Escape);
    reader.frames(2);
    follow(reader, "art_editor.bml");
    EXPECT_TRUE(shown_text_has(reader, "morning,"));
}
