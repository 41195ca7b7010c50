// settings_file.cpp -- the settings file under the user's config folder, through GLib's GKeyFile
#include "platform/settings_file.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct SettingsFile {
    std::string folder;
    std::string path;
    int taken = 0;
};

SettingsFile settingsFile;

void take_path()
{
    if (settingsFile.taken) return;
    const char* config = g_getenv("XDG_CONFIG_HOME");
    std::string base = config && *config ? config : std::string(g_get_home_dir()) + "/.config";
    settingsFile.folder = base + "/wirlo5";
    settingsFile.path = settingsFile.folder + "/settings.ini";
    settingsFile.taken = 1;
}

enum LoadResult { kLoaded, kMissing, kDamaged, kUnusable };

// Loads the file into keys. A path that is not a regular file is never touched.
LoadResult load(GKeyFile* keys)
{
    take_path();
    const char* path = settingsFile.path.c_str();
    if (!g_file_test(path, G_FILE_TEST_EXISTS)) return kMissing;
    if (!g_file_test(path, G_FILE_TEST_IS_REGULAR)) return kUnusable;
    GError* error = nullptr;
    if (g_key_file_load_from_file(keys, path, G_KEY_FILE_KEEP_COMMENTS, &error)) return kLoaded;
    LoadResult result = error && error->domain == G_KEY_FILE_ERROR ? kDamaged : kUnusable;
    g_clear_error(&error);
    return result;
}

// Loads the file for a change; a damaged one is moved aside to "settings.ini.bad" so that the
// user's text survives the rewrite.
int load_for_change(GKeyFile* keys)
{
    LoadResult result = load(keys);
    if (result == kLoaded || result == kMissing) return 1;
    if (result == kUnusable) return 0;
    std::string backup = settingsFile.path + ".bad";
    if (g_rename(settingsFile.path.c_str(), backup.c_str()) != 0) return 0;
    std::fprintf(stderr, "wirlo: %s could not be read; kept as %s\n", settingsFile.path.c_str(), backup.c_str());
    return 1;
}

// Brackets or line ends in a group name would write a file that cannot be read back.
int group_name_allowed(const char* group)
{
    return group && *group && !std::strpbrk(group, "[]\n\r") ? 1 : 0;
}

int save(GKeyFile* keys)
{
    if (g_mkdir_with_parents(settingsFile.folder.c_str(), 0700) != 0) return 0;
    GError* error = nullptr;
    // g_key_file_save_to_file writes a temporary file and renames it over the old one.
    int ok = g_key_file_save_to_file(keys, settingsFile.path.c_str(), &error) ? 1 : 0;
    g_clear_error(&error);
    return ok;
}

}  // namespace

const char* platform_settings_path()
{
    take_path();
    return settingsFile.path.c_str();
}

void platform_settings_reset()
{
    settingsFile = SettingsFile{};
}

int platform_settings_group_exists(const char* group)
{
    if (!group) return 0;
    GKeyFile* keys = g_key_file_new();
    int exists = load(keys) == kLoaded && g_key_file_has_group(keys, group) ? 1 : 0;
    g_key_file_free(keys);
    return exists;
}

int platform_settings_create_group(const char* group)
{
    if (!group_name_allowed(group)) return 0;
    GKeyFile* keys = g_key_file_new();
    int ok = load_for_change(keys);
    if (ok && !g_key_file_has_group(keys, group)) {
        // GKeyFile has no call that adds an empty group; a key set and removed leaves it.
        g_key_file_set_string(keys, group, "wirlo", "");
        g_key_file_remove_key(keys, group, "wirlo", nullptr);
    }
    if (ok) ok = save(keys);
    g_key_file_free(keys);
    return ok;
}

int platform_settings_read(const char* group, const char* name, char* buffer, std::size_t size)
{
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    if (!group || !name) return 0;
    GKeyFile* keys = g_key_file_new();
    int found = 0;
    if (load(keys) == kLoaded) {
        gchar* value = g_key_file_get_string(keys, group, name, nullptr);
        // A value with a bad escape is still the user's text: take it raw.
        if (!value) value = g_key_file_get_value(keys, group, name, nullptr);
        if (value) {
            std::snprintf(buffer, size, "%s", value);
            found = 1;
            g_free(value);
        }
    }
    g_key_file_free(keys);
    return found;
}

int platform_settings_write(const char* group, const char* const* names, const char* const* texts, int count)
{
    if (!group_name_allowed(group) || !names || !texts || count < 0) return 0;
    GKeyFile* keys = g_key_file_new();
    int ok = load_for_change(keys);
    for (int i = 0; ok && i < count; ++i) {
        // Key names with "=", "[" or line ends would make a file that cannot be read back.
        if (!names[i] || !*names[i] || std::strpbrk(names[i], "=[]\n\r") || !texts[i]) {
            ok = 0;
            break;
        }
        g_key_file_set_string(keys, group, names[i], texts[i]);
    }
    if (ok) ok = save(keys);
    g_key_file_free(keys);
    return ok;
}
