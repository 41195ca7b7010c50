// settings.h -- the reader's settings in memory and the store that keeps them between runs
#pragma once

#include <cstddef>

// The program-wide settings, named like their stored values; first-run defaults. The twelve
// the setup and search dialogs keep, and "scale" and "screenshotscale", which only a
// hand-edited file sets.
struct Settings {
    int panel = 0;     // skin: 0 "panel.sdl", 1 "panel1.sdl"
    int format = 1;    // 0 one column, 1 two columns where the document allows
    int music = 2;     // 0 off, 1 11025 Hz, 2 22050 Hz, 3 44100 Hz
    int mode = 2;      // 0 windowed 16 bpp, 1 8 bpp, 2 16 bpp, 3 32 bpp full screen
    int cursor = 1;    // 0 system pointer, 1 the skin's animated cursor
    int sleep = 2000;  // pointer idle time in idle units
    int pagefx = 1;    // page-turn effect: 0 none, 1 crunch
    int covers = 1;    // covers sequence at start and exit
    int history = 1;   // keep the visited list in "history.log"
    int bta = 1;       // search: "by Author"
    int btb = 0;       // search: "by Content"
    int btc = 2;       // search: "Whole Words" 0 off, 1 on, 2 indeterminate
    int scale = 0;     // window: 0 the largest whole factor that fits, 1..8 that factor, kScaleFit "fit"
    // "screenshotscale": 0 "raw" 640x480, kScreenshotShown "shown" at the size on screen.
    int screenshotScale = 0;
};

constexpr int kScreenshotShown = 1;

// The open store: the product key it reads and writes.
struct SettingsStore {
    bool rootOpen;     // the root was opened
    bool keyOpen;      // a product key was opened or created
    char keyName[64];  // that key's name
};

constexpr const char* kSettingsKey = "wirlo5";

// The in-memory settings.
Settings& settings();
// Puts the in-memory settings back to their defaults and forgets the open store (tests).
void settings_reset();

// Allocates the store record and makes it the program's store; null when memory is refused.
SettingsStore* settings_open();
// 1 when the product key exists (the file holds its group), 0 when not or for a null store.
int settings_open_key(SettingsStore* store, const char* name);
// Opens the product key, creating it when missing; 1, or 0 for a null store.
int settings_create_key(SettingsStore* store, const char* name);
// Reads a value's text into buffer (always terminated, "" when missing); 1, or 0 for null.
int settings_read(SettingsStore* store, const char* name, char* buffer, std::size_t size);
// Reads a value converted with atoi ("12abc" 12, "abc" 0) into *value; 1 when the value
// exists, 0 when missing (*value unchanged).
int settings_read_int(SettingsStore* store, const char* name, int* value);
// Writes a value's text; 1, or 0 for a null store (a failed write has no effect).
int settings_write(SettingsStore* store, const char* name, const char* text);
// Writes the nine main settings ("panel" ... "history", "%d") in one save; returns 1.
int settings_save();
// Music off for this run only (no audio device): the in-memory "music" becomes 0, and saves
// keep writing the stored choice, so that a missing device never overwrites it.
void settings_music_off_for_run();
// 1 after settings_music_off_for_run in this run.
int settings_music_off_this_run();
// Reads the nine main settings, "scale" ("fit" or a number) and "screenshotscale" ("raw",
// "shown" or a number) into memory; a missing value keeps its in-memory value. The last two
// are read, never written: settings_save leaves a hand-set value alone.
void settings_load(SettingsStore* store);
// Frees the store record; null is accepted.
void settings_close(SettingsStore* store);
// The program's open store, or null.
SettingsStore* settings_store();
// Start-up: opens the store; on the first run creates the key, saves the nine defaults and
// writes "bta" "1", "btc" "2", "btb" "0". 1 when this was the first run.
int settings_start();
