// file_watch.cpp -- one file replaced in its folder, through inotify itself
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

struct FileWatch {
    int fd = -1;
    std::string name;  // the file's name within its folder
};

namespace {

// A rename into place (pack's) and the close of a file written in place; a file being written
// is not yet the new one, and one deleted leaves the reader with what it holds.
constexpr std::uint32_t kReplaced = IN_MOVED_TO | IN_CLOSE_WRITE;

}  // namespace

FileWatch* platform_file_watch_start(const char* path, std::string* error)
{
    std::string whole = path && *path ? path : ".";
    std::size_t slash = whole.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
    auto* w = new FileWatch;
    w->name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    w->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w->fd < 0 || inotify_add_watch(w->fd, folder.c_str(), kReplaced | IN_ONLYDIR) < 0) {
        *error = "cannot watch " + folder + ": " + std::strerror(errno);
        platform_file_watch_stop(w);
        return nullptr;
    }
    return w;
}

int platform_file_watch_poll(FileWatch* w)
{
    if (!w) return 0;
    int replaced = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = ::read(w->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // A full queue lost events: one of them may have been the file's.
            if ((e->mask & IN_Q_OVERFLOW) || ((e->mask & kReplaced) && e->len && w->name == e->name)) replaced = 1;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return replaced;
}

void platform_file_watch_stop(FileWatch* w)
{
    if (!w) return;
    if (w->fd >= 0) ::close(w->fd);
    delete w;
}
