// web_music.h -- an issue's modules rendered once as Ogg Opus files a browser plays
#pragma once

#include <string>

// The reader's default setting (22050 Hz): the rate modules are rendered at.
constexpr int kWebMusicRate = 22050;

// What became of a module.
struct WebTune {
    bool rendered = false;  // false: libopenmpt refuses it, or it holds no song; a download only
    bool written = true;    // false: the rendered file could not be written (why in *error)
    double seconds = 0;     // the rendered length
    bool faded = false;     // the song loops, so it fades into its repeat
    bool cut = false;       // longer than the limit, cut there
};

// Renders the module in bytes once through (as the reader plays it at kWebMusicRate) and
// writes it as the Ogg Opus file `file` into folderFd. name (UTF-8) titles the stream and
// fixes its Ogg serial number, so the same module gives the same bytes on every run.
WebTune web_render_tune(int folderFd, const std::string& file, const std::string& name, const std::string& bytes,
                        std::string* error);
