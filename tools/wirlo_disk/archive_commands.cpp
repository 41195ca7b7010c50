// archive_commands.cpp -- pack, list, verify, which and extract
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "progress.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace fs = std::filesystem;

namespace {

// A failure of the work itself: status 1.
__attribute__((format(printf, 1, 2))) int fail(const char* format, ...)
{
    std::fprintf(stderr, "wirlo-disk: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    return 1;
}

// Arguments the command does not take: its usage on stderr, status 2.
int usage_fail(const char* usage)
{
    std::fprintf(stderr, "usage: wirlo-disk %s\n", usage);
    return 2;
}

bool read_file(const fs::path& path, std::vector<std::uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool is_text_member(const std::string& name)
{
    auto ends = [&](const char* ext) {
        std::size_t n = std::strlen(ext);
        if (name.size() < n) return false;
        std::string tail = name.substr(name.size() - n);
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        return tail == ext;
    };
    return ends(".bml") || ends(".sdl") || ends(".hdp");
}

// Names of the order list, one a line; blank lines and lines starting with '#' are skipped.
bool read_order(const char* path, std::vector<std::string>* names)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        names->push_back(line);
    }
    return true;
}

void warn_text_members(const std::vector<ArchiveMember>& members)
{
    for (const auto& m : members) {
        if (is_text_member(m.name) && (m.data.empty() || m.data.back() != '\n'))
            std::fprintf(
                stderr, "warning: %s does not end with a line feed; the reader never reads the last byte of a member\n",
                m.name.c_str());
    }
}

// Asks the reader's own lookup, on the open archive just written, which entry each name opens.
void warn_shadowed_members()
{
    for (int i = 0; i < disk_entry_count(); ++i) {
        int found = disk_find(disk_entry_name(i));
        if (found != i && found >= 0)
            std::fprintf(stderr, "warning: %s is shadowed: the reader opens %s for that name\n", disk_entry_name(i),
                         disk_entry_name(found));
    }
}

bool open_archive(const char* path)
{
    const char* reason = nullptr;
    if (disk_open_checked(path, &reason)) return true;
    std::fprintf(stderr, "wirlo-disk: %s: %s\n", path, reason ? reason : "invalid");
    return false;
}

// Extracted names stay inside the destination folder.
bool safe_member_name(const char* name)
{
    return disk_loose_name_allowed(name) != 0;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The archive is written to a temporary file of its own beside the output, flushed to disk,
// checked by the reader's own validation and only then renamed over the output: a crash or a
// second pack to the same output never leaves a torn archive under the final name.
bool write_archive_atomically(const std::string& output, const std::vector<ArchiveMember>& members,
                              std::string* error)
{
    std::vector<std::uint8_t> bytes = archive_build(members, error);
    if (bytes.empty()) return false;
    std::string temp = output + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = "cannot create a temporary file beside " + output + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the archive gets the permissions a new file would.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        *error = "cannot write " + temp + ": " + std::strerror(saved);
        ::unlink(temp.c_str());
        return false;
    }
    const char* reason = nullptr;
    if (!disk_open_checked(temp.c_str(), &reason)) {
        *error = "the archive written to " + temp + " does not verify: " + (reason ? reason : "invalid");
        ::unlink(temp.c_str());
        return false;
    }
    warn_shadowed_members();
    disk_close();
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        *error = "cannot rename " + temp + " to " + output + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is made durable too.
    std::string folder = fs::path(output).parent_path().string();
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

// A member file just created: its descriptor and the folder it was made in.
struct CreatedFile {
    int fd = -1;
    int folder = -1;
    std::string leaf;
};

void close_quietly(int fd)
{
    int saved = errno;
    if (fd >= 0) ::close(fd);
    errno = saved;
}

// Creates (never opens an existing) name relative to the open folder root, making its parent
// folders. No component is followed through a symlink, so nothing lands outside root.
// fd is -1 with errno set when it cannot.
CreatedFile create_member_file(int root, const std::string& name)
{
    CreatedFile made;
    int dir = ::dup(root);
    std::size_t start = 0;
    while (dir >= 0) {
        std::size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos) {
            made.fd = ::openat(dir, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (made.fd < 0) {
                close_quietly(dir);
                return made;
            }
            made.folder = dir;
            made.leaf = part;
            return made;
        }
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        int next = -1;
        if (::mkdirat(dir, part.c_str(), 0777) == 0 || errno == EEXIST)
            next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close_quietly(dir);
        dir = next;
    }
    return made;
}

}  // namespace

int cmd_pack(int argc, char** argv)
{
    const char* dir = nullptr;
    const char* output = nullptr;
    const char* order = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!std::strcmp(argv[i], "--order") && i + 1 < argc) order = argv[++i];
        else if (!dir && argv[i][0] != '-') dir = argv[i];
        else {
            std::fprintf(stderr, "wirlo-disk pack: unexpected argument '%s'\n", argv[i]);
            return usage_fail("pack DIR -o FILE [--order LIST]");
        }
    }
    if (!dir || !output) return usage_fail("pack DIR -o FILE [--order LIST]");

    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return fail("pack: %s is not a folder", dir);
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        names.push_back(fs::relative(it->path(), dir, ec).generic_string());
    }
    if (ec) return fail("pack: cannot read %s: %s", dir, ec.message().c_str());
    std::sort(names.begin(), names.end());

    if (order) {
        std::vector<std::string> listed;
        if (!read_order(order, &listed)) return fail("pack: cannot read the order list %s", order);
        std::vector<std::string> ordered;
        std::set<std::string> taken;
        for (const auto& n : listed) {
            if (std::find(names.begin(), names.end(), n) == names.end())
                return fail("pack: %s names %s, which is not in the folder", order, n.c_str());
            if (taken.insert(n).second) ordered.push_back(n);
        }
        for (const auto& n : names)
            if (!taken.count(n)) ordered.push_back(n);
        names = ordered;
    }

    std::vector<ArchiveMember> members;
    Progress progress("packing", static_cast<int>(names.size()));
    for (const auto& n : names) {
        progress.step(static_cast<int>(members.size()) + 1, n.c_str());
        ArchiveMember m{n, {}};
        if (!read_file(fs::path(dir) / n, &m.data)) return fail("pack: cannot read %s", n.c_str());
        members.push_back(std::move(m));
    }
    progress.clear();
    warn_text_members(members);
    std::string error;
    if (!write_archive_atomically(output, members, &error)) return fail("pack: %s", error.c_str());
    std::printf("packed %zu members into %s\n", members.size(), output);
    return 0;
}

