// disk.cpp -- virtual disk archive reader and DiskStreams
#include "vdisk/disk.h"

#include "base/exit_path.h"
#include "base/log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if WIRLO_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

const char kDiskMagic[11] = "|QVXfs2.0|";

namespace {

struct Entry {
    char name[kDiskNameSize];
    std::uint32_t size;
    std::uint32_t offset;  // absolute offset in the archive file
};

struct VirtualDisk {
    FILE* file = nullptr;
    int count = 0;
    Entry entries[kDiskMaxEntries];
};

VirtualDisk disk;
// For each entry of the open archive, the entry the lookup finds for its own name; filled on
// first use, emptied with the archive.
std::vector<int> entryLookup;
// A new archive is read here first, so that a damaged one leaves the open one untouched.
VirtualDisk incoming;

std::uint32_t read_le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The lookup is a prefix test: a request for "panel" opens the first entry starting with it.
bool name_begins_with(const char* entry, const char* request)
{
    for (; *request; ++entry, ++request) {
        if (ascii_upper(*entry) != ascii_upper(*request)) return false;
    }
    return true;
}

// Only a regular file can be a loose file: a folder reads as an error forever, a device
// (a link to /dev/zero) never ends and a FIFO blocks until a writer comes. Opened without
// blocking so that a FIFO is refused instead of waited for.
// A streamed member's window: big enough that a picture costs a few reads, small enough to
// stay in the cache and to be reused from one picture to the next.
constexpr std::uint32_t kStreamWindow = 65536;

bool in_window(const DiskStream* s)
{
    return s->pos >= s->windowStart && s->pos - s->windowStart < s->windowLength;
}

// pread at the member's offset: the archive's FILE keeps its own position and buffer.
long read_member(const DiskStream* s, std::uint32_t at, void* out, std::uint32_t n)
{
    ssize_t got = pread(fileno(disk.file), out, n, static_cast<off_t>(s->offset) + at);
    return got < 0 ? -1 : static_cast<long>(got);
}

// The window from pos on; false when nothing could be read there.
bool fill_window(DiskStream* s)
{
    std::uint32_t n = std::min(s->size - s->pos, kStreamWindow);
    long got = disk.file ? read_member(s, s->pos, s->data, n) : -1;
    s->windowStart = s->pos;
    s->windowLength = got > 0 ? static_cast<std::uint32_t>(got) : 0;
    return s->windowLength > 0;
}

// n bytes (already cut to the member's end) from pos: from the window, straight from the file
// for a long read, else through a new window. Short only when the file fails under it.
int read_streamed(DiskStream* s, std::uint8_t* out, std::uint32_t n)
{
    std::uint32_t copied = 0;
    while (copied < n) {
        std::uint32_t want = n - copied;
        if (in_window(s)) {
            std::uint32_t take = std::min(want, s->windowStart + s->windowLength - s->pos);
            std::memcpy(out + copied, s->data + (s->pos - s->windowStart), take);
            copied += take;
            s->pos += take;
        } else if (want >= kStreamWindow) {
            long got = disk.file ? read_member(s, s->pos, out + copied, want) : -1;
            if (got <= 0) break;
            copied += static_cast<std::uint32_t>(got);
            s->pos += static_cast<std::uint32_t>(got);
        } else if (!fill_window(s)) {
            break;
        }
    }
    return static_cast<int>(copied);
}

FILE* open_regular_file(const char* name)
{
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

void forget_archive()
{
    if (disk.file) std::fclose(disk.file);
    disk.file = nullptr;
    disk.count = 0;
    entryLookup.clear();
}

// Reads and checks the directory into into; every member must lie inside the data area.
// Null when it is sound, else the reason.
const char* read_directory(FILE* f, long fileSize, VirtualDisk& into)
{
    unsigned char header[kDiskHeaderSize];
    if (fileSize < kDiskHeaderSize + 4 || std::fread(header, 1, sizeof header, f) != sizeof header)
        return "shorter than the archive header";
    if (std::strcmp(reinterpret_cast<const char*>(header), kDiskMagic) != 0) return "not a Wirlo archive (bad magic)";
    std::uint32_t n = read_le32(header + 20);
    if (n > static_cast<std::uint32_t>(kDiskMaxEntries)) return "more than 512 directory entries";

    const std::uint64_t dataStart = kDiskHeaderSize + static_cast<std::uint64_t>(n) * kDiskEntrySize;
    if (dataStart + 4 > static_cast<std::uint64_t>(fileSize)) return "file shorter than its directory";
    const std::uint64_t dataEnd = static_cast<std::uint64_t>(fileSize) - 4;

    std::vector<unsigned char> directory(static_cast<std::size_t>(n) * kDiskEntrySize);
    if (!directory.empty() && std::fread(directory.data(), 1, directory.size(), f) != directory.size())
        return "file shorter than its directory";
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* raw = directory.data() + i * kDiskEntrySize;
        if (std::memchr(raw, 0, kDiskNameSize) == nullptr) return "a name is not terminated within 256 bytes";
        Entry& e = into.entries[i];
        std::memcpy(e.name, raw, kDiskNameSize);
        e.size = read_le32(raw + 256);
        const std::uint64_t start = dataStart + read_le32(raw + 260);
        if (start + e.size > dataEnd) return "a member reaches outside the data area";
        e.offset = static_cast<std::uint32_t>(start);
    }
    into.count = static_cast<int>(n);
    return nullptr;
}

// CRC of everything before the trailer. The file is mapped privately and read-only, with its
// pages entered at once: the sum runs over the page cache itself, without a copy and without a
// page fault per 4 KiB. Where mapping fails the file is read sequentially in 32 KiB blocks.
const char* check_trailer(FILE* f, long fileSize)
{
    const std::size_t size = static_cast<std::size_t>(fileSize);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(f), 0);
    if (mapped != MAP_FAILED) {
        const auto* bytes = static_cast<const unsigned char*>(mapped);
        bool same = disk_crc32(bytes, size - 4) == read_le32(bytes + size - 4);
        munmap(mapped, size);
        return same ? nullptr : "CRC-32 trailer does not match";
    }

