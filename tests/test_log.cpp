// test_log.cpp -- the diagnostic log's bytes and the fatal-error exit
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "base/exit_path.h"
#include "base/log.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

const std::regex kStamp("\\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\]");

}  // namespace

// Opening a log that already exists starts it empty. Writes are printf-style and add no stamp or
// newline of their own. A line split over two writes therefore joins, and a write without a
// trailing newline runs straight into the next one.
TEST(Log, WritesExactlyTheFormattedBytesAndTruncatesOnReopen)
{
    TempDir dir;
    ASSERT_EQ(log_open("wirlo.log"), 1);
    log_write("first run\n");
    log_close();

    // Reopening the same name must drop "first run": the text expected below holds none of it.
    ASSERT_EQ(log_open("wirlo.log"), 1);
    log_write("[%s] initializing BASS sound system ", "12:00:00");
    log_write("at 22050Hz\n");
    log_write("[%s] not enought free vram, crunch effect disabled!", "12:00:01");
    log_write("[%s] next\n", "12:00:02");
    log_close();
    EXPECT_EQ(read_text_file("wirlo.log"),
              "[12:00:00] initializing BASS sound system at 22050Hz\n"
              "[12:00:01] not enought free vram, crunch effect disabled![12:00:02] next\n");
}

// A run that dies keeps every line written before it: each write reaches the file at once.
TEST(Log, EveryWriteReachesTheFileAtOnce)
{
    TempDir dir;
    ASSERT_EQ(log_open("wirlo.log"), 1);
    log_write("[%s] initializing BASS sound system ", "12:00:00");
    EXPECT_EQ(read_text_file("wirlo.log"), "[12:00:00] initializing BASS sound system ");
    log_write("at 22050Hz\n");
    EXPECT_EQ(read_text_file("wirlo.log"), "[12:00:00] initializing BASS sound system at 22050Hz\n");
    log_close();
}

// A link planted in the log's place is replaced by a regular file; its target is untouched.
TEST(Log, ALinkInTheLogsPlaceIsNeverWrittenThrough)
{
    TempDir dir;
    write_text_file("precious.txt", "keep me");
    // The link is made under the log's own name. log_open must put a regular file in its place
    // instead of following it, as the three checks after log_close show.
    std::filesystem::create_symlink("precious.txt", "wirlo.log");
    ASSERT_EQ(log_open("wirlo.log"), 1);
    log_write("line\n");
    log_close();
    EXPECT_EQ(read_text_file("precious.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink("wirlo.log"));
    EXPECT_EQ(read_text_file("wirlo.log"), "line\n");
}

// Pushes go a, b, c, b, d. The second push of b moves it to the top, and d is dropped, which
// leaves a, c, b. Running newest first gives "bca". The run empties the list, so a second run adds
// nothing.
TEST(ExitPath, RunsNewestFirstEachOnceAndDropsWhatWasClosed)
{
    // Static so that the capture-free lambdas can reach it. Cleared because static storage
    // outlives one run of the test.
    static std::string order;
    order.clear();
    exit_path_push([] { order += "a"; });
    ExitStep b = [] { order += "b"; };
    exit_path_push(b);
    exit_path_push([] { order += "c"; });
    exit_path_push(b);  // pushed again: moves to the top, still runs once
    ExitStep dropped = [] { order += "d"; };
    exit_path_push(dropped);
    exit_path_drop(dropped);
    exit_path_run();
    EXPECT_EQ(order, "bca");
    EXPECT_EQ(exit_path_size(), 0);
    exit_path_run();
    EXPECT_EQ(order, "bca");
}

TEST(Log, TimeStampIsTwentyFourHourClock)
{
    // The stamp comes back without brackets; they are added here so kStamp can check it.
    std::string stamp = std::string("[") + log_time_stamp() + "]";
    EXPECT_TRUE(std::regex_match(stamp, kStamp)) << stamp;
}

TEST(Log, ARunWithoutALogChangesNothingElse)
{
    TempDir dir;
    // The folder does not exist, so opening fails with 0 and leaves no log open. The write and
    // close that follow must still be callable with no log.
    EXPECT_EQ(log_open("no/such/folder/wirlo.log"), 0);
    EXPECT_EQ(log_is_open(), 0);
    log_write("[%s] lost\n", log_time_stamp());
    log_close();
}

TEST(LogDeathTest, FatalErrorWritesTheErrorLineAndExitsWithOne)
{
    TempDir dir;
    write_archive("wirlo.res", {member("a.bml", "x\n")});
    // The block runs in a child process that must end with exit code 1; the empty pattern accepts
    // any error output.
    EXPECT_EXIT(
        {
            log_open("wirlo.log");
            disk_open("wirlo.res");
            log_write("before\n");
            fatal_error(nullptr, "Can't load SDL ! [%s] - file not found", "100% sure");
        },
        ::testing::ExitedWithCode(1), "");
    // The parent reads the file the child left behind.
    std::string text = read_text_file("wirlo.log");
    std::smatch m;
    // The error line follows a blank line and carries a stamp and "ERROR:". The percent sign in
    // the argument comes through literally, because only the format string is interpreted.
    ASSERT_TRUE(std::regex_match(
        text, m, std::regex("before\n\n(\\[[0-9:]{8}\\]) ERROR: Can't load SDL ! \\[100% sure\\] - file not found\n")))
        << text;
}
