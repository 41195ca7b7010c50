// visited.cpp -- the VisitedList, loaded with the BML parser and saved at shutdown
#include "documents/visited.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/document.h"
#include "markup/bml.h"
#include "vdisk/disk.h"

namespace {

struct Visited {
    StringList* list = nullptr;
    std::string folder;  // empty: the current folder
};

// Process-wide: the user's history ("history.log"), shared by every run and every page's layout.
Visited visited;

std::string history_path()
{
    return visited.folder.empty() ? std::string(kHistoryName) : visited.folder + "/" + kHistoryName;
}

// Creates a fresh temporary file beside "history.log"; -1 when the folder refuses.
int create_temporary(std::string* path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = history_path() + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
        int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// "history.log.<pid>.<n>.tmp": the pid when name is one of our temporary files, else -1.
long temporary_owner(const char* name)
{
    std::size_t prefix = std::strlen(kHistoryName);
    if (std::strncmp(name, kHistoryName, prefix) != 0 || name[prefix] != '.') return -1;
    const char* p = name + prefix + 1;
    long pid = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) pid = pid * 10 + (*p - '0');
    if (!digits || *p++ != '.') return -1;
    for (digits = 0; *p >= '0' && *p <= '9' && digits < 10; ++p) ++digits;
    if (!digits || std::strcmp(p, ".tmp") != 0) return -1;
    return pid;
}

// A save ended by a crash or kill -9 leaves its temporary file behind; the next save removes
// it. A file of another running reader is its save in progress and stays.
void remove_stale_temporaries()
{
    const std::string where = visited.folder.empty() ? std::string(".") : visited.folder;
    DIR* folder = opendir(where.c_str());
    if (!folder) return;
    const long self = static_cast<long>(getpid());
    while (const dirent* entry = readdir(folder)) {
        long owner = temporary_owner(entry->d_name);
        if (owner < 0) continue;
        if (owner != self && owner > 0 && (kill(static_cast<pid_t>(owner), 0) == 0 || errno == EPERM)) continue;
        unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

int write_all(int fd, const char* data, std::size_t size)
{
    while (size) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 1;
}

}  // namespace

int visited_load()
{
    visited_free();
    visited.list = string_list_create();
    // The file is read as a page, and every item of it, tag or text, is a name.
    Document* page = doc_create(kHistoryName);
    if (!visited.list || !page) {
        doc_destroy(page);
        visited_free();
        return 0;
    }
    // The folder's file is the one saved at exit, so it holds what the user has read; an
    // archive member of that name is only a starting list for a first run.
    DiskStream* stream = ds_open_path(history_path().c_str());
    if (!stream) stream = ds_open(kHistoryName, "rb");
    if (stream) bml_parse_stream(page, stream);
    ds_close(stream);
    for (const Item* item = page->firstItem; item; item = item->next)
        string_list_add(visited.list, item->text, std::strlen(item->text));
    doc_destroy(page);
    return 1;
}

void visited_set_folder(const char* folder)
{
    visited.folder = folder ? folder : "";
}

int visited_contains(const char* name)
{
    if (!name || !visited.list) return 0;
    return string_list_has(visited.list, name) ? 1 : 0;
}

void visited_add(const char* name)
{
    if (!name || !visited.list) return;
    string_list_add(visited.list, name, std::strlen(name));
}

int visited_save()
{
    if (!visited.list) return 0;
    remove_stale_temporaries();
    std::string temporary;
    int fd = create_temporary(&temporary);
    if (fd < 0) return 0;
    int ok = 1;
    for (const StringEntry* e = visited.list->first; ok && e; e = e->next)
        ok = write_all(fd, e->text, std::strlen(e->text)) && write_all(fd, "\r\n", 2);
    // Only a complete file may replace the old history.
    if (ok && fsync(fd) != 0) ok = 0;
    if (close(fd) != 0) ok = 0;
    if (ok && std::rename(temporary.c_str(), history_path().c_str()) != 0) ok = 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

void visited_free()
{
    string_list_destroy(visited.list);
    visited.list = nullptr;
}

StringList* visited_list()
{
    return visited.list;
}

void visited_reset()
{
    visited_free();
    visited.folder.clear();
}
