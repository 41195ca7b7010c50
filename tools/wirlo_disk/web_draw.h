// web_draw.h -- one document drawn frame by frame by the reader's code, in a child process
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "web_site.h"

class ReaderSession;

// Most frames a document gives (spreads or screenfuls) unless told otherwise.
constexpr int kWebMaxFrames = 256;

// What the next documents drawn may give: frames each, and bytes of pictures together.
void web_draw_set_budget(int frames, long long bytes);

// Draws documents, each in a child process and up to as many at once as the caller starts:
// the child opens page.name in the session as the reader opens a link's document and draws
// each spread (two columns) or screenful (one column) into the back buffer, written as
// "<page.stem>-N.png" (and its animations "<page.stem>-N-aK.webp") into the folder picturesFd
// at zlib level 8, and reports the page's title, frames with their links, anchors
// and text. A fatal error, a crash or a hang of the reader's code on a page leaves it not
// drawn and the export goes on. A page not drawn may have left some of its pictures; the
// caller removes them.
class WebDrawPool {
public:
    // archive is opened again by each child, so children read it side by side.
    WebDrawPool(ReaderSession& session, int picturesFd, std::string archive)
        : session_(session), picturesFd_(picturesFd), archive_(std::move(archive))
    {
    }
    // Children still running are ended.
    ~WebDrawPool();
    WebDrawPool(const WebDrawPool&) = delete;
    WebDrawPool& operator=(const WebDrawPool&) = delete;

    // A document drawn by a child, index being the caller's.
    struct Done {
        std::size_t index = 0;
        WebPage page;             // drawn: filled; otherwise only name and stem
        bool pastBudget = false;  // not drawn as it passes the budget; why says which limit
        std::string why;          // why it is not drawn
        std::string report;       // the child's report as it came (web_parse_report reads it)
    };

    // Starts drawing page in a child; false with *why when no child can be made.
    bool start(std::size_t index, const WebPage& page, std::string* why);
    int running() const { return static_cast<int>(jobs_.size()); }
    // The first child to finish (one must be running); a stop request ends them all.
    Done wait();

private:
    struct Job {
        pid_t pid = -1;
        int fd = -1;
        std::size_t index = 0;
        std::string name, stem, report;
    };
    Done finish(Job& job);

    ReaderSession& session_;
    int picturesFd_;
    std::string archive_;
    std::vector<Job> jobs_;
};

// Fills page's title, frames, anchors and text from a child's report; false when incomplete.
bool web_parse_report(const std::string& report, WebPage& page);
