// music_null.cpp -- the back-end that plays nothing: no audio device, tests and tools that want no sound
#include "platform/music_internal.h"

namespace {

// The output never opens, so the reader goes on silently with music switched off.
bool open_output(int)
{
    return false;
}

int start()
{
    return 0;
}

int stop()
{
    return 0;
}

MusicHandle load(const void*, std::size_t, int, std::string* log)
{
    *log = "no audio device\n";
    return 0;
}

int play(MusicHandle)
{
    return 0;
}

int channel_stop(MusicHandle)
{
    return 0;
}

void close_output() {}

}  // namespace

const MusicPlayer kNullPlayer = {open_output, start, stop, load, play, channel_stop, close_output};
