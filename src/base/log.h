// log.h -- the diagnostic log "wirlo.log" and the fatal-error exit
#pragma once

struct Display;

// Opens (truncating) the log; a log that cannot be created means a run without one. 1 when open.
int log_open(const char* path);
// Formats like printf into the shared 1024-byte line buffer and appends exactly those bytes.
// Adds no time stamp and no line end; nothing is flushed until log_close or fatal_error.
void log_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The current local time "HH:MM:SS" in the shared time buffer, overwritten by the next call.
const char* log_time_stamp();
// Flushes and closes the log; safe when it was never opened.
void log_close();
// 1 while the log is open.
int log_is_open();

// The owners of what a fatal exit must release, in the order fatal_error releases them.
enum class FatalTeardown { Display, Disk, Count };
// Registers (or, with null, removes) the step fatal_error runs for owner. The step gets the
// Display passed to fatal_error, which may be null.
void fatal_on_teardown(FatalTeardown owner, void (*step)(Display* display));
// Replaces the final exit(0) of fatal_error (null restores it). finish gets the message and
// must not return; a tool uses it to report the reason and choose its own status.
void fatal_on_exit(void (*finish)(const char* message));

// Formats the message (its values are inserted verbatim, never read as formats), writes
// "\n[time] ERROR: message\n", runs the registered teardown steps (display, then disk),
// closes the log and ends the process with status 0.
[[noreturn]] void fatal_error(Display* display, const char* format, ...) __attribute__((format(printf, 2, 3)));
