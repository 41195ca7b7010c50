// web_draw.cpp -- documents drawn frame by frame by the reader's code, here or on worker processes
#include "web_draw.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/document.h"
#include "base/failure.h"
#include "base/stop_request.h"
#include "display/display.h"
#include "display/png_file.h"
#include "documents/export.h"
#include "markup/bml.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"
#include "reader_session.h"
#include "web_anim.h"
#include "web_files.h"

namespace {

// A page a worker has not drawn by then is taken for hung.
constexpr unsigned kWorkerSeconds = 120;
// The zlib level of the pictures. Level 9 made files 2% smaller than this one for three times
// the deflate time, the largest part of an export's work.
constexpr int kPngLevel = 8;
// Words kept of a link's text.
constexpr std::size_t kLinkTextMax = 300;
// A worker's exit status when it cannot read the archive.
constexpr int kNoArchive = 7;

// How the drawing of a document ended.
enum class Drawn {
    Whole,       // every frame written
    NotOpened,   // the reader shows error.bml instead
    Failed,      // a picture, font... of the page could not be had: the detail is the reader's reason
    NotWritten,  // a picture could not be written: the detail says why
    PastFrames,  // more frames than the budget
    PastBytes,   // more bytes than the budget
    Stopped,     // a stop request came in the middle
};

int budgetFrames = kWebMaxFrames;
long long budgetBytes = std::numeric_limits<long long>::max();

// ---- the page's frames and links ----

// The column of a two-column document whose band holds document y: the last one that starts
// at or above it.
int column_at(const Document* doc, std::int64_t y)
{
    int column = -1;
    for (int m = 0; m < doc->columnCount && m < kDocMaxColumns; ++m)
        if (doc->columnTop[m] <= y) column = m;
    return column;
}

// Where each frame puts the page: spreads of two columns (the last one held in range by the
// page view as it draws), or screenfuls of one column a page move apart, the last one ending
// at the document's end.
std::vector<std::int64_t> frame_positions(const Document* doc, const NavEntry& entry, const Display* d, bool* cut)
{
    std::vector<std::int64_t> positions;
    const std::int64_t vh = d->viewportHeight;
    if (entry.twoColumns) {
        int spreads = doc->columnCount <= 2 ? 1 : (doc->columnCount + 1) / 2;
        for (int s = 0; s < spreads && s < budgetFrames; ++s) positions.push_back(s);
        *cut = spreads > budgetFrames;
        return positions;
    }
    const std::int64_t last = std::max<std::int64_t>(0, std::int64_t{doc->documentHeight} - vh);
    // A page move is 32 steps of a 32nd of the viewport.
    const std::int64_t step = vh / 32 > 0 ? (vh / 32) * 32 : std::max<std::int64_t>(1, vh);
    for (std::int64_t y = 0;; y += step) {
        if (positions.size() == static_cast<std::size_t>(budgetFrames)) {
            *cut = true;
            break;
        }
        positions.push_back(std::min(y, last));
        if (y >= last) break;
    }
    return positions;
}

// The words laid out inside link i's rectangle.
std::string link_text(const Document* doc, const DocLink& l)
{
    std::string text;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind != kItemText || !item->inLink || item_link_target(item) != l.target) continue;
        if (item->y < l.top || item->y >= l.bottom || item->x < l.left || item->x >= l.right) continue;
        if (!text.empty()) text += ' ';
        text += item->text;
        if (text.size() > kLinkTextMax) {
            text.resize(kLinkTextMax);
            break;
        }
    }
    return text;
}

// The links the pointer can take in the frame shown, as doc_link_at finds them: a rectangle on
// the screen, cut to the viewport; in two columns none cut off by its column's lower edge.
std::vector<WebLink> visible_links(const Document* doc, const NavEntry& entry, const Display* d)
{
    std::vector<WebLink> links;
    const std::int64_t vx = d->viewportX, vy = d->viewportY, vw = d->viewportWidth, vh = d->viewportHeight;
    const std::int64_t half = vw >> 1;
    for (int i = 0; i < doc->linkCount && i < kDocMaxLinks; ++i) {
        const DocLink& l = doc->links[i];
        std::int64_t left, top, right, bottom;
        if (entry.twoColumns) {
            int m = column_at(doc, l.top);
            if (m < 0) continue;
            const std::int64_t t = doc->columnTop[m];
            if (std::int64_t{l.bottom} - t > vh) continue;
            const std::int64_t x = vx + m * half - entry.columnOffset;
            left = x + l.left, right = x + l.right;
            top = vy + l.top - t, bottom = vy + l.bottom - t;
        } else {
            const std::int64_t s = l.fixed ? 0 : entry.scrollOffset;
            left = vx + l.left, right = vx + l.right;
            top = vy + l.top - s, bottom = vy + l.bottom - s;
        }
        left = std::max(left, vx), right = std::min(right, vx + vw);
        top = std::max(top, vy), bottom = std::min(bottom, vy + vh);
        if (left >= right || top >= bottom) continue;
        WebLink link;
        link.left = static_cast<int>(left), link.top = static_cast<int>(top);
        link.right = static_cast<int>(right), link.bottom = static_cast<int>(bottom);
        link.target = l.target ? l.target : "";
        link.description = l.description ? l.description : "";
        link.text = link_text(doc, l);
        links.push_back(std::move(link));
    }
    return links;
}

