// archive_commands.cpp -- pack, list, verify, which and extract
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

// Asks the reader's own lookup, on the archive just written, which entry each name opens.
void warn_shadowed_members(const char* archive)
{
    if (!disk_open(archive)) return;
    for (int i = 0; i < disk_entry_count(); ++i) {
        int found = disk_find(disk_entry_name(i));
        if (found != i && found >= 0)
            std::fprintf(stderr, "warning: %s is shadowed: the reader opens %s for that name\n", disk_entry_name(i),
                         disk_entry_name(found));
    }
    disk_close();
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
        else return fail("pack: unexpected argument '%s' (usage: pack DIR -o FILE [--order LIST])", argv[i]);
    }
    if (!dir || !output) return fail("pack: usage: pack DIR -o FILE [--order LIST]");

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
    if (!archive_write_file(output, members, &error)) return fail("pack: %s", error.c_str());
    warn_shadowed_members(output);
    std::printf("packed %zu members into %s\n", members.size(), output);
    return 0;
}

int cmd_list(int argc, char** argv)
{
    if (argc != 1) return fail("list: usage: list FILE");
    if (!open_archive(argv[0])) return 1;
    for (int i = 0; i < disk_entry_count(); ++i)
        std::printf("%4d %10u  %s\n", i, disk_entry_size(i), disk_entry_name(i));
    disk_close();
    return 0;
}

int cmd_verify(int argc, char** argv)
{
    if (argc != 1) return fail("verify: usage: verify FILE");
    if (!open_archive(argv[0])) return 1;
    std::printf("%s: valid, %d members\n", argv[0], disk_entry_count());
    disk_close();
    return 0;
}

int cmd_which(int argc, char** argv)
{
    if (argc != 2) return fail("which: usage: which FILE NAME");
    if (!open_archive(argv[0])) return 1;
    int i = disk_find(argv[1]);
    if (i >= 0) {
        std::printf("%s -> entry %d '%s' (%u bytes)\n", argv[1], i, disk_entry_name(i), disk_entry_size(i));
    } else if (disk_loose_name_allowed(argv[1])) {
        std::printf("%s -> not in the archive: the loose file '%s' in the current folder\n", argv[1], argv[1]);
    } else {
        std::printf("%s -> not in the archive, and not opened as a loose file (absolute or '..')\n", argv[1]);
    }
    disk_close();
    return 0;
}

int cmd_extract(int argc, char** argv)
{
    if (argc != 2) return fail("extract: usage: extract FILE DIR");
    if (!open_archive(argv[0])) return 1;
    int status = 0;
    std::vector<std::uint8_t> data;
    for (int i = 0; i < disk_entry_count(); ++i) {
        const char* name = disk_entry_name(i);
        if (!safe_member_name(name)) {
            std::fprintf(stderr, "wirlo-disk: extract: skipping unsafe name '%s'\n", name);
            status = 1;
            continue;
        }
        fs::path out = fs::path(argv[1]) / name;
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        data.resize(disk_entry_size(i));
        FILE* f = disk_read_entry(i, data.data()) ? std::fopen(out.c_str(), "wb") : nullptr;
        bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
        if (f) ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            std::fprintf(stderr, "wirlo-disk: extract: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
            status = 1;
        }
    }
    disk_close();
    if (status == 0) std::printf("extracted %d members into %s\n", disk_entry_count(), argv[1]);
    return status;
}
