// nav_entry.h -- one entry of the navigation stack, the record the page view is told about
#pragma once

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
