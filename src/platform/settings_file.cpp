// settings_file.cpp -- the settings file under the user's config folder, through GLib's GKeyFile
#include "platform/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct SettingsFile {
    std::string folder;
    std::string path;
    int taken = 0;
};

// Process-wide: the user's one settings file.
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

// Twelve short values fit many times over: a larger file is not one the reader wrote, and
// parsing megabytes would hold up every start.
constexpr std::size_t kSettingsFileLimit = 64 * 1024;

// Reads at most kSettingsFileLimit + 1 bytes of the regular file at fd into text.
bool read_limited(int fd, std::string& text)
{
    char buffer[8192];
    while (text.size() <= kSettingsFileLimit) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Loads the file into keys. A path that is not a regular file is never touched; one larger
// than kSettingsFileLimit counts as damaged.
LoadResult load(GKeyFile* keys)
{
    take_path();
    const char* path = settingsFile.path.c_str();
    int fd = g_open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) return errno == ENOENT ? kMissing : kUnusable;
    struct stat st {};
    std::string text;
    LoadResult result = kUnusable;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uint64_t>(st.st_size) > kSettingsFileLimit) result = kDamaged;
        else if (read_limited(fd, text)) result = text.size() > kSettingsFileLimit ? kDamaged : kLoaded;
    }
    close(fd);
    if (result != kLoaded) return result;
    GError* error = nullptr;
    if (g_key_file_load_from_data(keys, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, &error)) return kLoaded;
    result = error && error->domain == G_KEY_FILE_ERROR ? kDamaged : kUnusable;
    g_clear_error(&error);
    return result;
}

// "settings.ini.XXXXXX": the temporary name g_key_file_save_to_file gives its new file.
bool is_save_temporary(const char* name)
{
    const char* base = std::strrchr(settingsFile.path.c_str(), '/');
    base = base ? base + 1 : settingsFile.path.c_str();
    std::size_t n = std::strlen(base);
    if (std::strncmp(name, base, n) != 0 || name[n] != '.') return false;
    const char* suffix = name + n + 1;
    if (std::strlen(suffix) != 6) return false;
    for (const char* p = suffix; *p; ++p)
        if (!g_ascii_isalnum(*p)) return false;
    return true;
}

// A save ended by a crash or kill -9 leaves its temporary file behind; the next save removes it.
void remove_stale_temporaries()
{
    GDir* folder = g_dir_open(settingsFile.folder.c_str(), 0, nullptr);
    if (!folder) return;
    while (const gchar* name = g_dir_read_name(folder)) {
        if (!is_save_temporary(name)) continue;
        std::string path = settingsFile.folder + "/" + name;
        g_unlink(path.c_str());
    }
    g_dir_close(folder);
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
    remove_stale_temporaries();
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
    int found = 0;
    platform_settings_read_values(group, &name, &buffer, size, &found, 1);
    return found;
}

int platform_settings_read_values(const char* group, const char* const* names, char* const* buffers, std::size_t size,
                                  int* found, int count)
{
    if (!names || !buffers || !found || count < 0) return 0;
    for (int i = 0; i < count; ++i) {
        found[i] = 0;
        if (buffers[i] && size) buffers[i][0] = 0;
    }
    if (!group || size == 0) return 0;
    GKeyFile* keys = g_key_file_new();
    int loaded = load(keys) == kLoaded ? 1 : 0;
    for (int i = 0; loaded && i < count; ++i) {
        if (!names[i] || !buffers[i]) continue;
        gchar* value = g_key_file_get_string(keys, group, names[i], nullptr);
        // A value with a bad escape is still the user's text: take it raw.
        if (!value) value = g_key_file_get_value(keys, group, names[i], nullptr);
        if (value) {
            std::snprintf(buffers[i], size, "%s", value);
            found[i] = 1;
            g_free(value);
        }
    }
    g_key_file_free(keys);
    return loaded;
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
