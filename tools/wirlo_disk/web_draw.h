// web_draw.h -- documents drawn frame by frame by the reader's code, here or on worker processes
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

// Draws documents with the reader's code: each opened in the session as the reader opens a
// link's document, from a fresh reader, and each spread (two columns) or screenful (one
// column) drawn into the back buffer, written as "<page.stem>-N.png" (and its animations
// "<page.stem>-N-aK.webp") into the folder picturesFd at zlib level 8, with the page's title,
// frames with their links, anchors and text reported. A page that fails (a missing picture, a
// font...) is reported with its reason and the export goes on; a page not drawn may have left
// some of its pictures, which the caller removes.
// With one worker every document is drawn in this process, one after the other. With more,
// each worker is a child process that draws document after document as it is handed them; a
// crash or a hang of the reader's code there (or its fatal end) costs only the page it was
// drawing, and the worker is made again for the next.
class WebDrawPool {
public:
    // archive is opened again by each worker process, so workers read it side by side.
    WebDrawPool(ReaderSession& session, int picturesFd, std::string archive, int workers)
        : session_(session), picturesFd_(picturesFd), archive_(std::move(archive)), workers_(workers)
    {
    }
    // Worker processes are ended.
    ~WebDrawPool();
    WebDrawPool(const WebDrawPool&) = delete;
    WebDrawPool& operator=(const WebDrawPool&) = delete;

    // A document drawn, index being the caller's.
    struct Done {
        std::size_t index = 0;
        WebPage page;             // drawn: filled; otherwise only name and stem
        bool pastBudget = false;  // not drawn as it passes the budget; why says which limit
        std::string why;          // why it is not drawn
        std::string report;       // the drawing's report (web_parse_report reads it)
    };

    // Whether another document can be started now.
    bool idle() const { return running() < workers_; }
    // Starts drawing page (in this process: draws it); false with *why when no worker can be made.
    bool start(std::size_t index, const WebPage& page, std::string* why);
    int running() const;
    // The first document to finish (one must be running); a stop request ends the workers.
    Done wait();

private:
    struct Worker {
        pid_t pid = -1;
        int requestFd = -1;  // the parent's end of the pipe the worker reads its pages from
        int reportFd = -1;   // the parent's end of the pipe it reports on
        bool busy = false;
        std::size_t index = 0;
        std::string name, stem, report;
    };
    bool spawn(Worker& worker, std::string* why);
    void end(Worker& worker);
    Done finish(Worker& worker);

    ReaderSession& session_;
    int picturesFd_;
    std::string archive_;
    int workers_;
    std::vector<Worker> processes_;
    // While workers run, a write to one that ended says so instead of ending this process.
    bool pipeIgnored_ = false;
    void (*previousPipe_)(int) = nullptr;
    std::vector<Done> drawnHere_;  // with one worker: drawn, not yet taken by wait
};

// Fills page's title, frames, anchors and text from a child's report; false when incomplete.
bool web_parse_report(const std::string& report, WebPage& page);
