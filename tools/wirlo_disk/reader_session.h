// reader_session.h -- the reader's own code run headless inside a wirlo-disk command
#pragma once

#include <memory>
#include <string>

struct Display;
struct Document;
struct Failure;
struct ReaderCore;

// The animations of doc (null: none) back on their first picture, as a newly opened page
// starts them.
void session_restart_animations(Document* doc);

// The archive open, the reader's log in a temporary file and its fatal exit turned into a
// report on stderr with exit status 1 (the reader's own fatal exit says 0). A page that fails
// (a missing picture, a font without glyphs) does not end the session: open_page says why.
class ReaderSession {
public:
    // command names the reports ("wirlo-disk render: ...").
    explicit ReaderSession(const char* command);
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    // Opens the archive; false (said on stderr) when it is not one the reader accepts.
    bool open_archive(const char* file);
    // A 640 x 480 full-screen Display at bits per pixel on the null back-end, made current,
    // with the settings reset to a quiet run (no music, covers, page turn or history).
    Display* open_display(int bits);
    // Loads the skin of the "panel" setting and creates what start-up creates before the first
    // page: the page buffers, the background, a fresh reader (an empty navigation stack) and
    // (with loadInfo) "info.bml". What cannot be had of these ends the session, as the reader
    // cannot start without them.
    void load_skin_and_page_buffers(int skin, bool loadInfo = true);
    // Opens name as a link of the reader does (pushed, "error.bml" for a missing document);
    // false when nothing is shown, with the reason in *failure when the page failed (its log
    // line ended). The reader stays usable for the next page.
    bool open_page(const char* name, Failure* failure);
    // A fresh reader holding only "info.bml", as after load_skin_and_page_buffers: the pages
    // opened so far go with their pictures, so the next page draws as in a fresh session.
    void start_over();
    // The session's reader: what a run of the reader holds below its application.
    ReaderCore& reader() { return *reader_; }
    // One frame of the current entry over the panel into the back buffer, as the reader shows
    // it once the page rests: the pointer outside the page, no link framed, the reading
    // position of this very page on the panel, and the page's animations on their first
    // picture, so that every position of a page draws as a freshly opened one would.
    void draw_page_frame();
    // The frame drawn is done with: the title line's marquee moves on, as after the reader's frame.
    void finish_page_frame();

private:
    Display* display_ = nullptr;
    bool disk_ = false;
    std::unique_ptr<ReaderCore> reader_;
};
