// web_site.cpp -- an issue as a static site: its documents as the reader draws them, as HTML pages
#include "web_site.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/exit_path.h"
#include "base/stop_request.h"
#include "display/display.h"
#include "navigation/nav.h"
#include "platform/opener.h"
#include "progress.h"
#include "reader_session.h"
#include "settings/settings.h"
#include "setup/search.h"
#include "sprites/skin.h"
#include "sprites/sprite.h"
#include "terminal_text.h"
#include "vdisk/disk.h"
#include "web_draw.h"
#include "web_files.h"
#include "web_html.h"
#include "web_manifest.h"
#include "web_music.h"
#include "web_search.h"

namespace {

constexpr const char* kCommand = "wirlo-disk web";
constexpr const char* kFirstPage = "index.bml";
constexpr const char* kHelpPage = "help.bml";
constexpr const char* kMusicPage = "music.bml";
constexpr const char* kPicturesFolder = "img";
constexpr const char* kMusicFolder = "music";

// What following a target does, decided in the reader's order. "https://" counts as an address
// here whatever the reader's own list says, since a browser opens it as well as any.
enum class TargetKind { Exit, Address, Module, Document };

TargetKind target_kind(const std::string& target)
{
    if (target == kNavExitTarget) return TargetKind::Exit;
    for (const char* scheme : {"mailto:", "http://", "https://", "ftp://"})
        if (target.find(scheme) != std::string::npos) return TargetKind::Address;
    for (const char* extension : {".mo3", ".xm"})
        if (target.find(extension) != std::string::npos) return TargetKind::Module;
    return TargetKind::Document;
}

// A panel button and what it does on the web.
struct PanelButton {
    std::string name;
    int left, top, right, bottom;
};

// A module the site links, written below music/ with its rendering.
struct SiteModule {
    std::string file;  // below music/; "" when it could not be written
    HtmlTune tune;
    // Its rendering, done by a child process while the documents are drawn and taken up when
    // a page first links it.
    std::string entry, rendered, key;
    bool pending = false, kept = false;
    pid_t renderer = -1;
    int reportFd = -1;
    WebTune tune_;
};

struct Site {
    int folderFd = -1;
    int picturesFd = -1;
    int musicFd = -1;
    std::string archive;  // absolute, for opening it again
    std::string folder;   // as the user named it
    std::vector<WebPage> pages;
    std::map<int, std::size_t> pageOfMember;
    std::set<std::string> stems;
    std::vector<std::map<std::string, std::string>> anchorIds;  // per page: "#name" -> id
    std::map<int, SiteModule> modules;                          // member -> its files
    std::set<std::string> moduleNames;
    std::set<std::string> said;
    std::vector<PanelButton> panel;
    int pictures = 0;
    int tunes = 0;           // modules rendered
    double tuneSeconds = 0;  // their length
    std::string lang;
    bool failed = false;  // a file of the site could not be written
    // What this run wrote (the open folder and the name in it) and the bytes it takes; all of
    // it is removed again when the run ends without a whole site.
    std::vector<std::pair<int*, std::string>> written;
    long long bytes = 0;
    long long maxBytes = 0;
    bool complete = false;
    bool overBudget = false;
    bool madeFolder = false, madePictures = false, madeMusic = false;
    std::string scratch;     // the empty folder the export runs in
    pid_t owner = 0;         // the process that cleans up (not a drawing child)
    int startFd = AT_FDCWD;  // the current folder the run started in, where site.folder is
    Progress* progress = nullptr;
    // The manifest an earlier export left in the folder, and the one this run writes.
    WebManifest before, after;
    std::string inputs;                 // the key of what every document's drawing reads
    std::vector<std::string> pageKeys;  // per page: the key of its drawing's inputs
    std::vector<bool> pageReused;       // per page: its pictures kept from an earlier export
    int reused = 0;
    int workers = 1;  // processes drawing at once; one draws (and renders) in this process only
};

Site site;

// Says message about page once; nothing for an unnamed page (a lookup of the keys' pages).
void report(const std::string& page, const std::string& message)
{
    if (page.empty()) return;
    std::string line = std::string(kCommand) + ": " + web_text(page) + ": " + message;
    if (!site.said.insert(line).second) return;
    if (site.progress) site.progress->clear();
    std::fprintf(stderr, "%s\n", terminal_text(line).c_str());
}

// ---- what the run writes ----

// Removes a file of this run from a folder, and a folder this run made once it is empty.
void remove_written()
{
    for (auto it = site.written.rbegin(); it != site.written.rend(); ++it)
        if (*it->first >= 0) unlinkat(*it->first, it->second.c_str(), 0);
    site.written.clear();
    if (site.madeMusic && site.folderFd >= 0) unlinkat(site.folderFd, kMusicFolder, AT_REMOVEDIR);
    if (site.madePictures && site.folderFd >= 0) unlinkat(site.folderFd, kPicturesFolder, AT_REMOVEDIR);
    if (site.madeFolder) unlinkat(site.startFd, site.folder.c_str(), AT_REMOVEDIR);
}

// The last step of every way out: a normal end, a stop, the reader's fatal error.
void leave_site()
{
    if (getpid() != site.owner) return;
    if (!site.complete) remove_written();
    if (!site.scratch.empty() && chdir("/") == 0) rmdir(site.scratch.c_str());
    site.scratch.clear();
    if (site.startFd >= 0) close(site.startFd);
    site.startFd = AT_FDCWD;
}

// Whether name is one of the pictures of stem: "<stem>-N.png" or its animation "<stem>-N-aK.webp".
bool page_picture(const std::string& name, const std::string& stem)
{
    auto digits = [&name](std::size_t at) {
        std::size_t end = at;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
        return end;
    };
    const std::string start = stem + "-";
    if (name.compare(0, start.size(), start) != 0) return false;
    std::size_t at = digits(start.size());
    if (at == start.size()) return false;
    if (name.compare(at, std::string::npos, ".png") == 0) return true;
    if (name.compare(at, 2, "-a") != 0) return false;
    std::size_t end = digits(at + 2);
    return end > at + 2 && name.compare(end, std::string::npos, ".webp") == 0;
}

// The pictures a page not drawn may have left, and their temporaries (".NAME.partPID").
void remove_page_pictures(const std::string& stem)
{
    int fd = dup(site.picturesFd);
    DIR* folder = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!folder) {
        if (fd >= 0) close(fd);
        return;
    }
    std::vector<std::string> names;
    for (const dirent* e = readdir(folder); e; e = readdir(folder)) {
        std::string name = e->d_name, picture = name;
        if (name[0] == '.') {
            std::size_t part = name.rfind(".part");
            if (part == std::string::npos) continue;
            picture = name.substr(1, part - 1);
        }
        if (page_picture(picture, stem)) names.push_back(name);
    }
    closedir(folder);
    for (const std::string& name : names) unlinkat(site.picturesFd, name.c_str(), 0);
}

