// view.h -- the page view: two cached page buffers, offsets and their bounds, hover, title line
#pragma once

struct Document;
struct NavEntry;
struct Display;
struct Sprite;

// The page view's one record. Link indices are absolute except selectedLink in a two-column
// document, which counts from firstLink[selectedColumn].
struct PageView {
    Document* document;  // the current entry's document while it is shown
    int selectedLink;
    int selectedColumn;  // 0 left, 1 right; always 0 in one column
    int firstLink[2];    // two columns: per visible column; one column: [0] the window
    int lastLink[2];     // -1 = none
    int currentColumn;   // two columns: the left visible column; one column: scrollOffset
    int hoveredLink;     // the link under the pointer, -1 = none
    bool mouseMode;      // the last input came from the mouse
    bool hoverHandled;   // a link under the pointer was found in this frame
    int scrollFramesLeft;
    int scrollStep;      // signed pixels per frame
    bool scrollHeld;     // the counter is not decreased while set
    bool scrollFree;     // the scroll does not stop on column boundaries
    bool pageAligned;    // the two-column view rests on a column boundary
    bool columnSettled;  // currentColumn and the ranges were taken for that boundary
    bool keyboardJump;   // a one-column page, End or Home move runs: no focus frame yet
    bool lineScroll;     // a one-column line move runs: the view takes empty ranges again
    int lastFocusedLink;
    int lastHoveredLink[2];      // per layout: [0] two columns, [1] one column
    bool statusShown;            // a link description occupies the title line this frame
    Sprite* bufferA;             // the buffer that holds the spread or page shown first
    Sprite* bufferB;             // the one after it
    int twoColumnKey[2];         // the spread bufferA / bufferB holds, -1 = nothing
    int oneColumnKey[2];         // the page bufferA / bufferB holds, -1 = nothing
    Display* bufferDisplay;      // the Display the buffers were found in
    Sprite* captureTarget;       // where the buffers are composed; null = the back buffer
    Sprite* titleFont;           // made on first use, kept for the run
    Display* titleFontDisplay;   // the Display the title font belongs to
    const char* lastStatusText;  // compared by identity
    int statusWidth;
    int statusScroll;
    int statusDelay;
    // Set by the application from its window events.
    int mouseX;  // pointer position in screen coordinates
    int mouseY;
    bool pageDrag;  // the viewport is being dragged
};

constexpr int kStatusDelayFrames = 100;  // a new description rests this long before it runs
constexpr int kMarqueeGap = 50;          // pixels between the copies of a running text

// The one program-wide page view.
PageView& view_page_view();
// Draws the current entry's document into the viewport (buffers, animations, focus frame) and,
// unless captureTarget is set, the title line. 0 when no document is shown.
int view_draw();
// Recomputes firstLink and lastLink for the current position; nothing without a document.
void view_update_link_ranges();
// The first and last link of a column of a two-column document as the view counts them: a
// column past the document's last one (the empty right half of a short page) holds none. -1 = none.
int view_column_first_link(const Document* doc, int column);
int view_column_last_link(const Document* doc, int column);
// Shows link's description in the title line (x and y are not used); a link without one, or
// no link, leaves the title line to the title.
void view_show_description(int x, int y, int link);
// Forgets what the page buffers hold and resets the focus.
void view_reset_caches();
// Forgets the focused and hovered links and resets the focus animation.
void view_reset_focus();
// Selects the first visible link of a newly shown page; nothing without a document.
void view_select_first_link();
// Makes link (absolute; -1 does nothing) the selected one where it is visible.
void view_select_hovered(int link);
// The navigation stack tells the view which entry it shows (null: none) whenever that changes;
// the view draws that entry's document at its offsets and never asks the stack back.
void view_show_entry(NavEntry* entry);
// Back to start-up values; the page buffers are looked up again and the title font remade.
// The entry shown is the stack's to tell and stays.
void view_module_reset();
// Shows a copy of text (at most 255 bytes) in the title line in place of the page's title
// until it is replaced; null or "" clears it. A link's description still shows over it.
void view_set_notice(const char* text);
// The text shown by view_set_notice, or null.
const char* view_notice();
