// exit_path.h -- the one way out: the clean-ups of what is open, newest first, each once
#pragma once

// A normal end, a stop request and a fatal error all leave through this list, so that what
// start-up opened is closed in the reverse order whichever way the run ends.
using ExitStep = void (*)();

// Puts step on top of the list. A step already on it moves to the top: it still runs once.
void exit_path_push(ExitStep step);
// Takes step off without running it (it was closed another way).
void exit_path_drop(ExitStep step);
// Runs every step, newest first, each taken off before it runs; the list is empty after.
// A step that pushes another has it run in the same pass.
void exit_path_run();
// How many steps wait on the list.
int exit_path_size();
