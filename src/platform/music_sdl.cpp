// music_sdl.cpp -- the back-end that plays libopenmpt modules in SDL2's audio callback
#include <SDL.h>
#include <dlfcn.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/music.h"
#include "platform/music_internal.h"

namespace {

struct SdlMusic {
    SDL_AudioDeviceID device = 0;
    int frequency = 0;
    bool audioStarted = false;         // SDL's audio subsystem is up
    openmpt_module* module = nullptr;  // used by the callback under the device lock
    MusicHandle handle = 0;
    MusicHandle nextHandle = 1;
    bool playing = false;
    // Counted by the callback under the device lock; reported once the device closed.
    Uint64 periodMs = 0;     // one buffer's playing time
    Uint64 lastCallMs = 0;   // when the callback last mixed a playing module; 0 after a pause
    unsigned callbacks = 0;  // callbacks that mixed a playing module
    unsigned underruns = 0;  // of them: came so late that the device had run dry, or fell short
};

SdlMusic music;

// One buffer of about 93 ms at every rate (SDL wants a power of two): the audio thread wakes
// about 11 times a second, and a busy machine has that long to come back before a gap is heard.
Uint16 buffer_frames(int frequency)
{
    return Uint16(frequency >= 44100 ? 4096 : frequency >= 22050 ? 2048 : 1024);
}

// A callback more than two buffers after the last one means the device's queue ran dry.
void count_call(std::size_t frames, std::size_t done)
{
    const Uint64 now = SDL_GetTicks64();
    const bool late = music.lastCallMs != 0 && now - music.lastCallMs > 2 * music.periodMs;
    if (late || done < frames) ++music.underruns;
    music.lastCallMs = now;
    ++music.callbacks;
}

void SDLCALL fill_audio(void*, Uint8* stream, int length)
{
    std::memset(stream, 0, std::size_t(length));
    if (!music.module || !music.playing) {
        music.lastCallMs = 0;  // a pause is no gap
        return;
    }
    std::size_t frames = std::size_t(length) / (2 * sizeof(std::int16_t));
    std::size_t done = openmpt_module_read_interleaved_stereo(music.module, music.frequency, frames,
                                                              reinterpret_cast<std::int16_t*>(stream));
    // The rest of the buffer is already silence.
    count_call(frames, done);
}

// With WIRLO_TRACE_MUSIC=1, one line on standard error when the device closes, for
// scripts/measure-idle.sh: wirlo: music callbacks <n> underruns <n> period-ms <ms>
void trace_underruns()
{
    const char* value = std::getenv("WIRLO_TRACE_MUSIC");
    if (!value || std::strcmp(value, "1") != 0) return;
    std::fprintf(stderr, "wirlo: music callbacks %u underruns %u period-ms %llu\n", music.callbacks, music.underruns,
                 static_cast<unsigned long long>(music.periodMs));
}

// Sets what the callback reads under the device lock.
void set_playing(bool playing)
{
    SDL_LockAudioDevice(music.device);
    music.playing = playing;
    SDL_UnlockAudioDevice(music.device);
}

// Puts mod in place of the current module under the device lock; returns the old one.
openmpt_module* swap_module(openmpt_module* mod, MusicHandle handle)
{
    SDL_LockAudioDevice(music.device);
    openmpt_module* old = music.module;
    music.module = mod;
    music.handle = handle;
    music.playing = false;
    SDL_UnlockAudioDevice(music.device);
    return old;
}

// ALSA's own complaints ("Unknown PCM default" with no sound card or server) would go to the
// terminal; they are kept for the log instead, to be written after the reader's own line about
// the device (which is written in two pieces around the opening). ALSA may call from the audio
// thread, so they are kept under a lock, and only so much of them.
std::mutex alsaNoiseLock;
std::string alsaNoise;
constexpr std::size_t kAlsaNoiseLimit = 4096;

void keep_alsa_noise(const char* file, int line, const char* function, int error, const char* format, ...)
{
    (void)file;
    (void)line;
    (void)function;
    (void)error;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(alsaNoiseLock);
    if (alsaNoise.size() + std::strlen(text) + 1 > kAlsaNoiseLimit) return;
    alsaNoise += text;
    alsaNoise += '\n';
}

// SDL loads libasound itself; the handler is set in that same library, which stays loaded
// (and is not linked when it is missing: then there is nothing to quiet).
void quiet_alsa()
{
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(keep_alsa_noise);
}

bool open_output(int frequency)
{
    quiet_alsa();
    if (!music.audioStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        music.audioStarted = true;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = buffer_frames(frequency);
    want.callback = fill_audio;
    SDL_AudioSpec have;
    music.frequency = frequency;
    music.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (music.device) music.periodMs = Uint64(have.samples) * 1000 / Uint64(frequency);
    return music.device != 0;
}

int start()
{
    SDL_LockAudioDevice(music.device);
    music.lastCallMs = 0;
    SDL_UnlockAudioDevice(music.device);
    SDL_PauseAudioDevice(music.device, 0);
    return 1;
}

int stop()
{
    SDL_PauseAudioDevice(music.device, 1);
    return 1;
}

MusicHandle load(const void* data, std::size_t size, int loop, std::string* log)
{
    // Built outside the lock: loading may take a while and the callback must not wait.
    openmpt_module* mod = music_build_module(data, size, loop, log);
    if (!mod) return 0;
    MusicHandle handle = music.nextHandle++;
    if (music.nextHandle == 0) music.nextHandle = 1;
    openmpt_module* old = swap_module(mod, handle);
    if (old) openmpt_module_destroy(old);
    return handle;
}

int play(MusicHandle handle)
{
    if (handle == 0 || handle != music.handle || !music.module) return 0;
    set_playing(true);
    return 1;
}

int channel_stop(MusicHandle handle)
{
    if (handle == 0 || handle != music.handle) return 0;
    set_playing(false);
    return 1;
}

void close_output()
{
    if (music.device) SDL_CloseAudioDevice(music.device);
    if (music.device) trace_underruns();
    if (music.module) openmpt_module_destroy(music.module);
    if (music.audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    music = SdlMusic();
}

}  // namespace

const MusicPlayer kSdlPlayer = {open_output, start, stop, load, play, channel_stop, close_output};

std::string platform_music_take_device_log()
{
    std::lock_guard<std::mutex> hold(alsaNoiseLock);
    std::string taken;
    taken.swap(alsaNoise);
    return taken;
}