    unsigned char stored[4];
    if (std::fseek(f, fileSize - 4, SEEK_SET) != 0 || std::fread(stored, 1, 4, f) != 4)
        return "cannot read the trailer";
    if (std::fseek(f, 0, SEEK_SET) != 0) return "cannot read the archive";
    static unsigned char buffer[32768];
    std::uint32_t crc = kDiskCrcStart;
    long left = fileSize - 4;
    while (left > 0) {
        std::size_t want = left < static_cast<long>(sizeof buffer) ? static_cast<std::size_t>(left) : sizeof buffer;
        std::size_t got = std::fread(buffer, 1, want, f);
        if (got != want) return "cannot read the archive";
        crc = disk_crc32_update(crc, buffer, got);
        left -= static_cast<long>(got);
    }
    return crc == read_le32(stored) ? nullptr : "CRC-32 trailer does not match";
}

// Opens and checks the archive at path into into (whose file must be closed). Null when it
// is valid and open there, else the reason (and into holds nothing).
const char* open_into(const char* path, VirtualDisk& into)
{
    into.file = nullptr;
    into.count = 0;
    const char* why = nullptr;
    FILE* f = path ? open_regular_file(path) : nullptr;
    struct stat st {};
    if (!f && path && stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (!f) {
        why = "cannot open the file";
    } else {
        long fileSize = -1;
        if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
        if (fileSize < 0 || std::fseek(f, 0, SEEK_SET) != 0) why = "cannot read the file";
        if (!why) why = read_directory(f, fileSize, into);
        if (!why) why = check_trailer(f, fileSize);
    }
    if (why) {
        if (f) std::fclose(f);
        into.count = 0;
        return why;
    }
    into.file = f;
    return nullptr;
}

// The archive's place on the exit path.
void close_disk()
{
    disk_close();
}

}  // namespace

