// bench_archive.h -- a benchmark's own folder with a generated "wirlo.res" opened as the disk
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

// Made in a fresh folder under /tmp and entered; the folder is removed again when it goes, so
// a benchmark run leaves nothing behind.
class BenchArchive {
public:
    BenchArchive(const char* tag, const std::vector<ArchiveMember>& members)
    {
        folder_ = std::string("/tmp/wirlo-bench-") + tag + "-XXXXXX";
        if (!mkdtemp(folder_.data()) || chdir(folder_.c_str()) != 0) {
            error_ = "no folder";
            return;
        }
        for (const ArchiveMember& m : members) bytes_ += static_cast<std::int64_t>(m.data.size());
        std::string why;
        if (!archive_write_file("wirlo.res", members, &why) || !disk_open("wirlo.res")) error_ = "archive refused";
    }
    ~BenchArchive()
    {
        disk_close();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BenchArchive(const BenchArchive&) = delete;
    BenchArchive& operator=(const BenchArchive&) = delete;

    // Empty when the archive is open; else why not, for SkipWithError.
    const std::string& error() const { return error_; }
    // The members' bytes together.
    std::int64_t bytes() const { return bytes_; }

private:
    std::string folder_;
    std::string error_;
    std::int64_t bytes_ = 0;
};

// A text as an archive member.
inline ArchiveMember bench_text_member(const std::string& name, const std::string& text)
{
    return ArchiveMember{name, std::vector<std::uint8_t>(text.begin(), text.end())};
}
