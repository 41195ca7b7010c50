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
#include <sstream>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/log.h"
#include "base/stop_request.h"
#include "commands.h"
#include "pack_text.h"
#include "platform/folder_watch.h"
#include "progress.h"
#include "terminal_text.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"
#include "web_manifest.h"

namespace fs = std::filesystem;

const char* const kPackUsage = "pack DIR -o FILE [--order LIST] [--raw] [--watch]";
const char* const kPackHelp =
    "pack every file below DIR into FILE, sorted by name; LIST (one name a line)\n"
    "      puts those members first, in its order, since the reader's lookup takes\n"
    "      the first entry whose name begins with the name asked for. Text members\n"
    "      (.bml, .sdl, .hdp, .txt, history.log) written in UTF-8 are converted to the\n"
    "      reader's Windows-1250; each character it lacks is an error line\n"
    "      FILE:LINE:COLUMN: error: ..., as check prints them, and nothing is written.\n"
    "      A Wirlo archive (by its magic) or a site exported by web (a folder holding\n"
    "      wirlo-web.manifest) below DIR is an error naming it, and nothing is written.\n"
    "      --raw packs every byte as it is, archives and sites too. Hidden files and\n"
    "      folders, names ending in ~, the reader's wirlo.log and history.log at the top\n"
    "      of DIR and FILE itself are left out.\n"
    "      --watch packs again whenever a file below DIR changes, one line each, until\n"
    "      interrupted";

namespace {

// What the reader writes beside the issue when it runs there: its log and its list of the
// pages visited (and that list's temporary files while it is written).
constexpr const char* kLogName = "wirlo.log";
constexpr const char* kHistoryName = "history.log";
// How long one wait of pack --watch lasts before it looks for a stop request, and the quiet
// spell that ends a burst of changes.
constexpr int kWatchTurnMs = 250;
constexpr int kWatchQuietMs = 200;
// The largest order list: far more names than an archive holds.
constexpr std::size_t kOrderMax = 1024 * 1024;

// A failure of the work itself: status 1.
__attribute__((format(printf, 1, 2))) int fail(const char* format, ...)
{
    std::fprintf(stderr, "wirlo-disk: ");
    // The message may quote names and characters of the archive or the folder.
    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", terminal_text(message).c_str());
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

bool ends_nocase(const std::string& name, const char* ext)
{
    std::size_t n = std::strlen(ext);
    if (name.size() < n) return false;
    std::string tail = name.substr(name.size() - n);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ext;
}

bool is_text_member(const std::string& name)
{
    return ends_nocase(name, ".bml") || ends_nocase(name, ".sdl") || ends_nocase(name, ".hdp");
}

// Names of the order list, one a line; blank lines and lines starting with '#' are skipped.
// Only a regular file of at most kOrderMax bytes is read: a device or a FIFO named by mistake
// would be read without end, or wait for ever.
bool read_order(const char* path, std::vector<std::string>* names, std::string* error)
{
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot read the order list ") + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kOrderMax) {
        ::close(fd);
        *error = std::string("the order list ") + path +
                 (S_ISREG(st.st_mode) ? " is larger than " + std::to_string(kOrderMax / 1024) + " KiB"
                                      : std::string(" is not a regular file"));
        return false;
    }
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    while (text.size() <= kOrderMax && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    int saved = errno;
    ::close(fd);
    if (n < 0 || text.size() > kOrderMax) {
        *error = std::string("cannot read the order list ") + path + ": " +
                 (n < 0 ? std::strerror(saved) : "it grew while read");
        return false;
    }
    std::istringstream in(text);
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
                terminal_text(m.name).c_str());
    }
}

