// visited.h -- the VisitedList: names of every document opened, kept in "history.log"
#pragma once

struct StringList;

constexpr const char* kHistoryName = "history.log";

// Where "history.log" is read and written: a folder, or null / "" for the current folder
// (the default). The reader moves it to its state folder when the folder is read-only.
void visited_set_folder(const char* folder);
// Creates the list and fills it from "history.log": the folder's file when it is there, the
// archive member only when it is not; a missing file leaves it empty. An existing list is
// freed first. 1 when created.
int visited_load();
// 1 when the list exists and some entry equals name exactly; 0 otherwise.
int visited_contains(const char* name);
// Appends a copy of name (callers test for duplicates first); nothing without a list.
void visited_add(const char* name);
// Writes every entry followed by CR LF to a temporary file beside "history.log" and renames
// it over that file, so a failed write never truncates the old one. 1 when written.
int visited_save();
// Frees the list; the visited tests answer no afterwards.
void visited_free();
// The list itself, or null (tests and diagnostics).
StringList* visited_list();
// Forgets the list and goes back to the current folder (tests).
void visited_reset();
