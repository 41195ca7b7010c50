// test_vdisk.cpp -- the virtual disk: archive checks, name lookup, loose files, streams
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "base/exit_path.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// Builds the archive in memory. On failure the EXPECT reports the builder's error and the empty
// vector is still returned.
std::vector<std::uint8_t> bytes_of(const std::vector<ArchiveMember>& members)
{
    std::string error;
    auto out = archive_build(members, &error);
    EXPECT_FALSE(out.empty()) << error;
    return out;
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode writes the bytes exactly, with no newline translation.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put_le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    // Little-endian: 513 is written as 01 02 00 00.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Re-seals an archive after a deliberate change so only that change makes it bad.
void reseal(std::vector<std::uint8_t>& b)
{
    // The last four bytes are a CRC-32 of everything before them. Recomputing them after an edit
    // keeps the checksum from being the reason an archive is refused.
    put_le32(b, b.size() - 4, disk_crc32(b.data(), b.size() - 4));
}

// Each test runs in its own TempDir as the current folder, and TearDown closes the disk so that no
// archive stays open into the next test.
class VirtualDiskTest : public ::testing::Test {
protected:
    void TearDown() override { disk_close(); }
    TempDir dir;
};

}  // namespace

TEST(DiskCrc, MatchesTheArchiveVariant)
{
    EXPECT_EQ(disk_crc32("123456789", 9), 0xD202D277u);
    EXPECT_EQ(disk_crc32("", 0), 0xFFFFFFFFu);
    // Feeding "1234" and then "56789" through the update from kDiskCrcStart gives the same value
    // as the one-shot call over all nine bytes.
    std::uint32_t running = disk_crc32_update(kDiskCrcStart, "1234", 4);
    EXPECT_EQ(disk_crc32_update(running, "56789", 5), 0xD202D277u);
}

TEST_F(VirtualDiskTest, OpensAValidArchiveAndListsItsDirectory)
{
    write_archive("wirlo.res", {member("index.bml", "<B>hi\n"), member("font1.bmp", "BM..")});
    // disk_open returns 1 on success; the entries are listed in the order they were built, and
    // index 2, past the end, gives nullptr.
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    EXPECT_EQ(disk_entry_count(), 2);
    EXPECT_STREQ(disk_entry_name(0), "index.bml");
    EXPECT_STREQ(disk_entry_name(1), "font1.bmp");
    EXPECT_EQ(disk_entry_name(2), nullptr);
    EXPECT_EQ(disk_entry_size(1), 4u);
}

namespace {

// Read back through the lookup, as every reader of a member does.
std::string member_text(const char* name)
{
    // A loose file's size is not taken here, so its text comes back empty; an archive member is
    // read whole, and a name that does not open gives "(none)".
    DiskStream* s = ds_open(name, "rb");
    if (!s) return "(none)";
    std::string text(s->loose ? 0 : s->size, '\0');
    if (!text.empty()) ds_read(text.data(), 1, static_cast<int>(text.size()), s);
    ds_close(s);
    return text;
}

}  // namespace

