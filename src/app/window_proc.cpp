// window_proc.cpp -- window messages and commands
#include "app/window_proc.h"

#include "platform/window.h"

std::int64_t window_proc(std::uint32_t message, std::uint64_t /*wParam*/, std::int64_t /*lParam*/)
{
    switch (message) {
    case WM_CLOSE:
        platform_post_quit_message(0);
        return 0;
    case WM_DESTROY:
    case WM_ERASEBKGND:
        return 0;
    default:
        return 0;
    }
}
