// window.cpp -- window, input events and message boxes on SDL2
#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <thread>

#include "base/stop_request.h"

// Each way with dialog.cpp: a message box before the window is a dialog's, and the dialogs ask
// the window whether the video is headless and for the X11 window they stay above.
#include "platform/dialog.h"
#include "platform/presentation.h"
#include "platform/system.h"
#include "platform/window_icon.h"
#include "platform/window_internal.h"

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
};

namespace {

struct WindowState {
    std::deque<Event> queue;
    MessageBoxHook messageBoxHook = nullptr;
    PlatformWindow* window = nullptr;
    // The screen pointer positions are given in, and where it is shown in the window (in window
    // coordinates; empty until something is shown, when positions are taken as they come).
    int screenWidth = 640;
    int screenHeight = 480;
    Rect shownArea{0, 0, 0, 0};
    SDL_Keycode presentationKey = 0;  // the key whose press switched the presentation, until released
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

Key key_of(SDL_Keycode key, Uint16 mod)
{
    if (key == SDLK_LEFT && (mod & KMOD_ALT)) return Key::AltLeft;
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (key - SDLK_F1));
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Return;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_END:
        return Key::End;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_UP:
        return Key::Up;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_PRINTSCREEN:
        return Key::PrintScreen;
    default:
        return Key::NoKey;
    }
}

// SDL's key for one of ours: the inverse of key_of for the keys tests type.
SDL_Keycode sdl_key(Key key)
{
    const int k = static_cast<int>(key);
    if (key >= Key::A && key <= Key::Z) return SDLK_a + (k - static_cast<int>(Key::A));
    if (key >= Key::F1 && key <= Key::F12) return SDLK_F1 + (k - static_cast<int>(Key::F1));
    if (key == Key::Return) return SDLK_RETURN;
    if (key == Key::Escape) return SDLK_ESCAPE;
    if (key == Key::Backspace) return SDLK_BACKSPACE;
    if (key == Key::Left || key == Key::AltLeft) return SDLK_LEFT;
    return 0;
}

