// window_proc.cpp -- window and input events: commands, the pointer, page and window drags
#include "app/window_proc.h"

#include <cstring>

#include "app/commands.h"
#include "app/frame.h"
#include "app/reader.h"
#include "app/startup.h"
#include "base/document.h"
#include "base/failure.h"
#include "base/log.h"
#include "display/display.h"
#include "navigation/moves.h"
#include "navigation/nav.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/panel.h"
#include "sprites/sprite.h"

namespace {

bool named(const Sprite* s, const char* name)
{
    return s && s->name && std::strcmp(s->name, name) == 0;
}

void take_position(InputState& input, const Event& e)
{
    input.mouseX = e.x;
    input.mouseY = e.y;
}

void reset_drag(InputState& input)
{
    input.dragDX = 0;
    input.dragDY = 0;
}

void mouse_event(Reader& r)
{
    pointer_wake(r.pointer);
    r.view.mouseMode = 1;
}

bool scroll_runs(const Reader& r)
{
    return r.view.scrollFramesLeft != 0;
}

// A hovered link is selected and followed before the panel sees the press.
void follow_hovered_link(Reader& r)
{
    PageView& view = r.view;
    view_select_hovered(view, view.hoveredLink);
    if (view.hoveredLink == -1 || !view.document) return;
    if (view.hoveredLink >= view.document->linkCount) return;
    view.scrollFramesLeft = 0;
    Failure failure;
    nav_open(r, view.document->links[view.hoveredLink].target, NavMode::Push, &failure);
    reader_end_on(failure);
}

std::int64_t key_down(Reader& r, Key key, bool repeat)
{
    r.view.mouseMode = 0;
    r.input.keyRepeat = repeat;
    command_run_key(r, key);
    r.input.keyRepeat = false;
    return 0;
}

std::int64_t key_up(Reader& r)
{
    r.view.mouseMode = 0;
    r.view.scrollHeld = 0;
    r.input.f1Armed = true;
    r.input.shotArmed = true;
    return 1;
}

// "exit" with the covers on: the closing sequence takes over, nothing of the press remains.
// The event's result is then 0.
std::int64_t exit_with_covers(Reader& r)
{
    command_quit_or_close(r);
    console_trace("jest...\n");
    platform_capture_mouse(0);
    r.input.pressedButton = nullptr;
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
void drag_window(const InputState& input, Display* d)
{
    if (!d || !named(input.pressedButton, "move")) return;
    platform_window_drag(d->window, input.dragDX, input.dragDY);
}

// The page follows the pointer; the page view keeps the offsets within bounds.
void drag_page(Reader& r)
{
    const InputState& input = r.input;
    NavEntry* entry = nav_current(r.nav);
    if (!input.viewportDrag || !entry || !entry->document) return;
    if (entry->twoColumns) entry->columnOffset = input.dragStartColumnOffset + input.dragStartX - input.mouseX;
    else entry->scrollOffset = input.dragStartScroll + input.dragStartY - input.mouseY;
}

// The "viewport" element starts a page drag from where the page rests.
void start_page_drag(Reader& r)
{
    InputState& input = r.input;
    const NavEntry* entry = nav_current(r.nav);
    input.viewportDrag = true;
    input.dragStartX = input.mouseX;
    input.dragStartY = input.mouseY;
    input.dragStartScroll = entry ? entry->scrollOffset : 0;
    input.dragStartColumnOffset = entry ? entry->columnOffset : 0;
}

std::int64_t pointer_move(Reader& r, const Event& e)
{
    InputState& input = r.input;
    mouse_event(r);
    int oldX = input.mouseX, oldY = input.mouseY;
    take_position(input, e);
    input.dragDX += input.mouseX - oldX;
    input.dragDY += input.mouseY - oldY;
    drag_window(input, display_current());
    drag_page(r);
    return 0;
}

std::int64_t left_button_down(Reader& r, const Event& e)
{
    InputState& input = r.input;
    Display* d = display_current();
    if (covers_showing(r.covers) || scroll_runs(r)) return 1;
    mouse_event(r);
    if (!platform_has_capture()) platform_capture_mouse(1);
    take_position(input, e);
    reset_drag(input);
    follow_hovered_link(r);
    input.pressedButton = d ? panel_press(d, input.mouseX, input.mouseY) : nullptr;
    // "viewport" and "move" drag rather than command; "move" acts as the pointer moves.
    if (named(input.pressedButton, "viewport")) start_page_drag(r);
    else command_run_button(r, name_of(input.pressedButton), PanelMoment::Press);
    return 1;
}

std::int64_t left_button_up(Reader& r, const Event& e)
{
    InputState& input = r.input;
    Display* d = display_current();
    mouse_event(r);
    input.viewportDrag = false;
    take_position(input, e);
    reset_drag(input);
    r.view.scrollHeld = 0;
    if (d && panel_release(d, input.pressedButton, input.mouseX, input.mouseY)) {
        if (named(input.pressedButton, "exit") && settings().covers != 0) return exit_with_covers(r);
        command_run_button(r, name_of(input.pressedButton), PanelMoment::Release);
    }
    if (platform_has_capture()) platform_capture_mouse(0);
    input.pressedButton = nullptr;
    return 1;
}

std::int64_t button_down(Reader& r, const Event& e)
{
    if (e.button == PointerButton::Left) return left_button_down(r, e);
    if (e.button != PointerButton::Right) return 0;
    mouse_event(r);
    command_go_back(r);
    return 1;
}

// The right button's release does nothing.
std::int64_t button_up(Reader& r, const Event& e)
{
    return e.button == PointerButton::Left ? left_button_up(r, e) : 0;
}

// One page per event, whatever the size of the notch.
std::int64_t wheel(Reader& r, const Event& e)
{
    mouse_event(r);
    if (e.wheelSteps < 0) view_forward(r, kMovePage);
    else if (e.wheelSteps > 0) view_backward(r, kMovePage);
    return 1;
}

}  // namespace

std::int64_t window_proc(Reader& r, const Event& event)
{
    switch (event.kind) {
    case EventKind::Move:
    case EventKind::Size:
        display_update_window_rect(display_current());
        return 0;
    case EventKind::Activate:
        r.input.windowActive = !event.minimised;
        return 1;
    case EventKind::Paint:
        if (!display_current()) return 1;
        draw_frame(r);
        return 0;
    case EventKind::Close:
        platform_post_quit(0);
        return 0;
    case EventKind::KeyDown:
        return key_down(r, event.key, event.repeat);
    case EventKind::KeyUp:
        return key_up(r);
    case EventKind::PointerMove:
        return pointer_move(r, event);
    case EventKind::ButtonDown:
        return button_down(r, event);
    case EventKind::ButtonUp:
        return button_up(r, event);
    case EventKind::Wheel:
        return wheel(r, event);
    default:
        return 0;
    }
}
