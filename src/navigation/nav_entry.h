// nav_entry.h -- the navigation stack's records: one entry, the record the page view is told
// about, and the stack itself
#pragma once

#include "platform/music.h"

struct Document;

constexpr int kNavPathSize = 256;

// One opened document. Only the entry shown holds its Document; the others keep the name,
// positions and selection and are loaded again on the way back.
struct NavEntry {
    char path[kNavPathSize];  // the name as opened, without its "#" part; "error.bml" after a failed load
    Document* document;       // null while not loaded
    int columnOffset;         // two columns: the strip is shifted left by this many pixels
    int scrollOffset;         // one column: the document y at the top of the viewport
    int twoColumns;           // laid out in two columns when it was opened
    int savedLink;            // selectedLink when the entry was left
    int savedColumn;          // selectedColumn when the entry was left
};

constexpr int kNavStackSize = 256;  // entry 0 stays empty: at most 255 documents

struct NavStack {
    NavEntry entries[kNavStackSize]{};
    // The name each entry was opened with: "error.bml" stands in the path of one that failed,
    // and a reload asks for the page itself again, which may be there by now.
    char askedName[kNavStackSize][kNavPathSize]{};
    int depth = 0;          // the entry shown; 0 = nothing open
    int navReady = 0;       // a document load has completed; nav_back refuses while 0
    MusicHandle music = 0;  // the module that plays; 0 = none
};
