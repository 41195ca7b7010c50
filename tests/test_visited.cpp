// test_visited.cpp -- the VisitedList: loading "history.log", adding, saving it back
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>
#include <csignal>

#include <filesystem>
#include <string>

#include "base/document.h"
#include "base/memory.h"
#include "documents/visited.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// Each test runs in a fresh TempDir, and the tests write and read history.log through dir.file, so
// that folder is where the list is loaded from and saved to. TearDown forgets the loaded list and
// closes any archive, so the next test starts with no list, as WithoutAListNothingIsVisited
// expects.
class VisitedTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        visited_reset();
        disk_close();
    }
    TempDir dir;
};

}  // namespace

// Before visited_load there is no list at all: visited_add is dropped, visited_contains keeps
// answering 0, and visited_save returns 0 without creating the file.
TEST_F(VisitedTest, WithoutAListNothingIsVisited)
{
    EXPECT_EQ(visited_contains("index.bml"), 0);
    visited_add("index.bml");
    EXPECT_EQ(visited_contains("index.bml"), 0);
    EXPECT_EQ(visited_save(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("history.log")));
}

// A missing history.log is not a failure: the load returns 1 with an empty list, and a null name
// counts as not visited.
TEST_F(VisitedTest, MissingFileGivesAnEmptyList)
{
    ASSERT_EQ(visited_load(), 1);
    EXPECT_EQ(visited_list()->first, nullptr);
    EXPECT_EQ(visited_contains(nullptr), 0);
}

TEST_F(VisitedTest, LongNamesRoundTripOneNamePerCrLfLine)
{
    // Allocations still outstanding before the test. This is compared after visited_free, so
    // loading, adding, saving, the reload that takes the first list's place, and the free must
    // together return every block.
    int balance = mem_alloc_count() - mem_free_count();
    // Names of 200 characters, one of them with a folder part, so a whole long name has to come
    // back from the file intact.
    std::string a(200, 'a'), b = "news/" + std::string(195, 'b');
    ASSERT_EQ(visited_load(), 1);
    visited_add(a.c_str());
    visited_add(b.c_str());
    visited_add("index.bml");
    EXPECT_EQ(visited_contains(a.c_str()), 1);
    // The lookup compares case exactly, so "INDEX.BML" does not match the stored "index.bml".
    EXPECT_EQ(visited_contains("INDEX.BML"), 0);
    ASSERT_EQ(visited_save(), 1);
    // Names are written in the order they were added, one per line, each ended by CR LF.
    EXPECT_EQ(read_text_file(dir.file("history.log")), a + "\r\n" + b + "\r\n" + "index.bml\r\n");

    ASSERT_EQ(visited_load(), 1);
    EXPECT_EQ(visited_contains(a.c_str()), 1);
    EXPECT_EQ(visited_contains(b.c_str()), 1);
    EXPECT_EQ(visited_contains("index.bml"), 1);
    // Saving the reloaded list gives the same bytes again, so a load keeps the order and adds
    // nothing.
    ASSERT_EQ(visited_save(), 1);
    EXPECT_EQ(read_text_file(dir.file("history.log")), a + "\r\n" + b + "\r\n" + "index.bml\r\n");
    visited_free();
    EXPECT_EQ(mem_alloc_count() - mem_free_count(), balance) << "the list leaks nothing";
    // Only history.log may remain in the folder afterwards, so any temporary used while saving is
    // gone.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "history.log") << "no temporary file is left behind";
}

TEST_F(VisitedTest, FileIsReadLikeAnyBmlText)
{
    // The file is parsed as BML text. A space separates names as a line end does, a bare LF ends a
    // line like CR LF, and the entity &amp; is read as &.
    write_text_file(dir.file("history.log"), "a.bml b.bml\r\nfish&amp;chips.bml\n");
    ASSERT_EQ(visited_load(), 1);
    EXPECT_EQ(visited_contains("a.bml"), 1);
    EXPECT_EQ(visited_contains("b.bml"), 1);
    EXPECT_EQ(visited_contains("fish&chips.bml"), 1);
}

