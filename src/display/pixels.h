// pixels.h -- screen pixel formats, colour-key preparation and putting pictures into surfaces
#pragma once

#include <cstdint>

struct Display;
struct DeviceSurface;
struct Image;

// Puts a 32-bit picture (consumed: freed before the return) into a surface of the screen's
// depth, keyed or not, made new. Null display: fatal "???"; no device: fatal "bezsens"; a
// surface that cannot be made: fatal with the device's reason.
// At 8 bits an odd width gets one more column, filled with the key value 0.
DeviceSurface* picture_to_surface(Display* display, std::uint32_t* pixels, int width, int height, int keyed);
// Every pixel whose red, green and blue are all below threshold becomes 0 (the key).
void key_dark_pixels(std::uint32_t* pixels, int count, int threshold);
// Every pixel equal to 0 becomes 0x00010101, so an opaque picture never holds the key.
void lift_black_pixels(std::uint32_t* pixels, int count);
// New buffers (mem_alloc) of count converted pixels; null when memory runs out. The input stays.
// Unkeyed, a result of 0 becomes 0x0821 (16 bits) or 1 (8 bits).
std::uint16_t* to_rgb565(const std::uint32_t* pixels, int count, int keyed);
std::uint16_t* to_rgb555(const std::uint32_t* pixels, int count, int keyed);
std::uint8_t* to_grey8(const std::uint32_t* pixels, int count, int keyed);
// Converts picture's pixels to the screen's format in place: 5-6-5 (5-5-5 on such a screen) at
// 16 bits, grey levels at 8, nothing at 32. A picture without pixels stays so; a conversion
// without memory leaves it without pixels.
void image_to_screen_format(const Display* d, Image* picture);
// frames x width x rows pixels (mem_alloc): frame i blends first toward second by i x (255 /
// frames) / 256 in each byte. Null when memory runs out or an argument is not positive.
std::uint32_t* make_fade_ramp(const std::uint32_t* first, const std::uint32_t* second, int width, int rows, int frames);
// Multiplies every non-zero pixel by colour (0x00RRGGBB) channel by channel, >> 8; byte 3 cleared.
void tint_pixels(std::uint32_t* pixels, std::uint32_t colour, int count);
