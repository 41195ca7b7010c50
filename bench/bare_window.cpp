// bare_window.cpp -- the floor for start-up: a bare SDL program that opens a 640x480 window,
// fills its software surface once and presents it. With WIRLO_TRACE_STARTUP=1 it writes the
// reader's own trace line for that moment, so scripts/measure-startup.sh times both alike:
//   wirlo: start-up first-present <wall ms since the epoch> <process CPU ms>
// It then waits for SIGTERM or a window close, as the reader would.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double ms_of(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void trace(const char* step)
{
    const char* value = std::getenv("WIRLO_TRACE_STARTUP");
    if (!value || std::strcmp(value, "1") != 0) return;
    std::fprintf(stderr, "wirlo: start-up %s %.3f %.3f\n", step, ms_of(CLOCK_REALTIME),
                 ms_of(CLOCK_PROCESS_CPUTIME_ID));
}

}  // namespace

int main(int, char**)
{
    trace("main");
    // The window's own framebuffer, as the reader's software path uses it; without the hint
    // SDL would show it through OpenGL and load a GL driver first.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x20, 0x40, 0x60));
    SDL_UpdateWindowSurface(window);
    trace("first-present");
    trace("first-loop-frame");
    for (SDL_Event e; SDL_WaitEvent(&e) && e.type != SDL_QUIT;) {}
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
