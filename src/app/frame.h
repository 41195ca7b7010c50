// frame.h -- one frame: panel, custom cursor with its fade, and presentation
#pragma once

struct Display;
struct NavEntry;
struct PageView;
struct Reader;

// Draws and presents one frame. 0 when there is no display yet, otherwise 1.
int draw_frame(Reader& reader);
// Column snapping: a step of a two-column page that would cross a column boundary ends exactly
// on it and stops the scroll.
void frame_snap_columns(const Display* d, PageView& view, NavEntry* entry);
// The scroll step: the scroll moves the page; a held key or button keeps it going.
void frame_scroll_step(PageView& view, NavEntry* entry);
