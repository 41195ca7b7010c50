// sharp_scale.h -- a screen shown at a size that is no whole multiple, kept sharp (platform only)
#pragma once

#include <SDL.h>

// The whole-factor picture the last step scales from, kept between frames so that only the
// rows that changed are drawn into it again.
struct SharpScaler {
    SDL_Texture* upscaled = nullptr;
    int factor = 0;
    int width = 0;  // the screen it was made for
    int height = 0;
};

// The texture to copy into shown for the width x height source to look sharp there: the source
// itself (drawn nearest neighbour) where shown is a whole multiple; otherwise the scaler's
// texture, into which the source's rows firstRow..lastRow have just been drawn at a whole factor
// (all rows when it is new), and which shows through one linear step. The source too where the
// renderer cannot draw into a texture.
SDL_Texture* sharp_source(SharpScaler* scaler, SDL_Renderer* renderer, SDL_Texture* source, int width, int height,
                          const SDL_Rect& shown, int firstRow, int lastRow);
// Frees the scaler's texture (before its renderer goes, or when its contents were lost).
void sharp_drop(SharpScaler* scaler);
