// new_command.cpp -- wirlo-disk new: a new issue's source folder, copied from the template
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"

#ifndef WIRLO_TEMPLATE_DIR
#define WIRLO_TEMPLATE_DIR "/usr/local/share/wirlo/template"
#endif

namespace fs = std::filesystem;

namespace {

// Beside the program in the build tree, under share/ of wherever it was installed (so that a
// moved or staged install still finds its own), and where it was meant to be installed.
std::string find_template()
{
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> places;
    if (!ec) {
        places.push_back(program.parent_path() / "template");
        places.push_back(program.parent_path().parent_path() / "share" / "wirlo" / "template");
    }
    places.push_back(WIRLO_TEMPLATE_DIR);
    for (const fs::path& place : places)
        if (fs::is_regular_file(place / "index.bml", ec)) return place.string();
    return "";
}

// The maker's folder: new, or empty. Nothing of theirs is ever overwritten.
bool folder_is_free(const std::string& dir)
{
    std::error_code ec;
    if (!fs::exists(dir, ec)) return !ec;
    return fs::is_directory(dir, ec) && fs::is_empty(dir, ec);
}

// What new has made, so that a failure removes it again and leaves the folder as it was.
class Written {
public:
    void add(const fs::path& path) { paths_.push_back(path); }
    // The newest first, so that each folder is empty when its turn comes.
    void remove()
    {
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) ::remove(it->c_str());
        paths_.clear();
    }

private:
    std::vector<fs::path> paths_;
};

std::string failed(const char* what, const fs::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Makes the folder path and the missing ones above it, each recorded.
bool make_folders(const fs::path& path, Written* written, std::string* error)
{
    std::error_code ec;
    if (path.empty() || fs::is_directory(path, ec)) return true;
    if (path.has_parent_path() && path.parent_path() != path && !make_folders(path.parent_path(), written, error))
        return false;
    if (::mkdir(path.c_str(), 0777) != 0) {
        *error = failed("cannot make the folder", path, errno);
        return false;
    }
    written->add(path);
    return true;
}

// Copies one template file into a new file to (never over one), writable by its owner: the
// installed template may be read-only, the maker's copy is theirs to edit.
bool copy_file(const fs::path& from, const fs::path& to, Written* written, std::string* error)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || fstat(in, &st) != 0) {
        *error = failed("cannot read", from, errno);
        if (in >= 0) ::close(in);
        return false;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (st.st_mode & 0777) | 0600);
    if (out < 0) {
        *error = failed("cannot create", to, errno);
        ::close(in);
        return false;
    }
    written->add(to);
    char buffer[65536];
    bool ok = true;
    int why = 0;
    while (ok) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = failed("cannot read", from, errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                why = w < 0 ? errno : ENOSPC;
                ok = false;
            } else {
                done += w;
            }
        }
    }
    if (::close(out) != 0 && ok) {
        why = errno;
        ok = false;
    }
    ::close(in);
    if (!ok && why) *error = failed("cannot write", to, why);
    return ok;
}

// Copies the template's files and folders below dir; false with what failed on which path.
bool copy_template(const std::string& source, const std::string& dir, Written* written, int* copied, std::string* error)
{
    if (!make_folders(fs::path(dir), written, error)) return false;
    std::error_code ec;
    auto it = fs::recursive_directory_iterator(source, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::path to = fs::path(dir) / it->path().lexically_relative(source);
        if (it->is_directory(ec)) {
            if (::mkdir(to.c_str(), 0777) != 0) {
                *error = failed("cannot make the folder", to, errno);
                return false;
            }
            written->add(to);
        } else if (it->is_regular_file(ec)) {
            if (!copy_file(it->path(), to, written, error)) return false;
            ++*copied;
        }
    }
    if (ec) {
        *error = "cannot read the template " + source + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

int cmd_new(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-' || argv[0][0] == '\0') {
        std::fprintf(stderr, "usage: wirlo-disk new DIR\n");
        return 2;
    }
    const std::string dir = argv[0];
    const std::string source = find_template();
    if (source.empty()) {
        std::fprintf(stderr,
                     "wirlo-disk: new: the template of a new issue is not installed (looked beside the program "
                     "and in %s)\n",
                     WIRLO_TEMPLATE_DIR);
        return 1;
    }
    if (!folder_is_free(dir)) {
        std::fprintf(stderr, "wirlo-disk: new: %s is not an empty folder; nothing written\n", dir.c_str());
        return 1;
    }
    Written written;
    std::string error;
    int copied = 0;
    if (!copy_template(source, dir, &written, &copied, &error)) {
        written.remove();
        std::fprintf(stderr, "wirlo-disk: new: %s; nothing written\n", error.c_str());
        return 1;
    }
    std::printf(
        "a new issue in %s (%d files)\n"
        "  wirlo-disk pack --watch %s -o %s/wirlo.res    packs again whenever a file is saved\n"
        "  wirlo %s                                      reads it, again after each pack\n"
        "  wirlo-disk check %s/wirlo.res                 what the reader would do wrong\n",
        dir.c_str(), copied, dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
    return 0;
}
