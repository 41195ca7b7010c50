// archive_writer.h -- builds "wirlo.res" archives: the packer of wirlo-disk and test fixtures
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;
    std::vector<std::uint8_t> data;
};

// The archive bytes for these members, in this directory order, with the CRC-32 trailer.
// Empty with a reason in *error when a name is empty or longer than 255 bytes, or there are
// more members than the reader's directory holds.
std::vector<std::uint8_t> archive_build(const std::vector<ArchiveMember>& members, std::string* error);
// archive_build written to path; false with a reason in *error.
bool archive_write_file(const std::string& path, const std::vector<ArchiveMember>& members, std::string* error);
