// rect.h -- the rectangle every module shares: left, top, right, bottom, right and bottom exclusive
#pragma once

#include <cstdint>

struct Rect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
