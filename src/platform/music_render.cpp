// music_render.cpp -- a module rendered offline once through, through libopenmpt
#include "platform/music_render.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/music_internal.h"

namespace {

// A tail whose samples all stay within this (-54 dBFS) is silence: a pass ending there needs no fade.
constexpr float kSilence = 0.002f;
constexpr double kTailSeconds = 0.25;

// Reads up to frames more frames into out; the number read (fewer at the song's end).
std::size_t read_frames(openmpt_module* mod, int rate, std::size_t frames, std::vector<float>* out)
{
    std::size_t done = 0, start = out->size() / 2;
    out->resize((start + frames) * 2);
    while (done < frames) {
        std::size_t chunk = std::min<std::size_t>(frames - done, 4096);
        std::size_t got =
            openmpt_module_read_interleaved_float_stereo(mod, rate, chunk, out->data() + (start + done) * 2);
        if (got == 0) break;
        done += got;
    }
    out->resize((start + done) * 2);
    return done;
}

bool ends_sounding(const std::vector<float>& pcm, int rate)
{
    std::size_t tail = std::min(pcm.size(), static_cast<std::size_t>(kTailSeconds * rate) * 2);
    return std::any_of(pcm.end() - static_cast<std::ptrdiff_t>(tail), pcm.end(),
                       [](float s) { return std::fabs(s) > kSilence; });
}

// Fades the last frames of pcm linearly to silence.
void fade_out(std::vector<float>* pcm, std::size_t frames)
{
    std::size_t total = pcm->size() / 2;
    frames = std::min(frames, total);
    for (std::size_t i = 0; i < frames; ++i) {
        const float gain = static_cast<float>(frames - i) / static_cast<float>(frames);
        (*pcm)[(total - frames + i) * 2] *= gain;
        (*pcm)[(total - frames + i) * 2 + 1] *= gain;
    }
}

}  // namespace

SongRender platform_music_render_song(const void* data, std::size_t size, int rate, double fadeSeconds,
                                      double maxSeconds, std::vector<float>* out)
{
    out->clear();
    if (rate <= 0 || maxSeconds <= 0 || fadeSeconds < 0) return SongRender::Refused;
    std::string log;
    // One repeat: a song that loops plays on into its repeat for the fade.
    openmpt_module* mod = music_build_module(data, size, 1, &log);
    if (!mod) return SongRender::Refused;
    openmpt_module_set_repeat_count(mod, 1);
    const double pass = openmpt_module_get_duration_seconds(mod);
    const std::size_t maxFrames = static_cast<std::size_t>(maxSeconds * rate);
    const std::size_t fadeFrames = static_cast<std::size_t>(fadeSeconds * rate);
    const std::size_t passFrames =
        pass > 0 ? std::min(static_cast<std::size_t>(std::llround(pass * rate)), maxFrames) : 0;
    read_frames(mod, rate, passFrames, out);
    SongRender result = SongRender::Ended;
    if (passFrames == maxFrames && pass * rate > static_cast<double>(maxFrames)) {
        fade_out(out, fadeFrames);
        result = SongRender::Cut;
    } else if (!out->empty() && ends_sounding(*out, rate)) {
        std::size_t more = read_frames(mod, rate, fadeFrames, out);
        fade_out(out, more);
        result = SongRender::Faded;
    }
    openmpt_module_destroy(mod);
    return result;
}
