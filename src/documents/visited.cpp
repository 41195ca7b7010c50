// visited.cpp -- the VisitedList, loaded with the BML parser and saved at shutdown
#include "documents/visited.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/document.h"
#include "base/memory.h"
#include "markup/bml.h"
#include "vdisk/disk.h"

namespace {

struct Visited {
    Document* list = nullptr;
    std::string folder;  // empty: the current folder
};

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
    visited.list = doc_create(kHistoryName);
    if (!visited.list) return 0;
    // An archive member still comes first; only the loose file moves with the folder.
    if (visited.folder.empty() || disk_find(kHistoryName) >= 0) bml_parse(visited.list);
    else bml_parse_stream(visited.list, ds_open_path(history_path().c_str()));
    return 1;
}

void visited_set_folder(const char* folder)
{
    visited.folder = folder ? folder : "";
}

int visited_contains(const char* name)
{
    if (!name || !visited.list) return 0;
    return doc_has_item(visited.list, name);
}

void visited_add(const char* name)
{
    if (!name || !visited.list) return;
    std::size_t n = std::strlen(name);
    auto* copy = static_cast<char*>(mem_alloc(n + 1));
    if (!copy) return;
    Item* item = doc_add_item(visited.list);
    if (!item) {
        mem_free(copy);
        return;
    }
    std::memcpy(copy, name, n);
    item->text = copy;
}

int visited_save()
{
    if (!visited.list) return 0;
    std::string temporary;
    int fd = create_temporary(&temporary);
    if (fd < 0) return 0;
    int ok = 1;
    for (const Item* item = visited.list->firstItem; ok && item; item = item->next) {
        if (!item->text) continue;
        ok = write_all(fd, item->text, std::strlen(item->text)) && write_all(fd, "\r\n", 2);
    }
    // Only a complete file may replace the old history.
    if (ok && fsync(fd) != 0) ok = 0;
    if (close(fd) != 0) ok = 0;
    if (ok && std::rename(temporary.c_str(), history_path().c_str()) != 0) ok = 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

void visited_free()
{
    doc_destroy(visited.list);
    visited.list = nullptr;
}

Document* visited_list()
{
    return visited.list;
}

void visited_reset()
{
    visited_free();
    visited.folder.clear();
}
