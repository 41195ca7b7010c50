// music.cpp -- tracker modules over libopenmpt, played in SDL2's audio callback
#include "platform/music.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct MusicState {
    SDL_AudioDeviceID device = 0;
    int frequency = 0;
    bool audioStarted = false;         // SDL's audio subsystem is up
    openmpt_module* module = nullptr;  // used by the callback under the device lock
    MusicHandle handle = 0;
    MusicHandle nextHandle = 1;
    bool playing = false;
    std::string lastLog;
};

MusicState music;

void log_to_string(const char* message, void* user)
{
    if (!message) return;
    std::string* log = static_cast<std::string*>(user);
    log->append(message);
    log->push_back('\n');
}

int error_quiet(int, void*)
{
    return OPENMPT_ERROR_FUNC_RESULT_NONE;
}

// libopenmpt loads a module whose compressed samples it cannot decode and plays silence
// for them; its log says so, and such a module counts as not loadable.
bool samples_undecodable(const std::string& log)
{
    return log.find("could not be loaded") != std::string::npos || log.find("unsupported codec") != std::string::npos;
}

// A module built from a copy of data, or null; the loader's log goes to *log.
openmpt_module* build_module(const void* data, std::size_t size, int loop, std::string* log)
{
    log->clear();
    if (!data || size == 0) return nullptr;
    int error = 0;
    const char* errorText = nullptr;
    openmpt_module* mod = openmpt_module_create_from_memory2(data, size, log_to_string, log, error_quiet, nullptr,
                                                             &error, &errorText, nullptr);
    if (errorText) {
        log->append(errorText);
        log->push_back('\n');
        openmpt_free_string(errorText);
    }
    if (!mod) return nullptr;
    const char* warnings = openmpt_module_get_metadata(mod, "warnings");
    if (warnings) {
        log->append(warnings);
        openmpt_free_string(warnings);
    }
    if (samples_undecodable(*log)) {
        openmpt_module_destroy(mod);
        return nullptr;
    }
    openmpt_module_set_repeat_count(mod, loop ? -1 : 0);
    return mod;
}

void SDLCALL fill_audio(void*, Uint8* stream, int length)
{
    std::memset(stream, 0, std::size_t(length));
    if (!music.module || !music.playing) return;
    std::size_t frames = std::size_t(length) / (2 * sizeof(std::int16_t));
    std::size_t done = openmpt_module_read_interleaved_stereo(music.module, music.frequency, frames,
                                                              reinterpret_cast<std::int16_t*>(stream));
    (void)done;  // the rest of the buffer is already silence
}

// Puts mod in place of the current module under the device lock; returns the old one.
openmpt_module* swap_module(openmpt_module* mod, MusicHandle handle)
{
    if (music.device) SDL_LockAudioDevice(music.device);
    openmpt_module* old = music.module;
    music.module = mod;
    music.handle = handle;
    music.playing = false;
    if (music.device) SDL_UnlockAudioDevice(music.device);
    return old;
}

bool read_whole_file(const char* path, std::string* out)
{
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

std::uint32_t platform_music_version()
{
    return kMusicVersion;
}

int platform_music_init(int frequency)
{
    if (frequency != 11025 && frequency != 22050 && frequency != 44100) return 0;
    if (music.device) return 0;
    if (!music.audioStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
        music.audioStarted = true;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = Uint16(frequency >= 44100 ? 2048 : frequency >= 22050 ? 1024 : 512);
    want.callback = fill_audio;
    SDL_AudioSpec have;
    music.frequency = frequency;
    music.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return music.device ? 1 : 0;
}

int platform_music_start()
{
    if (!music.device) return 0;
    SDL_PauseAudioDevice(music.device, 0);
    return 1;
}

int platform_music_stop()
{
    if (!music.device) return 0;
    SDL_PauseAudioDevice(music.device, 1);
    return 1;
}

MusicHandle platform_music_load(const void* data, std::size_t size, int loop)
{
    if (!music.device) {
        music.lastLog = "no audio device\n";
        return 0;
    }
    // Built outside the lock: loading may take a while and the callback must not wait.
    openmpt_module* mod = build_module(data, size, loop, &music.lastLog);
    if (!mod) return 0;
    MusicHandle handle = music.nextHandle++;
    if (music.nextHandle == 0) music.nextHandle = 1;
    openmpt_module* old = swap_module(mod, handle);
    if (old) openmpt_module_destroy(old);
    return handle;
}

MusicHandle platform_music_load_file(const char* path, int loop)
{
    std::string bytes;
    if (!read_whole_file(path, &bytes)) {
        music.lastLog = "cannot read the file\n";
        return 0;
    }
    return platform_music_load(bytes.data(), bytes.size(), loop);
}

int platform_music_play(MusicHandle handle)
{
    if (handle == 0 || handle != music.handle || !music.module) return 0;
    if (music.device) SDL_LockAudioDevice(music.device);
    music.playing = true;
    if (music.device) SDL_UnlockAudioDevice(music.device);
    return 1;
}

int platform_music_channel_stop(MusicHandle handle)
{
    if (handle == 0 || handle != music.handle) return 0;
    if (music.device) SDL_LockAudioDevice(music.device);
    music.playing = false;
    if (music.device) SDL_UnlockAudioDevice(music.device);
    return 1;
}

const char* platform_music_last_log()
{
    return music.lastLog.c_str();
}

void platform_music_reset()
{
    if (music.device) SDL_CloseAudioDevice(music.device);
    if (music.module) openmpt_module_destroy(music.module);
    if (music.audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    music = MusicState();
}

std::size_t platform_music_render(const void* data, std::size_t size, int rate, double seconds,
                                  std::vector<std::int16_t>* out)
{
    if (!out || rate <= 0 || seconds <= 0) return 0;
    std::string log;
    openmpt_module* mod = build_module(data, size, 1, &log);
    if (!mod) return 0;
    std::size_t wanted = std::size_t(seconds * rate);
    out->assign(wanted * 2, 0);
    std::size_t done = 0;
    while (done < wanted) {
        std::size_t chunk = wanted - done < 4096 ? wanted - done : 4096;
        std::size_t got = openmpt_module_read_interleaved_stereo(mod, rate, chunk, out->data() + done * 2);
        if (got == 0) break;
        done += got;
    }
    openmpt_module_destroy(mod);
    out->resize(done * 2);
    return done;
}
