// web_draw.h -- one document drawn frame by frame by the reader's code, in a child process
#pragma once

#include <string>

#include "web_site.h"

class ReaderSession;

// Most frames a document gives (spreads or screenfuls); a page beyond them is cut, said in
// *cut.
constexpr int kWebMaxFrames = 256;

// Opens page.name in the session as the reader opens a link's document and draws each spread
// (two columns) or screenful (one column) into the back buffer, written as
// "<page.stem>-N.png" into the folder picturesFd at the highest compression, and fills the
// page's title, frames with their links, anchors and text. The drawing runs in a child process,
// so a fatal error, a crash or a hang of the reader's code on this page leaves page.drawn
// false and the export goes on; why is in *why.
void web_draw_page(ReaderSession& session, int picturesFd, WebPage& page, bool* cut, std::string* why);
