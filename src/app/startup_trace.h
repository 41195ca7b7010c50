// startup_trace.h -- opt-in timing of the start-up steps on standard error
#pragma once

// With WIRLO_TRACE_STARTUP=1 in the environment, writes one line per call to standard error:
//   "wirlo: start-up <step> <wall ms> <cpu ms>"
// wall: CLOCK_REALTIME in milliseconds since the epoch (so that a script can subtract the time
// it launched the process at); cpu: the process's CPU time so far, all threads. Without the
// variable it does nothing; the log and the frames are never touched.
void startup_trace(const char* step);