// The frame that shows each SECTION: the spread of the column that holds it, or the last
// screenful that begins at or above it.
std::vector<WebAnchor> frame_anchors(const Document* doc, const NavEntry& entry,
                                     const std::vector<std::int64_t>& positions)
{
    std::vector<WebAnchor> anchors;
    if (!doc->anchors || positions.empty()) return anchors;
    const int last = static_cast<int>(positions.size()) - 1;
    for (const StringEntry* a = doc->anchors->first; a; a = a->next) {
        if (a->text[0] != '#') continue;  // only a name that begins with "#" can be linked to
        int frame = 0;
        if (entry.twoColumns) {
            frame = std::min(std::max(column_at(doc, a->anchorY), 0) / 2, last);
        } else {
            for (int i = 0; i <= last; ++i)
                if (positions[i] <= a->anchorY) frame = i;
        }
        anchors.push_back(WebAnchor{a->text, frame});
    }
    return anchors;
}

// The size of file in picturesFd added to *bytes.
void count_bytes(int picturesFd, const std::string& file, long long* bytes)
{
    struct stat st {};
    if (fstatat(picturesFd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) *bytes += st.st_size;
}

bool write_frame_picture(int picturesFd, const std::string& file, const RgbPicture& picture, long long* bytes,
                         std::string* why)
{
    if (!web_write_file(
            picturesFd, file,
            [&picture](FILE* f, std::string* error) { return write_png_stream(f, picture, kPngLevel, error); }, why))
        return false;
    count_bytes(picturesFd, file, bytes);
    return true;
}

// Draws every frame of the page the reader now shows.
Drawn draw_frames(ReaderSession& session, int picturesFd, WebPage& page, bool* cut, std::string* why)
{
    const Display* d = display_current();
    NavEntry* entry = nav_current(session.reader().nav);
    Document* doc = entry->document;
    page.title = doc->title ? doc->title : "";
    page.twoColumns = entry->twoColumns;
    std::vector<std::int64_t> positions = frame_positions(doc, *entry, d, cut);
    if (*cut) return Drawn::PastFrames;
    long long bytes = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (stop_requested()) return Drawn::Stopped;
        WebFrame frame;
        if (entry->twoColumns) {
            frame.spread = static_cast<int>(positions[i]);
            entry->columnOffset = static_cast<int>(positions[i] * d->viewportWidth);
        } else {
            frame.scroll = static_cast<int>(positions[i]);
            entry->scrollOffset = static_cast<int>(positions[i]);
        }
        view_update_link_ranges(session.reader().view);
        session.draw_page_frame();
        frame.picture = page.stem + "-" + std::to_string(i) + ".png";
        RgbPicture still = surface_to_rgb(d, d->backBuffer);
        if (!write_frame_picture(picturesFd, frame.picture, still, &bytes, why) ||
            !web_draw_animations(session.reader().view, doc, still, picturesFd, page.stem, static_cast<int>(i),
                                 &frame.animations, why))
            return Drawn::NotWritten;
        session.finish_page_frame();
        // The animated pictures count toward the site's size as the stills do.
        for (const WebAnimation& a : frame.animations) count_bytes(picturesFd, a.file, &bytes);
        if (bytes > budgetBytes) return Drawn::PastBytes;
        frame.links = visible_links(doc, *entry, d);
        page.frames.push_back(std::move(frame));
    }
    page.anchors = frame_anchors(doc, *entry, positions);
    export_article_text(page.name.c_str(), &page.text);
    return Drawn::Whole;
}

// ---- the child's report: one record a line, fields split by tabs ----

std::string escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

