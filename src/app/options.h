// options.h -- what the command line chose for a run of the reader
#pragma once

#include <string>

constexpr const char* kDiskName = "wirlo.res";

// The screen of this run: the stored mode, or a window or full screen chosen for it alone.
enum class ScreenChoice { Stored, Window, FullScreen };

// What the command line chose besides the command tail.
struct StartupOptions {
    // Where "wirlo.log" and "history.log" go; empty for the current folder (the issue's).
    std::string stateFolder;
    // "--run": start with the stored settings without the setup dialog, as its "Run" does.
    int skipSetupDialog = 0;
    // "--first-run-setup": the setup dialog shows all the same on a first run (no settings yet).
    int firstRunSetup = 0;
    // "--window", "--fullscreen": for this run only; the stored "mode" is not changed.
    ScreenChoice screen = ScreenChoice::Stored;
    // "--scale N|fit": the window's whole factor for this run (0 the automatic choice), or
    // kScaleFit; -1 the stored "scale".
    int scale = -1;
    // "--screenshot-scale raw|shown": 0 raw, 1 as shown, for this run; -1 the stored
    // "screenshotscale".
    int screenshotScale = -1;
    // The archive to read, in the current folder: "wirlo.res" unless a file of another name
    // was named.
    std::string diskName = kDiskName;
};
