// display_fixture.h -- a headless Display of a chosen depth, BMP pictures written on the spot, pixel reads
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/device_backend.h"
#include "platform/window.h"
#include "test_support.h"

// A 24-bit BMP of width x height pixels 0x00RRGGBB, rows top to bottom, with its data size set.
inline void write_bmp(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    write_text_file(path, bmp_file(width, height, pixels));
}

inline void write_solid_bmp(const std::string& path, int width, int height, std::uint32_t colour)
{
    write_bmp(path, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, colour));
}

// A full-screen 640 x 480 Display at bits per pixel on the null back-end (no window, no SDL
// video), made current.
struct HeadlessDisplay {
    Display* display = nullptr;

    explicit HeadlessDisplay(int bits)
    {
        device_use_backend(DeviceBackend::Null);
        display = display_create(nullptr, 640, 480, bits, 1);
        device_use_backend(DeviceBackend::Sdl);
        display_set_current(display);
    }
    ~HeadlessDisplay()
    {
        display_destroy(display);
        display_set_current(nullptr);
    }
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;
};

// One pixel of a surface as a raw value of its depth.
inline std::uint32_t surface_pixel(const DeviceSurface* s, int x, int y)
{
    const std::uint8_t* at = s->pixels + static_cast<std::size_t>(y) * s->pitch;
    if (s->bitsPerPixel == 32) {
        std::uint32_t v;
        std::memcpy(&v, at + x * 4, 4);
        return v;
    }
    if (s->bitsPerPixel == 16) {
        std::uint16_t v;
        std::memcpy(&v, at + x * 2, 2);
        return v;
    }
    return at[x];
}

inline void set_surface_pixel(DeviceSurface* s, int x, int y, std::uint32_t v)
{
    std::uint8_t* at = s->pixels + static_cast<std::size_t>(y) * s->pitch;
    if (s->bitsPerPixel == 32) std::memcpy(at + x * 4, &v, 4);
    else if (s->bitsPerPixel == 16) {
        auto h = static_cast<std::uint16_t>(v);
        std::memcpy(at + x * 2, &h, 2);
    } else at[x] = static_cast<std::uint8_t>(v);
}

// Every pixel of a surface, row by row, to compare two frames.
inline std::vector<std::uint32_t> surface_pixels(const DeviceSurface* s)
{
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) out.push_back(surface_pixel(s, x, y));
    return out;
}
