// main_loop.cpp -- the main loop, apart from start-up so that start-up never calls the window
// procedure, whose commands call start-up (F5's reload)
#include "app/main_loop.h"

#include "app/frame.h"
#include "app/pointer.h"
#include "app/startup.h"
#include "app/startup_trace.h"
#include "app/window_proc.h"
#include "base/stop_request.h"
#include "navigation/covers.h"
#include "navigation/view.h"
#include "platform/events.h"
#include "platform/system.h"
#include "platform/window.h"
#include "setup/search_dialog.h"

namespace {

struct Loop {
    bool quit = false;
    int exitStatus = 0;  // the Quit event's code: 0 for every way a reader ends a run
    bool firstFrameTraced = false;
};

Loop loop;
// The idle turn's sleep; a run's start resets the loop, not this.
unsigned idleSleepMs = 5;

}  // namespace

int reader_start(const char* commandTail, int* status)
{
    loop = Loop{};
    return startup_open(commandTail, status);
}

// One thread, no timers: a waiting event is dispatched, otherwise a frame is drawn.
int reader_turn()
{
    if (loop.quit) return 0;
    // SIGTERM and SIGINT close the window like the window system's own close request.
    if (stop_requested()) {
        stop_request_clear();
        platform_post_event(Event{.kind = EventKind::Close});
    }
    Event e;
    if (platform_peek_event(&e)) {
        if (e.kind == EventKind::Quit) {
            loop.quit = true;
            loop.exitStatus = e.exitCode;
        }
        if (!platform_get_event(&e)) loop.quit = true;
        window_proc(e);
    } else {
        // The search dialog's events, never waiting for them: the magazine keeps running.
        search_dialog_turn();
        pointer_state().dialogOpen = search_dialog_open();
        draw_frame();
        if (!loop.firstFrameTraced) {
            startup_trace("first-loop-frame");
            loop.firstFrameTraced = true;
        }
        pointer_idle_turn(covers_showing());
        if (view_page_view().mouseMode) view_select_hovered(view_page_view().hoveredLink);
        if (idleSleepMs) platform_sleep(idleSleepMs);
        view_page_view().hoverHandled = 0;
    }
    return !loop.quit;
}

int reader_stop()
{
    return startup_close(loop.exitStatus);
}

void reader_set_idle_sleep(unsigned ms)
{
    idleSleepMs = ms;
}

int wirlo_run(const char* commandTail)
{
    int status = 0;
    if (!reader_start(commandTail, &status)) return status;
    while (reader_turn()) {}
    return reader_stop();
}
