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

// A 24-bit bottom-up BMP whose pixel (x, y) is colour(x, y) as 0x00RRGGBB.
template <typename Colour>
std::vector<std::uint8_t> fuzz_bmp(int width, int height, Colour colour)
{
    const int row = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> out(54 + static_cast<std::size_t>(row) * height, 0);
    auto le32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    le32(2, static_cast<std::uint32_t>(out.size()));
    le32(10, 54);
    le32(14, 40);
    le32(18, static_cast<std::uint32_t>(width));
    le32(22, static_cast<std::uint32_t>(height));
    out[26] = 1;
    out[28] = 24;
    le32(34, static_cast<std::uint32_t>(row * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = colour(x, y);
            std::uint8_t* p = &out[54 + static_cast<std::size_t>(height - 1 - y) * row + x * 3];
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    return out;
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
