// window_proc.cpp -- window messages and commands
#include "app/window_proc.h"

#include <cstring>

#include "app/frame.h"
#include "app/pointer.h"
#include "display/display.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/panel.h"
#include "sprites/sprite.h"

namespace {

InputState input;

bool named(const Sprite* s, const char* name)
{
    return s && s->name && std::strcmp(s->name, name) == 0;
}

void take_position(std::int64_t lParam)
{
    input.mouseX = message_low_word(lParam);
    input.mouseY = message_high_word(lParam);
}

void reset_drag()
{
    input.dragDX = 0;
    input.dragDY = 0;
}

void mouse_event()
{
    pointer_wake();
    input.mouseMode = 1;
}

// The "move" element drags the window; the travel is measured in client coordinates, which move
// with the window, so the window follows the pointer.
void drag_window(Display* d)
{
    if (!d || d->fullScreen || !named(input.pressedButton, "move")) return;
    int left = 0, top = 0;
    platform_window_position(d->window, &left, &top);
    platform_window_move(d->window, left + input.dragDX, top + input.dragDY);
}

std::int64_t mouse_move(std::int64_t lParam)
{
    mouse_event();
    int oldX = input.mouseX, oldY = input.mouseY;
    take_position(lParam);
    input.dragDX += input.mouseX - oldX;
    input.dragDY += input.mouseY - oldY;
    drag_window(display_current());
    return 0;
}

std::int64_t left_button_down(std::int64_t lParam)
{
    Display* d = display_current();
    mouse_event();
    if (!platform_has_capture()) platform_capture_mouse(1);
    take_position(lParam);
    reset_drag();
    input.pressedButton = d ? panel_press(d, input.mouseX, input.mouseY) : nullptr;
    if (named(input.pressedButton, "viewport")) {
        input.viewportDrag = 1;
        input.dragStartX = input.mouseX;
        input.dragStartY = input.mouseY;
    }
    return 1;
}

std::int64_t left_button_up(std::int64_t lParam)
{
    Display* d = display_current();
    mouse_event();
    input.viewportDrag = 0;
    take_position(lParam);
    reset_drag();
    if (d && panel_release(d, input.pressedButton, input.mouseX, input.mouseY)) {
        // Without the closing covers sequence "exit" ends the reader at once.
        if (named(input.pressedButton, "exit")) platform_post_quit_message(0);
    }
    if (platform_has_capture()) platform_capture_mouse(0);
    input.pressedButton = nullptr;
    return 1;
}

}  // namespace

InputState& input_state()
{
    return input;
}

void input_reset()
{
    input = InputState{};
}

void input_end_viewport_drag()
{
    input.viewportDrag = 0;
}

std::int64_t window_proc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
        display_update_window_rect(display_current());
        return 0;
    case WM_ACTIVATE:
        input.windowActive = message_high_word(static_cast<std::int64_t>(wParam)) == 0 ? 1 : 0;
        return 1;
    case WM_PAINT:
        if (!display_current()) return 1;
        draw_frame();
        return 0;
    case WM_ERASEBKGND:
    case WM_DESTROY:
        return 0;
    case WM_CLOSE:
        platform_post_quit_message(0);
        return 0;
    case WM_KEYDOWN:
        input.mouseMode = 0;
        return 0;
    case WM_KEYUP:
        input.mouseMode = 0;
        input.f1Armed = 1;
        return 1;
    case WM_MOUSEMOVE:
        return mouse_move(lParam);
    case WM_LBUTTONDOWN:
        return left_button_down(lParam);
    case WM_LBUTTONUP:
        return left_button_up(lParam);
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
        mouse_event();
        return 1;
    default:
        return 0;
    }
}
