// web_anim.cpp -- a page's animated pictures as animated WebP laid over its still frame
#include "web_anim.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdint>

#include "base/document.h"
#include "display/display.h"
#include "display/png_file.h"
#include "navigation/view.h"
#include "reader_session.h"
#include "sprites/sprite.h"
#include "web_files.h"

namespace {

// A picture longer than this (in the reader's frames) is held this long: WebP counts milliseconds.
constexpr int kMaxTicks = 60 * 60 * 10;
// libwebp's lossless effort: small crops, so the most.
constexpr int kLosslessLevel = 9;
constexpr std::size_t kDescriptionMax = 200;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool empty() const { return left >= right || top >= bottom; }
};

// The pixels where a and b differ, as one rectangle.
Box changed(const RgbPicture& a, const RgbPicture& b)
{
    Box box{a.width, a.height, 0, 0};
    for (int y = 0; y < a.height; ++y) {
        const std::uint8_t* ra = a.rgb.data() + static_cast<std::size_t>(y) * a.width * 3;
        const std::uint8_t* rb = b.rgb.data() + static_cast<std::size_t>(y) * b.width * 3;
        for (int x = 0; x < a.width; ++x) {
            if (ra[x * 3] == rb[x * 3] && ra[x * 3 + 1] == rb[x * 3 + 1] && ra[x * 3 + 2] == rb[x * 3 + 2]) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

Box merged(const Box& a, const Box& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

// The frame drawn again with animation s on picture k and the others on their first.
RgbPicture pose(const PageView& view, Document* doc, Sprite* s, int k)
{
    session_restart_animations(doc);
    s->frame = static_cast<std::int8_t>(k);
    view_draw(view);
    const Display* d = display_current();
    return surface_to_rgb(d, d->backBuffer);
}

struct Step {
    int picture;
    int ticks;  // the reader's frames it shows
};

// What the reader shows of an animation of count pictures, one round: each picture delay + 1
// frames; the swing turns at either end showing the end picture twice as long.
std::vector<Step> timeline(int count, int delay, int loopMode)
{
    const int ticks = std::clamp(delay, 0, kMaxTicks - 1) + 1;
    std::vector<Step> steps;
    for (int k = 0; k < count; ++k) steps.push_back(Step{k, loopMode == 1 && k == count - 1 ? 2 * ticks : ticks});
    if (loopMode == 1)
        for (int k = count - 2; k >= 0; --k) steps.push_back(Step{k, ticks});
    return steps;
}

int milliseconds(long long ticks)
{
    return static_cast<int>(ticks * 1000 / kWebReaderFrameRate);
}

bool crop_into(const RgbPicture& from, const Box& box, WebPPicture* picture)
{
    picture->use_argb = 1;
    picture->width = box.right - box.left;
    picture->height = box.bottom - box.top;
    if (!WebPPictureAlloc(picture)) return false;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            const std::uint8_t* p =
                from.rgb.data() + (static_cast<std::size_t>(box.top + y) * from.width + box.left + x) * 3;
            picture->argb[static_cast<std::size_t>(y) * picture->argb_stride + x] =
                0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    return true;
}

// The animated WebP of the box over the posed pictures; "" when libwebp fails.
std::string encode(const std::vector<RgbPicture>& pictures, const Box& box, const std::vector<Step>& steps)
{
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config) ||
        !WebPConfigLosslessPreset(&config, kLosslessLevel))
        return "";
    options.anim_params.loop_count = 0;  // forever, as the reader
    options.allow_mixed = 0;
    config.thread_level = 0;  // one thread: the same bytes on every run
    WebPAnimEncoder* enc = WebPAnimEncoderNew(box.right - box.left, box.bottom - box.top, &options);
    if (!enc) return "";
    std::string bytes;
    long long tick = 0;
    bool ok = true;
    for (const Step& step : steps) {
        WebPPicture picture;
        ok = WebPPictureInit(&picture) && crop_into(pictures[static_cast<std::size_t>(step.picture)], box, &picture) &&
             WebPAnimEncoderAdd(enc, &picture, milliseconds(tick), &config);
        WebPPictureFree(&picture);
        if (!ok) break;
        tick += step.ticks;
    }
    WebPData data;
    WebPDataInit(&data);
    if (ok && WebPAnimEncoderAdd(enc, nullptr, milliseconds(tick), nullptr) && WebPAnimEncoderAssemble(enc, &data))
        bytes.assign(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return bytes;
}

std::string description(const Sprite* s)
{
    std::string names = s->file ? s->file : "";
    for (std::size_t at = names.find(','); at != std::string::npos; at = names.find(',', at + 2))
        names.insert(at + 1, " ");
    if (names.size() > kDescriptionMax) names = names.substr(0, kDescriptionMax) + "...";
    return "animation of " + std::to_string(s->surfaceCount) + " pictures: " + names;
}

}  // namespace

bool web_draw_animations(const PageView& view, Document* doc, const RgbPicture& still, int picturesFd,
                         const std::string& stem, int frame, std::vector<WebAnimation>* out, std::string* why)
{
    if (!doc) return true;
    bool ok = true;
    for (int i = 0; ok && i < doc->spriteCount && i < kDocMaxSprites; ++i) {
        Sprite* s = doc->sprites[i];
        if (!s || s->kind != kSpriteAnimation || s->surfaceCount < 2) continue;
        std::vector<RgbPicture> pictures;
        Box box;
        for (int k = 0; k < s->surfaceCount; ++k) {
            pictures.push_back(pose(view, doc, s, k));
            box = merged(box, changed(still, pictures.back()));
        }
        if (box.empty()) continue;  // not in this frame
        std::string bytes = encode(pictures, box, timeline(s->surfaceCount, s->animation.delay, s->animation.loopMode));
        WebAnimation a;
        a.left = box.left, a.top = box.top, a.right = box.right, a.bottom = box.bottom;
        a.file = stem + "-" + std::to_string(frame) + "-a" + std::to_string(out->size()) + ".webp";
        a.description = description(s);
        if (bytes.empty()) {
            *why = "libwebp cannot encode " + a.file;
            ok = false;
        } else {
            ok = web_write_text(picturesFd, a.file, bytes, why);
            out->push_back(std::move(a));
        }
    }
    session_restart_animations(doc);
    return ok;
}
