// presentation.cpp -- the window's scale factor and the screen's place in the window
#include "platform/presentation.h"

#include <algorithm>
#include <cstdint>

namespace {

// Division rounding toward minus infinity, so that points left of the area stay left of it.
std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    // Integer division in C++ truncates toward zero, so a nonzero remainder with operands of
    // opposite sign leaves q one too high. For example, -1 / 4 gives 0 and is corrected to -1.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A w x h area centred in the output.
Rect centred(int outWidth, int outHeight, std::int64_t w, std::int64_t h)
{
    // Halving the leftover space puts any odd pixel on the right or bottom. For example, outWidth
    // 1366 with w 1280 gives left 43.
    auto left = static_cast<std::int32_t>((outWidth - w) / 2);
    auto top = static_cast<std::int32_t>((outHeight - h) / 2);
    return Rect{left, top, left + static_cast<std::int32_t>(w), top + static_cast<std::int32_t>(h)};
}

}  // namespace

int presentation_window_factor(int requested, int usableWidth, int usableHeight, int width, int height)
{
    // A factor in range is returned even when that window would not fit. Any other value,
    // kScaleFit included, takes the automatic choice below.
    if (requested >= 1 && requested <= kMaxWindowScale) return requested;
    if (width <= 0 || height <= 0) return 1;
    // The products are computed in 64 bits so large desktops cannot overflow int.
    std::int64_t roomW = static_cast<std::int64_t>(usableWidth) * kAutoScalePercent / 100;
    std::int64_t roomH = static_cast<std::int64_t>(usableHeight) * kAutoScalePercent / 100;
    int factor = 1;
    // For 320x200 in a 1920x1080 usable area, room is 1728x972. Factors 2 to 4 fit, but 5 needs a
    // height of 1000, which is over 972, so the result is 4.
    while (factor < kMaxWindowScale && static_cast<std::int64_t>(width) * (factor + 1) <= roomW &&
           static_cast<std::int64_t>(height) * (factor + 1) <= roomH)
        ++factor;
    return factor;
}

Rect presentation_fit_area(int outWidth, int outHeight, int width, int height)
{
    if (outWidth <= 0 || outHeight <= 0 || width <= 0 || height <= 0) return Rect{0, 0, 0, 0};
    std::int64_t w, h;
    // The aspects are compared by cross-multiplying. For 640x480 in 1366x768, 1366*480 = 655680 is
    // more than 768*640 = 491520, so the height fills: h 768, w 1024.
    if (static_cast<std::int64_t>(outWidth) * height <= static_cast<std::int64_t>(outHeight) * width) {
        w = outWidth;
        // The max keeps at least one pixel when the screen is far wider than the output.
        h = std::max<std::int64_t>(1, static_cast<std::int64_t>(outWidth) * height / width);
    } else {
        h = outHeight;
        w = std::max<std::int64_t>(1, static_cast<std::int64_t>(outHeight) * width / height);
    }
    return centred(outWidth, outHeight, w, h);
}

Rect presentation_area(int outWidth, int outHeight, int width, int height)
{
    if (outWidth <= 0 || outHeight <= 0 || width <= 0 || height <= 0) return Rect{0, 0, 0, 0};
    // This is the largest whole multiple fitting both sides. For 640x480 in 1366x768 it is min(2,
    // 1) = 1.
    int factor = std::min(outWidth / width, outHeight / height);
    if (factor < 1) return presentation_fit_area(outWidth, outHeight, width, height);
    return centred(outWidth, outHeight, static_cast<std::int64_t>(width) * factor,
                   static_cast<std::int64_t>(height) * factor);
}

Rect presentation_full_screen_area(int outWidth, int outHeight, int width, int height, bool fit)
{
    Rect whole = presentation_area(outWidth, outHeight, width, height);
    // For 640x480 in 1366x768, black is 288, and 288 * 3 = 864 exceeds 768, so the fit area is
    // used.
    std::int64_t black = static_cast<std::int64_t>(outHeight) - (whole.bottom - whole.top);
    if (!fit && black * 3 <= outHeight) return whole;
    return presentation_fit_area(outWidth, outHeight, width, height);
}

int presentation_sharp_factor(const Rect& area, int width, int height)
{
    std::int64_t w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return 0;
    // An exact, equal multiple on both axes is drawn nearest neighbour straight into the area.
    if (w % width == 0 && h % height == 0 && w / width == h / height) return 0;
    // Ceiling division on each axis takes the factor whose picture covers the area. For a 1024x768
    // area of a 640x480 screen, that is 2, giving a 1280x960 picture.
    std::int64_t factor = std::max((w + width - 1) / width, (h + height - 1) / height);
    return static_cast<int>(std::clamp<std::int64_t>(factor, 1, kMaxWindowScale));
}

void presentation_map_point(const Rect& area, int width, int height, int* x, int* y)
{
    std::int64_t areaW = area.right - area.left, areaH = area.bottom - area.top;
    std::int64_t px = *x, py = *y;
    if (areaW > 0 && areaH > 0) {
        // For area.left 171, areaW 1024 and width 640, x 170 gives floor(-640 / 1024) = -1, which
        // the clamp below turns into 0.
        px = floor_div((px - area.left) * width, areaW);
        py = floor_div((py - area.top) * height, areaH);
    }
    *x = static_cast<int>(std::clamp<std::int64_t>(px, 0, std::max(0, width - 1)));
    *y = static_cast<int>(std::clamp<std::int64_t>(py, 0, std::max(0, height - 1)));
}
