// main_loop.cpp -- the main loop, apart from start-up so that start-up never calls the window
// procedure, whose commands call start-up (F5's reload)
#include "app/main_loop.h"

#include <memory>

#include "app/frame.h"
#include "app/reader.h"
#include "app/startup.h"
#include "app/startup_trace.h"
#include "app/window_proc.h"
#include "base/stop_request.h"
#include "platform/events.h"
#include "platform/system.h"
#include "platform/window.h"
#include "setup/search_dialog.h"

int reader_start(Reader& reader, const char* commandTail, int* status)
{
    return startup_open(reader, commandTail, status);
}

// One thread, no timers: a waiting event is dispatched, otherwise a frame is drawn.
int reader_turn(Reader& r)
{
    if (r.quit) return 0;
    // SIGTERM and SIGINT close the window like the window system's own close request.
    if (stop_requested()) {
        stop_request_clear();
        platform_post_event(Event{.kind = EventKind::Close});
    }
    Event e;
    if (platform_peek_event(&e)) {
        if (e.kind == EventKind::Quit) {
            r.quit = true;
            r.exitStatus = e.exitCode;
        }
        if (!platform_get_event(&e)) r.quit = true;
        window_proc(r, e);
    } else {
        // The search dialog's events, never waiting for them: the magazine keeps running.
        search_dialog_turn(r);
        r.pointer.dialogOpen = search_dialog_open();
        reader_hint_full_screen(r);
        draw_frame(r);
        if (!r.firstFrameTraced) {
            startup_trace("first-loop-frame");
            r.firstFrameTraced = true;
        }
        pointer_idle_turn(r.pointer, covers_showing(r.covers));
        if (r.view.mouseMode) view_select_hovered(r.view, r.view.hoveredLink);
        if (r.idleSleepMs) platform_sleep(r.idleSleepMs);
        r.view.hoverHandled = 0;
    }
    return !r.quit;
}

int reader_stop(Reader& reader)
{
    return startup_close(reader, reader.exitStatus);
}

int wirlo_run(const StartupOptions& options, const char* commandTail)
{
    // Large (the navigation stack), so not on the stack.
    auto reader = std::make_unique<Reader>(options);
    int status = 0;
    if (!reader_start(*reader, commandTail, &status)) return status;
    while (reader_turn(*reader)) {}
    return reader_stop(*reader);
}
