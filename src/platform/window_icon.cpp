// window_icon.cpp -- the window's icon: the desktop's icon of the reader, as installed
#include "platform/window_icon.h"

#include <png.h>

#include <cstring>

// The icon's place relative to the program's folder as installed.
#ifndef WIRLO_ICON_FILE
#define WIRLO_ICON_FILE "../share/icons/hicolor/64x64/apps/wirlo.png"
#endif

namespace {

// For a reader run where no icon was installed or built: a white "W" on a dark blue tile.
WindowIcon drawn_icon()
{
    WindowIcon icon;
    icon.width = icon.height = 32;
    icon.argb.assign(32 * 32, 0xFF1A2A5Au);
    auto stroke = [&](int x0, int y0, int x1, int y1) {
        for (int t = 0; t <= 64; ++t) {
            int x = x0 + (x1 - x0) * t / 64, y = y0 + (y1 - y0) * t / 64;
            for (int dx = 0; dx < 3; ++dx)
                if (x + dx < 32) icon.argb[static_cast<std::size_t>(y) * 32 + x + dx] = 0xFFF0F0F0u;
        }
    };
    stroke(4, 6, 10, 26);
    stroke(10, 26, 15, 12);
    stroke(15, 12, 20, 26);
    stroke(20, 26, 26, 6);
    return icon;
}

// The PNG at path, or an empty icon when it cannot be read or is larger than an icon.
WindowIcon read_icon(const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return WindowIcon{};
    if (image.width == 0 || image.height == 0 || image.width > 512 || image.height > 512) {
        png_image_free(&image);
        return WindowIcon{};
    }
    // Bytes B, G, R, A are the word 0xAARRGGBB on a little-endian machine.
    const std::uint32_t one = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    image.format = first ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    WindowIcon icon;
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    icon.argb.resize(static_cast<std::size_t>(icon.width) * icon.height);
    if (!png_image_finish_read(&image, nullptr, icon.argb.data(), 0, nullptr)) return WindowIcon{};
    return icon;
}

}  // namespace

std::vector<std::string> platform_window_icon_paths(const std::string& programFolder)
{
    return {programFolder + "/" WIRLO_ICON_FILE, programFolder + "/data/icons/64x64/wirlo.png"};
}

WindowIcon platform_window_icon_for(const std::string& programFolder)
{
    if (!programFolder.empty())
        for (const std::string& path : platform_window_icon_paths(programFolder)) {
            WindowIcon icon = read_icon(path);
            if (!icon.argb.empty()) return icon;
        }
    return drawn_icon();
}
