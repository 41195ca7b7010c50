// log.h -- the diagnostic log "wirlo.log" and the fatal-error exit
#pragma once

struct Display;

// Opens (truncating) the log and puts its closing on the exit path; a log that cannot be
// created means a run without one. A symbolic link in its place is never followed: it is
// replaced by a regular file. 1 when open.
int log_open(const char* path);
// Formats like printf into the shared 1024-byte line buffer and appends exactly those bytes.
// Adds no time stamp and no line end. Each call reaches the file at once, so a crash or a
// kill keeps every line written before it.
void log_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends the line last written when it was left open (its text did not end with "\n"), so that
// a caller going on after a failure leaves no line for the next one to run into.
void log_end_line();
// The current local time "HH:MM:SS" in the shared time buffer, overwritten by the next call.
const char* log_time_stamp();
// Flushes and closes the log and takes it off the exit path; safe when it was never opened.
void log_close();
// 1 while the log is open.
int log_is_open();

// Console traces of link selection and the closing covers: printed on stdout only when
// console_trace_enable(1) was called (WIRLO_TRACE=1 or --verbose), so stdout stays quiet.
void console_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_trace_enable(int on);
int console_trace_enabled();

// Replaces the final exit(1) of fatal_error (null restores it). finish gets the message, runs
// after everything is closed and must not return: the reader shows the message and says on
// stderr why it stopped; a tool reports the reason its own way.
void fatal_on_exit(void (*finish)(const char* message));

// Formats the message (its values are inserted verbatim, never read as formats), writes
// "\n[time] ERROR: message\n", runs the exit path (the display, the disk and whatever else is
// open, newest first), closes the log and ends the process with status 1. The display
// argument names the caller's display for the record; the exit path is what releases it.
[[noreturn]] void fatal_error(Display* display, const char* format, ...) __attribute__((format(printf, 2, 3)));
