// web_draw.cpp -- one document drawn frame by frame by the reader's code, in a child process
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
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/document.h"
#include "base/stop_request.h"
#include "display/display.h"
#include "documents/export.h"
#include "markup/bml.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"
#include "png_file.h"
#include "reader_session.h"
#include "web_anim.h"
#include "web_files.h"

namespace {

// A page the reader's code has not drawn by then is taken for hung.
constexpr unsigned kChildSeconds = 120;
// The zlib level of the pictures. Level 9 made files 2% smaller than this one for three times
// the deflate time, the largest part of an export's work.
constexpr int kPngLevel = 8;
// Words kept of a link's text.
constexpr std::size_t kLinkTextMax = 300;
// The child's exit statuses for a page past the budget.
constexpr int kPastFrames = 5;
constexpr int kPastBytes = 6;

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

// Draws every frame of the page the reader now shows; 0 when drawn, 4 with *why when a picture
// cannot be written, kPastFrames or kPastBytes when the page passes the budget.
int draw_frames(ReaderSession& session, int picturesFd, WebPage& page, bool* cut, std::string* why)
{
    const Display* d = display_current();
    NavEntry* entry = nav_current(session.reader().nav);
    Document* doc = entry->document;
    page.title = doc->title ? doc->title : "";
    page.twoColumns = entry->twoColumns;
    std::vector<std::int64_t> positions = frame_positions(doc, *entry, d, cut);
    if (*cut) return kPastFrames;
    long long bytes = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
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
            return 4;
        session.finish_page_frame();
        // The animated pictures count toward the site's size as the stills do.
        for (const WebAnimation& a : frame.animations) count_bytes(picturesFd, a.file, &bytes);
        if (bytes > budgetBytes) return kPastBytes;
        frame.links = visible_links(doc, *entry, d);
        page.frames.push_back(std::move(frame));
    }
    page.anchors = frame_anchors(doc, *entry, positions);
    export_article_text(page.name.c_str(), &page.text);
    return 0;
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

// The child: opens the page as a link does and reports it; exit status 0 drawn, 3 shown as
// error.bml instead, 4 a picture that could not be written (its reason the report).
[[noreturn]] void draw_in_child(ReaderSession& session, int picturesFd, WebPage& page, int reportFd,
                                const std::string& archive)
{
    alarm(kChildSeconds);
    // A stop of the run ends the drawing at once.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    // Children drawing side by side each read the archive through a file of their own: a
    // shared one would share its position too.
    if (!disk_reopen_checked(archive.c_str(), nullptr)) {
        write_all(reportFd, "the archive cannot be read again");
        _exit(4);
    }
    nav_open(session.reader(), page.name.c_str(), 1);
    NavEntry* entry = nav_current(session.reader().nav);
    if (!entry || !entry->document ||
        (std::strcmp(entry->path, kNavErrorDocument) == 0 && page.name != kNavErrorDocument))
        _exit(3);
    bool cut = false;
    std::string why;
    int status = draw_frames(session, picturesFd, page, &cut, &why);
    if (status == 4) write_all(reportFd, why);
    if (status != 0) _exit(status);
    _exit(write_all(reportFd, serialise(page, cut)) ? 0 : 4);
}

std::string why_child_failed(int status)
{
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
        case 1:
            return "the reader stopped on it";
        case 3:
            return "the reader cannot open it";
        case 4:
            return "its pictures could not be written";
        case kPastFrames:
            return "it has more than " + std::to_string(budgetFrames) + " screens (--max-frames)";
        case kPastBytes:
            return "its pictures take the site past its size limit (--max-size)";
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
    for (Job& job : jobs_) {
        kill(job.pid, SIGKILL);
        close(job.fd);
        while (waitpid(job.pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
}

bool WebDrawPool::start(std::size_t index, const WebPage& page, std::string* why)
{
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        *why = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        *why = std::string("no child process: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    if (child == 0) {
        close(channel[0]);
        // The other children's pipes stay with the parent.
        for (const Job& job : jobs_) close(job.fd);
        WebPage mine = page;
        draw_in_child(session_, picturesFd_, mine, channel[1], archive_);
    }
    close(channel[1]);
    Job job;
    job.pid = child;
    job.fd = channel[0];
    job.index = index;
    job.name = page.name;
    job.stem = page.stem;
    jobs_.push_back(std::move(job));
    return true;
}

WebDrawPool::Done WebDrawPool::wait()
{
    std::vector<pollfd> ready(jobs_.size());
    char buffer[65536];
    while (true) {
        for (std::size_t i = 0; i < jobs_.size(); ++i) ready[i] = pollfd{jobs_[i].fd, POLLIN, 0};
        if (poll(ready.data(), ready.size(), 250) <= 0) {
            // A stop request of the run ends the children at once.
            if (stop_requested())
                for (const Job& job : jobs_) kill(job.pid, SIGKILL);
            continue;
        }
        for (std::size_t i = 0; i < jobs_.size(); ++i) {
            if (!ready[i].revents) continue;
            ssize_t n = read(jobs_[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                jobs_[i].report.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            Job job = std::move(jobs_[i]);
            jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
            return finish(job);
        }
    }
}

WebDrawPool::Done WebDrawPool::finish(Job& job)
{
    close(job.fd);
    int status = 0;
    while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {}
    Done done;
    done.index = job.index;
    done.page.name = job.name;
    done.page.stem = job.stem;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        done.why = why_child_failed(status);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4 && !job.report.empty()) done.why += " (" + job.report + ")";
        done.pastBudget =
            WIFEXITED(status) && (WEXITSTATUS(status) == kPastFrames || WEXITSTATUS(status) == kPastBytes);
        return done;
    }
    bool cut = false;
    if (!parse_report(job.report, done.page, &cut)) {
        done.page = WebPage{};
        done.page.name = job.name;
        done.page.stem = job.stem;
        done.why = "drawing it gave an incomplete report";
        return done;
    }
    done.page.drawn = true;
    done.report = std::move(job.report);
    return done;
}

bool web_parse_report(const std::string& report, WebPage& page)
{
    bool cut = false;
    return parse_report(report, page, &cut);
}
