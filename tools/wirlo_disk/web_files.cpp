// web_files.cpp -- the site's files, written only inside its folder and never through a link
#include "web_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string reason(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

int web_open_folder(const char* path, std::string* error)
{
    // A path that already exists passes here whatever it is; the open with O_DIRECTORY below is
    // what fails when it is not a folder.
    if (mkdir(path, 0777) != 0 && errno != EEXIST) {
        *error = reason(std::string("cannot make the folder ") + path);
        return -1;
    }
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) *error = reason(std::string("cannot open the folder ") + path);
    return fd;
}

int web_open_subfolder(int parentFd, const char* name, std::string* error)
{
    if (mkdirat(parentFd, name, 0777) != 0 && errno != EEXIST) {
        *error = reason(std::string("cannot make the folder ") + name);
        return -1;
    }
    // O_NOFOLLOW with O_DIRECTORY makes the open fail when name is a symbolic link or a plain
    // file, so nothing is later written through a link.
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) *error = reason(std::string("cannot open the folder ") + name + " (a link or a file is in the way)");
    return fd;
}

bool web_write_file(int folderFd, const std::string& name, const std::function<bool(FILE*, std::string*)>& fill,
                    std::string* error)
{
    // A plain name only: no "/" keeps the file inside folderFd, and refusing a leading '.' means
    // no caller's name can equal a temporary name.
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
        *error = "refusing the file name '" + name + "'";
        return false;
    }
    // The process id in the name keeps processes writing the same name at once from meeting on one
    // temporary file.
    std::string temporary = "." + name + ".part" + std::to_string(getpid());
    // O_EXCL and O_NOFOLLOW make creation fail on any leftover file or link of that name rather
    // than writing into it.
    int fd = openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = reason("cannot create " + name);
        return false;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        *error = reason("cannot write " + name);
        // fdopen failed, so the descriptor is still ours to close.
        close(fd);
        unlinkat(folderFd, temporary.c_str(), 0);
        return false;
    }
    std::string why;
    bool ok = fill(f, &why);
    // Buffered bytes reach the file only at fclose, so a write error may first show here; fill's
    // own reason is kept when fill already failed.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    // The rename replaces whatever is at name, a link included, in one step, so readers see the
    // old file or the whole new one.
    if (ok && renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        unlinkat(folderFd, temporary.c_str(), 0);
        *error = "cannot write " + name + ": " + why;
    }
    return ok;
}

bool web_write_text(int folderFd, const std::string& name, const std::string& bytes, std::string* error)
{
    return web_write_file(
        folderFd, name,
        [&bytes](FILE* f, std::string* why) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) return true;
            *why = std::strerror(errno);
            return false;
        },
        error);
}
