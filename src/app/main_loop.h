// main_loop.h -- the main loop: events to the window procedure, idle frames, the run's status
#pragma once

struct Reader;
struct StartupOptions;

// Runs the reader: start-up, main loop, shutdown. The process exit status: 0 after a normal
// run (and "Exit" in the setup dialog), 1 when the archive is missing or damaged, there is no
// display or a stop signal came before the window. A failure also prints one line on stderr,
// "wirlo: <what happened> (log: <path>)". Fatal errors exit with 1 on their own, after the
// same line. Every way out runs the exit path, so what start-up opened is closed in order.
int wirlo_run(const StartupOptions& options, const char* commandTail);
// wirlo_run in its three parts, for the regression harness, which owns the Reader (a fresh
// one per run). reader_start runs start-up and gives 1 when the main loop is to run, else 0
// with the exit status in *status.
int reader_start(Reader& reader, const char* commandTail, int* status);
// One turn of the main loop: the waiting event dispatched, or one idle frame. 0 once the
// quit flag is set.
int reader_turn(Reader& reader);
// Shutdown; the exit status of a normal run (0).
int reader_stop(Reader& reader);
