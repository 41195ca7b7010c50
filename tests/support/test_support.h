// test_support.h -- temporary folders, archive fixtures and file helpers shared by the tests
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vdisk/archive_writer.h"

// A fresh folder under $TMPDIR (or /tmp), made the current folder while the object lives;
// removed (with its contents) afterwards. Throws, failing the test, when it cannot be made.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
    bool made_ = false;
};

ArchiveMember member(const std::string& name, const std::string& text);
// A 24-bit BMP of the reader's one layout: pixels are 0x00RRGGBB, rows top to bottom.
std::string bmp_file(int width, int height, const std::vector<std::uint32_t>& pixels);
// A BMP of one colour.
std::string bmp_filled(int width, int height, std::uint32_t color);
// A proportional font picture: 54 glyphs 9 pixels wide and 10 high, each followed by a blank
// column, so every character inks 9 columns and advances 10.
std::string font_bmp();
// Writes an archive of these members at path; fails the test when it cannot.
void write_archive(const std::string& path, const std::vector<ArchiveMember>& members);
std::string read_text_file(const std::string& path);
void write_text_file(const std::string& path, const std::string& text);
// Where the third-party test data lives, or "" when it is absent (tests then skip).
std::string shared_testdata();
// The built executables.
std::string wirlo_binary();
std::string wirlo_disk_binary();
// A child process started in a folder with extra environment entries ("NAME=value").
struct ChildProcess {
    int pid = -1;
};
ChildProcess spawn_process(const std::vector<std::string>& argv, const std::string& folder,
                           const std::vector<std::string>& environment);
// Sends signal to the child (unless it ended) and waits; its exit status, or 128+signal when a
// signal ended it, or -1.
int stop_process(ChildProcess& child, int signal);
// Waits up to seconds for the child to end by itself; its exit status, or -2 when still running.
int wait_process(ChildProcess& child, double seconds);
// Runs a shell command; its exit status (-1 when it could not run). Output into *output when given.
int run_command(const std::string& command, std::string* output = nullptr);
// A small tmpfs mounted at path (made when missing) while the object lives: read-only, or full
// (a file fills it) when asked. mounted() is false without the right to mount; tests then
// skip the case.
class SmallMount {
public:
    enum Kind { kFull, kReadOnly };
    SmallMount(const std::string& path, Kind kind);
    ~SmallMount();
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};
