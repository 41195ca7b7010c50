// settings_file.h -- the file that stands in for the registry key: an INI file read with GKeyFile
#pragma once

#include <cstddef>

// "$XDG_CONFIG_HOME/wirlo5/settings.ini" (or "~/.config/wirlo5/settings.ini"), taken once.
const char* platform_settings_path();
// Forgets the path taken (tests that move XDG_CONFIG_HOME).
void platform_settings_reset();
// A settings file larger than 64 KiB counts as damaged (unreadable; kept as ".bad" by a write).
// 1 when the settings file exists, can be parsed and holds this group.
int platform_settings_group_exists(const char* group);
// Makes sure the file holds the group (creating folder and file); 1 on success.
int platform_settings_create_group(const char* group);
// Reads a value as text into buffer (always terminated). 1 when it exists; 0 (and "") when the
// file, the group or the value is missing or the file cannot be parsed.
int platform_settings_read(const char* group, const char* name, char* buffer, std::size_t size);
// Reads count values with one reading of the file: buffers[i] (size bytes each, always
// terminated, "" when missing) gets value i and found[i] 1 when it exists. 1 when the file was read.
int platform_settings_read_values(const char* group, const char* const* names, char* const* buffers, std::size_t size,
                                  int* found, int count);
// Writes count values in one atomic save (temporary file renamed over the old one).
// A file that cannot be parsed is first kept as "settings.ini.bad"; temporary files left by an
// interrupted save are removed. 1 on success.
int platform_settings_write(const char* group, const char* const* names, const char* const* texts, int count);
