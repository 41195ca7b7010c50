// main_loop.cpp -- the main loop, apart from start-up so that start-up never calls the window
// procedure, whose commands call start-up (F5's reload)
#include "app/main_loop.h"

#include <memory>

#include "app/archive_reload.h"
#include "app/reader.h"
#include "app/startup.h"
#include "app/startup_trace.h"
#include "app/update.h"
#include "app/window_proc.h"
#include "base/stop_request.h"
#include "platform/events.h"
#include "platform/system.h"
#include "platform/window.h"

int reader_start(Reader& reader, const char* commandTail, int* status)
{
    if (!startup_open(reader, commandTail, status)) return 0;
    archive_reload_start(reader);
    return 1;
}

namespace {

// The longest a settled reader sleeps without an event: a stop signal is seen within it.
constexpr unsigned kSettledWaitMs = 250;

// One idle frame: drawn and presented, then the pointer's idle count and the hover.
void drawn_turn(Reader& r)
{
    reader_draw(r);
    if (!r.firstFrameTraced) {
        startup_trace("first-loop-frame");
        r.firstFrameTraced = true;
    }
    pointer_idle_turn(r.pointer, covers_showing(r.covers));
    if (r.view.mouseMode) view_select_hovered(r.view, r.view.hoveredLink);
    if (r.idleSleepMs) platform_sleep(r.idleSleepMs);
    r.view.hoverHandled = 0;
    reader_after_turn(r);
}

}  // namespace

// One thread, no timers: a waiting event is dispatched, otherwise a frame is drawn unless the
// update finds that it would show nothing new; then the loop sleeps until an event comes.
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
        reader_touch(r);
    } else {
        // A replaced archive is looked for on every wake: a settled loop wakes at least every
        // kSettledWaitMs, well inside the second a maker waits for a repack to show.
        if (archive_reload_turn(r)) reader_touch(r);
        reader_hint_full_screen(r);
        if (reader_update(r)) drawn_turn(r);
        else if (r.idleSleepMs) platform_wait_event(kSettledWaitMs);
    }
    return !r.quit;
}

int reader_stop(Reader& reader)
{
    archive_reload_stop(reader);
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
