// covers.cpp -- the covers sequence: a small state machine driving one crossfade or dissolve a frame
#include "navigation/covers.h"

#include <algorithm>
#include <cstdint>

#include "base/memory.h"
#include "display/display.h"
#include "display/pixels.h"
#include "effects/crossfade.h"
#include "effects/focus.h"
#include "images/image.h"
#include "images/jpeg.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/sprite.h"

namespace {

constexpr int kProgressStep = 4;  // of 256 a frame: 65 frames a blend
constexpr int kBlendEnd = 256;
constexpr int kHoldEnd = 768;  // counting on to here holds the picture for 128 frames
constexpr int kCrossfadeFromMHz = 300;
constexpr const char* kBackgroundSprite = "tlo0";

// The test hook outlives the run's covers: a test sets it before start-up makes them.
int testCpuMHz = 0;

int cpu_mhz(const Display* d)
{
    return testCpuMHz != 0 ? testCpuMHz : d->cpuMHz;
}

// The dissolve costs far less than the crossfade; slow machines get it in the stages that
// could crossfade, and the stages from and to black always use it.
void choose_method(CoversState& covers, const Display* d)
{
    switch (covers.coversStage) {
    case kCoversOpening:
    case kCoversClosing:
        covers.coversDissolve = 1;
        break;
    case kCoversToSkin:
    case kCoversToSkin + 1:  // passed through at once; listed for completeness
    case kCoversPages:
        covers.coversDissolve = cpu_mhz(d) < kCrossfadeFromMHz ? 1 : 0;
        break;
    default:
        break;
    }
}

bool stage_done(const CoversState& c)
{
    const int stage = c.coversStage, progress = c.coversProgress;
    return (progress > kBlendEnd && stage != kCoversOpening && stage != kCoversPages) ||
           (progress > kHoldEnd && stage != kCoversToSkin && stage != kCoversClosing) || progress < 0;
}

// The skin's own background replaces the black backdrop the front cover emerged from; the
// focus plasma blends over it from now on.
void load_skin_backdrop(CoversState& covers, Display* d)
{
    Sprite* background = sprite_find(d, kBackgroundSprite);
    Image* picture = background && background->file ? load_image(background->file) : nullptr;
    image_to_screen_format(d, picture);
    image_free(covers.backdrop);
    covers.backdrop = picture;
    focus_set_page_background(picture);
}

// The cover's pixels are not needed once its sequence is over; the record stays for shutdown.
void release_cover_pixels(CoversState& covers)
{
    if (!covers.coverPicture) return;
    mem_free(covers.coverPicture->pixels);
    covers.coverPicture->pixels = nullptr;
}

void next_stage(CoversState& covers, Display* d)
{
    if (covers.coversStage < kCoversPages) covers.coversProgress = 0;
    covers.coversProgress = std::clamp(covers.coversProgress, 0, kBlendEnd);
    ++covers.coversStage;
    if (covers.coversStage == kCoversToSkin) load_skin_backdrop(covers, d);
    if (covers.coversStage == kCoversPages - 1 || covers.coversStage == kCoversEnded - 1) {
        if (covers.coversStage == kCoversEnded - 1) platform_post_quit(0);
        ++covers.coversStage;
        covers.coversRunning = 0;
        release_cover_pixels(covers);
    }
}

}  // namespace

int covers_showing(const CoversState& covers)
{
    return covers.coversRunning && settings().covers != 0;
}

int covers_closing(const CoversState& covers)
{
    return covers_showing(covers) && covers.coversStage >= kCoversPages;
}

void covers_frame(CoversState& covers)
{
    Display* d = display_current();
    if (!d) return;
    set_target(d, nullptr);
    choose_method(covers, d);
    // Above 256 a picture is held: the back buffer keeps the last blended frame.
    if (covers.coversProgress <= kBlendEnd) {
        if (covers.coversStage == kCoversClosing) display_clear_target(d);
        if (covers.coversStage == kCoversToSkin)
            covers_blend_frame(d, covers.coverPicture, covers.backdrop, covers.plasmaMap, covers.coversProgress,
                               covers.coversDissolve);
        else
            covers_blend_frame(d, covers.backdrop, covers.coverPicture, covers.plasmaMap, covers.coversProgress,
                               covers.coversDissolve);
    }
    covers.coversProgress += covers.coversStage == kCoversClosing ? -kProgressStep : kProgressStep;
    if (stage_done(covers)) next_stage(covers, d);
}

int covers_start_closing(CoversState& covers)
{
    Display* d = display_current();
    if (!d || covers.coversRunning) return 0;
    Image* cover = load_jpeg(d->endCover);
    image_to_screen_format(d, cover);
    image_free(covers.coverPicture);
    covers.coverPicture = cover;
    covers.coversRunning = 1;
    return 1;
}

void covers_free_pictures(CoversState& covers)
{
    focus_set_page_background(nullptr);
    image_free(covers.coverPicture);
    image_free(covers.backdrop);
    image_free(covers.plasmaMap);
    covers.coverPicture = covers.backdrop = covers.plasmaMap = nullptr;
}

void covers_test_set_cpu_mhz(int mhz)
{
    testCpuMHz = mhz;
}