// Asks the reader's own lookup, on the open archive just written, which entry each name opens.
void warn_shadowed_members()
{
    for (int i = 0; i < disk_entry_count(); ++i) {
        int found = disk_find(disk_entry_name(i));
        if (found != i && found >= 0)
            std::fprintf(stderr, "warning: %s is shadowed: the reader opens %s for that name\n",
                         terminal_text(disk_entry_name(i)).c_str(), terminal_text(disk_entry_name(found)).c_str());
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
bool write_archive_atomically(const std::string& output, const std::vector<ArchiveMember>& members, std::string* error)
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

struct PackJob {
    std::string dir;
    std::string output;
    std::string order;
    bool raw = false;  // bytes as they are: no conversion from UTF-8
};

// What is never an issue's member: hidden files and folders (version control, an editor's
// swap files), backups ending in "~", the reader's own log and visited list at the top of the
// folder (the maker's own reading would travel with the issue), and the archive being written
// with its temporary files when it lies in the folder. out is the archive's name relative to
// the folder, or "" when it lies elsewhere.
bool left_out(const std::string& name, const std::string& out)
{
    for (const auto& part : fs::path(name)) {
        std::string p = part.string();
        if (p.empty() || p[0] == '.' || p.back() == '~') return true;
    }
    const std::string history = kHistoryName;
    if (name == kLogName || name == history || name.compare(0, history.size() + 1, history + ".") == 0) return true;
    if (out.empty()) return false;
    // mkstemp's temporaries: the name, a dot and six characters.
    return name == out || (name.size() == out.size() + 7 && name.compare(0, out.size() + 1, out + ".") == 0);
}

// The output's name relative to the folder when it lies inside it, else "".
std::string output_inside(const std::string& dir, const std::string& output)
{
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(dir, ec);
    if (ec) return "";
    fs::path file = fs::weakly_canonical(output, ec);
    if (ec) return "";
    fs::path relative = file.lexically_relative(folder);
    std::string r = relative.generic_string();
    if (r.empty() || r == "." || r.compare(0, 2, "..") == 0) return "";
    return r;
}

// The members' names below dir, sorted, with what is left out skipped.
bool member_names(const std::string& dir, const std::string& output, std::vector<std::string>* names,
                  std::string* error)
{
    std::error_code ec;
    const std::string out = output_inside(dir, output);
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string name = fs::relative(it->path(), dir, ec).generic_string();
        if (left_out(name, out)) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) names->push_back(name);
    }
    if (ec) {
        *error = "cannot read " + dir + ": " + ec.message();
        return false;
    }
    std::sort(names->begin(), names->end());
    return true;
}

// The output is replaced only when it is new, a regular file (or a link to one) and, inside the
// folder, an archive written before: anything else there is one of the files being packed.
bool output_allowed(const PackJob& job, std::string* error)
{
    struct stat st {};
    if (::stat(job.output.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode)) {
        *error = job.output + " exists and is not a regular file; it is not replaced";
        return false;
    }
    if (output_inside(job.dir, job.output).empty()) return true;
    const char* reason = nullptr;
    bool archive = disk_open_checked(job.output.c_str(), &reason) != 0;
    if (archive) disk_close();
    if (!archive) *error = job.output + " is one of the files being packed (no archive); it is not replaced";
    return archive;
}

// A Wirlo archive, by its magic (an issue packed before, its backup, another issue).
bool is_archive(const std::vector<std::uint8_t>& data)
{
    const std::size_t n = std::strlen(kDiskMagic);
    return data.size() >= n && std::equal(kDiskMagic, kDiskMagic + n, data.begin());
}

// What an issue never holds unless the maker says so with --raw: another archive (a reader
// opens a page of it as text) or a site exported by web, found by its manifest. One finding
// each, the site named once by its folder.
void refuse_foreign(const PackJob& job, const std::vector<std::string>& names,
                    const std::vector<ArchiveMember>& members, std::vector<std::string>* findings)
{
    for (const std::string& n : names) {
        if (fs::path(n).filename() != kWebManifestFile) continue;
        std::string site = fs::path(n).parent_path().generic_string();
        findings->push_back((fs::path(job.dir) / n).string() +
                            ": error: " + (site.empty() ? std::string("the folder") : "the folder " + site + "/") +
                            " is a site exported by wirlo-disk web, no part of an issue (--raw packs it)");
    }
    for (const ArchiveMember& m : members)
        if (is_archive(m.data))
            findings->push_back((fs::path(job.dir) / m.name).string() +
                                ": error: a Wirlo archive, no member of an issue (--raw packs it)");
}

