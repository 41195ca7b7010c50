// frame.h -- one frame: panel, custom cursor with its fade, and presentation
#pragma once

struct Display;
struct NavEntry;
struct PageView;
struct Reader;

// Draws and presents one frame: frame_advance, then frame_draw. 0 when there is no display
// yet, otherwise 1.
int draw_frame(Reader& reader);
// The frame's moves before anything is drawn: column snapping and the scroll step; a minimised
// window forgets its page buffers and ends a drag instead. True when a frame is to be drawn.
bool frame_advance(Reader& reader);
// Draws and presents the frame. Drawing still moves what the page view, the documents'
// animations, the focus frame and the cursor step once a frame (marquees, animation pictures,
// link ranges, hover): their order against the pixels is what the reviewed frames pin.
void frame_draw(Reader& reader);
// Column snapping: a step of a two-column page that would cross a column boundary ends exactly
// on it and stops the scroll.
void frame_snap_columns(const Display* d, PageView& view, NavEntry* entry);
// The scroll step: the scroll moves the page; a held key or button keeps it going.
void frame_scroll_step(PageView& view, NavEntry* entry);
