// focus.cpp -- the growing and fading box around the selected link: plasma, outline or grey fill
#include "effects/focus.h"

#include <cmath>
#include <cstdint>

#include "device/display_device.h"
#include "display/display.h"
#include "images/image.h"
#include "sprites/blit.h"

namespace {

constexpr int kIntensityMax = 128;
constexpr int kIntensityGrow = 25;
constexpr int kIntensityFade = 6;
// How far the half sizes grow per frame, as parts of the link's half width and half height:
// the box is as wide as the link after 7 frames and as tall after about 20.
constexpr double kGrowX = 0.15;
constexpr double kGrowY = 0.05;
// Below this clock figure the current box is one colour fill; up to the second one the fading
// box is not drawn at all.
constexpr int kFillBelowMHz = 200;
constexpr int kFadingAboveMHz = 300;
// A raw pixel value: at 16 and 8 bits only its low 16 or 8 bits count.
constexpr std::uint32_t kFillPixel = 0x909090;
constexpr std::uint32_t kOutlineColour = 0xFFFFFF;
constexpr float kPlasmaTick = 0.5f;
// The link background's window drifts over a 640 x 480 picture.
constexpr int kPlasmaWidth = 640;
constexpr int kPlasmaHeight = 480;

// How a box is drawn this frame, and the plasma clock it is drawn at.
enum class BoxLook { None, Fill, Style };
struct BoxDrawing {
    BoxLook look;
    float plasmaAt;
};

struct FocusState {
    FocusFrame current;
    FocusFrame fading;
    int active;                   // 1 while the current box grows, 0 while it fades
    float plasmaTime;             // the plasma clock; never reset while the program runs
    const Image* pageBackground;  // what the plasma blends the link background over
    int testCpuMHz;               // 0: the Display's own figure
    BoxDrawing drawn[2];          // the current and the fading box as the last advance left them
};

// Process-wide: the boxes belong to the screen below the page view, and the plasma clock and
// the test figure outlive a run.
FocusState focus{};

// Truncates toward zero. The half sizes grow for as long as a link stays selected, so the
// float may outrun an int.
std::int32_t to_int(double v)
{
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Keeps the box on its side of the centre and inside the link.
void adjust_box(FocusFrame* f)
{
    std::int32_t cx = to_int(f->centreX), cy = to_int(f->centreY);
    Rect& r = f->rect;
    if (r.left > cx) r.left = cx;
    if (r.top > cy) r.top = cy;
    if (r.right < cx) r.right = cx;
    if (r.bottom < cy) r.bottom = cy;
    if (r.left < f->bounds.left) r.left = f->bounds.left;
    if (r.top < f->bounds.top) r.top = f->bounds.top;
    if (r.right > f->bounds.right) r.right = f->bounds.right;
    if (r.bottom > f->bounds.bottom) r.bottom = f->bounds.bottom;
}

int cpu_mhz(const Display* d)
{
    if (focus.testCpuMHz != 0) return focus.testCpuMHz;
    return d ? d->cpuMHz : 0;
}

DeviceSurface* back_buffer(const Display* d)
{
    return d ? d->backBuffer : nullptr;
}

// A 0x00RRGGBB colour as a pixel of the surface's format, converted as pictures are.
std::uint32_t surface_pixel_of(const DeviceSurface* s, std::uint32_t colour)
{
    std::uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    if (s->bitsPerPixel == 8) return (r + g + b) / 3;
    if (s->bitsPerPixel == 16) {
        if (s->greenMask == 0x03E0) return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    }
    return colour;
}

void draw_fill(Display* d, const FocusFrame& f)
{
    DeviceSurface* back = back_buffer(d);
    if (back) device_fill(back, &f.rect, kFillPixel);
}

// One pixel outside the box on every side; the device's line draws both of its ends.
void draw_outline(Display* d, const FocusFrame& f)
{
    DeviceSurface* back = back_buffer(d);
    if (!back) return;
    std::uint32_t white = surface_pixel_of(back, kOutlineColour);
    int left = f.rect.left - 1, top = f.rect.top - 1, right = f.rect.right + 1, bottom = f.rect.bottom + 1;
    device_line(back, left, top, right, top, white);
    device_line(back, right, top, right, bottom, white);
    device_line(back, right, bottom, left, bottom, white);
    device_line(back, left, bottom, left, top, white);
}

void draw_plasma(Display* d, const FocusFrame& f, double t)
{
    auto offsetXf = static_cast<float>(320.0 + 320.0 * std::sin(6.28 * t / 256.0) * std::cos(3.14 * t / 256.0));
    auto offsetYf = static_cast<float>(240.0 + 240.0 * std::cos(6.28 * t / 256.0) * std::cos(12.56 * t / 256.0) *
                                                   std::sin(2.14 * t / 256.0));
    std::int32_t offsetX = to_int(offsetXf), offsetY = to_int(offsetYf);

    std::int64_t w = static_cast<std::int64_t>(f.rect.right) - f.rect.left;
    std::int64_t h = static_cast<std::int64_t>(f.rect.bottom) - f.rect.top;
    if (w <= 0 || h <= 0) return;
    if (offsetX < 0) offsetX = 0;
    if (offsetY < 0) offsetY = 0;
    if (offsetX + w > kPlasmaWidth) offsetX = to_int(static_cast<double>(kPlasmaWidth - w));
    if (offsetY + h > kPlasmaHeight) offsetY = to_int(static_cast<double>(kPlasmaHeight - h));

    // Without either picture there is nothing to mix; the box is simply not shown.
    DeviceSurface* back = back_buffer(d);
    if (!back || !focus.pageBackground || !d->linkBackground) return;
    Rect source{offsetX, offsetY, to_int(static_cast<double>(offsetX + w)), to_int(static_cast<double>(offsetY + h))};
    blend_pictures_to_surface(d, back, focus.pageBackground, f.rect.left, f.rect.top, d->linkBackground, &source,
                              f.intensity);
}

// A box drawn by its style takes the plasma clock's time and ticks it (when its style is the
// plasma), whether or not anything can be drawn.
BoxDrawing look(BoxLook how, const FocusFrame& f)
{
    BoxDrawing b{how, focus.plasmaTime};
    if (how == BoxLook::Style && f.style == 0) focus.plasmaTime += kPlasmaTick;
    return b;
}

void draw_box(Display* d, const FocusFrame& f, const BoxDrawing& b)
{
    if (b.look == BoxLook::Fill) draw_fill(d, f);
    else if (b.look == BoxLook::Style && f.style != 0) draw_outline(d, f);
    else if (b.look == BoxLook::Style) draw_plasma(d, f, b.plasmaAt);
}

BoxDrawing step_current(const Display* d)
{
    FocusFrame& f = focus.current;
    if (focus.active) {
        f.intensity += kIntensityGrow;
        if (f.intensity > kIntensityMax) f.intensity = kIntensityMax;
        f.halfWidth += f.stepX;
        f.halfHeight += f.stepY;
    } else {
        f.halfWidth -= f.stepX;
        if (f.halfWidth < 0.0f) f.halfWidth = 0.0f;
        f.halfHeight -= f.stepY;
        if (f.halfHeight < 0.0f) f.halfHeight = 0.0f;
        f.intensity -= kIntensityFade;
        if (f.intensity < 0) f.intensity = 0;
    }
    if (f.intensity <= 0) return BoxDrawing{BoxLook::None, 0.0f};
    f.rect = Rect{to_int(f.centreX - f.halfWidth), to_int(f.centreY - f.halfHeight), to_int(f.centreX + f.halfWidth),
                  to_int(f.centreY + f.halfHeight)};
    adjust_box(&f);
    return look(cpu_mhz(d) < kFillBelowMHz ? BoxLook::Fill : BoxLook::Style, f);
}

// The fading box keeps the shape it had when the selection moved on.
BoxDrawing step_fading(const Display* d)
{
    FocusFrame& f = focus.fading;
    f.intensity -= kIntensityFade;
    if (f.intensity < 0) f.intensity = 0;
    if (f.intensity <= 0) return BoxDrawing{BoxLook::None, 0.0f};
    adjust_box(&f);
    return look(cpu_mhz(d) > kFadingAboveMHz ? BoxLook::Style : BoxLook::None, f);
}

}  // namespace

void focus_select(const Rect* rect)
{
    if (!rect) return;
    focus.fading = focus.current;
    FocusFrame& f = focus.current;
    f.bounds = *rect;
    f.centreX = static_cast<float>(0.5 * (static_cast<double>(rect->left) + rect->right));
    f.centreY = static_cast<float>(0.5 * (static_cast<double>(rect->top) + rect->bottom));
    f.stepX = static_cast<float>(kGrowX * (static_cast<double>(f.centreX) - rect->left));
    f.stepY = static_cast<float>(kGrowY * (static_cast<double>(f.centreY) - rect->top));
    f.halfWidth = 0.0f;
    f.halfHeight = 0.0f;
    std::int32_t cx = to_int(f.centreX), cy = to_int(f.centreY);
    f.rect = Rect{cx, cy, cx, cy};
    f.intensity = 0;
    focus.active = 1;
}

void focus_set_style(int style)
{
    focus.current.style = style;
}

void focus_follow(const Rect* rect)
{
    if (!rect) return;
    focus.current.bounds = *rect;
    focus.current.centreY = static_cast<float>(0.5 * (static_cast<double>(rect->top) + rect->bottom));
}

void focus_set_active(int on)
{
    focus.active = on;
}

void focus_reset()
{
    focus.current.intensity = 0;
    focus.fading.intensity = 0;
    focus.active = 0;
    focus.current.rect = Rect{0, 0, 0, 0};
    focus.fading.rect = Rect{0, 0, 0, 0};
}

void focus_advance()
{
    const Display* d = display_current();
    focus.drawn[0] = step_current(d);
    focus.drawn[1] = step_fading(d);
}

void focus_draw()
{
    Display* d = display_current();
    if (!d) return;
    draw_box(d, focus.current, focus.drawn[0]);
    draw_box(d, focus.fading, focus.drawn[1]);
}

void focus_step()
{
    focus_advance();
    focus_draw();
}

void focus_set_page_background(const Image* background)
{
    focus.pageBackground = background;
}

const FocusFrame& focus_current()
{
    return focus.current;
}

const FocusFrame& focus_fading()
{
    return focus.fading;
}

int focus_active()
{
    return focus.active;
}

float focus_plasma_time()
{
    return focus.plasmaTime;
}

void focus_test_set_cpu_mhz(int mhz)
{
    focus.testCpuMHz = mhz;
}

void focus_module_reset()
{
    focus = FocusState{};
}
