// reader.h -- one run of the reader: everything its start-up, main loop and shutdown hold
#pragma once

#include <cstdint>

#include "app/input.h"
#include "app/options.h"
#include "app/pointer.h"
#include "navigation/reader_core.h"

struct FileWatch;
struct PlatformWindow;

// The run's one record, owned by whoever runs the main loop (wirlo_run, a test's harness).
// The navigation layer holds its half, ReaderCore (nav stack, page view, page turn, covers,
// info page), which the tool's session also uses alone; the input, the pointer, the frame's
// cursor and the options are the application's and stay out of the layers beneath it.
// Starting over is constructing a new one.
struct Reader : ReaderCore {
    Reader() = default;
    explicit Reader(const StartupOptions& chosen) : options(chosen) {}

    StartupOptions options;  // what the command line chose
    InputState input;
    PointerState pointer;
    int cursorAlpha = 256;  // the custom cursor's opacity 0..256
    int exportRequested = 0;
    // The title line has told, once this run, how to leave full screen.
    bool fullScreenHinted = false;
    PlatformWindow* window = nullptr;
    // The archive's folder, watched for a new archive put in its place, and whether one came.
    FileWatch* archiveWatch = nullptr;
    bool archiveReplaced = false;
    // The main loop.
    bool quit = false;
    int exitStatus = 0;  // the Quit event's code: 0 for every way a reader ends a run
    bool firstFrameTraced = false;
    bool settled = false;              // the last drawn turn moved nothing and no event came since
    std::uint64_t settledKey = 0;      // the turn key after that turn
    std::uint64_t turnKey = 0;         // the turn key before the turn being drawn
    bool drawDue = false;              // the update found a frame to draw (the window shows)
    std::int64_t framesPresented = 0;  // frames drawn and presented
    bool drawEveryTurn = false;        // a test's reference run: settled turns are drawn too
    unsigned idleSleepMs = 5;          // the idle turn's sleep; a harness running frames as fast as it can sets 0
};
