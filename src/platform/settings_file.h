// settings_file.h -- the file that stands in for the registry key: an INI file read with GKeyFile
#pragma once

#include <cstddef>

// "$XDG_CONFIG_HOME/wirlo5/settings.ini" (or "~/.config/wirlo5/settings.ini"), taken once.
const char* platform_settings_path();
// Forgets the path taken (tests that move XDG_CONFIG_HOME).
void platform_settings_reset();
// 1 when the settings file exists, can be parsed and holds this group.
int platform_settings_group_exists(const char* group);
// Makes sure the file holds the group (creating folder and file); 1 on success.
int platform_settings_create_group(const char* group);
// Reads a value as text into buffer (always terminated). 1 when it exists; 0 (and "") when the
// file, the group or the value is missing or the file cannot be parsed.
int platform_settings_read(const char* group, const char* name, char* buffer, std::size_t size);
// Writes count values in one atomic save (temporary file renamed over the old one).
// A file that cannot be parsed is first kept as "settings.ini.bad". 1 on success.
int platform_settings_write(const char* group, const char* const* names, const char* const* texts, int count);
