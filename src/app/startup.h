// startup.h -- start-up, main loop and shutdown of the reader
#pragma once

#include <string>

constexpr const char* kVersionText = "DWirlo 0.2.38 win32 (15.09.2002)";
constexpr const char* kDiskName = "wirlo.res";
constexpr const char* kLogName = "wirlo.log";

// The command tail of a Windows-style command line: the program name (a leading quoted name
// up to its closing quote, otherwise everything up to the first blank) and the blanks after
// it are skipped.
const char* command_tail(const char* commandLine);
// The command line the process was started with, rebuilt from argv (names with blanks quoted).
std::string command_line_from_args(int argc, char** argv);
// 1 when the tail is exactly "-x", the export switch.
int command_tail_is_export(const char* tail);

// The screen of this run: the stored mode, or a window or full screen chosen for it alone.
enum class ScreenChoice { Stored, Window, FullScreen };

// What the command line chose besides the command tail; kept across runs until changed.
struct StartupOptions {
    // Where "wirlo.log" and "history.log" go; empty for the current folder (the issue's).
    std::string stateFolder;
    // "--run": start with the stored settings without the setup dialog, as its "Run" does.
    int skipSetupDialog = 0;
    // "--window", "--fullscreen": for this run only; the stored "mode" is not changed.
    ScreenChoice screen = ScreenChoice::Stored;
    // "--scale N": the window's whole factor for this run (0 the automatic choice); -1 the
    // stored "scale".
    int scale = -1;
    // The archive to read, in the current folder: "wirlo.res" unless a file of another name
    // was named.
    std::string diskName = kDiskName;
};
void reader_set_options(const StartupOptions& options);
const StartupOptions& reader_options();

// Start-up: gives 1 when the main loop is to run, else 0 with the exit status in *status (see
// wirlo_run in app/main_loop.h for the statuses).
int startup_open(const char* commandTail, int* status);
// The end of a run that reached the main loop: frees the documents, saves the history and runs
// the exit path; gives exitStatus back.
int startup_close(int exitStatus);
// F5: opens wirlo.res again and checks it. A valid archive takes the place of the one loaded,
// every document (info.bml too) and every picture of the pages is dropped and the page shown
// comes back at the same position and column layout; the skin, its fonts, the covers and the
// music stay as loaded. A damaged or missing one changes nothing: the log and the title line
// say why. 1 when reloaded.
int reader_reload();

// Set by start-up from the command tail; read by the export step.
int startup_export_requested();
