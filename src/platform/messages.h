// messages.h -- window messages with their Win32 numbers, as window_proc reads them
#pragma once

#include <cstdint>

struct Message {
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
};

enum : std::uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MOUSEWHEEL = 0x020A,
};

// Virtual-key codes the reader acts on; letters are their upper-case ASCII codes.
enum : std::uint32_t {
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F7 = 0x76,
    VK_F11 = 0x7A,  // never reaches the reader: the platform switches full screen with it
    VK_F12 = 0x7B,
};

// WM_ACTIVATE: low word of wParam is the activation state, high word non-zero when minimised.
constexpr std::uint32_t WA_INACTIVE = 0;
constexpr std::uint32_t WA_ACTIVE = 1;

// Message boxes.
constexpr int MB_OK = 0x00000000;
constexpr int MB_ICONERROR = 0x00000010;

// Low and high signed 16 bits of a position or a wheel parameter.
inline int message_low_word(std::int64_t v)
{
    return static_cast<std::int16_t>(v & 0xFFFF);
}
inline int message_high_word(std::int64_t v)
{
    return static_cast<std::int16_t>((v >> 16) & 0xFFFF);
}
inline std::int64_t message_make_lparam(int low, int high)
{
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(low & 0xFFFF));
}
