// fuzz_support.h -- what the reader-side fuzz targets share: generated pictures, a private
// current folder, and a fatal error turned into an exception so one input cannot end the run
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "base/log.h"
#include "images/bmp_writer.h"
#include "scratch.h"

// LeakSanitizer's switch, absent (null) in builds without it.
extern "C" __attribute__((weak)) void __lsan_disable();
extern "C" __attribute__((weak)) void __lsan_enable();

// A private folder as the current one, so that loose names stay relative and exports stay in it.
inline void fuzz_enter_scratch_folder(const char* tag)
{
    static bool done = false;
    if (done) return;
    if (chdir(fuzz_scratch_folder(tag).c_str()) != 0) std::abort();
    done = true;
}

// A BMP, in the writer's one layout, whose pixel (x, y) is colour(x, y) as 0x00RRGGBB.
template <typename Colour>
std::vector<std::uint8_t> fuzz_bmp(int width, int height, Colour colour)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = colour(x, y);
    return bmp_encode(width, height, pixels.data());
}

// A proportional font picture: 54 glyphs glyphWidth wide, each followed by a blank column.
inline std::vector<std::uint8_t> fuzz_font_bmp(int glyphWidth, int height)
{
    return fuzz_bmp(54 * (glyphWidth + 1), height,
                    [glyphWidth](int x, int) { return x % (glyphWidth + 1) == glyphWidth ? 0u : 0xFFFFFFu; });
}

// Thrown instead of ending the process when the reader meets a fatal error (a picture or font
// a page names is missing, say): that exit is the reader's designed answer, not a fault.
struct FuzzFatalExit : std::exception {};

[[noreturn]] inline void fuzz_throw_fatal(const char*)
{
    throw FuzzFatalExit{};
}

// Runs step with fatal errors thrown, and returns whether it met one. A fatal exit leaves
// what it was building behind (the process would end there), so while lenient is set those
// allocations are not counted as leaks; run a step that met no fatal error again without it.
template <typename Step>
bool fuzz_meets_fatal_error(Step step, bool lenient)
{
    fatal_on_exit(fuzz_throw_fatal);
    if (lenient && __lsan_disable) __lsan_disable();
    bool fatal = false;
    try {
        step();
    } catch (const FuzzFatalExit&) {
        fatal = true;
    }
    if (lenient && __lsan_enable) __lsan_enable();
    fatal_on_exit(nullptr);
    return fatal;
}
