// skin.h -- the SDL skin files: the panel, cursors, covers, music and title of an issue
#pragma once

struct Display;

constexpr int kSkinMusicFiles = 8;
constexpr int kSkinMusicFileSize = 1024;

// Reads the skin file into d: its sprites, title colour and font, covers, start music, link
// background, the eight music files, then the viewport and title rectangles. Returns 1; a skin
// that cannot be read or a picture that cannot be loaded ends the program (fatal_error).
int skin_load(Display* d, const char* file);
// The music file of the music button n (1..8); "" when the skin names none or n is out of range.
const char* skin_music_file(int n);
// Forgets the music files (tests).
void skin_reset();
