// reader_core.h -- what a run of the reader holds below the application: the navigation stack,
// the page view, the page turn, the covers and the info page
#pragma once

#include "navigation/covers.h"
#include "navigation/nav_entry.h"
#include "navigation/transition.h"
#include "navigation/view.h"

struct Document;

// The navigation layer's half of a run. The application's Reader (app/reader.h) adds the input,
// the pointer and the run's options, which this layer must not see; the tool's session holds
// one of these alone. Starting over is constructing a new one. It owns the documents it holds:
// they are freed with it.
struct ReaderCore {
    ReaderCore() = default;
    ~ReaderCore();
    ReaderCore(const ReaderCore&) = delete;
    ReaderCore& operator=(const ReaderCore&) = delete;

    NavStack nav;
    PageView view;
    TransitionState transition;
    CoversState covers;
    Document* info = nullptr;        // "info.bml", laid out once and kept for the run
    Document* failedPage = nullptr;  // the last page that failed to open (nav_open), not shown
};