std::string serialise(const WebPage& page, bool cut)
{
    std::string out =
        "T\t" + escape(page.title) + "\nC\t" + std::to_string(page.twoColumns) + "\t" + (cut ? "1" : "0") + "\n";
    for (const WebFrame& f : page.frames) {
        out += "F\t" + std::to_string(f.spread) + "\t" + std::to_string(f.scroll) + "\t" + escape(f.picture) + "\n";
        for (const WebLink& l : f.links)
            out += "L\t" + std::to_string(l.left) + "\t" + std::to_string(l.top) + "\t" + std::to_string(l.right) +
                   "\t" + std::to_string(l.bottom) + "\t" + escape(l.target) + "\t" + escape(l.description) + "\t" +
                   escape(l.text) + "\n";
        for (const WebAnimation& a : f.animations)
            out += "N\t" + std::to_string(a.left) + "\t" + std::to_string(a.top) + "\t" + std::to_string(a.right) +
                   "\t" + std::to_string(a.bottom) + "\t" + escape(a.file) + "\t" + escape(a.description) + "\n";
    }
    for (const WebAnchor& a : page.anchors) out += "A\t" + std::to_string(a.frame) + "\t" + escape(a.name) + "\n";
    out += "X\t" + escape(page.text) + "\n.\n";
    return out;
}

