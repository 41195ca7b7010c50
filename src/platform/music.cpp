// music.cpp -- the music layer: the chosen back-end, module building over libopenmpt, offline rendering
#include "platform/music.h"

#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <string>

#include "platform/music_internal.h"

namespace {

// The chosen back-end and the player that answers calls are kept apart: player stays kNullPlayer
// until platform_music_init opens the chosen one, so every call before that, or after a reset,
// goes to the null player.
struct MusicState {
    MusicBackend backend = MusicBackend::Sdl;  // what the next platform_music_init opens
    const MusicPlayer* player = &kNullPlayer;  // answers the calls: the chosen one once its output is open
    std::string lastLog;
};

// Process-wide: the one audio device.
MusicState music;

// libopenmpt's log callback: each message becomes one line of the std::string passed as user; a
// null message is skipped.
void log_to_string(const char* message, void* user)
{
    if (!message) return;
    std::string* log = static_cast<std::string*>(user);
    log->append(message);
    log->push_back('\n');
}

// Tells libopenmpt to take no action of its own on an error; the error text comes back through
// errorText instead.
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

const MusicPlayer* player_of(MusicBackend backend)
{
    // Any back-end other than Null gets the SDL player.
    return backend == MusicBackend::Null ? &kNullPlayer : &kSdlPlayer;
}

bool read_whole_file(const char* path, std::string* out)
{
    // Reads in 64 KiB chunks appended to out; false on a null path, a failed open or a read error.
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

openmpt_module* music_build_module(const void* data, std::size_t size, int loop, std::string* log)
{
    // Cleared first, so the log holds only this build's messages.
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
    // The search covers the whole log, loader messages and the "warnings" metadata alike; a match
    // destroys the module and the build returns null.
    if (samples_undecodable(*log)) {
        openmpt_module_destroy(mod);
        return nullptr;
    }
    // A repeat count of -1 loops forever, 0 plays once.
    openmpt_module_set_repeat_count(mod, loop ? -1 : 0);
    return mod;
}

void platform_music_use_backend(MusicBackend backend)
{
    // The reset closes through the old back-end's player before the choice changes, so its device
    // is not left open.
    platform_music_reset();
    music.backend = backend;
}

int platform_music_init(int frequency)
{
    if (frequency != 11025 && frequency != 22050 && frequency != 44100) return 0;
    // A second init fails while a device is open; the player is switched only once open succeeds.
    if (music.player != &kNullPlayer) return 0;
    const MusicPlayer* chosen = player_of(music.backend);
    if (!chosen->open(frequency)) return 0;
    music.player = chosen;
    return 1;
}

int platform_music_start()
{
    return music.player->start();
}

int platform_music_stop()
{
    return music.player->stop();
}

MusicHandle platform_music_load(const void* data, std::size_t size, int loop)
{
    return music.player->load(data, size, loop, &music.lastLog);
}

MusicHandle platform_music_load_file(const char* path, int loop)
{
    std::string bytes;
    // No load runs on a read failure, so the message is written here.
    if (!read_whole_file(path, &bytes)) {
        music.lastLog = "cannot read the file\n";
        return 0;
    }
    return platform_music_load(bytes.data(), bytes.size(), loop);
}

int platform_music_play(MusicHandle handle)
{
    return music.player->play(handle);
}

int platform_music_channel_stop(MusicHandle handle)
{
    return music.player->channel_stop(handle);
}

const char* platform_music_last_log()
{
    return music.lastLog.c_str();
}

void platform_music_reset()
{
    // Closes the chosen back-end's player, not music.player, so a reset also reaches a device
    // whose player was never set.
    player_of(music.backend)->close();
    music.player = &kNullPlayer;
    music.lastLog.clear();
}

std::size_t platform_music_render(const void* data, std::size_t size, int rate, double seconds,
                                  std::vector<std::int16_t>* out)
{
    if (!out || rate <= 0 || seconds <= 0) return 0;
    std::string log;
    openmpt_module* mod = music_build_module(data, size, 1, &log);
    if (!mod) return 0;
    // Frames wanted: 2.5 s at 44100 Hz gives 110250 frames, so 220500 interleaved samples,
    // zero-filled first.
    std::size_t wanted = std::size_t(seconds * rate);
    out->assign(wanted * 2, 0);
    std::size_t done = 0;
    while (done < wanted) {
        // At most 4096 frames per read; a read giving 0 frames ends early, and the resize trims
        // the untouched zeroed tail.
        std::size_t chunk = wanted - done < 4096 ? wanted - done : 4096;
        std::size_t got = openmpt_module_read_interleaved_stereo(mod, rate, chunk, out->data() + done * 2);
        if (got == 0) break;
        done += got;
    }
    openmpt_module_destroy(mod);
    out->resize(done * 2);
    return done;
}