int cmd_list(int argc, char** argv)
{
    if (argc != 1) return usage_fail("list FILE");
    if (!open_archive(argv[0])) return 1;
    for (int i = 0; i < disk_entry_count(); ++i)
        std::printf("%4d %10u  %s\n", i, disk_entry_size(i), disk_entry_name(i));
    disk_close();
    return 0;
}

int cmd_verify(int argc, char** argv)
{
    if (argc != 1) return usage_fail("verify FILE");
    if (!open_archive(argv[0])) return 1;
    std::printf("%s: valid, %d members\n", argv[0], disk_entry_count());
    disk_close();
    return 0;
}

int cmd_which(int argc, char** argv)
{
    if (argc != 2) return usage_fail("which FILE NAME");
    if (!open_archive(argv[0])) return 1;
    int i = disk_find(argv[1]);
    if (i >= 0) {
        std::printf("%s -> entry %d '%s' (%u bytes)\n", argv[1], i, disk_entry_name(i), disk_entry_size(i));
    } else if (disk_loose_name_allowed(argv[1])) {
        std::printf("%s -> not in the archive: the loose file '%s' in the current folder\n", argv[1], argv[1]);
    } else {
        std::printf("%s -> not in the archive, and not opened as a loose file (empty, absolute or '..')\n", argv[1]);
    }
    disk_close();
    return 0;
}

// Writes every member under DIR. A name that would leave DIR, a file or symlink already
// there, and a second member of the same name are refused with a message each; the others are
// still written, and the exit status tells that something was refused.
int cmd_extract(int argc, char** argv)
{
    if (argc != 2) return usage_fail("extract FILE DIR");
    if (!open_archive(argv[0])) return 1;
    const char* dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    int root = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        int saved = errno;
        disk_close();
        return fail("extract: cannot open the folder %s: %s", dir, std::strerror(saved));
    }
    int status = 0;
    int written = 0;
    std::set<std::string> seen;
    std::vector<std::uint8_t> data;
    for (int i = 0; i < disk_entry_count(); ++i) {
        const char* name = disk_entry_name(i);
        if (!*name) {
            std::fprintf(stderr, "wirlo-disk: extract: skipping entry %d: a member has no name\n", i);
            status = 1;
            continue;
        }
        if (!safe_member_name(name)) {
            std::fprintf(stderr, "wirlo-disk: extract: skipping unsafe name '%s'\n", name);
            status = 1;
            continue;
        }
        // The reader opens the first of two equal names, so that one is kept.
        if (!seen.insert(name).second) {
            std::fprintf(stderr, "wirlo-disk: extract: skipping entry %d: duplicate member name '%s'\n", i, name);
            status = 1;
            continue;
        }
        data.resize(disk_entry_size(i));
        if (!data.empty() && !disk_read_entry(i, data.data())) {
            std::fprintf(stderr, "wirlo-disk: extract: cannot read member '%s'\n", name);
            status = 1;
            continue;
        }
        std::string out = (fs::path(dir) / name).string();
        CreatedFile file = create_member_file(root, name);
        if (file.fd < 0) {
            if (errno == EEXIST || errno == ELOOP || errno == ENOTDIR)
                std::fprintf(stderr, "wirlo-disk: extract: refusing to write %s: a file, folder or symlink is in the way\n",
                             out.c_str());
            else
                std::fprintf(stderr, "wirlo-disk: extract: cannot create %s: %s\n", out.c_str(), std::strerror(errno));
            status = 1;
            continue;
        }
        bool ok = write_all(file.fd, data.data(), data.size());
        int saved = errno;
        if (::close(file.fd) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        if (!ok) {
            std::fprintf(stderr, "wirlo-disk: extract: cannot write %s: %s\n", out.c_str(), std::strerror(saved));
            // The file is ours (created above), so a torn copy is not left behind.
            ::unlinkat(file.folder, file.leaf.c_str(), 0);
            status = 1;
        } else {
            ++written;
        }
        ::close(file.folder);
    }
    ::close(root);
    disk_close();
    std::printf("extracted %d members into %s\n", written, dir);
    return status;
}