std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Fills page from the child's report; false when it is incomplete.
bool parse_report(const std::string& report, WebPage& page, bool* cut)
{
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) return false;
        std::vector<std::string> f = split_tabs(report.substr(start, end - start));
        start = end + 1;
        const std::string& kind = f[0];
        if (kind == "." && f.size() == 1) return true;
        try {
            if (kind == "T" && f.size() == 2) {
                page.title = unescape(f[1]);
            } else if (kind == "C" && f.size() == 3) {
                page.twoColumns = std::stoi(f[1]);
                *cut = f[2] == "1";
            } else if (kind == "F" && f.size() == 4) {
                WebFrame frame;
                frame.spread = std::stoi(f[1]);
                frame.scroll = std::stoi(f[2]);
                frame.picture = unescape(f[3]);
                page.frames.push_back(std::move(frame));
            } else if (kind == "L" && f.size() == 8 && !page.frames.empty()) {
                WebLink l;
                l.left = std::stoi(f[1]), l.top = std::stoi(f[2]), l.right = std::stoi(f[3]),
                l.bottom = std::stoi(f[4]);
                l.target = unescape(f[5]), l.description = unescape(f[6]), l.text = unescape(f[7]);
                page.frames.back().links.push_back(std::move(l));
            } else if (kind == "N" && f.size() == 7 && !page.frames.empty()) {
                WebAnimation a;
                a.left = std::stoi(f[1]), a.top = std::stoi(f[2]), a.right = std::stoi(f[3]),
                a.bottom = std::stoi(f[4]);
                a.file = unescape(f[5]), a.description = unescape(f[6]);
                page.frames.back().animations.push_back(std::move(a));
            } else if (kind == "A" && f.size() == 3) {
                page.anchors.push_back(WebAnchor{unescape(f[2]), std::stoi(f[1])});
            } else if (kind == "X" && f.size() == 2) {
                page.text = unescape(f[1]);
            } else {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

bool write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// ---- one document, in this process ----

struct DrawResult {
    Drawn outcome = Drawn::Whole;
    std::string detail;  // the reason of a failure, or the report of a page drawn whole
};

// Opens page as a link does, from a fresh reader, and draws it; its report when drawn whole.
DrawResult draw_document(ReaderSession& session, int picturesFd, WebPage& page)
{
    session.start_over();
    Failure failure;
    const bool shown = session.open_page(page.name.c_str(), &failure);
    if (failure) return DrawResult{Drawn::Failed, failure.message};
    NavEntry* entry = nav_current(session.reader().nav);
    if (!shown || (std::strcmp(entry->path, kNavErrorDocument) == 0 && page.name != kNavErrorDocument))
        return DrawResult{Drawn::NotOpened, ""};
    bool cut = false;
    std::string why;
    Drawn outcome = draw_frames(session, picturesFd, page, &cut, &why);
    if (outcome != Drawn::Whole) return DrawResult{outcome, why};
    return DrawResult{Drawn::Whole, serialise(page, cut)};
}

// What the caller is told of a document; the page's frames are read back from the report.
WebDrawPool::Done done_of(std::size_t index, const std::string& name, const std::string& stem, const DrawResult& result)
{
    WebDrawPool::Done done;
    done.index = index;
    done.page.name = name;
    done.page.stem = stem;
    switch (result.outcome) {
    case Drawn::Whole:
        if (!web_parse_report(result.detail, done.page)) {
            done.page = WebPage{};
            done.page.name = name;
            done.page.stem = stem;
            done.why = "drawing it gave an incomplete report";
            return done;
        }
        done.page.drawn = true;
        done.report = result.detail;
        return done;
    case Drawn::NotOpened:
        done.why = "the reader cannot open it";
        return done;
    case Drawn::Failed:
        done.why = "the reader stopped on it (" + result.detail + ")";
        return done;
    case Drawn::NotWritten:
        done.why = "its pictures could not be written";
        if (!result.detail.empty()) done.why += " (" + result.detail + ")";
        return done;
    case Drawn::PastFrames:
        done.pastBudget = true;
        done.why = "it has more than " + std::to_string(budgetFrames) + " screens (--max-frames)";
        return done;
    case Drawn::PastBytes:
        done.pastBudget = true;
        done.why = "its pictures take the site past its size limit (--max-size)";
        return done;
    case Drawn::Stopped:
        done.why = "drawing it was stopped";
        return done;
    }
    done.why = "drawing it failed";
    return done;
}

// ---- the workers ----
// A request is one line "frames\tbytes\tname\tstem" (name and stem escaped); the answer is
// "outcome length\n" and length bytes of the result's detail.

// Reads up to the next line end from fd into *line, keeping what follows in pending; false at
// the end of the pipe.
bool read_line(int fd, std::string& pending, std::string* line)
{
    char buffer[4096];
    while (true) {
        std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            *line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

// A whole answer at the start of report: its result, taken off report. false while incomplete.
bool take_answer(std::string& report, DrawResult* result)
{
    std::size_t end = report.find('\n');
    if (end == std::string::npos) return false;
    int outcome = 0;
    std::size_t length = 0;
    if (std::sscanf(report.c_str(), "%d %zu", &outcome, &length) != 2) return false;
    if (report.size() - end - 1 < length) return false;
    result->outcome = static_cast<Drawn>(outcome);
    result->detail = report.substr(end + 1, length);
    report.erase(0, end + 1 + length);
    return true;
}

// A worker: draws the documents it is handed until its request pipe closes.
[[noreturn]] void work(ReaderSession& session, int picturesFd, int requestFd, int reportFd, const std::string& archive)
{
    // A stop of the run ends the drawing at once.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    // Workers drawing side by side each read the archive through a file of their own: a
    // shared one would share its position too.
    if (!disk_reopen_checked(archive.c_str(), nullptr)) _exit(kNoArchive);
    std::string pending, line;
    while (read_line(requestFd, pending, &line)) {
        std::vector<std::string> f = split_tabs(line);
        if (f.size() != 4) _exit(2);
        web_draw_set_budget(std::atoi(f[0].c_str()), std::atoll(f[1].c_str()));
        WebPage page;
        page.name = unescape(f[2]);
        page.stem = unescape(f[3]);
        alarm(kWorkerSeconds);
        DrawResult result = draw_document(session, picturesFd, page);
        alarm(0);
        std::string answer = std::to_string(static_cast<int>(result.outcome)) + " " +
                             std::to_string(result.detail.size()) + "\n" + result.detail;
        if (!write_all(reportFd, answer)) _exit(4);
    }
    _exit(0);
}

// Why a worker ended in the middle of a page.
std::string why_worker_ended(int status)
{
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
        case 1:
            return "the reader stopped on it";
        case kNoArchive:
            return "the archive cannot be read again";
        default:
            return "drawing it failed";
        }
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "drawing it took too long";
    if (WIFSIGNALED(status)) return std::string("drawing it crashed (") + strsignal(WTERMSIG(status)) + ")";
    return "drawing it failed";
}

}  // namespace

void web_draw_set_budget(int frames, long long bytes)
{
    budgetFrames = frames;
    budgetBytes = bytes;
}

WebDrawPool::~WebDrawPool()
{
    for (Worker& worker : processes_) end(worker);
    if (pipeIgnored_) signal(SIGPIPE, previousPipe_);
}

void WebDrawPool::end(Worker& worker)
{
    if (worker.pid > 0) {
        kill(worker.pid, SIGKILL);
        while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    if (worker.requestFd >= 0) close(worker.requestFd);
    if (worker.reportFd >= 0) close(worker.reportFd);
    worker = Worker{};
}

bool WebDrawPool::spawn(Worker& worker, std::string* why)
{
    int requests[2], reports[2];
    if (pipe2(requests, O_CLOEXEC) != 0) {
        *why = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(reports, O_CLOEXEC) != 0) {
        *why = std::string("no pipe: ") + std::strerror(errno);
        close(requests[0]);
        close(requests[1]);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        *why = std::string("no child process: ") + std::strerror(errno);
        for (int fd : {requests[0], requests[1], reports[0], reports[1]}) close(fd);
        return false;
    }
    if (child == 0) {
        close(requests[1]);
        close(reports[0]);
        // The other workers' pipes stay with the parent.
        for (const Worker& other : processes_) {
            if (other.requestFd >= 0) close(other.requestFd);
            if (other.reportFd >= 0) close(other.reportFd);
        }
        work(session_, picturesFd_, requests[0], reports[1], archive_);
    }
    close(requests[0]);
    close(reports[1]);
    worker.pid = child;
    worker.requestFd = requests[1];
    worker.reportFd = reports[0];
    return true;
}

int WebDrawPool::running() const
{
    if (workers_ <= 1) return static_cast<int>(drawnHere_.size());
    int busy = 0;
    for (const Worker& worker : processes_) busy += worker.busy;
    return busy;
}

bool WebDrawPool::start(std::size_t index, const WebPage& page, std::string* why)
{
    if (workers_ <= 1) {
        WebPage mine = page;
        drawnHere_.push_back(done_of(index, page.name, page.stem, draw_document(session_, picturesFd_, mine)));
        return true;
    }
    if (processes_.empty()) processes_.resize(static_cast<std::size_t>(workers_));
    if (!pipeIgnored_) {
        previousPipe_ = signal(SIGPIPE, SIG_IGN);
        pipeIgnored_ = true;
    }
    Worker* idle = nullptr;
    for (Worker& worker : processes_)
        if (!worker.busy) {
            idle = &worker;
            break;
        }
    if (!idle) {
        *why = "no worker is free";
        return false;
    }
    if (idle->pid <= 0 && !spawn(*idle, why)) return false;
    const std::string request = std::to_string(budgetFrames) + "\t" + std::to_string(budgetBytes) + "\t" +
                                escape(page.name) + "\t" + escape(page.stem) + "\n";
    if (!write_all(idle->requestFd, request)) {
        // A worker that ended between pages is made again.
        end(*idle);
        if (!spawn(*idle, why)) return false;
        if (!write_all(idle->requestFd, request)) {
            *why = std::string("the worker takes no page: ") + std::strerror(errno);
            end(*idle);
            return false;
        }
    }
    idle->busy = true;
    idle->index = index;
    idle->name = page.name;
    idle->stem = page.stem;
    idle->report.clear();
    return true;
}

WebDrawPool::Done WebDrawPool::wait()
{
    if (!drawnHere_.empty()) {
        Done done = std::move(drawnHere_.front());
        drawnHere_.erase(drawnHere_.begin());
        return done;
    }
    std::vector<pollfd> ready;
    std::vector<Worker*> polled;
    char buffer[65536];
    while (true) {
        ready.clear();
        polled.clear();
        for (Worker& worker : processes_)
            if (worker.busy) {
                ready.push_back(pollfd{worker.reportFd, POLLIN, 0});
                polled.push_back(&worker);
            }
        if (poll(ready.data(), ready.size(), 250) <= 0) {
            // A stop request of the run ends the workers at once.
            if (stop_requested())
                for (Worker* worker : polled) kill(worker->pid, SIGKILL);
            continue;
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (!ready[i].revents) continue;
            Worker& worker = *polled[i];
            ssize_t n = read(worker.reportFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                worker.report.append(buffer, static_cast<std::size_t>(n));
                DrawResult result;
                if (!take_answer(worker.report, &result)) continue;
                worker.busy = false;
                return done_of(worker.index, worker.name, worker.stem, result);
            }
            return finish(worker);
        }
    }
}

// A worker that ended in the middle of a page: the page is not drawn, and the worker is made
// again when a page needs it.
WebDrawPool::Done WebDrawPool::finish(Worker& worker)
{
    const std::size_t index = worker.index;
    const std::string name = worker.name, stem = worker.stem;
    close(worker.reportFd);
    worker.reportFd = -1;
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {}
    worker.pid = -1;
    end(worker);
    Done done;
    done.index = index;
    done.page.name = name;
    done.page.stem = stem;
    done.why = why_worker_ended(status);
    return done;
}

bool web_parse_report(const std::string& report, WebPage& page)
{
    bool cut = false;
    return parse_report(report, page, &cut);
}
