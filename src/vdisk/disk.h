// disk.h -- the virtual disk "wirlo.res" and DiskStreams over its members and loose files
#pragma once

#include <cstdint>
#include <cstdio>

// One open file: an archive member held whole in memory, or a loose file.
struct DiskStream {
    std::int32_t index;    // directory index of the member; 0 for a loose file
    std::uint32_t pos;     // read position in the member; unused for a loose file
    std::uint32_t size;    // member size in bytes; 0 for a loose file
    FILE* file;            // the open loose file; null for a member
    std::uint32_t offset;  // absolute offset of the member in the archive; 0 for a loose file
    std::uint8_t* data;  // the member's bytes (streamed: a window of them), owned by the stream; null for a loose file
    std::int32_t loose;  // 1 for a loose file, 0 for a member
    std::int32_t streamed;       // 1: a member read through a window as it is needed (ds_open_streamed)
    std::uint32_t windowStart;   // streamed: the member offset of data[0]...
    std::uint32_t windowLength;  // ...and how many bytes of data are read
};

constexpr int kDiskHeaderSize = 24;
constexpr int kDiskEntrySize = 264;
constexpr int kDiskNameSize = 256;
constexpr int kDiskMaxEntries = 512;
extern const char kDiskMagic[11];  // "|QVXfs2.0|" and its NUL

// Opens the archive, checks its directory and CRC-32 trailer and keeps it open.
// 1 when valid; 0 (and no archive open) otherwise. A previously open archive is closed first.
int disk_open(const char* path);
// disk_open that also tells why an archive was refused (*reason null when it opened).
int disk_open_checked(const char* path, const char** reason);
// Opens and checks the archive at path again (it may have been rewritten) and puts it in place
// of the open one. 1 when valid; 0 with the reason in *reason, and then the archive that was
// open stays open and unchanged.
int disk_reopen_checked(const char* path, const char** reason);
// Closes the archive and forgets its directory; always 1.
int disk_close();
// Number of directory entries (0 without an archive).
int disk_entry_count();
// Name of entry i in directory order, or null when i is out of range.
const char* disk_entry_name(int i);
// Size in bytes of entry i, or 0 when out of range.
std::uint32_t disk_entry_size(int i);
// Reads the whole of entry i into buffer (disk_entry_size(i) bytes). 1 on success.
int disk_read_entry(int i, void* buffer);
// Index of the entry the reader's lookup opens for name (first entry whose name begins with
// it, ASCII case ignored), or -1 when the lookup falls back to a loose file.
int disk_find(const char* name);
// disk_find for entry i's own name (i, unless an earlier entry begins with that name), worked
// out once per open archive for callers that open every entry; -1 when i is out of range.
int disk_entry_lookup(int i);
// 1 when a loose file of this name may be opened: not absolute, no ".." component, not empty.
int disk_loose_name_allowed(const char* name);

// The archive's CRC-32: the common reflected CRC-32 (zlib's, libdeflate's) started at
// 0xFFFFFFFF ("123456789" -> 0xD202D277).
std::uint32_t disk_crc32(const void* data, std::size_t size);
// Continues a running CRC started at kDiskCrcStart.
constexpr std::uint32_t kDiskCrcStart = 0xFFFFFFFFu;
std::uint32_t disk_crc32_update(std::uint32_t state, const void* data, std::size_t size);

// Opens name: the archive member the lookup finds, else the loose file (regular files only);
// null when neither.
// The mode is not examined: streams always read binary.
DiskStream* ds_open(const char* name, const char* mode);
// As ds_open, but a member is read through a small window as it is needed rather than whole,
// for pictures, which are read once from start to end: no buffer of the member's size is
// made and written. Its data holds only the window; use ds_open where the whole is wanted.
DiskStream* ds_open_streamed(const char* name);
// Opens only the loose file of this name, whatever the archive holds; null when it is not a
// regular file in (or below) the current folder.
DiskStream* ds_open_loose(const char* name);
// Opens the file at path as a loose file, without the archive and without the name rules of
// magazine pages: for files the program itself names (history.log). Null unless a regular file.
DiskStream* ds_open_path(const char* path);
// Closes a loose file and frees the member data and the record; null is accepted. Always 1.
int ds_close(DiskStream* s);
// Loose file: items read (fread). Member: BYTES copied. -1 for a null stream or buffer.
int ds_read(void* buf, int size, int count, DiskStream* s);
// Whence 0 from the start, 1 from the current position, 2 from the end. Member: the new
// position, kept within 0..size; loose file: the fseek result. -1 for null.
long ds_seek(DiskStream* s, long offset, int whence);
// Loose file: ftell; member: pos; -1 for null.
long ds_tell(DiskStream* s);
// Next byte as a signed char (0xFF and the end both read -1; test ds_eof); 0 for null.
int ds_getc(DiskStream* s);
// Loose file: feof, or a read error; member: 1 when pos >= size; 0 for null.
int ds_eof(DiskStream* s);