// The closing line of a pack the findings stopped.
std::string findings_summary(const std::vector<std::string>& findings)
{
    std::size_t characters = 0;
    for (const std::string& f : findings)
        if (f.find("has no Windows-1250 form") != std::string::npos) ++characters;
    std::string summary;
    if (characters)
        summary = std::to_string(characters) + (characters == 1 ? " character has" : " characters have") +
                  " no Windows-1250 form";
    if (characters < findings.size()) {
        const std::size_t others = findings.size() - characters;
        summary += (summary.empty() ? "" : ", ") + std::to_string(others) +
                   (others == 1 ? " archive or site is" : " archives or sites are") + " no part of an issue";
    }
    return summary + "; nothing written";
}

// Reads, converts and writes the archive once. False with the reason in *error (nothing is
// written then), after each place that stopped it in *findings ("FILE[:LINE:COLUMN]: error:
// ..."); warnings go to stderr.
bool pack_once(const PackJob& job, int* count, std::vector<std::string>* findings, std::string* error)
{
    std::vector<std::string> names;
    if (!output_allowed(job, error) || !member_names(job.dir, job.output, &names, error)) return false;
    if (!job.order.empty()) {
        std::vector<std::string> listed;
        if (!read_order(job.order.c_str(), &listed, error)) return false;
        std::vector<std::string> ordered;
        std::set<std::string> taken;
        for (const auto& n : listed) {
            if (std::find(names.begin(), names.end(), n) == names.end()) {
                *error = job.order + " names " + n + ", which is not in the folder";
                return false;
            }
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
        std::string file = (fs::path(job.dir) / n).string();
        if (!read_file(file, &m.data)) {
            *error = "cannot read " + n;
            return false;
        }
        if (!job.raw && is_text_file_member(n)) pack_text_convert(file, &m.data, findings);
        members.push_back(std::move(m));
    }
    progress.clear();
    if (!job.raw) refuse_foreign(job, names, members, findings);
    if (!findings->empty()) {
        *error = findings_summary(*findings);
        return false;
    }
    warn_text_members(members);
    if (!write_archive_atomically(job.output, members, error)) return false;
    *count = static_cast<int>(members.size());
    return true;
}

// The folder watched, told apart from one made again under its name.
struct FolderId {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FolderId folder_id(const std::string& dir)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return FolderId{true, st.st_dev, st.st_ino};
}

// pack --watch: packs, then packs again whenever a file below the folder changes, one line
// each with the time, until SIGINT or SIGTERM. A folder deleted is said once; when a folder
// of its name comes back it is watched and packed again.
int watch_and_pack(const PackJob& job)
{
    std::string error;
    FolderWatch* watch = platform_watch_start(job.dir.c_str(), &error);
    if (!watch) return fail("pack: %s", error.c_str());
    stop_signals_install();
    const std::string out = output_inside(job.dir, job.output);
    FolderId watched = folder_id(job.dir);
    std::vector<std::string> changed;
    bool first = true;
    bool gone = false;
    while (!stop_requested()) {
        if (!first) {
            bool something = platform_watch_wait(watch, kWatchTurnMs, kWatchQuietMs, &changed) != 0;
            FolderId now = folder_id(job.dir);
            if (!now.present) {
                if (!gone)
                    std::printf("[%s] %s is gone; packing again when it comes back\n", log_time_stamp(),
                                terminal_text(job.dir).c_str());
                std::fflush(stdout);
                gone = true;
                continue;
            }
            if (gone || now.device != watched.device || now.inode != watched.inode) {
                // Made again: the watch still holds the folder that was deleted.
                platform_watch_stop(watch);
                watch = platform_watch_start(job.dir.c_str(), &error);
                if (!watch) return fail("pack: %s", error.c_str());
                watched = now;
                gone = false;
            } else if (!something ||
                       // The archive written into the folder is no change of the issue.
                       std::all_of(changed.begin(), changed.end(),
                                   [&](const std::string& n) { return left_out(n, out); })) {
                continue;
            }
        }
        first = false;
        int count = 0;
        error.clear();
        std::vector<std::string> findings;
        bool packed = pack_once(job, &count, &findings, &error);
        for (const std::string& f : findings) std::printf("%s\n", terminal_text(f).c_str());
        if (packed) std::printf("[%s] packed %d members into %s\n", log_time_stamp(), count, job.output.c_str());
        else std::printf("[%s] not packed: %s\n", log_time_stamp(), terminal_text(error).c_str());
        std::fflush(stdout);
    }
    platform_watch_stop(watch);
    return 0;
}

}  // namespace

