// archive_writer.cpp -- writes the virtual disk format
#include "vdisk/archive_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vdisk/disk.h"

namespace {

// Stores v least significant byte first in out[at..at+3]; archive_build sizes out before every
// call, so those bytes already exist.
void put_le32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    out[at + 2] = static_cast<std::uint8_t>(v >> 16);
    out[at + 3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

std::vector<std::uint8_t> archive_build(const std::vector<ArchiveMember>& members, std::string* error)
{
    std::string reason;
    // Only the first problem found is reported: the loop stops as soon as reason is set.
    if (members.size() > static_cast<std::size_t>(kDiskMaxEntries))
        reason = "more than " + std::to_string(kDiskMaxEntries) + " members";
    for (const auto& m : members) {
        if (!reason.empty()) break;
        if (m.name.empty()) reason = "a member has an empty name";
        else if (m.name.size() >= static_cast<std::size_t>(kDiskNameSize))
            reason = "name longer than 255 bytes: " + m.name;
        else if (m.name.find('\0') != std::string::npos) reason = "name holds a NUL byte";
    }
    if (!reason.empty()) {
        if (error) *error = reason;
        return {};
    }

    // Members are laid out as header, directory, then data. For example, two members give 24 + 2 *
    // 264 = 552 as the start of the data.
    std::size_t dataStart = kDiskHeaderSize + members.size() * kDiskEntrySize;
    std::size_t total = dataStart;
    for (const auto& m : members) total += m.data.size();
    // The extra four bytes are the CRC trailer. Offsets and sizes are stored in 32 bits, so the
    // whole file must fit in them.
    if (total + 4 > 0xFFFFFFFFull) {
        if (error) *error = "archive larger than 4 GiB";
        return {};
    }

    std::vector<std::uint8_t> out(total + 4, 0);
    std::memcpy(out.data(), kDiskMagic, sizeof kDiskMagic);
    // The member count goes at header byte 20, after the magic and its zero padding.
    put_le32(out, 20, static_cast<std::uint32_t>(members.size()));
    std::size_t offset = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        std::size_t entry = kDiskHeaderSize + i * kDiskEntrySize;
        std::memcpy(out.data() + entry, m.name.data(), m.name.size());
        // Each entry holds a zero-padded name of 256 bytes, then the size at 256 and the offset at
        // 260. The offset counts from dataStart; the reader adds dataStart back.
        put_le32(out, entry + 256, static_cast<std::uint32_t>(m.data.size()));
        put_le32(out, entry + 260, static_cast<std::uint32_t>(offset));
        if (!m.data.empty()) std::memcpy(out.data() + dataStart + offset, m.data.data(), m.data.size());
        offset += m.data.size();
    }
    // The CRC covers every byte before the trailer, which is what the reader recomputes.
    put_le32(out, total, disk_crc32(out.data(), total));
    return out;
}

bool archive_write_file(const std::string& path, const std::vector<ArchiveMember>& members, std::string* error)
{
    std::vector<std::uint8_t> bytes = archive_build(members, error);
    if (bytes.empty()) return false;
    // A temporary of its own beside the output: two writers of one archive never share one.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        if (error) *error = "cannot create a temporary file beside " + path;
        return false;
    }
    fchmod(fd, 0644);
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes the buffered bytes, so a failure here also means the write failed.
    ok = f && (std::fclose(f) == 0) && ok;
    // rename swaps in the finished file whole; on any failure the temporary is removed and path is
    // left as it was.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}
