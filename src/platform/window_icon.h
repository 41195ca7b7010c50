// window_icon.h -- the window's icon: the desktop's icon of the reader, as installed
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels as 0xAARRGGBB words, rows top to bottom.
struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Where the icon is looked for, in order, by a program in programFolder: the desktop icon as
// installed (hicolor, 64x64, at the place the install rules give it relative to the program),
// then the build tree's.
std::vector<std::string> platform_window_icon_paths(const std::string& programFolder);
// The first of those that reads as a PNG, else a 32x32 icon drawn here; never empty.
WindowIcon platform_window_icon_for(const std::string& programFolder);
