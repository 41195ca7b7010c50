// folder_watch.h -- changes of the files below a folder, through GLib's file monitor (inotify)
#pragma once

#include <string>
#include <vector>

struct FolderWatch;

// Starts watching folder and every folder below it, folders made later included. Null, with
// the reason in *error, when the folder cannot be watched.
FolderWatch* platform_watch_start(const char* folder, std::string* error);
// Waits up to timeoutMs for a change below the folder; once one comes, goes on until quietMs
// pass without another (at most a few seconds), so that a save done in several steps counts
// once. The changed paths, relative to the folder and each once, go into *changed. 1 when
// something changed, 0 when the time passed without a change.
int platform_watch_wait(FolderWatch* watch, int timeoutMs, int quietMs, std::vector<std::string>* changed);
// Stops watching and frees the record; null is accepted.
void platform_watch_stop(FolderWatch* watch);
