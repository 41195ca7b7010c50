// draw.h -- drawing a laid-out Document into the current drawing target
#pragma once

struct Document;

// Two-column mode: the still content of column `column`, shifted right by xOffset, clipped to
// the Document's view. 0 for a null Document or a negative column, else 1 (a column at or past
// columnCount draws nothing).
int doc_draw_column(Document* doc, int column, int xOffset);
// The animated pictures of that column at their current frame, each advanced after drawing;
// an animation outside the view is not advanced. 0 as above, else 1.
int doc_draw_column_animations(Document* doc, int column, int xOffset);
// One-column mode: everything outside STAY regions with document y scrollY at the view's top,
// animations left out. 0 for a null Document, else 1.
int doc_draw_scrolled(Document* doc, int scrollY);
// One-column mode: STAY content at its fixed place and every animated picture; each animation
// advances once per call, drawn or not. 0 for a null Document, else 1.
int doc_draw_fixed_and_animations(Document* doc, int scrollY);
