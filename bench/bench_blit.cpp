// bench_blit.cpp -- a line of 80 characters, a blended 32x32 cursor and a squeezed 640x400 page
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/display.h"
#include "images/bmp_writer.h"
#include "platform/device_backend.h"
#include "sprites/blit.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace {

// Encodes the 32-bit pixels with bmp_encode and writes the bytes to path. When the file cannot be
// opened, nothing is written and the caller is not told.
void write_bmp(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    std::vector<std::uint8_t> bytes = bmp_encode(width, height, pixels.data());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// This is kept at namespace scope because the atexit callback must be a lambda without captures,
// and it can still reach a global.
std::string folder;

// The pictures go into a folder of their own, made current once and removed at exit.
void prepare_pictures()
{
    // Every BenchDisplay calls this, once per benchmark run, but the flag lets the folder and
    // pictures be made only once per process.
    static bool done = false;
    if (done) return;
    done = true;
    char name[] = "/tmp/wirlo-bench-blit-XXXXXX";
    // If no folder can be made, no pictures are written and the current folder stays as it was.
    if (!mkdtemp(name)) return;
    folder = name;
    // The clean-up is registered before the chdir, so the folder is removed even when entering it
    // fails.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    // Entering the folder makes the relative names below resolve inside it, both for writing here
    // and for font_add and sprite_add_animation later.
    if (chdir(folder.c_str()) != 0) return;
    // 106 glyphs of 5 x 14 every 6 columns: a proportional font on one surface.
    int width = 106 * 6;
    std::vector<std::uint32_t> font(static_cast<std::size_t>(width) * 14, 0);
    for (int g = 0; g < 106; ++g)
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 5; ++x)
                if ((x + y + g) % 3) font[static_cast<std::size_t>(y) * width + g * 6 + x] = 0x00FFFFFF;
    write_bmp("font1.bmp", width, 14, font);
    // An 8-pixel-wide strip 4096 rows tall. Pixels whose index is a multiple of three are zero,
    // and the rest are white.
    std::vector<std::uint32_t> cells(8 * 4096);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = i % 3 ? 0x00FFFFFF : 0;
    write_bmp("dosfont.bmp", 8, 4096, cells);
    std::vector<std::uint32_t> cursor(32 * 32);
    // Every fifth pixel (index divisible by 5) is zero, and the rest are 0x00C08040.
    for (std::size_t i = 0; i < cursor.size(); ++i) cursor[i] = i % 5 ? 0x00C08040 : 0;
    write_bmp("cursor.bmp", 32, 32, cursor);
}

// A full-screen Display on the null back-end: the blits are measured, nothing is shown.
struct BenchDisplay {
    Display* display = nullptr;
    explicit BenchDisplay(int bits)
    {
        prepare_pictures();
        // Only display_create runs on the null back-end. The back-end is switched back right
        // after, so devices made later get the SDL one.
        device_use_backend(DeviceBackend::Null);
        display = display_create(nullptr, 640, 480, bits, 1);
        device_use_backend(DeviceBackend::Sdl);
        // The display is made current here. The destructor destroys the display first and clears
        // the current one after.
        display_set_current(display);
    }
    ~BenchDisplay()
    {
        display_destroy(display);
        display_set_current(nullptr);
    }
};

const char kLine[] = "Wirlo 5: the reader draws every page with bitmap fonts, pictures and animations!";
// sizeof counts the terminating NUL, hence the - 1.
static_assert(sizeof kLine - 1 == 80, "a line of 80 characters");

void BM_TextLineProportional(benchmark::State& state)
{
    // The argument is the screen depth in bits, 32 or 16, from the Arg list.
    BenchDisplay screen(static_cast<int>(state.range(0)));
    if (!screen.display) {
        state.SkipWithError("no display");
        return;
    }
    Sprite* font = font_add(screen.display, "font1.bmp", "font1.bmp", 0x00FFC080);
    // DoNotOptimize keeps each text_draw result in use, so the call cannot be dropped from the
    // loop.
    for (auto _ : state) benchmark::DoNotOptimize(text_draw(font, kLine, 0, 100, nullptr));
}
BENCHMARK(BM_TextLineProportional)->Arg(32)->Arg(16);

void BM_TextLineDosFont(benchmark::State& state)
{
    BenchDisplay screen(static_cast<int>(state.range(0)));
    if (!screen.display) {
        state.SkipWithError("no display");
        return;
    }
    // The same 80 characters, drawn with the 8-pixel-wide strip font.
    Sprite* font = font_add(screen.display, "dosfont.bmp", "dosfont.bmp", 0x00FFC080);
    for (auto _ : state) benchmark::DoNotOptimize(text_draw(font, kLine, 0, 100, nullptr));
}
BENCHMARK(BM_TextLineDosFont)->Arg(32)->Arg(16);

void BM_BlendedCursor32x32(benchmark::State& state)
{
    BenchDisplay screen(static_cast<int>(state.range(0)));
    if (!screen.display) {
        state.SkipWithError("no display");
        return;
    }
    Sprite* cursor = sprite_add_animation(screen.display, "cursor.bmp", "cursor", AnimationOptions{.keyed = true});
    for (auto _ : state) benchmark::DoNotOptimize(blit_frame_blended(cursor, 300, 200, 0, nullptr, 160));
}
BENCHMARK(BM_BlendedCursor32x32)->Arg(32)->Arg(16);

void BM_SqueezedPage640x400(benchmark::State& state)
{
    BenchDisplay screen(static_cast<int>(state.range(0)));
    if (!screen.display) {
        state.SkipWithError("no display");
        return;
    }
    Sprite* page = sprite_add_canvas(screen.display, "snapshot",
                                     CanvasOptions{.width = 640, .height = 400, .keyed = true, .level = 102});
    // The canvas is filled once, so every squeeze reads the same defined pixels.
    device_fill(page->surface, nullptr, 0x1234);
    int amount = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(blit_squeezed_left(page, 0, 40, 0, amount));
        // The amount steps by 8 and wraps through & 255: 248 + 8 = 256, and 256 & 255 = 0. That
        // cycles through 32 amounts.
        amount = (amount + 8) & 255;
    }
}
BENCHMARK(BM_SqueezedPage640x400)->Arg(32)->Arg(16);

// The floor of the squeezed page: a memcpy of the whole 640x400 page at that depth, which the
// squeeze should stay within a few times of.
void BM_SqueezedPageMemcpyFloor(benchmark::State& state)
{
    // At 32 bits this is 640*400*4 = 1,024,000 bytes; at 16 bits, 512,000.
    const std::size_t bytes = 640 * 400 * static_cast<std::size_t>(state.range(0) / 8);
    std::vector<std::uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        // ClobberMemory makes the copy's writes count as observed, so the memcpy is not removed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SqueezedPageMemcpyFloor)->Arg(32)->Arg(16);

}  // namespace
