// skin.h -- the SDL skin files: the panel, cursors, covers, music and title of an issue
#pragma once

struct Display;

constexpr int kSkinMusicFiles = 8;
constexpr int kSkinMusicFileSize = 1024;
// The most lines of each list a skin may hold; real skins have a few dozen. Each line is a
// sprite of some 5 KiB, and lookups walk them all, so 100,000 lines would cost hundreds of
// megabytes and seconds of start-up.
constexpr int kSkinMaxColors = 256;    // REPLACECOLOR lines
constexpr int kSkinMaxSprites = 1024;  // BITMAP, BUTTON, PROGRESSBAR, EMPTY and cursor lines
// X and Y of a skin's line are held within this distance of the screen's corner.
constexpr int kSkinMaxPosition = 1 << 20;

// Reads the skin file into d: its sprites, title colour and font, covers, start music, link
// background, the eight music files, then the viewport and title rectangles. Returns 1; a skin
// that cannot be read, holds more lines of a list than its limit above, or names a picture
// that cannot be loaded ends the program (fatal_error). A stop request (stop_requested) ends
// the reading early: the lines read so far stay, and the run is expected to leave.
int skin_load(Display* d, const char* file);
// The music file of the music button n (1..8); "" when the skin names none or n is out of range.
const char* skin_music_file(int n);
// Forgets the music files (tests).
void skin_reset();
