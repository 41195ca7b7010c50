// web_draw.h -- one document drawn frame by frame by the reader's code, in a child process
#pragma once

#include <string>

#include "web_site.h"

class ReaderSession;

// Most frames a document gives (spreads or screenfuls) unless told otherwise.
constexpr int kWebMaxFrames = 256;

// What the next documents drawn may give: frames each, and bytes of pictures together.
void web_draw_set_budget(int frames, long long bytes);

// Opens page.name in the session as the reader opens a link's document and draws each spread
// (two columns) or screenful (one column) into the back buffer, written as
// "<page.stem>-N.png" into the folder picturesFd at the highest compression, and fills the
// page's title, frames with their links, anchors and text. The drawing runs in a child process,
// so a fatal error, a crash or a hang of the reader's code on this page leaves page.drawn
// false and the export goes on; why is in *why. A page past the budget is not drawn either:
// *pastBudget is set and *why says which limit it passes. A page not drawn may have left
// some of its pictures; the caller removes them.
void web_draw_page(ReaderSession& session, int picturesFd, WebPage& page, bool* pastBudget, std::string* why);
