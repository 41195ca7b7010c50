// command_line.h -- the reader's command line: its options, the issue's folder, the state folder
#pragma once

#include <cstdio>
#include <string>

#include "app/startup.h"

// What the arguments ask for, before anything is done with them.
struct CommandLine {
    int help = 0;
    int version = 0;
    int skipSetupDialog = 0;                     // "--run"
    int firstRunSetup = 0;                       // "--first-run-setup"
    ScreenChoice screen = ScreenChoice::Stored;  // "--window", "--fullscreen"
    int scale = -1;                              // "--scale N|fit": 0..8 or kScaleFit; -1 the stored one
    int verbose = 0;                             // "--verbose"
    std::string defaultIssue;                    // "--default-issue": read when no issue is named
    // "--screenshot-scale raw|shown": 0 or kScreenshotShown for this run; -1 the stored one.
    int screenshotScale = -1;
    // An unknown option or a second issue: the usage is printed and the status is 2.
    std::string usageError;
    // The named issue does not exist or is a folder without wirlo.res: status 1.
    std::string issueError;
    // The folder named, or the folder of the file named; empty when none is (the reader then
    // runs in the current folder, as it always did).
    std::string folder;
    std::string namedFile;             // the file the folder came from, when it was a file
    std::string diskName = kDiskName;  // the archive read in that folder: the file's own name
    // The command tail of the arguments left over: exactly "-x" exports every article.
    std::string tail;
};

// Reads argv; nothing is printed or changed.
CommandLine command_line_parse(int argc, char** argv);
void command_line_print_usage(FILE* out);
void command_line_print_help(FILE* out);
void command_line_print_version(FILE* out);
// "$XDG_STATE_HOME/wirlo5" (an absolute XDG_STATE_HOME only), else "$HOME/.local/state/wirlo5";
// empty when neither variable gives one.
std::string command_line_state_folder();
// Makes every missing folder of path and keeps the last one private to the user, as the XDG
// folders are meant to be. The last folder is used only when it is a real folder of the
// user's own: a symbolic link or another user's folder planted there would take the log
// elsewhere. False with the reason when it cannot be used.
bool command_line_make_state_folder(const std::string& path, std::string* reason);
// Does what the arguments ask before start-up: prints the help or the version, enters the
// issue's folder and, when that folder cannot be written, moves the log and "history.log" to
// the state folder (said on stderr). 1 when the reader is to run with *options and *tail as its
// command tail; 0 when the process ends with *status: 0 after the help or the version, 1 when the
// named issue cannot be read, 2 on a usage error (the usage on stderr). Nothing is written
// anywhere before an error.
int command_line_apply(int argc, char** argv, StartupOptions* options, std::string* tail, int* status);
