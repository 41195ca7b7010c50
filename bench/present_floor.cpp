// present_floor.cpp -- the floor of presenting a frame, in bare SDL: nothing of the reader
#include "present_floor.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Owns one window, its renderer and a 640x480 streaming texture; frame stages the pixels, rows is
// how many top rows change per frame, shown is where the texture is drawn, and value is the fill
// byte.
struct PresentFloor {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(640 * 480);
    int rows = 0;
    SDL_Rect shown{0, 0, 640, 480};
    std::uint8_t value = 0;
};

namespace {

PresentFloor* open_window(int changedRows, int width, int height, Uint32 flags)
{
    auto* f = new PresentFloor;
    // Clamped to 1..480 so the memset and the locked rectangle stay inside the buffer and texture:
    // 0 becomes 1, 600 becomes 480.
    f->rows = changedRows < 1 ? 1 : changedRows > 480 ? 480 : changedRows;
    f->window = SDL_CreateWindow("floor", 0, 0, width, height, flags);
    f->renderer = f->window ? SDL_CreateRenderer(f->window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    f->texture = f->renderer
                     ? SDL_CreateTexture(f->renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480)
                     : nullptr;
    // A failed step leaves the later handles null, and close releases only the ones that exist.
    if (!f->texture) {
        present_floor_close(f);
        return nullptr;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(f->renderer, &w, &h);
    if (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        // Centred and unscaled: a 1920x1080 output gives x 640, y 300.
        f->shown = SDL_Rect{(w - 640) / 2, (h - 480) / 2, 640, 480};
    } else {
        f->shown = SDL_Rect{0, 0, w, h};
        // A 1280x960 output (2 by 2) keeps the default filter; 1280x720 gets the linear one.
        if (w % 640 || h % 480 || w / 640 != h / 480) SDL_SetTextureScaleMode(f->texture, SDL_ScaleModeLinear);
    }
    return f;
}

}  // namespace

PresentFloor* present_floor_open(int changedRows)
{
    return open_window(changedRows, 640, 480, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

PresentFloor* present_floor_open_sized(int changedRows, int width, int height)
{
    return open_window(changedRows, width, height, 0);
}

void present_floor_frame(PresentFloor* f)
{
    // Wraps at 256; every byte of each changed pixel takes this value, so consecutive frames
    // always differ.
    ++f->value;
    std::memset(f->frame.data(), f->value, static_cast<std::size_t>(f->rows) * 640 * 4);
    SDL_Rect changed{0, 0, 640, f->rows};
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(f->texture, &changed, &texels, &pitch) != 0) return;
    // Row by row, because the locked pitch may be wider than 640 * 4 bytes.
    for (int y = 0; y < f->rows; ++y)
        std::memcpy(static_cast<std::uint8_t*>(texels) + static_cast<std::size_t>(y) * pitch, f->frame.data() + y * 640,
                    640 * 4);
    SDL_UnlockTexture(f->texture);
    SDL_SetRenderDrawColor(f->renderer, 0, 0, 0, 255);
    SDL_RenderClear(f->renderer);
    SDL_RenderCopy(f->renderer, f->texture, nullptr, &f->shown);
    SDL_RenderPresent(f->renderer);
}

void present_floor_close(PresentFloor* f)
{
    // Null is accepted; handles go in the reverse order of creation.
    if (!f) return;
    if (f->texture) SDL_DestroyTexture(f->texture);
    if (f->renderer) SDL_DestroyRenderer(f->renderer);
    if (f->window) SDL_DestroyWindow(f->window);
    delete f;
}