// Pointer positions in the 640x480 screen however large it is shown; points in the black bars
// land on its edge. Every pointer event is made here, so nothing above sees the scale.
Event pointer_event(EventKind kind, int x, int y)
{
    presentation_map_point(state.shownArea, state.screenWidth, state.screenHeight, &x, &y);
    return Event{.kind = kind, .x = x, .y = y};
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

void push(const Event& event)
{
    state.queue.push_back(event);
}

// The left and the right button; the second press of a double click makes no event, as the
// reader acts on single presses only (its release still comes).
void push_button(const SDL_MouseButtonEvent& b, bool down)
{
    PointerButton button = b.button == SDL_BUTTON_LEFT    ? PointerButton::Left
                           : b.button == SDL_BUTTON_RIGHT ? PointerButton::Right
                                                          : PointerButton::NoButton;
    if (button == PointerButton::NoButton) return;
    if (down && button == PointerButton::Left && b.clicks == 2) return;
    Event e = pointer_event(down ? EventKind::ButtonDown : EventKind::ButtonUp, b.x, b.y);
    e.button = button;
    push(e);
}

// The notches SDL reports for one turn, away from the user above 0.
void push_wheel(const SDL_MouseWheelEvent& w)
{
    int y = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
    if (y != 0) push(Event{.kind = EventKind::Wheel, .wheelSteps = y});
}

void push_window_event(const SDL_WindowEvent& w)
{
    switch (w.event) {
    case SDL_WINDOWEVENT_MOVED:
        push(Event{.kind = EventKind::Move, .x = w.data1, .y = w.data2});
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        push(Event{.kind = EventKind::Size, .x = w.data1, .y = w.data2});
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        push(Event{.kind = EventKind::Activate, .minimised = true});
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        push(Event{.kind = EventKind::Activate, .minimised = false});
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        push(Event{.kind = EventKind::Paint});
        break;
    case SDL_WINDOWEVENT_CLOSE:
        push(Event{.kind = EventKind::Close});
        break;
    default:
        break;
    }
}

void translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        push(Event{.kind = EventKind::Close});
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (take_presentation_key(e)) break;
        EventKind kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
        Key key = key_of(e.key.keysym.sym, e.key.keysym.mod);
        if (key != Key::NoKey) push(Event{.kind = kind, .key = key, .repeat = e.key.repeat != 0});
        break;
    }
    case SDL_MOUSEMOTION:
        push(pointer_event(EventKind::PointerMove, e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        push_button(e.button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL:
        push_wheel(e.wheel);
        break;
    case SDL_WINDOWEVENT:
        push_window_event(e.window);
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

void platform_shown_size(int* width, int* height)
{
    *width = state.shownArea.right - state.shownArea.left;
    *height = state.shownArea.bottom - state.shownArea.top;
}

int platform_video_init(char* error, std::size_t size)
{
    // One name for the desktop, as the dialogs give: the volume mixer, the screensaver's list.
    SDL_SetHint(SDL_HINT_APP_NAME, "Wirlo");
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
    // An empty DISPLAY names no display either.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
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
    WindowIcon icon = platform_window_icon_for(platform_program_folder());
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                                  icon.width * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(sdl, surface);
        SDL_FreeSurface(surface);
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

int platform_peek_event(Event* out)
{
    if (state.queue.empty()) pump();
    if (state.queue.empty()) return 0;
    if (out) *out = state.queue.front();
    return 1;
}

int platform_wait_event(unsigned timeoutMs)
{
    if (platform_peek_event(nullptr)) return 1;
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Delay(timeoutMs);
        return 0;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(timeoutMs))) translate(e);
    return platform_peek_event(nullptr);
}

int platform_get_event(Event* out)
{
    while (state.queue.empty()) {
        pump();
        if (state.queue.empty()) {
            if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_WaitEventTimeout(nullptr, 10);
            else SDL_Delay(10);
        }
    }
    Event e = state.queue.front();
    state.queue.pop_front();
    if (out) *out = e;
    return e.kind == EventKind::Quit ? 0 : 1;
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

void platform_post_quit(int exitCode)
{
    push(Event{.kind = EventKind::Quit, .exitCode = exitCode});
}

void platform_post_event(const Event& event)
{
    push(event);
}

namespace {

// The processes this one started, as /proc lists them.
std::set<pid_t> child_processes()
{
    std::set<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    const pid_t self = getpid();
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        FILE* f = std::fopen(path.c_str(), "re");
        if (!f) continue;
        char line[512];
        const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = '\0';
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const char* close = std::strrchr(line, ')');
        char stateLetter = 0;
        int parent = 0;
        if (close && std::sscanf(close + 1, " %c %d", &stateLetter, &parent) == 2 && parent == self)
            children.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
    }
    closedir(proc);
    return children;
}

// SDL shows its box from a child process it forks and then waits for, whatever signal comes.
// While a box shows, this watch ends that child once a stop is requested: the box closes
// as its OK would and the run goes on to its end.
class BoxStopWatch {
public:
    BoxStopWatch() : before_(child_processes()), thread_([this] { watch(); }) {}
    ~BoxStopWatch()
    {
        done_ = true;
        thread_.join();
    }
    BoxStopWatch(const BoxStopWatch&) = delete;
    BoxStopWatch& operator=(const BoxStopWatch&) = delete;

private:
    void watch()
    {
        while (!done_) {
            if (stop_requested())
                for (pid_t child : child_processes())
                    if (!before_.count(child)) kill(child, SIGKILL);
            usleep(20 * 1000);
        }
    }
    std::set<pid_t> before_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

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
    // A stop request answers any box as its OK would: one asked for after it shows nothing.
    if (stop_requested()) return;
    // Without the window (before it, or after a fatal error closed it) GTK shows the box.
    if (!state.window && platform_dialogs_available() &&
        platform_dialog_message_box(text, caption, flags & kMessageBoxError))
        return;
    Uint32 kind = (flags & kMessageBoxError) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_Window* owner = state.window ? state.window->sdl : nullptr;
    int shown = 0;
    {
        BoxStopWatch watch;
        shown = SDL_ShowSimpleMessageBox(kind, caption, text, owner) == 0;
    }
    if (!shown && !stop_requested() && !(flags & kMessageBoxNoConsole)) std::fprintf(stderr, "%s: %s\n", caption, text);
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

void platform_test_key_event(int down, Key key, int alt, int repeat)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sdl_key(key);
    e.key.keysym.mod = alt || key == Key::AltLeft ? KMOD_LALT : KMOD_NONE;
    e.key.repeat = static_cast<Uint8>(repeat ? 1 : 0);
    SDL_PushEvent(&e);
}

void platform_set_message_box_hook(MessageBoxHook hook)
{
    state.messageBoxHook = hook;
}
