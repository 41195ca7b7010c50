// window.cpp -- window, input messages and message boxes on SDL2
#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/dialog.h"
#include "platform/presentation.h"
#include "platform/window_internal.h"

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
};

namespace {

struct WindowState {
    std::deque<Message> queue;
    MessageBoxHook messageBoxHook = nullptr;
    PlatformWindow* window = nullptr;
    // The screen pointer positions are given in, and where it is shown in the window (in window
    // coordinates; empty until something is shown, when positions are taken as they come).
    int screenWidth = 640;
    int screenHeight = 480;
    Rect shownArea{0, 0, 0, 0};
    SDL_Keycode presentationKey = 0;  // the key whose press switched the presentation, until released
    bool minimised = false;
    int cursorCounter = 0;
    bool arrowCursor = true;
    bool captured = false;
    int pointerShown = 1;
};

WindowState state;

bool env_names_headless_driver()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

std::uint32_t virtual_key(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<std::uint32_t>(key - SDLK_F1);
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_SPACE:
        return 0x20;
    default:
        return 0;
    }
}

// Pointer positions in the 640x480 screen however large it is shown; points in the black bars
// land on its edge. Every pointer message is made here, so nothing above sees the scale.
std::int64_t position(int x, int y)
{
    presentation_map_point(state.shownArea, state.screenWidth, state.screenHeight, &x, &y);
    return message_make_lparam(x, y);
}

bool is_presentation_key(const SDL_Keysym& key)
{
    if (key.sym == SDLK_F11) return true;
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT);
}

// Alt+Enter and F11 switch between the window and full screen here and go no further: Enter
// must not also follow the selected link. The release of the key that switched goes too.
bool take_presentation_key(const SDL_Event& e)
{
    if (e.type == SDL_KEYUP) {
        if (e.key.keysym.sym != state.presentationKey && e.key.keysym.sym != SDLK_F11) return false;
        state.presentationKey = 0;
        return true;
    }
    if (!is_presentation_key(e.key.keysym)) return false;
    state.presentationKey = e.key.keysym.sym;
    // A held key repeats; one press switches once.
    if (!e.key.repeat && state.window) present_toggle_full_screen(state.window->sdl);
    return true;
}

void push(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    state.queue.push_back(Message{message, wParam, lParam});
}

void translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        push(WM_CLOSE, 0, 0);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (take_presentation_key(e)) break;
        std::uint32_t vk = virtual_key(e.key.keysym.sym);
        if (vk) push(e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, 0);
        break;
    }
    case SDL_MOUSEMOTION:
        push(WM_MOUSEMOVE, 0, position(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        std::int64_t at = position(e.button.x, e.button.y);
        if (e.button.button == SDL_BUTTON_LEFT) {
            if (down && e.button.clicks == 2) push(WM_LBUTTONDBLCLK, 0, at);
            else push(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, at);
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            push(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, at);
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (y == 0) break;
        int delta = y > 0 ? 120 : -120;
        push(WM_MOUSEWHEEL, static_cast<std::uint64_t>(static_cast<std::uint32_t>(delta & 0xFFFF) << 16), 0);
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MOVED:
            push(WM_MOVE, 0, message_make_lparam(e.window.data1, e.window.data2));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            push(WM_SIZE, 0, message_make_lparam(e.window.data1, e.window.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            state.minimised = true;
            push(WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            state.minimised = false;
            push(WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            push(WM_PAINT, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            push(WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void pump()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e);
}

// A 32x32 icon of our own: a white "W" on a dark blue tile.
SDL_Surface* make_icon()
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return nullptr;
    auto* px = static_cast<Uint32*>(icon->pixels);
    const int pitch = icon->pitch / 4;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) px[y * pitch + x] = 0xFF1A2A5Au;
    auto stroke = [&](int x0, int y0, int x1, int y1) {
        for (int t = 0; t <= 64; ++t) {
            int x = x0 + (x1 - x0) * t / 64, y = y0 + (y1 - y0) * t / 64;
            for (int dx = 0; dx < 3; ++dx)
                if (x + dx < 32) px[y * pitch + x + dx] = 0xFFF0F0F0u;
        }
    };
    stroke(4, 6, 10, 26);
    stroke(10, 26, 15, 12);
    stroke(15, 12, 20, 26);
    stroke(20, 26, 26, 6);
    return icon;
}

}  // namespace

SDL_Window* platform_sdl_window(PlatformWindow* window)
{
    return window ? window->sdl : nullptr;
}

unsigned long platform_x11_window(PlatformWindow* window)
{
    if (!window || !window->sdl) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

void platform_set_shown_area(const Rect& area, int width, int height)
{
    state.shownArea = area;
    state.screenWidth = width > 0 ? width : 640;
    state.screenHeight = height > 0 ? height : 480;
}

int platform_video_init(char* error, std::size_t size)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::snprintf(error, size, "cannot open a display: %s", SDL_GetError());
        return 0;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") == 0 && !std::getenv("SDL_VIDEODRIVER")) {
        std::snprintf(error, size, "no display found (set DISPLAY, or SDL_VIDEODRIVER=dummy to run unseen)");
        SDL_Quit();
        return 0;
    }
    return 1;
}

int platform_headless()
{
    if (env_names_headless_driver()) return 1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    }
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

void platform_screen_size(int* width, int* height)
{
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 640;
        *height = 480;
    }
}

int platform_video_started()
{
    return SDL_WasInit(SDL_INIT_VIDEO) ? 1 : 0;
}

PlatformWindow* platform_window_create(const char* title, int x, int y, int width, int height)
{
    SDL_Window* sdl = SDL_CreateWindow(title, x, y, width > 0 ? width : 640, height > 0 ? height : 480,
                                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!sdl) return nullptr;
    if (SDL_Surface* icon = make_icon()) {
        SDL_SetWindowIcon(sdl, icon);
        SDL_FreeSurface(icon);
    }
    auto* window = new PlatformWindow{sdl};
    state.window = window;
    return window;
}

void platform_window_show(PlatformWindow* window)
{
    if (!window) return;
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
}

void platform_window_destroy(PlatformWindow* window)
{
    if (!window) return;
    if (state.window == window) state.window = nullptr;
    SDL_DestroyWindow(window->sdl);
    delete window;
}

void platform_video_quit()
{
    state.queue.clear();
    state.shownArea = Rect{0, 0, 0, 0};
    state.presentationKey = 0;
    state.cursorCounter = 0;
    state.arrowCursor = true;
    state.captured = false;
    state.pointerShown = 1;
    SDL_Quit();
}

int platform_peek_message(Message* out)
{
    if (state.queue.empty()) pump();
    if (state.queue.empty()) return 0;
    if (out) *out = state.queue.front();
    return 1;
}

int platform_get_message(Message* out)
{
    while (state.queue.empty()) {
        pump();
        if (state.queue.empty()) {
            if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_WaitEventTimeout(nullptr, 10);
            else SDL_Delay(10);
        }
    }
    Message m = state.queue.front();
    state.queue.pop_front();
    if (out) *out = m;
    return m.message == WM_QUIT ? 0 : 1;
}

void platform_window_position(PlatformWindow* window, int* x, int* y)
{
    *x = *y = 0;
    if (window) SDL_GetWindowPosition(window->sdl, x, y);
}

void platform_window_move(PlatformWindow* window, int x, int y)
{
    if (window) SDL_SetWindowPosition(window->sdl, x, y);
}

void platform_window_size(PlatformWindow* window, int* width, int* height)
{
    *width = *height = 0;
    if (window) SDL_GetWindowSize(window->sdl, width, height);
}

int platform_window_full_screen(PlatformWindow* window)
{
    return window && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) ? 1 : 0;
}

void platform_window_drag(PlatformWindow* window, int dx, int dy)
{
    if (!window || platform_window_full_screen(window)) return;
    // The travel is in screen pixels; the window moves by as many of its own as they cover.
    std::int64_t shownW = state.shownArea.right - state.shownArea.left;
    std::int64_t shownH = state.shownArea.bottom - state.shownArea.top;
    if (shownW > 0 && shownH > 0) {
        dx = static_cast<int>(dx * shownW / state.screenWidth);
        dy = static_cast<int>(dy * shownH / state.screenHeight);
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_SetWindowPosition(window->sdl, x + dx, y + dy);
}

namespace {

// The idle logic sets the cursor on every idle turn; SDL is only told when the answer changes.
void apply_pointer_visibility()
{
    int visible = platform_pointer_visible();
    if (visible == state.pointerShown || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    state.pointerShown = visible;
}

}  // namespace

int platform_show_cursor(int show)
{
    state.cursorCounter += show ? 1 : -1;
    apply_pointer_visibility();
    return state.cursorCounter;
}

void platform_set_cursor(int arrow)
{
    state.arrowCursor = arrow != 0;
    apply_pointer_visibility();
}

int platform_pointer_visible()
{
    return state.cursorCounter >= 0 && state.arrowCursor;
}

void platform_capture_mouse(int on)
{
    state.captured = on != 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

int platform_has_capture()
{
    return state.captured;
}

void platform_post_quit_message(int exitCode)
{
    push(WM_QUIT, static_cast<std::uint64_t>(exitCode), 0);
}

void platform_post_message(const Message& message)
{
    state.queue.push_back(message);
}

void platform_message_box(const char* text, const char* caption, int flags)
{
    if (state.messageBoxHook) {
        state.messageBoxHook(text, caption, flags);
        return;
    }
    // Headless there is nowhere to show a box; SDL's helper would fail or crash trying.
    if (platform_headless()) {
        if (!(flags & kMessageBoxNoConsole)) std::fprintf(stderr, "%s: %s\n", caption, text);
        return;
    }
    // Without the window (before it, or after a fatal error closed it) GTK shows the box.
    if (!state.window && platform_dialogs_available() && platform_dialog_message_box(text, caption, flags & MB_ICONERROR))
        return;
    Uint32 kind = (flags & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_Window* owner = state.window ? state.window->sdl : nullptr;
    if (SDL_ShowSimpleMessageBox(kind, caption, text, owner) != 0 && !(flags & kMessageBoxNoConsole))
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

void platform_test_pointer_event(int pressed, int x, int y)
{
    SDL_Event e{};
    if (pressed) {
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    } else {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
    }
    SDL_PushEvent(&e);
}

void platform_test_key_event(int down, std::uint32_t virtualKey, int alt, int repeat)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    SDL_Keycode sym = 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z') sym = SDLK_a + static_cast<SDL_Keycode>(virtualKey - 'A');
    else if (virtualKey >= VK_F1 && virtualKey <= VK_F12) sym = SDLK_F1 + static_cast<SDL_Keycode>(virtualKey - VK_F1);
    else if (virtualKey == VK_RETURN) sym = SDLK_RETURN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    e.key.repeat = static_cast<Uint8>(repeat ? 1 : 0);
    SDL_PushEvent(&e);
}

void platform_set_message_box_hook(MessageBoxHook hook)
{
    state.messageBoxHook = hook;
}
