// settings.cpp -- the in-memory Settings and the store behind them (a settings file)
#include "settings/settings.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "base/memory.h"
#include "base/text.h"
#include "platform/presentation.h"
#include "platform/settings_file.h"

namespace {

struct SettingsState {
    Settings values;
    SettingsStore* store = nullptr;
    int storedMusic = -1;  // the choice kept while music is off for this run only; -1 none
};

// Process-wide: the user's settings, read and saved through the one store.
SettingsState state;

const char* key_of(const SettingsStore* store)
{
    return store && store->keyOpen ? store->keyName : nullptr;
}

struct MainSetting {
    const char* name;
    int Settings::*field;
};

// The save order of the nine main settings.
const MainSetting mainSettings[] = {
    {"panel", &Settings::panel},   {"format", &Settings::format}, {"music", &Settings::music},
    {"mode", &Settings::mode},     {"cursor", &Settings::cursor}, {"sleep", &Settings::sleep},
    {"pagefx", &Settings::pagefx}, {"covers", &Settings::covers}, {"history", &Settings::history},
};

// The settings only a hand-edited file sets, read with the nine and never written: a number, or
// the one word each takes besides ("raw" is 0 as any other text).
struct HandSetting {
    const char* name;
    int Settings::*field;
    const char* word;
    int wordValue;
};

const HandSetting handSettings[] = {
    {"scale", &Settings::scale, "fit", kScaleFit},
    {"screenshotscale", &Settings::screenshotScale, "shown", kScreenshotShown},
};

int hand_setting_value(const HandSetting& setting, const char* text)
{
    return strcasecmp(text, setting.word) == 0 ? setting.wordValue : text_to_int(text);
}

}  // namespace

Settings& settings()
{
    return state.values;
}

void settings_reset()
{
    state = SettingsState{};
}

SettingsStore* settings_open()
{
    auto* store = static_cast<SettingsStore*>(mem_alloc(sizeof(SettingsStore)));
    if (!store) return nullptr;
    store->rootOpen = true;
    state.store = store;
    return store;
}

int settings_open_key(SettingsStore* store, const char* name)
{
    if (!store || !name) return 0;
    if (!platform_settings_group_exists(name)) return 0;
    store->keyOpen = true;
    std::snprintf(store->keyName, sizeof store->keyName, "%s", name);
    return 1;
}

int settings_create_key(SettingsStore* store, const char* name)
{
    if (!store || !name) return 0;
    if (!settings_open_key(store, name)) platform_settings_create_group(name);
    // Like the registry handle, the key is used from now on even when creating it failed.
    store->keyOpen = true;
    std::snprintf(store->keyName, sizeof store->keyName, "%s", name);
    return 1;
}

int settings_read(SettingsStore* store, const char* name, char* buffer, std::size_t size)
{
    if (!store) return 0;
    if (buffer && size) buffer[0] = 0;
    const char* key = key_of(store);
    if (key) platform_settings_read(key, name, buffer, size);
    return 1;
}

int settings_read_int(SettingsStore* store, const char* name, int* value)
{
    char text[100];
    const char* key = key_of(store);
    if (!key || !value || !platform_settings_read(key, name, text, sizeof text)) return 0;
    *value = text_to_int(text);
    return 1;
}

namespace {

// The reader goes on with the values in memory; the log says why they will not be there next run.
void report_unsaved()
{
    log_write("[%s] settings could not be saved to '%s'\n", log_time_stamp(), platform_settings_path());
}

}  // namespace

int settings_write(SettingsStore* store, const char* name, const char* text)
{
    if (!store) return 0;
    const char* key = key_of(store);
    if (key && name && text && !platform_settings_write(key, &name, &text, 1)) report_unsaved();
    return 1;
}

int settings_save()
{
    const char* key = key_of(state.store);
    if (!key) key = kSettingsKey;
    constexpr int count = sizeof mainSettings / sizeof mainSettings[0];
    char texts[count][16];
    const char* names[count];
    const char* values[count];
    for (int i = 0; i < count; ++i) {
        int value = state.values.*mainSettings[i].field;
        if (mainSettings[i].field == &Settings::music && state.storedMusic >= 0) value = state.storedMusic;
        std::snprintf(texts[i], sizeof texts[i], "%d", value);
        names[i] = mainSettings[i].name;
        values[i] = texts[i];
    }
    if (!platform_settings_write(key, names, values, count)) report_unsaved();
    return 1;
}

void settings_music_off_for_run()
{
    if (state.storedMusic < 0) state.storedMusic = state.values.music;
    state.values.music = 0;
}

int settings_music_off_this_run()
{
    return state.storedMusic >= 0;
}

void settings_load(SettingsStore* store)
{
    const char* key = key_of(store);
    if (!key) return;
    // One reading of the file for all of them: reading it once per value costs a parse each.
    constexpr int mainCount = sizeof mainSettings / sizeof mainSettings[0];
    constexpr int handCount = sizeof handSettings / sizeof handSettings[0];
    constexpr int count = mainCount + handCount;
    char texts[count][100];
    const char* names[count];
    char* buffers[count];
    int found[count];
    for (int i = 0; i < mainCount; ++i) names[i] = mainSettings[i].name;
    for (int i = 0; i < handCount; ++i) names[mainCount + i] = handSettings[i].name;
    for (int i = 0; i < count; ++i) buffers[i] = texts[i];
    platform_settings_read_values(key, names, buffers, sizeof texts[0], found, count);
    for (int i = 0; i < mainCount; ++i)
        if (found[i]) state.values.*mainSettings[i].field = text_to_int(texts[i]);
    for (int i = 0; i < handCount; ++i)
        if (found[mainCount + i])
            state.values.*handSettings[i].field = hand_setting_value(handSettings[i], texts[mainCount + i]);
}

void settings_close(SettingsStore* store)
{
    if (!store) return;
    if (state.store == store) state.store = nullptr;
    mem_free(store);
}

SettingsStore* settings_store()
{
    return state.store;
}

int settings_start()
{
    SettingsStore* store = settings_open();
    if (settings_open_key(store, kSettingsKey)) return 0;
    settings_create_key(store, kSettingsKey);
    settings_save();
    settings_write(store, "bta", "1");
    settings_write(store, "btc", "2");
    settings_write(store, "btb", "0");
    return 1;
}