std::uint32_t disk_crc32_update(std::uint32_t state, const void* data, std::size_t size)
{
#if WIRLO_HAVE_LIBDEFLATE
    // The same reflected CRC-32 as zlib's, folded with carry-less multiplies where the CPU has them.
    return libdeflate_crc32(state, data, size);
#else
    const Bytef* p = static_cast<const Bytef*>(data);
    uLong crc = state;
    while (size > 0) {
        uInt chunk = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = ::crc32(crc, p, chunk);
        p += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
#endif
}

std::uint32_t disk_crc32(const void* data, std::size_t size)
{
    return disk_crc32_update(kDiskCrcStart, data, size);
}

int disk_open_checked(const char* path, const char** reason)
{
    forget_archive();
    const char* why = open_into(path, disk);
    if (reason) *reason = why;
    if (why) return 0;
    exit_path_push(close_disk);
    return 1;
}

int disk_reopen_checked(const char* path, const char** reason)
{
    const char* why = open_into(path, incoming);
    if (reason) *reason = why;
    if (why) return 0;
    // The archive's place on the exit path stays where start-up put it.
    const bool wasOpen = disk.file != nullptr;
    forget_archive();
    disk.file = incoming.file;
    disk.count = incoming.count;
    std::memcpy(disk.entries, incoming.entries, sizeof(Entry) * static_cast<std::size_t>(incoming.count));
    incoming.file = nullptr;
    incoming.count = 0;
    if (!wasOpen) exit_path_push(close_disk);
    return 1;
}

int disk_open(const char* path)
{
    return disk_open_checked(path, nullptr);
}

int disk_close()
{
    exit_path_drop(close_disk);
    forget_archive();
    return 1;
}

int disk_entry_count()
{
    return disk.count;
}

const char* disk_entry_name(int i)
{
    return (i >= 0 && i < disk.count) ? disk.entries[i].name : nullptr;
}

std::uint32_t disk_entry_size(int i)
{
    return (i >= 0 && i < disk.count) ? disk.entries[i].size : 0;
}

int disk_read_entry(int i, void* buffer)
{
    if (i < 0 || i >= disk.count || !disk.file || !buffer) return 0;
    const Entry& e = disk.entries[i];
    // One pread, not a seek and buffered reads: a search reads every page this way.
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < e.size) {
        ssize_t got = pread(fileno(disk.file), out + done, e.size - done, static_cast<off_t>(e.offset) + done);
        if (got <= 0) return 0;
        done += static_cast<std::uint32_t>(got);
    }
    return 1;
}

int disk_find(const char* name)
{
    if (!name || !*name) return -1;
    for (int i = 0; i < disk.count; ++i) {
        if (name_begins_with(disk.entries[i].name, name)) return i;
    }
    return -1;
}

int disk_entry_lookup(int i)
{
    if (i < 0 || i >= disk.count) return -1;
    if (entryLookup.empty()) {
        entryLookup.resize(static_cast<std::size_t>(disk.count));
        for (int e = 0; e < disk.count; ++e) entryLookup[static_cast<std::size_t>(e)] = disk_find(disk.entries[e].name);
    }
    return entryLookup[static_cast<std::size_t>(i)];
}

int disk_loose_name_allowed(const char* name)
{
    if (!name || !*name || name[0] == '/') return 0;
    const char* part = name;
    while (true) {
        const char* end = std::strchr(part, '/');
        std::size_t len = end ? static_cast<std::size_t>(end - part) : std::strlen(part);
        if (len == 2 && part[0] == '.' && part[1] == '.') return 0;
        if (!end) return 1;
        part = end + 1;
    }
}

