// music.h -- the music library: tracker modules played through SDL2 audio and libopenmpt, or not at all
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A loaded module; 0 means none.
using MusicHandle = std::uint32_t;

// The version the reader accepts; the library reports exactly this.
constexpr std::uint32_t kMusicVersion = 0x00080000;

// The library's version: always kMusicVersion.
std::uint32_t platform_music_version();

// Where modules play: through SDL audio (the reader), or nowhere (laying pages out, tests). The
// null back-end never opens a device and answers every call as a reader without one does.
enum class MusicBackend { Sdl, Null };

// Closes any open device (as platform_music_reset) and makes backend the one the next
// platform_music_init opens; SDL unless changed. The choice outlives platform_music_reset.
void platform_music_use_backend(MusicBackend backend);
// Opens the default audio device at 11025, 22050 or 44100 Hz, stereo, 16-bit, no format
// changes allowed. 1 on success; 0 for another rate, when a device is already open, when it
// cannot be opened, and always with the null back-end.
int platform_music_init(int frequency);
// Starts output (the device runs, silent until a module plays). 1, or 0 without a device.
int platform_music_start();
// Stops output; the loaded module stays. 1, or 0 without a device.
int platform_music_stop();
// Loads a module from memory (the bytes are copied; the caller may free them at once) and
// makes it the current one, stopped; the previous module is released. loop 1 repeats forever.
// The new handle, or 0 when there is no device, the data is not a module libopenmpt reads,
// or some of its samples cannot be decoded (the previous module then stays).
MusicHandle platform_music_load(const void* data, std::size_t size, int loop);
// As platform_music_load, reading the file at path.
MusicHandle platform_music_load_file(const char* path, int loop);
// Plays the module from where it stands. 1 when handle is the current module, else 0.
int platform_music_play(MusicHandle handle);
// Stops the module; 1 when handle is the current module, else 0 (0 is accepted and gives 0).
int platform_music_channel_stop(MusicHandle handle);
// What libopenmpt logged during the last load (tests and the diagnostic log).
const char* platform_music_last_log();
// What the audio library said on its own since the last call (ALSA's "Unknown PCM default"
// when there is no device), one line each, for the log: it never reaches the terminal.
std::string platform_music_take_device_log();
// Closes the device and releases the module: back to the state before platform_music_init.
void platform_music_reset();

// Renders seconds of a module offline at rate Hz into out (interleaved stereo 16-bit), with no
// device. The number of frames rendered; 0 when the module cannot be loaded or its samples
// cannot be decoded.
std::size_t platform_music_render(const void* data, std::size_t size, int rate, double seconds,
                                  std::vector<std::int16_t>* out);
