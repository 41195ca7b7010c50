// startup.h -- start-up, main loop and shutdown of the reader
#pragma once

#include <string>

#include "app/options.h"

struct Failure;
struct Reader;

constexpr const char* kVersionText = "DWirlo 0.2.38 win32 (15.09.2002)";
constexpr const char* kLogName = "wirlo.log";

// The command tail of a Windows-style command line: the program name (a leading quoted name
// up to its closing quote, otherwise everything up to the first blank) and the blanks after
// it are skipped.
const char* command_tail(const char* commandLine);
// The command line the process was started with, rebuilt from argv (names with blanks quoted).
std::string command_line_from_args(int argc, char** argv);
// 1 when the tail is exactly "-x", the export switch.
int command_tail_is_export(const char* tail);

// Start-up: gives 1 when the main loop is to run, else 0 with the exit status in *status (see
// wirlo_run in app/main_loop.h for the statuses).
int startup_open(Reader& reader, const char* commandTail, int* status);
// The end of a run that reached the main loop: frees the documents, saves the history and runs
// the exit path; gives exitStatus back.
int startup_close(Reader& reader, int exitStatus);
// A page that failed to open (a missing picture, a font without glyphs...) ends the run here,
// at its top, with the log line, message box and status such a failure always ended it with.
// Nothing when failure holds none.
void reader_end_on(const Failure& failure);
// F5: opens wirlo.res again and checks it. A valid archive takes the place of the one loaded,
// every document (info.bml too) and every picture of the pages is dropped and the page shown
// comes back at the same position and column layout; the skin, its fonts, the covers and the
// music stay as loaded. A damaged or missing one changes nothing: the log and the title line
// say why (the failure stays until replaced, a success is said for a few seconds). 1 when
// reloaded.
int reader_reload(Reader& reader);
// The first time in a run that the window is shown full screen (at start or by Alt+Enter or
// F11), the title line says how to get back to a window.
void reader_hint_full_screen(Reader& reader);
