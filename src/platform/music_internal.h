// music_internal.h -- what the music layer and its back-ends share (platform only)
#pragma once

#include <cstddef>
#include <string>

#include "platform/music.h"

struct openmpt_module;

// How one back-end plays modules: a table of function pointers per back-end. Until a back-end's
// output opens, the null table answers every call, so a run without sound is decided in one place.
struct MusicPlayer {
    // Opens output at frequency (11025, 22050 or 44100); true on success.
    bool (*open)(int frequency);
    // Runs or pauses the output; 1, or 0 without output.
    int (*start)();
    int (*stop)();
    // Makes a module of data the current one, stopped; the loader's log goes to *log. The new
    // handle, or 0 (the previous module then stays).
    MusicHandle (*load)(const void* data, std::size_t size, int loop, std::string* log);
    // 1 when handle is the current module, else 0.
    int (*play)(MusicHandle handle);
    int (*channel_stop)(MusicHandle handle);
    // Lets go of whatever the back-end holds, opened or not.
    void (*close)();
};

extern const MusicPlayer kSdlPlayer;
extern const MusicPlayer kNullPlayer;

// music.cpp: a module built from a copy of data (loop 1 repeats forever), or null when data is
// not a module libopenmpt reads or some of its samples cannot be decoded; its log goes to *log.
openmpt_module* music_build_module(const void* data, std::size_t size, int loop, std::string* log);
