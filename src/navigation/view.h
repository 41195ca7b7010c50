// view.h -- the page view: two cached page buffers, offsets and their bounds, hover, title line
#pragma once

struct Document;
struct NavEntry;
struct Display;
struct Sprite;

// A message of the reader's own shown in the title line in place of the page's title.
struct ViewNotice {
    char text[256] = {};
    int width = -1;  // measured on first draw; -1 until then
    int scroll = 0;
    int frontFrames = 0;  // frames left in which it shows in front of a link's description
    bool lasting = true;  // stays once those frames are over, until replaced; else goes then
};

// What the title line shows when no link description does.
enum class TitleLine { None, Notice, Document };

// The page view's one record. Link indices are absolute except selectedLink in a two-column
// document, which counts from firstLink[selectedColumn].
struct PageView {
    NavEntry* entry = nullptr;     // the stack's entry shown, as the navigation last told
    Document* document = nullptr;  // the current entry's document while it is shown
    int selectedLink = 0;
    int selectedColumn = 0;       // 0 left, 1 right; always 0 in one column
    int firstLink[2] = {-1, -1};  // two columns: per visible column; one column: [0] the window
    int lastLink[2] = {-1, -1};   // -1 = none
    int currentColumn = 0;        // two columns: the left visible column; one column: scrollOffset
    int hoveredLink = -1;         // the link under the pointer, -1 = none
    bool mouseMode = false;       // the last input came from the mouse
    bool hoverHandled = false;    // a link under the pointer was found in this frame
    int scrollFramesLeft = 0;
    int scrollStep = 0;          // signed pixels per frame
    bool scrollHeld = false;     // the counter is not decreased while set
    bool scrollFree = false;     // the scroll does not stop on column boundaries
    bool pageAligned = true;     // the two-column view rests on a column boundary
    bool columnSettled = false;  // currentColumn and the ranges were taken for that boundary
    bool keyboardJump = false;   // a one-column page, End or Home move runs: no focus frame yet
    bool lineScroll = false;     // a one-column line move runs: the view takes empty ranges again
    int lastFocusedLink = -1;
    int lastHoveredLink[2] = {-1, -1};       // per layout: [0] two columns, [1] one column
    bool statusShown = false;                // a link description occupies the title line this frame
    bool descriptionDrawn = false;           // the update chose a description to draw; it runs on after drawing
    TitleLine titleDrawn = TitleLine::None;  // what else the title line draws this frame
    bool bufferStale[2] = {};                // bufferA / bufferB is to be drawn again for its key
    int readingFill = -1;                    // the bar's fill once the frame is drawn; -1 = none due
    Sprite* bufferA = nullptr;               // the buffer that holds the spread or page shown first
    Sprite* bufferB = nullptr;               // the one after it
    int twoColumnKey[2] = {-1, -1};          // the spread bufferA / bufferB holds, -1 = nothing
    int oneColumnKey[2] = {-1, -1};          // the page bufferA / bufferB holds, -1 = nothing
    Display* bufferDisplay = nullptr;        // the Display the buffers were found in
    Sprite* captureTarget = nullptr;         // where the buffers are composed; null = the back buffer
    Sprite* titleFont = nullptr;             // made on first use, kept for the run
    Display* titleFontDisplay = nullptr;     // the Display the title font belongs to
    const char* lastStatusText = nullptr;    // compared by identity
    int statusWidth = 0;
    int statusScroll = 0;
    int statusDelay = 0;
    ViewNotice notice;
    // Set by the application from its window events.
    int mouseX = 0;  // pointer position in screen coordinates
    int mouseY = 0;
    bool pageDrag = false;  // the viewport is being dragged
};

constexpr int kStatusDelayFrames = 100;  // a new description rests this long before it runs
constexpr int kMarqueeGap = 50;          // pixels between the copies of a running text
constexpr int kNoticeFrontFrames = 240;  // a new notice is read first: about 4 s at 60 Hz

// The entry's offsets within the document's bounds (a scroll stops at them), the column the
// view rests on and the reading position the panel's bar is to show (readingFill), for the
// position now; nothing else moves. 0 when no document is shown.
int view_settle(PageView& view);
// Everything of a frame of the page view but its pixels: settles the view, plans the page
// buffers, takes the link ranges, finds the hovered link (its focus box and description) and
// chooses what the title line shows. 0 when no document is shown.
int view_update(PageView& view);
// Draws the frame view_update made ready into the viewport (buffers, animations, focus box)
// and, unless captureTarget is set, the title line. 0 when no document is shown.
int view_draw(const PageView& view);
// After the frame is drawn: the running texts move on and the buffers count as drawn.
void view_after_draw(PageView& view);
// Puts the position the view settled on on the panel's bar (view_after_draw does so).
void view_show_reading_position(PageView& view);
// One whole frame of the page view: view_update, view_draw, view_after_draw.
int view_frame(PageView& view);
// Recomputes firstLink and lastLink for the current position; nothing without a document.
void view_update_link_ranges(PageView& view);
// The first and last link of a column of a two-column document as the view counts them: a
// column past the document's last one (the empty right half of a short page) holds none. -1 = none.
int view_column_first_link(const Document* doc, int column);
int view_column_last_link(const Document* doc, int column);
// Shows link's description in the title line (x and y are not used); a link without one, or
// no link, leaves the title line to the title.
void view_show_description(PageView& view, int x, int y, int link);
// Forgets what the page buffers hold and resets the focus.
void view_reset_caches(PageView& view);
// Forgets the focused and hovered links and resets the focus animation.
void view_reset_focus(PageView& view);
// Selects the first visible link of a newly shown page; nothing without a document.
void view_select_first_link(PageView& view);
// Makes link (absolute; -1 does nothing) the selected one where it is visible.
void view_select_hovered(PageView& view, int link);
// The navigation stack tells the view which entry it shows (null: none) whenever that changes;
// the view draws that entry's document at its offsets and never asks the stack back.
void view_show_entry(PageView& view, NavEntry* entry);
// Shows a copy of text (at most 255 bytes) in the title line in place of the page's title
// until it is replaced; null or "" clears it. For its first kNoticeFrontFrames drawn frames
// it shows in front of a link's description, afterwards the description shows over it.
void view_set_notice(PageView& view, const char* text);
// As view_set_notice, for feedback on an action: the text goes after its front frames.
void view_flash_notice(PageView& view, const char* text);
// The text shown by view_set_notice, or null.
const char* view_notice(const PageView& view);
