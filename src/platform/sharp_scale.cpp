// sharp_scale.cpp -- whole-factor nearest neighbour, then one linear step: pixel art at any size
#include "platform/sharp_scale.h"

#include <algorithm>

#include "platform/presentation.h"

namespace {

// The scaler's texture for factor, made again when the factor or the screen changed; false
// where the renderer cannot draw into a texture. *fresh: its contents are all to be drawn.
bool ready(SharpScaler* s, SDL_Renderer* renderer, int factor, int width, int height, bool* fresh)
{
    *fresh = false;
    if (s->upscaled && s->factor == factor && s->width == width && s->height == height) return true;
    sharp_drop(s);
    s->upscaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET, width * factor,
                                    height * factor);
    if (!s->upscaled) return false;
    SDL_SetTextureScaleMode(s->upscaled, SDL_ScaleModeLinear);
    s->factor = factor;
    s->width = width;
    s->height = height;
    *fresh = true;
    return true;
}

}  // namespace

SDL_Texture* sharp_source(SharpScaler* scaler, SDL_Renderer* renderer, SDL_Texture* source, int width, int height,
                          const SDL_Rect& shown, int firstRow, int lastRow)
{
    Rect area{shown.x, shown.y, shown.x + shown.w, shown.y + shown.h};
    int factor = presentation_sharp_factor(area, width, height);
    bool fresh = false;
    if (!factor) sharp_drop(scaler);
    if (!factor || !ready(scaler, renderer, factor, width, height, &fresh)) return source;
    if (fresh) {
        firstRow = 0;
        lastRow = height - 1;
    }
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, height - 1);
    if (firstRow > lastRow) return scaler->upscaled;
    if (SDL_SetRenderTarget(renderer, scaler->upscaled) != 0) {
        sharp_drop(scaler);
        return source;
    }
    SDL_Rect rows{0, firstRow, width, lastRow - firstRow + 1};
    SDL_Rect scaled{0, firstRow * factor, width * factor, rows.h * factor};
    SDL_RenderCopy(renderer, source, &rows, &scaled);
    SDL_SetRenderTarget(renderer, nullptr);
    return scaler->upscaled;
}

void sharp_drop(SharpScaler* scaler)
{
    if (scaler->upscaled) SDL_DestroyTexture(scaler->upscaled);
    *scaler = SharpScaler{};
}
