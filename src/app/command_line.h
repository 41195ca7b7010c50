// command_line.h -- the reader's command line: its options, the folder, the state folder
#pragma once

#include <cstdio>
#include <string>

// What the arguments ask for, before anything is done with them.
struct CommandLine {
    int help = 0;
    int version = 0;
    int skipSetupDialog = 0;  // "--run"
    // The first argument naming an existing folder, or the folder of an existing file; empty
    // when none does (the reader then runs in the current folder, as it always did).
    std::string folder;
    std::string namedFile;  // the file the folder came from, when it was a file
    // The command tail of the arguments left over: exactly "-x" exports every article.
    std::string tail;
};

// Reads argv; nothing is printed or changed.
CommandLine command_line_parse(int argc, char** argv);
void command_line_print_help(FILE* out);
void command_line_print_version(FILE* out);
// "$XDG_STATE_HOME/wirlo5" (an absolute XDG_STATE_HOME only), else "$HOME/.local/state/wirlo5";
// empty when neither variable gives one.
std::string command_line_state_folder();
// Does what the arguments ask before start-up: prints the help or the version, enters the
// issue's folder and, when that folder cannot be written, moves the log and "history.log" to
// the state folder (said on stderr). 1 when the reader is to run with *tail as its command
// tail; 0 when the process ends with *status.
int command_line_apply(int argc, char** argv, std::string* tail, int* status);
