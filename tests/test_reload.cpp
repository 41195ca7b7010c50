// test_reload.cpp -- F5, and a new archive put in place, on the sample issue: the archive opened
// again, the page shown reloaded where it was, and a damaged archive refused with the old one kept
#include <gtest/gtest.h>

#include <chrono>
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
    // Said in the title line for a few seconds, then the title is the page's again.
    EXPECT_STREQ(view_notice(reader.run().view), "wirlo.res reloaded");
    reader.frames(kNoticeFrontFrames);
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

    // The archive loaded still serves every page. The failure stays in front of a link's
    // description for a few seconds, then the description shows over it; it stays until replaced.
    reader.key(Key::Escape);
    reader.frames(2);
    int x = 0, y = 0;
    ASSERT_TRUE(harness_link_centre(reader.run(), harness_link_named(reader.run(), "art_music.bml"), &x, &y));
    reader.move(x, y);
    reader.frames(2);
    EXPECT_FALSE(reader.run().view.statusShown) << "the description hides the failure";
    reader.frames(kNoticeFrontFrames);
    EXPECT_TRUE(reader.run().view.statusShown);
    EXPECT_STREQ(view_notice(reader.run().view), "wirlo.res not reloaded: CRC-32 trailer does not match");
    follow(reader, "art_music.bml");

    // Mended, the next F5 takes it and the title line is the page's again.
    repack(reader, members);
    reader.key(Key::F5);
    reader.frames(2);
    EXPECT_STREQ(view_notice(reader.run().view), "wirlo.res reloaded");
    EXPECT_STREQ(nav_current(reader.run().nav)->path, "art_music.bml");
    reader.key(Key::Escape);
    reader.frames(2);
    follow(reader, "art_editor.bml");
    EXPECT_TRUE(shown_text_has(reader, "morning,"));
}

namespace {

// The members as a maker's folder (in the archive's order, for pack's --order) packed by the
// real wirlo-disk pack into the reader's own wirlo.res, as pack --watch does after a save.
void pack_into_reader(const ReaderHarness& reader, const std::vector<ArchiveMember>& members)
{
    const std::string source = reader.folder() + "/src";
    std::filesystem::remove_all(source);
    std::filesystem::create_directories(source);
    std::string order;
    for (const ArchiveMember& m : members) {
        write_text_file(source + "/" + m.name, std::string(m.data.begin(), m.data.end()));
        order += m.name + "\n";
    }
    write_text_file(reader.folder() + "/order.txt", order);
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " pack " + source + " -o " + reader.folder() + "/wirlo.res --raw" +
                              " --order " + reader.folder() + "/order.txt 2>&1",
                          &out),
              0)
        << out;
}

// Runs frames until done() holds or a second has passed since the archive was put in place,
// the deadline for a reload; the frames run as fast as they can.
template <typename Done>
bool within_a_second(ReaderHarness& reader, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done() && std::chrono::steady_clock::now() < deadline) reader.frames(1);
    return done();
}

}  // namespace

// No key: the archive packed again under the running reader is read as F5 reads it, and the
// page stays where it was; a damaged one is refused with the reason in the title line, and
// one written in place rather than renamed is taken once it is closed.
TEST(Reload, ANewArchiveIsReloadedByItselfWhereThePageWas)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    read_on(reader);
    const NavEntry before = *nav_current(reader.run().nav);
    ASSERT_EQ(before.twoColumns, 1);
    ASSERT_GT(before.columnOffset, 0);
    const int selected = reader.run().view.selectedLink;

    std::vector<ArchiveMember> members = open_members();
    replace_text(members, "art_editor.bml", "Good evening,", "Good Ahoy,");
    pack_into_reader(reader, members);
    ASSERT_TRUE(within_a_second(reader, [&] { return shown_text_has(reader, "Ahoy,"); }));
    const NavEntry* after = nav_current(reader.run().nav);
    EXPECT_STREQ(after->path, "art_editor.bml");
    EXPECT_EQ(after->twoColumns, before.twoColumns);
    EXPECT_EQ(after->columnOffset, before.columnOffset);
    EXPECT_EQ(reader.run().nav.depth, 2);
    EXPECT_EQ(reader.run().view.selectedLink, selected);
    EXPECT_STREQ(view_notice(reader.run().view), "wirlo.res reloaded");
    std::string log = log_of(reader);
    EXPECT_NE(log.find("] 'wirlo.res' was replaced: reloading it as F5 does\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] virtual disk 'wirlo.res' reloaded\n"), std::string::npos) << log;

    const Document* shown = reader.run().view.document;
    repack(reader, members, true);
    const std::string refused = "wirlo.res not reloaded: CRC-32 trailer does not match";
    ASSERT_TRUE(within_a_second(reader, [&] {
        const char* notice = view_notice(reader.run().view);
        return notice && notice == refused;
    }));
    EXPECT_EQ(reader.run().view.document, shown);
    EXPECT_TRUE(shown_text_has(reader, "Ahoy,"));

    // Copied over in place: taken when the writer closes it.
    replace_text(members, "art_editor.bml", "Good Ahoy,", "Good Howdy,");
    write_archive(reader.folder() + "/next.res", members);
    std::filesystem::copy_file(reader.folder() + "/next.res", reader.folder() + "/wirlo.res",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(within_a_second(reader, [&] { return shown_text_has(reader, "Howdy,"); }));
    EXPECT_STREQ(view_notice(reader.run().view), "wirlo.res reloaded");
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, before.columnOffset);

    // Other files of the folder (the maker's sources, the reader's own log) reload nothing.
    auto reloads = [&] {
        const std::string text = log_of(reader);
        int n = 0;
        for (std::size_t at = text.find("was replaced"); at != std::string::npos;
             at = text.find("was replaced", at + 1))
            ++n;
        return n;
    };
    const int reloadsBefore = reloads();
    write_text_file(reader.folder() + "/wirlo.res.txt", "not the archive\n");
    std::filesystem::rename(reader.folder() + "/wirlo.res.txt", reader.folder() + "/notes.res");
    reader.frames(5);
    EXPECT_EQ(reloads(), reloadsBefore);
}
