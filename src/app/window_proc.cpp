// window_proc.cpp -- window and input events: commands, the pointer, page and window drags
#include "app/window_proc.h"

#include <cstring>

#include "app/commands.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/pointer.h"
#include "base/document.h"
#include "base/log.h"
#include "display/display.h"
#include "navigation/covers.h"
#include "navigation/moves.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/panel.h"
#include "sprites/sprite.h"

namespace {

bool named(const Sprite* s, const char* name)
{
    return s && s->name && std::strcmp(s->name, name) == 0;
}

void take_position(const Event& e)
{
    InputState& input = input_state();
    input.mouseX = e.x;
    input.mouseY = e.y;
}

void reset_drag()
{
    input_state().dragDX = 0;
    input_state().dragDY = 0;
}

void mouse_event()
{
    pointer_wake();
    view_page_view().mouseMode = 1;
}

bool scroll_runs()
{
    return view_page_view().scrollFramesLeft != 0;
}

// A hovered link is selected and followed before the panel sees the press.
void follow_hovered_link()
{
    PageView& view = view_page_view();
    view_select_hovered(view.hoveredLink);
    if (view.hoveredLink == -1 || !view.document) return;
    if (view.hoveredLink >= view.document->linkCount) return;
    view.scrollFramesLeft = 0;
    nav_open(view.document->links[view.hoveredLink].target, 1);
}

std::int64_t key_down(Key key)
{
    view_page_view().mouseMode = 0;
    command_run_key(key);
    return 0;
}

std::int64_t key_up()
{
    view_page_view().mouseMode = 0;
    view_page_view().scrollHeld = 0;
    input_state().f1Armed = true;
    return 1;
}

// "exit" with the covers on: the closing sequence takes over, nothing of the press remains.
// The event's result is then 0.
std::int64_t exit_with_covers()
{
    command_quit_or_close();
    console_trace("jest...\n");
    platform_capture_mouse(0);
    input_state().pressedButton = nullptr;
    return 0;
}

const char* name_of(const Sprite* s)
{
    return s ? s->name : nullptr;
}

// The "move" element drags the window; the travel is measured in client coordinates, which move
// with the window, so the window follows the pointer. The platform turns the travel into its
// own pixels at the window's scale, and leaves the window alone while it is shown full screen,
// whichever mode the display was set up in (Alt+Enter switches between them).
void drag_window(Display* d)
{
    const InputState& input = input_state();
    if (!d || !named(input.pressedButton, "move")) return;
    platform_window_drag(d->window, input.dragDX, input.dragDY);
}

// The page follows the pointer; the page view keeps the offsets within bounds.
void drag_page()
{
    const InputState& input = input_state();
    NavEntry* entry = nav_current();
    if (!input.viewportDrag || !entry || !entry->document) return;
    if (entry->twoColumns) entry->columnOffset = input.dragStartColumnOffset + input.dragStartX - input.mouseX;
    else entry->scrollOffset = input.dragStartScroll + input.dragStartY - input.mouseY;
}

// The "viewport" element starts a page drag from where the page rests.
void start_page_drag()
{
    InputState& input = input_state();
    NavEntry* entry = nav_current();
    input.viewportDrag = true;
    input.dragStartX = input.mouseX;
    input.dragStartY = input.mouseY;
    input.dragStartScroll = entry ? entry->scrollOffset : 0;
    input.dragStartColumnOffset = entry ? entry->columnOffset : 0;
}

std::int64_t pointer_move(const Event& e)
{
    InputState& input = input_state();
    mouse_event();
    int oldX = input.mouseX, oldY = input.mouseY;
    take_position(e);
    input.dragDX += input.mouseX - oldX;
    input.dragDY += input.mouseY - oldY;
    drag_window(display_current());
    drag_page();
    return 0;
}

std::int64_t left_button_down(const Event& e)
{
    InputState& input = input_state();
    Display* d = display_current();
    if (covers_showing() || scroll_runs()) return 1;
    mouse_event();
    if (!platform_has_capture()) platform_capture_mouse(1);
    take_position(e);
    reset_drag();
    follow_hovered_link();
    input.pressedButton = d ? panel_press(d, input.mouseX, input.mouseY) : nullptr;
    // "viewport" and "move" drag rather than command; "move" acts as the pointer moves.
    if (named(input.pressedButton, "viewport")) start_page_drag();
    else command_run_button(name_of(input.pressedButton), PanelMoment::Press);
    return 1;
}

std::int64_t left_button_up(const Event& e)
{
    InputState& input = input_state();
    Display* d = display_current();
    mouse_event();
    input.viewportDrag = false;
    take_position(e);
    reset_drag();
    view_page_view().scrollHeld = 0;
    if (d && panel_release(d, input.pressedButton, input.mouseX, input.mouseY)) {
        if (named(input.pressedButton, "exit") && settings().covers != 0) return exit_with_covers();
        command_run_button(name_of(input.pressedButton), PanelMoment::Release);
    }
    if (platform_has_capture()) platform_capture_mouse(0);
    input.pressedButton = nullptr;
    return 1;
}

std::int64_t button_down(const Event& e)
{
    if (e.button == PointerButton::Left) return left_button_down(e);
    if (e.button != PointerButton::Right) return 0;
    mouse_event();
    command_go_back();
    return 1;
}

// The right button's release does nothing.
std::int64_t button_up(const Event& e)
{
    return e.button == PointerButton::Left ? left_button_up(e) : 0;
}

// One page per event, whatever the size of the notch.
std::int64_t wheel(const Event& e)
{
    mouse_event();
    if (e.wheelSteps < 0) view_forward(kMovePage);
    else if (e.wheelSteps > 0) view_backward(kMovePage);
    return 1;
}

}  // namespace

std::int64_t window_proc(const Event& event)
{
    switch (event.kind) {
    case EventKind::Move:
    case EventKind::Size:
        display_update_window_rect(display_current());
        return 0;
    case EventKind::Activate:
        input_state().windowActive = !event.minimised;
        return 1;
    case EventKind::Paint:
        if (!display_current()) return 1;
        draw_frame();
        return 0;
    case EventKind::Close:
        platform_post_quit(0);
        return 0;
    case EventKind::KeyDown:
        return key_down(event.key);
    case EventKind::KeyUp:
        return key_up();
    case EventKind::PointerMove:
        return pointer_move(event);
    case EventKind::ButtonDown:
        return button_down(event);
    case EventKind::ButtonUp:
        return button_up(event);
    case EventKind::Wheel:
        return wheel(event);
    default:
        return 0;
    }
}
