// web_music.cpp -- an issue's modules rendered once as Ogg Opus files a browser plays
#include "web_music.h"

#include <opusenc.h>

#include <cstdint>
#include <vector>

#include "platform/music_render.h"
#include "web_files.h"

namespace {

// Stereo at 64 kbit/s: the modules' 22 kHz never needs more. The highest complexity costs
// little beside the rendering and is as deterministic as the rest.
constexpr int kBitrate = 64000;
constexpr int kComplexity = 10;
constexpr double kFadeSeconds = 4.0;
// A song longer than this is cut: nothing on a disk magazine's music page runs that long.
constexpr double kMaxSeconds = 20 * 60;
constexpr int kChunkFrames = 4096;

std::int32_t serial_of(const std::string& name)
{
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return static_cast<std::int32_t>(hash & 0x7FFFFFFF);
}

struct Encoder {
    OggOpusComments* comments = nullptr;
    OggOpusEnc* enc = nullptr;
    ~Encoder()
    {
        if (enc) ope_encoder_destroy(enc);
        if (comments) ope_comments_destroy(comments);
    }
};

// The pages the encoder has ready, appended to out.
void take_pages(OggOpusEnc* enc, std::string* out)
{
    unsigned char* page = nullptr;
    opus_int32 length = 0;
    while (ope_encoder_get_page(enc, &page, &length, 0)) out->append(reinterpret_cast<const char*>(page), length);
}

bool encode(const std::vector<float>& pcm, const std::string& name, std::string* ogg, std::string* error)
{
    Encoder e;
    int status = OPE_OK;
    e.comments = ope_comments_create();
    if (!e.comments || ope_comments_add(e.comments, "TITLE", name.c_str()) != OPE_OK) {
        *error = "out of memory";
        return false;
    }
    e.enc = ope_encoder_create_pull(e.comments, kWebMusicRate, 2, 0, &status);
    if (!e.enc || ope_encoder_ctl(e.enc, OPE_SET_SERIALNO(serial_of(name))) != OPE_OK ||
        ope_encoder_ctl(e.enc, OPUS_SET_BITRATE(kBitrate)) != OPE_OK ||
        ope_encoder_ctl(e.enc, OPUS_SET_COMPLEXITY(kComplexity)) != OPE_OK ||
        ope_encoder_ctl(e.enc, OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC)) != OPE_OK) {
        *error = std::string("the Opus encoder cannot start: ") + ope_strerror(e.enc ? OPE_INTERNAL_ERROR : status);
        return false;
    }
    const std::size_t frames = pcm.size() / 2;
    for (std::size_t done = 0; done < frames; done += kChunkFrames) {
        int chunk = static_cast<int>(std::min<std::size_t>(kChunkFrames, frames - done));
        if ((status = ope_encoder_write_float(e.enc, pcm.data() + done * 2, chunk)) != OPE_OK) break;
        take_pages(e.enc, ogg);
    }
    if (status == OPE_OK) status = ope_encoder_drain(e.enc);
    if (status != OPE_OK) {
        *error = std::string("the Opus encoder failed: ") + ope_strerror(status);
        return false;
    }
    take_pages(e.enc, ogg);
    return true;
}

}  // namespace

WebTune web_render_tune(int folderFd, const std::string& file, const std::string& name, const std::string& bytes,
                        std::string* error)
{
    WebTune tune;
    std::vector<float> pcm;
    SongRender how =
        platform_music_render_song(bytes.data(), bytes.size(), kWebMusicRate, kFadeSeconds, kMaxSeconds, &pcm);
    if (how == SongRender::Refused || pcm.empty()) return tune;
    tune.rendered = true;
    tune.seconds = static_cast<double>(pcm.size()) / 2 / kWebMusicRate;
    tune.faded = how == SongRender::Faded;
    tune.cut = how == SongRender::Cut;
    std::string ogg;
    tune.written = encode(pcm, name, &ogg, error) && web_write_text(folderFd, file, ogg, error);
    return tune;
}
