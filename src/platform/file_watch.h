// file_watch.h -- one file replaced in its folder, through inotify itself: the reader watches its
// archive on every frame and loads no GIO for it (GIO comes only with the dialog module)
#pragma once

#include <string>

struct FileWatch;

// Starts watching the folder of path for a new file of that name: one renamed into place (as
// pack writes it) or one written in place and closed. Null, with the reason in *error, when the
// folder cannot be watched.
FileWatch* platform_file_watch_start(const char* path, std::string* error);
// Never waits: 1 when the file has been replaced since the last call, 0 otherwise (null too).
int platform_file_watch_poll(FileWatch* watch);
// Stops watching and frees the record; null is accepted.
void platform_file_watch_stop(FileWatch* watch);
