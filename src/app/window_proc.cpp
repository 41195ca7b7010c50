// window_proc.cpp -- window messages and commands
#include "app/window_proc.h"

#include <cstdio>
#include <cstring>

#include "app/frame.h"
#include "app/pointer.h"
#include "base/document.h"
#include "base/log.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/export.h"
#include "documents/layout.h"
#include "effects/focus.h"
#include "navigation/covers.h"
#include "navigation/moves.h"
#include "navigation/nav.h"
#include "navigation/transition.h"
#include "navigation/view.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "setup/search_dialog.h"
#include "sprites/panel.h"
#include "sprites/skin.h"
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
    view_page_view().mouseMode = 1;
}

bool scroll_runs()
{
    return view_page_view().scrollFramesLeft != 0;
}

bool transition_runs()
{
    return transition_state().transitionRunning != 0;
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

void go_back()
{
    if (scroll_runs() || transition_runs()) return;
    view_reset_focus();
    nav_back();
}

// Enter: the selected link is followed only while it is visible.
void follow_selected_link()
{
    PageView& view = view_page_view();
    const NavEntry* entry = nav_current();
    const Document* doc = view.document;
    if (!doc || !entry) return;
    int column = view.selectedColumn == 1 ? 1 : 0;
    int link;
    if (entry->twoColumns) {
        if (view.firstLink[column] == -1) return;
        link = view.firstLink[column] + view.selectedLink;
        if (link < view.firstLink[column] || link > view.lastLink[column]) return;
    } else {
        link = view.selectedLink;
        if (link < view.firstLink[0] || link > view.lastLink[0]) return;
    }
    if (link < 0 || link >= doc->linkCount) return;
    view.scrollFramesLeft = 0;
    nav_open(doc->links[link].target, 1);
}

// F1: the shown page is loaded again and laid out in the other format; the format is switched
// in memory only.
void switch_columns()
{
    NavEntry* entry = nav_current();
    PageView& view = view_page_view();
    Display* d = display_current();
    if (entry && entry->document && entry->document->twoColumnsPossible == 1 && d) {
        view.lastFocusedLink = -1;
        view_reset_focus();
        focus_set_active(0);
        char path[kNavPathSize];
        std::memcpy(path, entry->path, sizeof path);
        view.document = nullptr;
        doc_free(entry->document);
        entry->document = nullptr;
        view_reset_caches();
        Document* doc = doc_load(path);
        entry->document = doc;
        view.document = doc;
        doc_set_view(doc, 0, 0, d->viewportX, d->viewportY, d->viewportWidth, d->viewportHeight);
        doc_prepare(doc);
        Settings& s = settings();
        s.format = s.format ? 0 : 1;
        if (doc) entry->twoColumns = doc_lay_out_columns(doc, d->viewportWidth, s.format == 1);
    }
    input.f1Armed = 0;
    view_select_first_link();
    view_update_link_ranges();
    view_reset_focus();
    focus_set_active(0);
}

// Q and "exit": without covers the reader quits at once; with them the back cover blends in
// and dissolves to black first, and the covers post the quit message. While the covers run
// (opening or closing) nothing happens.
void quit_or_close()
{
    if (settings().covers == 0) {
        platform_post_quit_message(0);
        return;
    }
    if (covers_start_closing()) pointer_state().cursorFadeOn = 0;
}

std::int64_t key_down(std::uint64_t key)
{
    view_page_view().mouseMode = 0;
    switch (key) {
    case VK_RETURN:
        follow_selected_link();
        break;
    case VK_ESCAPE:
        go_back();
        break;
    case VK_PRIOR:
        view_backward(kMovePage);
        break;
    case VK_NEXT:
        view_forward(kMovePage);
        break;
    case VK_END:
        view_forward(kMoveEnd);
        break;
    case VK_HOME:
        view_backward(kMoveEnd);
        break;
    case VK_LEFT:
        view_backward(kMovePage);
        break;
    case VK_UP:
        view_backward(kMoveLine);
        break;
    case VK_RIGHT:
        view_forward(kMovePage);
        break;
    case VK_DOWN:
        view_forward(kMoveLine);
        break;
    case 'H':
        nav_open("help.bml", 1);
        break;
    case 'M':
        nav_open("music.bml", 1);
        break;
    case 'Q':
        quit_or_close();
        break;
    case VK_F1:
        if (input.f1Armed) switch_columns();
        break;
    case VK_F2:
        if (const NavEntry* entry = nav_current()) {
            // A text file that could not be written (a full disk, a link in its place) is named.
            ExportReport report{};
            if (!export_article(entry->document, &report) && report.failedArticle[0])
                platform_message_box(report.message, "Wirlo engine", MB_ICONERROR);
        }
        break;
    case VK_F7: {
        if (covers_showing()) break;
        Display* d = display_current();
        if (search_dialog_show(d ? d->window : nullptr)) pointer_state().dialogOpen = 1;
        break;
    }
    default:
        break;
    }
    return 0;
}

// "exit" with the covers on: the closing sequence takes over, nothing of the press remains.
// The message's result is then 0.
std::int64_t exit_with_covers()
{
    quit_or_close();
    console_trace("jest...\n");
    platform_capture_mouse(0);
    input.pressedButton = nullptr;
    return 0;
}

// What a released panel button does, by its name.
void panel_action(const Sprite* button)
{
    if (!button || !button->name) return;
    const char* name = button->name;
    if (!std::strcmp(name, "exit")) {
        quit_or_close();
    } else if (!std::strcmp(name, "menu")) {
        if (transition_runs()) return;
        while (nav_depth() > 1)
            if (!nav_back()) break;
    } else if (!std::strcmp(name, "left")) {
        view_backward(kMovePage);
    } else if (!std::strcmp(name, "right")) {
        view_forward(kMovePage);
    } else if (!std::strcmp(name, "music")) {
        nav_open("music.bml", 1);
    } else if (!std::strcmp(name, "help")) {
        nav_open("help.bml", 1);
    } else if (!std::strncmp(name, "music0", 6) && name[6] >= '1' && name[6] <= '8' && !name[7]) {
        const char* file = skin_music_file(name[6] - '0');
        if (file && *file) nav_open(file, 1);
    }
}

// The "move" element drags the window; the travel is measured in client coordinates, which move
// with the window, so the window follows the pointer. The platform turns the travel into its
// own pixels at the window's scale, and leaves the window alone while it is shown full screen,
// whichever mode the display was set up in (Alt+Enter switches between them).
void drag_window(Display* d)
{
    if (!d || !named(input.pressedButton, "move")) return;
    platform_window_drag(d->window, input.dragDX, input.dragDY);
}

// The page follows the pointer; the page view keeps the offsets within bounds.
void drag_page()
{
    NavEntry* entry = nav_current();
    if (!input.viewportDrag || !entry || !entry->document) return;
    if (entry->twoColumns) entry->columnOffset = input.dragStartColumnOffset + input.dragStartX - input.mouseX;
    else entry->scrollOffset = input.dragStartScroll + input.dragStartY - input.mouseY;
}

std::int64_t mouse_move(std::int64_t lParam)
{
    mouse_event();
    int oldX = input.mouseX, oldY = input.mouseY;
    take_position(lParam);
    input.dragDX += input.mouseX - oldX;
    input.dragDY += input.mouseY - oldY;
    drag_window(display_current());
    drag_page();
    return 0;
}

std::int64_t left_button_down(std::int64_t lParam)
{
    Display* d = display_current();
    if (covers_showing() || scroll_runs()) return 1;
    mouse_event();
    if (!platform_has_capture()) platform_capture_mouse(1);
    take_position(lParam);
    reset_drag();
    follow_hovered_link();
    input.pressedButton = d ? panel_press(d, input.mouseX, input.mouseY) : nullptr;
    if (named(input.pressedButton, "down")) {
        view_forward(kMoveLine);
    } else if (named(input.pressedButton, "up")) {
        view_backward(kMoveLine);
    } else if (named(input.pressedButton, "viewport")) {
        NavEntry* entry = nav_current();
        input.viewportDrag = 1;
        input.dragStartX = input.mouseX;
        input.dragStartY = input.mouseY;
        input.dragStartScroll = entry ? entry->scrollOffset : 0;
        input.dragStartColumnOffset = entry ? entry->columnOffset : 0;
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
    view_page_view().scrollHeld = 0;
    if (d && panel_release(d, input.pressedButton, input.mouseX, input.mouseY)) {
        if (named(input.pressedButton, "exit") && settings().covers != 0) return exit_with_covers();
        panel_action(input.pressedButton);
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
        return key_down(wParam);
    case WM_KEYUP:
        view_page_view().mouseMode = 0;
        view_page_view().scrollHeld = 0;
        input.f1Armed = 1;
        return 1;
    case WM_MOUSEMOVE:
        return mouse_move(lParam);
    case WM_LBUTTONDOWN:
        return left_button_down(lParam);
    case WM_LBUTTONUP:
        return left_button_up(lParam);
    case WM_RBUTTONDOWN:
        mouse_event();
        go_back();
        return 1;
    case WM_MOUSEWHEEL:
        mouse_event();
        // One page per message, whatever the size of the notch.
        if (message_high_word(static_cast<std::int64_t>(wParam)) < 0) view_forward(kMovePage);
        else if (message_high_word(static_cast<std::int64_t>(wParam)) > 0) view_backward(kMovePage);
        return 1;
    default:
        return 0;
    }
}
