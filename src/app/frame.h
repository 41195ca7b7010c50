// frame.h -- one frame: panel, custom cursor with its fade, and presentation
#pragma once

struct Display;
struct NavEntry;
struct PageView;
struct Reader;

// Draws and presents one frame: frame_advance, frame_draw, frame_after_draw. 0 when there is no display
// yet, otherwise 1.
int draw_frame(Reader& reader);
// The frame's moves before anything is drawn: column snapping, the scroll step and the page
// view's update (pointer, keyboard's link, link ranges, hover, title line); a minimised window
// forgets its page buffers and ends a drag instead. True when a frame is to be drawn.
bool frame_advance(Reader& reader);
// Draws and presents the frame the update made ready. Drawing still moves what steps as it is
// drawn: the covers, the page-turn transition, the documents' animations, the focus boxes and
// the cursor's fade.
void frame_draw(Reader& reader);
// After the frame is presented: the page view's running texts and the cursor's picture move on.
void frame_after_draw(Reader& reader);
// Column snapping: a step of a two-column page that would cross a column boundary ends exactly
// on it and stops the scroll.
void frame_snap_columns(const Display* d, PageView& view, NavEntry* entry);
// The scroll step: the scroll moves the page; a held key or button keeps it going.
void frame_scroll_step(PageView& view, NavEntry* entry);