// Counts a file written into the folder *fd; false, said once naming what it belongs to, when
// the site passes its size limit.
bool count_written(int* fd, const std::string& name, const std::string& of, bool wrote = true)
{
    if (wrote) site.written.emplace_back(fd, name);
    struct stat st {};
    if (fstatat(*fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) site.bytes += st.st_size;
    if (site.bytes <= site.maxBytes) return true;
    std::fprintf(stderr, "%s: %s: the site passes its size limit of %lld MiB (--max-size); nothing written\n", kCommand,
                 terminal_text(web_text(of)).c_str(), site.maxBytes >> 20);
    return false;
}

// ---- what an earlier export left ----

std::string read_manifest()
{
    int fd = openat(site.folderFd, kWebManifestFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    struct stat st {};
    // A manifest past this is none this program wrote.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (64LL << 20)) {
        text.resize(static_cast<std::size_t>(st.st_size));
        ssize_t n = pread(fd, text.data(), text.size(), 0);
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    close(fd);
    return text;
}

// What every drawing may read besides its own document: the program, the options, the
// archive's directory (lookups go by the first name that begins alike) and every member that
// is no document page (skins, pictures, fonts, modules, the hidden document).
std::string inputs_key(const WebOptions& options)
{
    WebHash h;
    h.field(WIRLO_VERSION);
    h.field(web_hash_file(AT_FDCWD, "/proc/self/exe", true));
    h.field(std::to_string(options.twoColumns) + " " + std::to_string(options.skin) + " " +
            std::to_string(options.maxFrames));
    std::string bytes;
    for (int i = 0; i < disk_entry_count(); ++i) {
        std::string name = disk_entry_name(i);
        h.field(name);
        if (name.find(".bml") != std::string::npos) continue;
        bytes.assign(disk_entry_size(i), '\0');
        h.field(bytes.empty() || disk_read_entry(i, bytes.data()) ? bytes : std::string("unreadable"));
    }
    return h.hex();
}

// The key of page's drawing: the inputs of all, its name and file stem, its member.
std::string page_key(const WebPage& page)
{
    WebHash h;
    h.field(site.inputs);
    h.field(page.name);
    h.field(page.stem);
    int member = disk_find(page.name.c_str());
    std::string bytes(disk_entry_size(member), '\0');
    h.field(member < 0                                               ? std::string("none")
            : bytes.empty() || disk_read_entry(member, bytes.data()) ? bytes
                                                                     : "unreadable");
    return h.hex();
}

// The page as an earlier export drew it, when its inputs are the same and its pictures are
// still in the folder as that export wrote them.
bool drawn_before(const WebPage& page, const std::string& key, WebDrawPool::Done* done)
{
    auto known = site.before.drawings.find(page.stem);
    if (known == site.before.drawings.end() || known->second.key != key) return false;
    WebPage drawn;
    drawn.name = page.name;
    drawn.stem = page.stem;
    if (!web_parse_report(known->second.report, drawn)) return false;
    for (const WebFrame& frame : drawn.frames) {
        std::vector<std::string> files = {frame.picture};
        for (const WebAnimation& a : frame.animations) files.push_back(a.file);
        for (const std::string& file : files) {
            auto hash = site.before.files.find(std::string(kPicturesFolder) + "/" + file);
            if (!page_picture(file, page.stem) || hash == site.before.files.end() ||
                web_hash_file(site.picturesFd, file) != hash->second)
                return false;
        }
    }
    drawn.drawn = true;
    done->page = std::move(drawn);
    done->report = known->second.report;
    return true;
}

// Files an earlier export wrote that this one did not: removed, each only while it still
// holds what that export wrote into it.
void remove_stale_files()
{
    for (const auto& [path, hash] : site.before.files) {
        if (site.after.files.count(path)) continue;
        std::size_t slash = path.find('/');
        std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || name == kWebManifestFile) continue;
        if (!folder.empty() && folder != kPicturesFolder && folder != kMusicFolder) continue;
        int fd = folder.empty()
                     ? dup(site.folderFd)
                     : openat(site.folderFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (web_hash_file(fd, name) == hash) unlinkat(fd, name.c_str(), 0);
        close(fd);
    }
}

// Writes bytes as name into the folder *fd unless it holds them already, so a file that did
// not change keeps its time and inode; *wrote says which. Recorded in the manifest as path.
bool put_file(int fd, const std::string& path, const std::string& name, const std::string& bytes, bool* wrote,
              std::string* error)
{
    const std::string hash = web_hash(bytes);
    *wrote = web_hash_file(fd, name) != hash;
    if (*wrote && !web_write_text(fd, name, bytes, error)) return false;
    site.after.files[path] = hash;
    return true;
}

// ---- documents ----

std::string unique_stem(const std::string& wanted)
{
    std::string stem = wanted;
    for (int n = 2; site.stems.count(stem); ++n) stem = wanted + "-" + std::to_string(n);
    site.stems.insert(stem);
    return stem;
}

// The page of the member the reader opens for name; -1 when there is none (yet).
long page_index(const std::string& name)
{
    auto known = site.pageOfMember.find(disk_find(name.c_str()));
    return known == site.pageOfMember.end() ? -1 : static_cast<long>(known->second);
}

// The same, the page added (to be drawn) when new, with stem as its file name when given; -1
// when no member answers the name.
long page_for(const std::string& name, const char* stem = nullptr)
{
    int member = disk_find(name.c_str());
    if (member < 0) return -1;
    long known = page_index(name);
    if (known >= 0) return known;
    WebPage page;
    page.name = disk_entry_name(member);
    page.stem = stem ? stem : unique_stem(web_file_stem(page.name));
    site.pages.push_back(std::move(page));
    site.pageOfMember[member] = site.pages.size() - 1;
    return static_cast<long>(site.pages.size() - 1);
}

void split_target(const std::string& target, std::string* name, std::string* anchor)
{
    std::size_t hash = target.find('#');
    *name = target.substr(0, hash);
    *anchor = hash == std::string::npos ? "" : target.substr(hash);
}

// The documents drawn page `index` links to join the site (which may move the pages, so the
// names are taken first).
void find_linked_pages(std::size_t index)
{
    std::vector<std::string> names;
    for (const WebFrame& frame : site.pages[index].frames)
        for (const WebLink& link : frame.links) {
            if (target_kind(link.target) != TargetKind::Document) continue;
            std::string name, anchor;
            split_target(link.target, &name, &anchor);
            if (!name.empty()) names.push_back(name);
        }
    for (const std::string& name : names) page_for(name);
}

void collect_panel(const Display* d)
{
    for (const Sprite* s = d->spriteHead; s; s = s->next) {
        if (s->kind != kSpriteButton || !s->visible || s->level >= 255) continue;
        int w = s->frameWidth[0], h = s->frameHeight[0];
        if (w <= 0 || h <= 0) continue;
        site.panel.push_back(PanelButton{s->name, s->x, s->y, s->x + w, s->y + h});
    }
}

// Every document the reader can reach without a link of the pages: the first page, the error
// page it shows for a missing one, the pages of the H and M keys and the panel, every page the
// search dialog can list, and the hidden one.
void add_start_pages()
{
    site.stems.insert("index");
    page_for(kFirstPage, "index");
    for (const char* name : {kNavErrorDocument, kHelpPage, kMusicPage}) page_for(name);
    for (int i = 0; i < disk_entry_count(); ++i) {
        std::string entry = disk_entry_name(i);
        if (entry.find(".bml") != std::string::npos && target_kind(entry) == TargetKind::Document) page_for(entry);
    }
    page_for(kSearchHiddenDocument);
}

const SiteModule* module_of(const std::string& from, const std::string& target, bool finish);

// The modules page links and the panel's, written and their renderings started in the order
// the page's frames link them, while the next documents are drawn.
void start_modules(const WebPage& page)
{
    for (const WebFrame& frame : page.frames) {
        for (const WebLink& link : frame.links)
            if (target_kind(link.target) == TargetKind::Module) module_of(page.name, link.target, false);
        for (const PanelButton& b : site.panel)
            if (b.name.size() == 7 && b.name.compare(0, 6, "music0") == 0 && b.name[6] >= '1' && b.name[6] <= '8') {
                std::string file = skin_music_file(b.name[6] - '0');
                if (!file.empty()) module_of("the panel", file, false);
            }
    }
}

// Workers when -j does not say: the cores this process may run on.
int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::clamp(CPU_COUNT(&set), 1, kWebMaxJobs);
}

// Draws every page, the ones found on the way included, up to site.workers at once. Pages are
// taken up in the order they were found, whichever worker ends first, so the site, its file
// names and its reports are the same for any number of workers. false when the archive cannot
// be read again after a page, a page passes the budget or a stop is requested.
bool draw_pages(ReaderSession& session, const WebOptions& options)
{
    Progress& progress = *site.progress;
    std::vector<std::optional<WebDrawPool::Done>> finished;
    std::size_t next = 0, taken = 0;
    bool ok = true;
    {
        WebDrawPool pool(session, site.picturesFd, site.archive, site.workers);
        while (taken < site.pages.size() && !stop_requested()) {
            finished.resize(site.pages.size());
            while (pool.idle() && next < site.pages.size()) {
                site.pageKeys.resize(site.pages.size());
                site.pageReused.resize(site.pages.size());
                site.pageKeys[next] = page_key(site.pages[next]);
                WebDrawPool::Done before;
                before.index = next;
                if (drawn_before(site.pages[next], site.pageKeys[next], &before)) {
                    site.pageReused[next] = true;
                    ++site.reused;
                    finished[next] = std::move(before);
                    ++next;
                    continue;
                }
                std::string why;
                web_draw_set_budget(options.maxFrames, site.maxBytes - site.bytes);
                if (!pool.start(next, site.pages[next], &why)) {
                    WebDrawPool::Done failed;
                    failed.index = next;
                    failed.page.name = site.pages[next].name;
                    failed.page.stem = site.pages[next].stem;
                    failed.why = why;
                    finished[next] = std::move(failed);
                }
                ++next;
            }
            if (!finished[taken]) {
                WebDrawPool::Done done = pool.wait();
                std::size_t index = done.index;
                finished[index] = std::move(done);
                continue;
            }
            WebDrawPool::Done done = std::move(*finished[taken]);
            finished[taken].reset();
            WebPage& page = site.pages[taken];
            ++taken;
            page = std::move(done.page);
            // Pictures are kept only of a page drawn whole.
            if (!page.drawn) remove_page_pictures(page.stem);
            // The parent reads the archive again later (the modules); a fresh file keeps its
            // reads where they belong.
            const char* reason = nullptr;
            if (!disk_open_checked(site.archive.c_str(), &reason)) {
                progress.clear();
                std::fprintf(stderr, "%s: %s cannot be read again: %s\n", kCommand, terminal_text(site.archive).c_str(),
                             reason ? reason : "not an archive");
                ok = false;
                break;
            }
            if (done.pastBudget) {
                progress.clear();
                std::fprintf(stderr, "%s: %s: %s; nothing written\n", kCommand,
                             terminal_text(web_text(page.name)).c_str(), done.why.c_str());
                ok = false;
                break;
            }
            if (!page.drawn) {
                progress.clear();
                report(page.name, done.why + "; links to it open " + kNavErrorDocument + " instead, as in the reader");
            } else {
                const bool wrote = !site.pageReused[taken - 1];
                for (const WebFrame& frame : page.frames) {
                    std::vector<std::string> files = {frame.picture};
                    for (const WebAnimation& a : frame.animations) files.push_back(a.file);
                    for (const std::string& file : files) {
                        ok = ok && count_written(&site.picturesFd, file, page.name, wrote);
                        const std::string path = std::string(kPicturesFolder) + "/" + file;
                        site.after.files[path] = wrote ? web_hash_file(site.picturesFd, file) : site.before.files[path];
                    }
                }
                if (!ok) break;
                site.after.drawings[page.stem] = WebManifest::Drawing{site.pageKeys[taken - 1], done.report};
                site.pictures += static_cast<int>(page.frames.size());
                find_linked_pages(taken - 1);
                start_modules(page);
                if (site.overBudget) {
                    ok = false;
                    break;
                }
            }
            progress.show(std::to_string(taken) + "/" + std::to_string(site.pages.size()) + " documents, " +
                          std::to_string(site.pictures) +
                          " pictures: " + (taken < site.pages.size() ? site.pages[taken].name : page.name));
        }
    }
    // The pool is closed, its children ended: what a page taken up by none left goes (a page
    // kept from an earlier export keeps its pictures).
    for (std::size_t i = taken; i < next; ++i)
        if (!site.pageReused[i]) remove_page_pictures(site.pages[i].stem);
    progress.clear();
    if (!ok) return false;
    if (!stop_requested()) return true;
    std::fprintf(stderr, "%s: stopped; nothing written\n", kCommand);
    return false;
}

// ---- links ----

// The drawn page the reader shows for name, or null.
const WebPage* drawn_page(const char* name)
{
    long index = page_index(name);
    if (index < 0) return nullptr;
    const WebPage& page = site.pages[static_cast<std::size_t>(index)];
    return page.drawn ? &page : nullptr;
}

const WebPage* error_page()
{
    return drawn_page(kNavErrorDocument);
}

std::size_t index_of(const WebPage& page)
{
    return static_cast<std::size_t>(&page - site.pages.data());
}

std::string page_file(const WebPage& page)
{
    return page.stem + ".html";
}

std::string module_file_name(const std::string& entry)
{
    std::size_t dot = entry.rfind('.');
    std::string extension = dot == std::string::npos ? "" : web_file_stem(entry.substr(dot + 1));
    std::string stem = web_file_stem(entry), name = stem + "." + extension;
    for (int n = 2; site.moduleNames.count(name); ++n) name = stem + "-" + std::to_string(n) + "." + extension;
    site.moduleNames.insert(name);
    return name;
}

// The rendering's file name beside the module's, unique among them.
std::string rendered_file_name(const std::string& moduleFile)
{
    return module_file_name(moduleFile.substr(0, moduleFile.rfind('.')) + ".opus");
}

// Starts rendering the module written as m.file below music/ into its Ogg Opus file in a child
// process, unless an earlier export rendered it from the same module by the same program.
void start_render(const std::string& entry, const std::string& bytes, SiteModule& m)
{
    m.entry = entry;
    m.rendered = rendered_file_name(m.file);
    m.pending = true;
    WebHash key;
    key.field(site.inputs);
    key.field(entry);
    key.field(m.rendered);
    key.field(bytes);
    m.key = key.hex();
    const std::string path = std::string(kMusicFolder) + "/" + m.rendered;
    auto known = site.before.renderings.find(m.rendered);
    auto hash = site.before.files.find(path);
    m.kept = known != site.before.renderings.end() && known->second.key == m.key && hash != site.before.files.end() &&
             web_hash_file(site.musicFd, m.rendered) == hash->second;
    if (m.kept) {
        m.tune_.rendered = true;
        m.tune_.seconds = known->second.seconds;
        m.tune_.faded = known->second.faded;
        m.tune_.cut = known->second.cut;
        return;
    }
    int channel[2];
    if (site.workers > 1 && pipe2(channel, O_CLOEXEC) == 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        m.renderer = fork();
        if (m.renderer == 0) {
            signal(SIGTERM, SIG_DFL);
            signal(SIGINT, SIG_DFL);
            close(channel[0]);
            std::string error;
            WebTune tune = web_render_tune(site.musicFd, m.rendered, web_text(entry), bytes, &error);
            char head[96];
            std::snprintf(head, sizeof head, "%d %d %d %d %.17g\n", tune.rendered, tune.written, tune.faded, tune.cut,
                          tune.seconds);
            std::string out = head + error;
            for (std::size_t done = 0; done < out.size();) {
                ssize_t n = write(channel[1], out.data() + done, out.size() - done);
                if (n <= 0 && errno != EINTR) break;
                if (n > 0) done += static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        close(channel[1]);
        if (m.renderer > 0) {
            m.reportFd = channel[0];
            return;
        }
        close(channel[0]);
    }
    // No child: rendered here.
    std::string error;
    m.tune_ = web_render_tune(site.musicFd, m.rendered, web_text(entry), bytes, &error);
}

// What the child rendering m found; *error its reason when the file could not be written.
void await_render(SiteModule& m, std::string* error)
{
    if (m.renderer <= 0) return;
    std::string report;
    char buffer[4096];
    while (true) {
        ssize_t n = read(m.reportFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(m.reportFd);
    m.reportFd = -1;
    int status = 0;
    while (waitpid(m.renderer, &status, 0) < 0 && errno == EINTR) {}
    // A child ended by a stop leaves its temporary file.
    const std::string temporary = "." + m.rendered + ".part" + std::to_string(m.renderer);
    unlinkat(site.musicFd, temporary.c_str(), 0);
    m.renderer = -1;
    int rendered = 0, written = 0, faded = 0, cut = 0;
    double seconds = 0;
    std::size_t line = report.find('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line == std::string::npos ||
        std::sscanf(report.c_str(), "%d %d %d %d %lf", &rendered, &written, &faded, &cut, &seconds) != 5) {
        m.tune_.rendered = true;
        m.tune_.written = false;
        *error = "rendering it failed";
        return;
    }
    m.tune_.rendered = rendered != 0, m.tune_.written = written != 0;
    m.tune_.faded = faded != 0, m.tune_.cut = cut != 0;
    m.tune_.seconds = seconds;
    *error = report.substr(line + 1);
}

// Takes up the rendering of m (reported when it cannot be had), in the order the pages link
// the modules, so names and numbers do not depend on which child ends first.
void finish_render(SiteModule& m)
{
    if (!m.pending) return;
    m.pending = false;
    std::string error;
    if (m.renderer > 0) site.progress->show("music: " + m.entry);
    await_render(m, &error);
    const std::string& entry = m.entry;
    const WebTune& tune = m.tune_;
    const std::string path = std::string(kMusicFolder) + "/" + m.rendered;
    int seconds = static_cast<int>(std::lround(tune.seconds));
    m.tune.label = web_text(entry);
    if (!tune.rendered) {
        report(entry, "libopenmpt cannot play it; left as a download only");
        return;
    }
    if (!tune.written) {
        report(entry, "its rendering could not be written: " + error);
        site.failed = true;
        return;
    }
    if (!count_written(&site.musicFd, m.rendered, entry, !m.kept)) site.overBudget = true;
    site.after.renderings[m.rendered] = WebManifest::Rendering{m.key, m.rendered, tune.seconds, tune.faded, tune.cut};
    site.after.files[path] = m.kept ? site.before.files[path] : web_hash_file(site.musicFd, m.rendered);
    if (tune.cut) report(entry, "plays longer than 20 minutes; its rendering is cut there");
    m.tune.id = "tune-" + std::to_string(site.tunes++);
    m.tune.rendered = std::string(kMusicFolder) + "/" + m.rendered;
    m.tune.label +=
        " (" + std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) + ")";
    site.tuneSeconds += tune.seconds;
}

// Every rendering still running is waited for; on a way out without a whole site, what they
// wrote goes with the rest.
void settle_renders()
{
    for (auto& [member, m] : site.modules) {
        if (m.renderer <= 0) {
            // Rendered here (one worker) and not taken up yet: written all the same.
            if (m.pending && !m.kept && m.tune_.written && m.tune_.rendered)
                site.written.emplace_back(&site.musicFd, m.rendered);
            continue;
        }
        std::string error;
        await_render(m, &error);
        if (m.tune_.written && m.tune_.rendered) site.written.emplace_back(&site.musicFd, m.rendered);
    }
}

// The module's member written below music/ once, with its rendering; null (reported) when it cannot be.
const SiteModule* module_of(const std::string& from, const std::string& target, bool finish = true)
{
    int member = disk_find(target.c_str());
    if (member < 0) {
        report(from, "the link to the module '" + target + "' names no member; left out");
        return nullptr;
    }
    auto known = site.modules.find(member);
    if (known != site.modules.end()) {
        if (finish) finish_render(known->second);
        return known->second.file.empty() ? nullptr : &known->second;
    }
    SiteModule& m = site.modules[member];
    std::string error, file = module_file_name(disk_entry_name(member));
    std::string bytes(disk_entry_size(member), '\0');
    if (site.musicFd < 0) {
        struct stat st {};
        site.madeMusic = fstatat(site.folderFd, kMusicFolder, &st, AT_SYMLINK_NOFOLLOW) != 0;
        site.musicFd = web_open_subfolder(site.folderFd, kMusicFolder, &error);
    }
    bool wrote = false;
    bool written = site.musicFd >= 0 && (bytes.empty() || disk_read_entry(member, bytes.data())) &&
                   put_file(site.musicFd, std::string(kMusicFolder) + "/" + file, file, bytes, &wrote, &error);
    if (written && !count_written(&site.musicFd, file, target, wrote)) site.overBudget = true;
    if (!written) {
        report(from, "the module '" + target + "' could not be written: " + error);
        site.failed = true;
        return nullptr;
    }
    m.file = file;
    m.tune.module = std::string(kMusicFolder) + "/" + file;
    start_render(disk_entry_name(member), bytes, m);
    if (finish) finish_render(m);
    return &m;
}

// A link to the module: its rendering, played by the page's <audio> element, or the module as a
// download when there is none; the module joins the page's tunes. false when it is left out.
bool module_link(const std::string& from, const std::string& target, HtmlLink* link, std::vector<HtmlTune>* tunes)
{
    const SiteModule* m = module_of(from, target);
    if (!m) return false;
    if (std::none_of(tunes->begin(), tunes->end(), [m](const HtmlTune& t) { return t.module == m->tune.module; }))
        tunes->push_back(m->tune);
    link->download = m->tune.rendered.empty();
    link->href = link->download ? m->tune.module : m->tune.rendered;
    link->tune = m->tune.id;
    return true;
}

// Where a document target leads from page `from` showing frame `frame`; "" when the reader
// would do nothing with it or show no page. Findings are reported as about fromName.
std::string document_href(const WebPage* from, const std::string& fromName, std::size_t frame,
                          const std::string& target)
{
    std::string name, anchor;
    split_target(target, &name, &anchor);
    long index = name.empty() ? (from ? static_cast<long>(index_of(*from)) : -1) : page_index(name);
    const WebPage* page = index >= 0 ? &site.pages[static_cast<std::size_t>(index)] : nullptr;
    if (!page || !page->drawn) {
        const WebPage* error = error_page();
        std::string why = page ? "cannot be drawn" : "names no member";
        if (!error) {
            report(fromName, "the link to '" + target + "' " + why + ", nor can " + kNavErrorDocument + "; left out");
            return "";
        }
        report(fromName, "the link to '" + target + "' " + why + "; it opens " + kNavErrorDocument);
        return page_file(*error);
    }
    const auto& ids = site.anchorIds[static_cast<std::size_t>(index)];
    auto section = anchor.empty() ? ids.end() : ids.find(anchor);
    if (page == from) {
        // The page shown: only a section moves it.
        if (section != ids.end()) return "#" + section->second;
        if (anchor.empty()) return "#f" + std::to_string(frame);
        report(fromName, "the link to '" + target + "' has no SECTION; left out, as the reader does nothing");
        return "";
    }
    if (!anchor.empty() && section == ids.end())
        report(fromName, "the link to '" + target + "' has no SECTION; it opens the page at its start");
    return page_file(*page) + (section != ids.end() ? "#" + section->second : "");
}

std::string target_href(const WebPage& from, std::size_t frame, const std::string& target)
{
    const std::string& fromName = from.name;
    switch (target_kind(target)) {
    case TargetKind::Exit:
        return "index.html";
    case TargetKind::Address:
        if (platform_external_allowed(target.c_str())) return web_url(target);
        report(fromName, "the link to '" + target + "' is not a plain mail, web or ftp address; left out");
        return "";
    case TargetKind::Module:
        return "";  // module_link
    case TargetKind::Document:
        break;
    }
    return document_href(&from, fromName, frame, target);
}

// The panel's buttons in frame i of n: the arrows turn spreads or screenfuls, MENU and EXIT go
// to the first page, MUZA and HELP open their pages, the numbered buttons play their modules.
void add_panel_links(const WebPage& page, std::size_t i, std::vector<HtmlLink>& links, std::vector<HtmlTune>* tunes)
{
    const std::size_t n = page.frames.size();
    for (const PanelButton& b : site.panel) {
        HtmlLink l;
        l.left = b.left, l.top = b.top, l.right = b.right, l.bottom = b.bottom;
        if ((b.name == "left" || b.name == "up") && i > 0) {
            l.href = "#f" + std::to_string(i - 1), l.text = "previous";
        } else if ((b.name == "right" || b.name == "down") && i + 1 < n) {
            l.href = "#f" + std::to_string(i + 1), l.text = "next";
        } else if (b.name == "menu" || b.name == "exit") {
            l.href = "index.html", l.text = b.name == "menu" ? "contents" : "exit";
        } else if (b.name == "music" || b.name == "help") {
            l.href = document_href(nullptr, "the panel", i, b.name == "music" ? kMusicPage : kHelpPage);
            l.text = b.name;
        } else if (b.name.size() == 7 && b.name.compare(0, 6, "music0") == 0 && b.name[6] >= '1' && b.name[6] <= '8') {
            std::string file = skin_music_file(b.name[6] - '0');
            if (!file.empty() && module_link("the panel", file, &l, tunes)) l.text = "play " + web_text(file);
        }
        if (l.href.empty()) continue;
        l.title = l.text;
        links.push_back(std::move(l));
    }
}

// ---- writing ----

void assign_anchor_ids()
{
    site.anchorIds.assign(site.pages.size(), {});
    for (std::size_t p = 0; p < site.pages.size(); ++p) {
        std::set<std::string> used;
        for (const WebAnchor& a : site.pages[p].anchors) {
            std::string id = web_section_id(a.name), wanted = id;
            for (int n = 2; used.count(id); ++n) id = wanted + "-" + std::to_string(n);
            used.insert(id);
            site.anchorIds[p][a.name] = id;
        }
    }
}

HtmlPage html_for(const WebPage& page)
{
    HtmlPage html;
    html.name = web_text(page.name);
    html.title = web_text(page.title.empty() ? page.name : page.title);
    html.text = web_text(page.text);
    html.help = document_href(nullptr, "", 0, kHelpPage);
    html.music = document_href(nullptr, "", 0, kMusicPage);
    html.lang = site.lang;
    const auto& ids = site.anchorIds[index_of(page)];
    for (std::size_t i = 0; i < page.frames.size(); ++i) {
        const WebFrame& f = page.frames[i];
        HtmlFrame frame;
        frame.id = "f" + std::to_string(i);
        frame.picture = std::string(kPicturesFolder) + "/" + f.picture;
        frame.spread = f.spread;
        frame.scroll = f.scroll;
        for (const WebAnimation& a : f.animations)
            frame.animations.push_back(HtmlAnimation{a.left, a.top, a.right, a.bottom,
                                                     std::string(kPicturesFolder) + "/" + a.file,
                                                     web_text(a.description)});
        for (const WebAnchor& a : page.anchors)
            if (a.frame == static_cast<int>(i)) frame.anchorIds.push_back(ids.at(a.name));
        for (const WebLink& link : f.links) {
            HtmlLink l;
            l.left = link.left, l.top = link.top, l.right = link.right, l.bottom = link.bottom;
            if (target_kind(link.target) == TargetKind::Module) {
                if (!module_link(page.name, link.target, &l, &html.tunes)) continue;
            } else {
                l.href = target_href(page, i, link.target);
            }
            if (l.href.empty()) continue;
            l.title = web_text(link.description);
            l.text = web_text(!link.text.empty()          ? link.text
                              : !link.description.empty() ? link.description
                                                          : link.target);
            frame.links.push_back(std::move(l));
        }
        add_panel_links(page, i, frame.links, &html.tunes);
        html.frames.push_back(std::move(frame));
    }
    return html;
}

// Writes a file of the site's folder for document `of`; false when it could not be written.
bool write_site_file(const std::string& name, const std::string& bytes, const std::string& of)
{
    std::string error;
    bool wrote = false;
    if (put_file(site.folderFd, name, name, bytes, &wrote, &error)) {
        if (!count_written(&site.folderFd, name, of, wrote)) site.overBudget = true;
        return true;
    }
    std::fprintf(stderr, "%s: %s\n", kCommand, terminal_text(error).c_str());
    site.failed = true;
    return false;
}

std::string search_index()
{
    std::vector<WebSearchPage> pages;
    for (int i = 0; i < disk_entry_count(); ++i) {
        std::string entry = disk_entry_name(i);
        if (entry.find(".bml") == std::string::npos || target_kind(entry) != TargetKind::Document) continue;
        std::string href = document_href(nullptr, "", 0, entry);
        if (!href.empty()) pages.push_back(WebSearchPage{entry, href});
    }
    std::string hidden =
        disk_find(kSearchHiddenDocument) >= 0 ? document_href(nullptr, "", 0, kSearchHiddenDocument) : "";
    return web_search_index(pages, hidden);
}

// The pages, the first one as index.html (the error page when the first cannot be shown), and
// the shared files; false when there is no first page to write.
bool write_pages()
{
    assign_anchor_ids();
    int written = 0;
    for (const WebPage& page : site.pages) {
        if (!page.drawn) continue;
        if (write_site_file(page_file(page), html_page(html_for(page)), page.name)) ++written;
        if (site.overBudget) return false;
    }
    if (!drawn_page(kFirstPage)) {
        const WebPage* error = error_page();
        if (!error) {
            std::fprintf(stderr, "%s: neither %s nor %s can be shown: no site written\n", kCommand, kFirstPage,
                         kNavErrorDocument);
            return false;
        }
        report(kFirstPage,
               std::string("cannot be shown; index.html shows ") + kNavErrorDocument + ", as the reader does");
        write_site_file("index.html", html_page(html_for(*error)), kFirstPage);
    }
    const std::pair<const char*, std::string> shared[] = {
        {"wirlo.css", kWebStyle}, {"wirlo.js", kWebScript}, {"search-index.js", search_index()}};
    for (const auto& [name, bytes] : shared) {
        write_site_file(name, bytes, name);
        if (site.overBudget) return false;
    }
    site.progress->clear();
    // What was written, not what was meant to be.
    const int total = static_cast<int>(std::lround(site.tuneSeconds));
    std::size_t modules = static_cast<std::size_t>(
        std::count_if(site.modules.begin(), site.modules.end(), [](const auto& m) { return !m.second.file.empty(); }));
    std::printf("%d page%s, %d picture%s and %zu module%s (%d rendered, %d:%02d) written into %s\n", written,
                written == 1 ? "" : "s", site.pictures, site.pictures == 1 ? "" : "s", modules, modules == 1 ? "" : "s",
                site.tunes, total / 60, total % 60, terminal_text(site.folder).c_str());
    return true;
}

// The export reads nothing but the archive: it runs in an empty folder of its own (below
// $TMPDIR or /tmp), so that no loose file beside the user's current folder can end up on a
// public site. leave_site removes it.
bool enter_scratch()
{
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/wirlo-disk-web-XXXXXX";
    if (!mkdtemp(name.data())) return false;
    site.scratch = name;
    return chdir(name.c_str()) == 0;
}

void close_folders()
{
    for (int* fd : {&site.musicFd, &site.picturesFd, &site.folderFd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

}  // namespace

int web_export(const WebOptions& options)
{
    site = Site{};
    site.owner = getpid();
    site.workers = options.jobs > 0 ? options.jobs : cores();
    site.maxBytes = options.maxBytes;
    ReaderSession session(kCommand);
    if (!session.open_archive(options.archive)) return 1;
    char absolute[PATH_MAX];
    std::string error;
    if (!realpath(options.archive, absolute)) {
        std::fprintf(stderr, "%s: cannot find %s again\n", kCommand, options.archive);
        return 1;
    }
    site.archive = absolute;
    site.folder = options.folder;
    site.lang = options.lang ? options.lang : "";
    site.startFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Every way out, the reader's fatal error and a stop included, leaves through leave_site.
    stop_signals_install();
    exit_path_push(leave_site);
    struct stat st {};
    site.madeFolder = lstat(options.folder, &st) != 0;
    site.folderFd = web_open_folder(options.folder, &error);
    if (site.folderFd >= 0) {
        site.madePictures = fstatat(site.folderFd, kPicturesFolder, &st, AT_SYMLINK_NOFOLLOW) != 0;
        site.picturesFd = web_open_subfolder(site.folderFd, kPicturesFolder, &error);
    }
    bool done = false;
    if (site.picturesFd < 0) {
        std::fprintf(stderr, "%s: %s\n", kCommand, terminal_text(error).c_str());
    } else if (!enter_scratch()) {
        std::fprintf(stderr, "%s: no scratch folder below %s\n", kCommand,
                     std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    } else {
        Display* d = session.open_display(32);
        session.load_skin_and_page_buffers(options.skin);
        settings().format = options.twoColumns;
        collect_panel(d);
        site.before.read(read_manifest());
        site.inputs = inputs_key(options);
        add_start_pages();
        Progress progress("web", 0, options.quiet);
        site.progress = &progress;
        done = draw_pages(session, options) && write_pages();
        if (done) {
            remove_stale_files();
            std::string text = site.after.text();
            bool wrote = false;
            if (!put_file(site.folderFd, kWebManifestFile, kWebManifestFile, text, &wrote, &error)) {
                std::fprintf(stderr, "%s: %s\n", kCommand, terminal_text(error).c_str());
                site.failed = true;
            }
        }
        progress.clear();
        site.progress = nullptr;
    }
    // A site written whole stays, also when a file of it failed (said above).
    settle_renders();
    site.complete = done;
    exit_path_drop(leave_site);
    leave_site();
    close_folders();
    return done && !site.failed ? 0 : 1;
}