bool is_text_file_member(const std::string& name)
{
    return is_text_member(name) || ends_nocase(name, ".txt") || fs::path(name).filename() == kHistoryName;
}

int cmd_pack(int argc, char** argv)
{
    PackJob job;
    bool watch = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) job.output = argv[++i];
        else if (!std::strcmp(argv[i], "--order") && i + 1 < argc) job.order = argv[++i];
        else if (!std::strcmp(argv[i], "--raw")) job.raw = true;
        else if (!std::strcmp(argv[i], "--watch")) watch = true;
        else if (job.dir.empty() && argv[i][0] != '-') job.dir = argv[i];
        else {
            std::fprintf(stderr, "wirlo-disk pack: unexpected argument '%s'\n", argv[i]);
            return usage_fail(kPackUsage);
        }
    }
    if (job.dir.empty() || job.output.empty()) return usage_fail(kPackUsage);
    std::error_code ec;
    if (!fs::is_directory(job.dir, ec)) return fail("pack: %s is not a folder", job.dir.c_str());
    if (watch) return watch_and_pack(job);

    int count = 0;
    std::string error;
    std::vector<std::string> findings;
    bool packed = pack_once(job, &count, &findings, &error);
    for (const std::string& f : findings) std::fprintf(stderr, "%s\n", terminal_text(f).c_str());
    if (!packed) return fail("pack: %s", error.c_str());
    std::printf("packed %d members into %s\n", count, job.output.c_str());
    return 0;
}

int cmd_list(int argc, char** argv)
{
    if (argc != 1) return usage_fail("list FILE");
    if (!open_archive(argv[0])) return 1;
    for (int i = 0; i < disk_entry_count(); ++i)
        std::printf("%4d %10u  %s\n", i, disk_entry_size(i), terminal_text(disk_entry_name(i)).c_str());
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
    const std::string asked = terminal_text(argv[1]);
    if (i >= 0) {
        std::printf("%s -> entry %d '%s' (%u bytes)\n", asked.c_str(), i, terminal_text(disk_entry_name(i)).c_str(),
                    disk_entry_size(i));
    } else if (disk_loose_name_allowed(argv[1])) {
        std::printf("%s -> not in the archive: the loose file '%s' in the current folder\n", asked.c_str(),
                    asked.c_str());
    } else {
        std::printf("%s -> not in the archive, and not opened as a loose file (empty, absolute or '..')\n",
                    asked.c_str());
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
            std::fprintf(stderr, "wirlo-disk: extract: skipping unsafe name '%s'\n", terminal_text(name).c_str());
            status = 1;
            continue;
        }
        // The reader opens the first of two equal names, so that one is kept.
        if (!seen.insert(name).second) {
            std::fprintf(stderr, "wirlo-disk: extract: skipping entry %d: duplicate member name '%s'\n", i,
                         terminal_text(name).c_str());
            status = 1;
            continue;
        }
        data.resize(disk_entry_size(i));
        if (!data.empty() && !disk_read_entry(i, data.data())) {
            std::fprintf(stderr, "wirlo-disk: extract: cannot read member '%s'\n", terminal_text(name).c_str());
            status = 1;
            continue;
        }
        std::string out = terminal_text((fs::path(dir) / name).string());
        CreatedFile file = create_member_file(root, name);
        if (file.fd < 0) {
            if (errno == EEXIST || errno == ELOOP || errno == ENOTDIR)
                std::fprintf(stderr,
                             "wirlo-disk: extract: refusing to write %s: a file, folder or symlink is in the way\n",
                             out.c_str());
            else std::fprintf(stderr, "wirlo-disk: extract: cannot create %s: %s\n", out.c_str(), std::strerror(errno));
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