namespace {

// A member of the archive, read whole or (streamed) through a window as it is needed; the
// loose file of that name when the archive has none.
DiskStream* open_member(const char* name, bool streamed)
{
    if (!name) return nullptr;
    int i = disk_find(name);
    if (i < 0 || !disk.file) return ds_open_loose(name);
    const Entry& e = disk.entries[i];
    // A streamed member the file no longer holds whole fails here, as a whole read would.
    struct stat st {};
    if (streamed && (fstat(fileno(disk.file), &st) != 0 ||
                     static_cast<std::uint64_t>(e.offset) + e.size > static_cast<std::uint64_t>(st.st_size)))
        return nullptr;
    auto* s = static_cast<DiskStream*>(std::calloc(1, sizeof(DiskStream)));
    if (!s) return nullptr;
    s->index = i;
    s->size = e.size;
    s->offset = e.offset;
    s->streamed = streamed ? 1 : 0;
    const std::uint32_t bytes = streamed ? std::min<std::uint32_t>(e.size, kStreamWindow) + 1 : (e.size ? e.size : 1);
    s->data = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!s->data || (!streamed && !disk_read_entry(i, s->data))) {
        std::free(s->data);
        std::free(s);
        return nullptr;
    }
    return s;
}

}  // namespace

DiskStream* ds_open(const char* name, const char* /*mode*/)
{
    return open_member(name, false);
}

DiskStream* ds_open_streamed(const char* name)
{
    return open_member(name, true);
}

DiskStream* ds_open_loose(const char* name)
{
    // Names come from magazine pages: never leave the current folder.
    if (!name || !disk_loose_name_allowed(name)) return nullptr;
    return ds_open_path(name);
}

DiskStream* ds_open_path(const char* path)
{
    if (!path || !*path) return nullptr;
    auto* s = static_cast<DiskStream*>(std::calloc(1, sizeof(DiskStream)));
    if (!s) return nullptr;
    s->loose = 1;
    s->file = open_regular_file(path);
    if (!s->file) {
        std::free(s);
        return nullptr;
    }
    return s;
}

int ds_close(DiskStream* s)
{
    if (!s) return 1;
    if (s->file) std::fclose(s->file);
    std::free(s->data);
    std::free(s);
    return 1;
}

int ds_read(void* buf, int size, int count, DiskStream* s)
{
    if (!s || !buf) return -1;
    if (size <= 0 || count <= 0) return 0;
    if (s->loose)
        return static_cast<int>(
            std::fread(buf, static_cast<std::size_t>(size), static_cast<std::size_t>(count), s->file));
    std::uint64_t n = static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(count);
    std::uint64_t left = s->pos < s->size ? s->size - s->pos : 0;
    if (n > left) n = left;
    if (s->streamed) return read_streamed(s, static_cast<std::uint8_t*>(buf), static_cast<std::uint32_t>(n));
    if (n) std::memcpy(buf, s->data + s->pos, static_cast<std::size_t>(n));
    s->pos += static_cast<std::uint32_t>(n);
    return static_cast<int>(n);
}

long ds_seek(DiskStream* s, long offset, int whence)
{
    if (!s) return -1;
    if (s->loose) return std::fseek(s->file, offset, whence);
    long long base = whence == 2 ? s->size : whence == 1 ? s->pos : 0;
    long long target = base + offset;
    if (target < 0) target = 0;
    if (target > s->size) target = s->size;
    s->pos = static_cast<std::uint32_t>(target);
    return static_cast<long>(s->pos);
}

long ds_tell(DiskStream* s)
{
    if (!s) return -1;
    return s->loose ? std::ftell(s->file) : static_cast<long>(s->pos);
}

int ds_getc(DiskStream* s)
{
    if (!s) return 0;
    if (s->loose) return static_cast<signed char>(std::getc(s->file));
    if (s->pos >= s->size) {
        // Past the end: callers test ds_eof and drop this value; never read outside data.
        return -1;
    }
    if (s->streamed && !in_window(s) && !fill_window(s)) {
        // The file failed under the stream: it ends here, so that a reader looping to the end stops.
        s->pos = s->size;
        return -1;
    }
    if (s->streamed) return static_cast<signed char>(s->data[s->pos++ - s->windowStart]);
    return static_cast<signed char>(s->data[s->pos++]);
}

int ds_eof(DiskStream* s)
{
    if (!s) return 0;
    // A read error ends the data too: callers read until the end and would never get there.
    if (s->loose) return std::feof(s->file) || std::ferror(s->file) ? 1 : 0;
    return s->pos >= s->size ? 1 : 0;
}