TEST_F(VirtualDiskTest, ReopenTakesAValidArchiveAndKeepsTheOpenOneOtherwise)
{
    write_archive("wirlo.res", {member("index.bml", "old\n"), member("gone.bml", "x\n")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    // The exit-path size is recorded so the end can show that reopening added no second cleanup
    // step.
    const int steps = exit_path_size();

    // Rewritten beside it and renamed over it, as pack does: the open archive is still whole.
    std::vector<std::uint8_t> damaged = bytes_of({member("index.bml", "new\n")});
    // Byte 30 lies inside the first entry's name, after the 24-byte header; the trailer is not
    // recomputed, so the checksum no longer matches.
    damaged[30] ^= 0x40;
    write_bytes("wirlo.res.new", damaged);
    std::rename("wirlo.res.new", "wirlo.res");
    const char* reason = nullptr;
    // A refused reopen returns 0 with a reason and keeps the archive already open.
    EXPECT_EQ(disk_reopen_checked("wirlo.res", &reason), 0);
    EXPECT_STREQ(reason, "CRC-32 trailer does not match");
    std::remove("wirlo.res");
    // With the file gone the reason changes, but the two old entries and their contents are still
    // served.
    EXPECT_EQ(disk_reopen_checked("wirlo.res", &reason), 0);
    EXPECT_STREQ(reason, "cannot open the file");
    EXPECT_EQ(disk_entry_count(), 2);
    EXPECT_EQ(member_text("index.bml"), "old\n");

    write_archive("wirlo.res", {member("index.bml", "new\n")});
    // A valid file replaces the open archive: the reason is cleared, and the directory now has
    // only the new entry.
    ASSERT_EQ(disk_reopen_checked("wirlo.res", &reason), 1);
    EXPECT_EQ(reason, nullptr);
    EXPECT_EQ(disk_entry_count(), 1);
    EXPECT_EQ(member_text("index.bml"), "new\n");
    EXPECT_EQ(disk_find("gone.bml"), -1);
    EXPECT_EQ(exit_path_size(), steps) << "the archive keeps its one place on the exit path";
}

TEST_F(VirtualDiskTest, RefusesDamagedArchives)
{
    const auto good = bytes_of({member("a.bml", "hello\n"), member("b.bmp", "xyz")});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        auto b = good;
        b[b.size() - 1] ^= 1;
        cases.push_back({"trailer differs", b});
    }
    // Bytes 0, 5, 9 and 10 of the header's magic. X becomes Y and anything else becomes X, so the
    // byte always changes.
    for (std::size_t i : {0u, 5u, 9u, 10u}) {
        auto b = good;
        b[i] = static_cast<std::uint8_t>(b[i] == 'X' ? 'Y' : 'X');
        reseal(b);
        cases.push_back({"magic differs", b});
    }
    // 23 bytes, one short of the 24-byte header.
    cases.push_back({"shorter than the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 23)});
    {
        auto b = good;
        // The entry count is stored at offset 20; 513 is one over the limit.
        put_le32(b, 20, 513);
        reseal(b);
        cases.push_back({"more than 512 entries", b});
    }
    {
        auto b = good;
        // 40 entries of 264 bytes each need 10560 bytes of directory.
        put_le32(b, 20, 40);  // a directory longer than the file
        reseal(b);
        cases.push_back({"file shorter than its directory", b});
    }
    {
        auto b = good;
        std::memset(b.data() + 24, 'n', 256);  // first name without its NUL
        reseal(b);
        cases.push_back({"unterminated name", b});
    }
    {
        auto b = good;
        // Entries are 264 bytes: a 256-byte name, then the size at +256 and the offset at +260.
        put_le32(b, 24 + 264 + 260, 0xFFFFFF00u);  // second member's offset far outside
        reseal(b);
        cases.push_back({"member outside the data area", b});
    }
    {
        auto b = good;
        put_le32(b, 24 + 256, 10);  // the data area holds 9 bytes: this reaches into the trailer
        reseal(b);
        cases.push_back({"member size reaching into the trailer", b});
    }
    cases.push_back({"empty file", {}});

    // Every damaged form must be refused with a reason and must leave no entries open.
    for (const auto& c : cases) {
        write_bytes("bad.res", c.bytes);
        const char* reason = nullptr;
        EXPECT_EQ(disk_open_checked("bad.res", &reason), 0) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
        EXPECT_EQ(disk_entry_count(), 0) << c.what;
    }
    EXPECT_EQ(disk_open("missing.res"), 0);
}

TEST_F(VirtualDiskTest, EmptyArchiveOpensAndFallsBackToLooseFiles)
{
    // An archive with no members is still valid; names then resolve only to loose files.
    write_archive("wirlo.res", {});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    EXPECT_EQ(disk_entry_count(), 0);
    write_text_file("loose.bml", "abc");
    DiskStream* s = ds_open("loose.bml", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loose, 1);
    ds_close(s);
}

TEST_F(VirtualDiskTest, LookupIsACaseInsensitivePrefixScanInDirectoryOrder)
{
    // panel1.sdl comes first so that the prefix "panel" matches it before panel.sdl.
    write_archive("wirlo.res", {member("panel1.sdl", "one"), member("panel.sdl", "zero"), member("index.bml", "idx")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    struct Case {
        const char* request;
        int entry;
    } cases[] = {
        {"panel", 0}, {"panel.sdl", 1}, {"INDEX.BML", 2}, {"Index.Bml", 2}, {"index", 2}, {"idx", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(disk_find(c.request), c.entry) << c.request;

    DiskStream* s = ds_open("INDEX.BML", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loose, 0);
    EXPECT_EQ(s->index, 2);
    EXPECT_EQ(s->size, 3u);
    char buf[8] = {};
    // Asked for 8 items, the read returns only the member's 3; the zeroed buffer leaves the text
    // terminated.
    EXPECT_EQ(ds_read(buf, 1, sizeof buf, s), 3);
    EXPECT_STREQ(buf, "idx");
    ds_close(s);
}

TEST_F(VirtualDiskTest, LooseFilesAreTheFallbackAndStayInTheFolder)
{
    write_archive("wirlo.res", {member("a.bml", "x")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    write_text_file("b.bml", "loose");
    DiskStream* s = ds_open("b.bml", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loose, 1);
    EXPECT_EQ(s->data, nullptr);
    char buf[16] = {};
    // For a loose file the item count comes back as well, with 5 bytes read.
    EXPECT_EQ(ds_read(buf, 1, 16, s), 5);  // items for a loose file
    ds_close(s);

    EXPECT_EQ(ds_open("absent.bml", "rb"), nullptr);
    write_text_file("../escape.bml", "outside");
    // Parent steps, absolute paths and a bare ".." are refused even though ../escape.bml really
    // exists.
    for (const char* name : {"../escape.bml", "/etc/hostname", "sub/../../escape.bml", ".."}) {
        EXPECT_EQ(ds_open(name, "rb"), nullptr) << name;
    }
    std::remove("../escape.bml");
    // A subfolder name and ".." inside a file name, not as a path component, are still allowed.
    EXPECT_EQ(disk_loose_name_allowed("sub/page.bml"), 1);
    EXPECT_EQ(disk_loose_name_allowed("a..b.bml"), 1);
}

TEST_F(VirtualDiskTest, MemberStreamsReadSeekAndReportTheirEnd)
{
    std::string text(100, 'x');
    text[0] = static_cast<char>(0xE6);
    write_archive("wirlo.res", {member("m.bin", text)});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    DiskStream* s = ds_open("m.bin", "rb");
    ASSERT_NE(s, nullptr);

    EXPECT_EQ(ds_getc(s), -26);  // 0xE6 read as a signed char
    // whence 0 seeks from the start and 2 from the end; success returns 0.
    EXPECT_EQ(ds_seek(s, 0, 0), 0);
    std::vector<char> buf(4096);
    EXPECT_EQ(ds_read(buf.data(), 1, 4096, s), 100);
    // The second read, made at the end, returns 0 and sets the end flag.
    EXPECT_EQ(ds_read(buf.data(), 1, 4096, s), 0);
    EXPECT_EQ(ds_eof(s), 1);

    ds_seek(s, 0, 0);
    for (int i = 0; i < 99; ++i) ds_getc(s);
    // After 99 of the 100 bytes the stream is not at its end; the 100th byte alone sets the flag,
    // with no failed read needed.
    EXPECT_EQ(ds_eof(s), 0);
    ds_getc(s);
    EXPECT_EQ(ds_eof(s), 1);
    EXPECT_EQ(ds_getc(s), -1);  // past the end: nothing read outside the data
    EXPECT_EQ(ds_tell(s), 100);

    ds_seek(s, 54, 0);
    EXPECT_EQ(ds_tell(s), 54);
    ds_seek(s, 0, 2);
    EXPECT_EQ(ds_tell(s), 100);
    // A seek beyond the member stops at its size of 100.
    ds_seek(s, 5000, 0);
    EXPECT_EQ(ds_tell(s), 100);
    // At the end, a read of 3 items of 2 bytes returns 0.
    EXPECT_EQ(ds_read(buf.data(), 2, 3, s), 0);
    ds_close(s);
}

TEST(DiskStreamNull, NullArgumentsAreHarmless)
{
    char buf[4];
    EXPECT_EQ(ds_read(buf, 1, 4, nullptr), -1);
    EXPECT_EQ(ds_seek(nullptr, 0, 0), -1);
    EXPECT_EQ(ds_tell(nullptr), -1);
    // A null stream gives 0 from getc and eof, 1 from close and -1 from read, seek and tell.
    EXPECT_EQ(ds_getc(nullptr), 0);
    EXPECT_EQ(ds_eof(nullptr), 0);
    EXPECT_EQ(ds_close(nullptr), 1);
    EXPECT_EQ(ds_open(nullptr, "rb"), nullptr);
    EXPECT_EQ(disk_close(), 1);
}

TEST_F(VirtualDiskTest, LooseGetcNarrowsToSignedChar)
{
    write_archive("wirlo.res", {});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    write_text_file("ff.bin", std::string("\xFF", 1));
    DiskStream* s = ds_open("ff.bin", "rb");
    ASSERT_NE(s, nullptr);
    // The byte 0xFF and the end both read as -1; only ds_eof tells them apart.
    EXPECT_EQ(ds_getc(s), -1);  // byte 0xFF
    EXPECT_EQ(ds_eof(s), 0);
    EXPECT_EQ(ds_getc(s), -1);  // the end
    EXPECT_NE(ds_eof(s), 0);
    ds_close(s);
}

// A streamed member reads as the whole one does, across its window's edges, for every mix of
// reads, seeks and single bytes; a member the file no longer holds does not open.
TEST_F(VirtualDiskTest, StreamedMembersReadAsWholeOnes)
{
    std::string big(300000, '\0');
    std::uint32_t seed = 7;
    // A fixed seed makes the 300000 bytes the same on every run, taking the top byte of each
    // linear-congruential step.
    for (char& c : big) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    write_archive("wirlo.res", {member("big.bin", big), member("after.bin", "tail")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    DiskStream* whole = ds_open("big.bin", "rb");
    DiskStream* streamed = ds_open_streamed("big.bin");
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(streamed, nullptr);
    struct Step {
        char what;  // r: read n bytes, g: n single bytes, s: seek to n (whence w)
        long n;
        int whence;
    } steps[] = {{'r', 2, 0},      {'r', 52, 0},     {'s', 0, 2},  {'s', 54, 0}, {'r', 1920, 0},  {'g', 70000, 0},
                 {'r', 65536, 0},  {'r', 100000, 0}, {'s', -5, 1}, {'g', 10, 0}, {'s', 65530, 0}, {'r', 20, 0},
                 {'s', 299990, 0}, {'r', 64, 0},     {'g', 3, 0},  {'s', 0, 0},  {'r', 400000, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.what << " " << step.n);
        if (step.what == 's') {
            // The seeks' return values must agree as well as the positions that follow.
            EXPECT_EQ(ds_seek(streamed, step.n, step.whence), ds_seek(whole, step.n, step.whence));
        } else if (step.what == 'g') {
            for (long i = 0; i < step.n; ++i) ASSERT_EQ(ds_getc(streamed), ds_getc(whole)) << "byte " << i;
        } else {
            std::vector<char> a(static_cast<std::size_t>(step.n)), b(a.size());
            ASSERT_EQ(ds_read(a.data(), 1, static_cast<int>(step.n), streamed),
                      ds_read(b.data(), 1, static_cast<int>(step.n), whole));
            EXPECT_EQ(a, b);
        }
        // After every step the position and end flag of the streamed copy must equal those of the
        // whole copy.
        EXPECT_EQ(ds_tell(streamed), ds_tell(whole));
        EXPECT_EQ(ds_eof(streamed), ds_eof(whole));
    }
    ds_close(whole);
    ds_close(streamed);

    // Cut the file inside the big member: it opens neither way.
    ASSERT_EQ(truncate("wirlo.res", 100000), 0);
    EXPECT_EQ(ds_open_streamed("big.bin"), nullptr);
    EXPECT_EQ(ds_open("big.bin", "rb"), nullptr);
}