// The folder's file is the one written at exit: an archive member of that name must not
// replace what the user has read. The member is read only when the folder has no file.
TEST_F(VisitedTest, FolderFileIsPreferredToAnArchiveMember)
{
    // The folder has no history.log here, so the load falls back to the archive member of that
    // name.
    write_archive(dir.file("wirlo.res"), {member("history.log", "from.bml\r\n\n")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    ASSERT_EQ(visited_load(), 1);
    EXPECT_EQ(visited_contains("from.bml"), 1);
    visited_add("read.bml");
    // The save goes to the folder, not into the archive, and writes the whole list, both the
    // member's name and the new one.
    ASSERT_EQ(visited_save(), 1);

    ASSERT_EQ(visited_load(), 1);
    EXPECT_EQ(visited_contains("from.bml"), 1);
    EXPECT_EQ(visited_contains("read.bml"), 1) << "the next run remembers what was read";

    // Once the folder holds its own file, the member is no longer read: from.bml drops out of the
    // list.
    write_text_file(dir.file("history.log"), "loose.bml\r\n");
    ASSERT_EQ(visited_load(), 1);
    EXPECT_EQ(visited_contains("loose.bml"), 1);
    EXPECT_EQ(visited_contains("from.bml"), 0);
}

// A save ended by kill -9 leaves its temporary file; the next save removes it, and only files
// of our own pattern whose process is gone.
TEST_F(VisitedTest, NextSaveRemovesStaleTemporaries)
{
    // A temporary named with the pid of the test's parent, a process that is running, in the
    // pattern history.log.PID.N.tmp.
    const std::string live = "history.log." + std::to_string(getppid()) + ".0.tmp";
    // Pids this large should belong to no running process, so both files count as left behind by a
    // save that died.
    const char* stale[] = {"history.log.999999999.0.tmp", "history.log.2147483646.17.tmp"};
    // None of these fits the pattern: a .bak, a single number before .tmp, a pid that is not a
    // number, and an unrelated file.
    const char* kept[] = {"history.log.bak", "history.log.12.tmp", "history.log.x.0.tmp", "notes.txt"};
    for (const char* name : stale) write_text_file(dir.file(name), "partial");
    for (const char* name : kept) write_text_file(dir.file(name), "other");
    write_text_file(dir.file(live), "a save under way");
    ASSERT_EQ(visited_load(), 1);
    visited_add("a.bml");
    ASSERT_EQ(visited_save(), 1);
    for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.file(live))) << "another running reader's save stays";
    EXPECT_EQ(read_text_file(dir.file("history.log")), "a.bml\r\n");
}

TEST_F(VisitedTest, FailedSaveLeavesTheOldHistoryWhole)
{
    write_text_file(dir.file("history.log"), "old.bml\r\n");
    ASSERT_EQ(visited_load(), 1);
    // A 100-character name makes the saved text longer than the 16-byte limit set below.
    visited_add(std::string(100, 'n').c_str());
    // A file size limit stands in for a full disk: the write fails part way.
    struct rlimit previous;
    getrlimit(RLIMIT_FSIZE, &previous);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
    // makes the write fail with an error instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = previous;
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    int saved = visited_save();
    // The limit and the handler are restored at once, so the checks and later tests write files
    // normally.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(saved, 0);
    // The old file is unchanged and no partial file remains, so the new text never went into
    // history.log itself.
    EXPECT_EQ(read_text_file(dir.file("history.log")), "old.bml\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "history.log") << "the partial file is removed";
}

TEST_F(VisitedTest, AnotherFolderKeepsTheHistoryWhileTheIssueFolderStaysUntouched)
{
    std::filesystem::create_directories(dir.file("state"));
    write_text_file(dir.file("state/history.log"), "art_city.bml\r\n");
    // After visited_set_folder, both load and save use state/history.log, and the test folder
    // never gets a history.log.
    visited_set_folder(dir.file("state").c_str());
    ASSERT_EQ(visited_load(), 1);
    EXPECT_EQ(visited_contains("art_city.bml"), 1);
    visited_add("index.bml");
    EXPECT_EQ(visited_save(), 1);
    EXPECT_EQ(read_text_file(dir.file("state/history.log")), "art_city.bml\r\nindex.bml\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("history.log")));
    // Back in the current folder, the history there is a separate one.
    visited_set_folder(nullptr);
    ASSERT_EQ(visited_load(), 1);
    EXPECT_EQ(visited_contains("art_city.bml"), 0);
}
