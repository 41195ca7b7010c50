// music_render.h -- a module rendered offline once through, for tools that publish its music
#pragma once

#include <cstddef>
#include <vector>

// How a song was rendered.
enum class SongRender {
    Refused,  // not a module libopenmpt reads, or some of its samples cannot be decoded
    Ended,    // one pass, ending in silence
    Faded,    // one pass that ends still sounding (the song loops), then a fade into its repeat
    Cut,      // longer than the limit: cut there, with the fade
};

// Renders the module in data at rate Hz into *out (interleaved stereo floats, full scale 1) as
// the reader's player mixes it (libopenmpt's own stereo separation and interpolation; floats
// leave out only the random dither of its 16-bit output), once through
// its song without the endless loop. A song that still sounds where its pass ends goes on
// into its repeat for fadeSeconds, fading linearly to silence; one longer than maxSeconds is
// cut there with the same fade. The same bytes give the same samples on every run.
SongRender platform_music_render_song(const void* data, std::size_t size, int rate, double fadeSeconds,
                                      double maxSeconds, std::vector<float>* out);
