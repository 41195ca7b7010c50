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

// Writes "\n[time] ERROR: message\n", shuts the display down (when there is one), closes the
// archive and the log, and ends the process with status 0. The message is never a format.
[[noreturn]] void fatal_error(Display* display, const char* message);
