// reader_session.cpp -- the archive, the log, the fatal exit and a headless Display for a tool
#include "reader_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/document.h"
#include "base/exit_path.h"
#include "base/failure.h"
#include "base/log.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "effects/focus.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"
#include "platform/device_backend.h"
#include "platform/music.h"
#include "settings/settings.h"
#include "sprites/panel.h"
#include "sprites/skin.h"
#include "sprites/sprite.h"
#include "terminal_text.h"
#include "vdisk/disk.h"

namespace {

// What the fatal exit reports with: it is called from anywhere, without the session.
struct SessionState {
    const char* command = "wirlo-disk";
    std::string logPath;
};

SessionState session;

// After the exit path has closed the display, the archive and the log: the tool's own words
// and no scratch log left behind.
[[noreturn]] void report_fatal_exit(const char* message)
{
    std::fprintf(stderr, "%s: the reader stopped: %s\n", session.command, terminal_text(message).c_str());
    std::fflush(stdout);
    if (!session.logPath.empty()) unlink(session.logPath.c_str());
    _exit(1);
}

}  // namespace

void session_restart_animations(Document* doc)
{
    if (!doc) return;
    for (int i = 0; i < doc->spriteCount && i < kDocMaxSprites; ++i) {
        Sprite* s = doc->sprites[i];
        if (!s || s->kind != kSpriteAnimation) continue;
        s->frame = 0;
        s->animation.steps = 0;
        s->step = 1;
    }
}

ReaderSession::ReaderSession(const char* command) : reader_(std::make_unique<ReaderCore>())
{
    session = SessionState{};
    session.command = command;
    char name[] = "/tmp/wirlo-disk-log-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) {
        close(fd);
        session.logPath = name;
        log_open(name);
    }
    fatal_on_exit(report_fatal_exit);
}

ReaderSession::~ReaderSession()
{
    // The documents go while the display they drew into is there.
    reader_.reset();
    // The display, the archive and the log leave the way the reader's do.
    exit_path_run();
    display_set_current(nullptr);
    fatal_on_exit(nullptr);
    if (!session.logPath.empty()) unlink(session.logPath.c_str());
}

bool ReaderSession::open_archive(const char* file)
{
    const char* reason = nullptr;
    if (!disk_open_checked(file, &reason)) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", session.command, file, reason ? reason : "not an archive");
        return false;
    }
    disk_ = true;
    return true;
}

Display* ReaderSession::open_display(int bits)
{
    settings_reset();
    Settings& s = settings();
    s.music = 0;
    s.cursor = 0;
    s.pagefx = 0;
    s.covers = 0;
    s.history = 0;
    s.mode = bits == 8 ? 1 : bits == 16 ? 2 : 3;
    device_use_backend(DeviceBackend::Null);
    platform_music_use_backend(MusicBackend::Null);
    display_ = display_create(nullptr, 640, 480, bits, 1);
    display_set_current(display_);
    return display_;
}

void ReaderSession::load_skin_and_page_buffers(int skin, bool loadInfo)
{
    Display* d = display_;
    settings().panel = skin;
    skin_load(d, skin == 1 ? "panel1.sdl" : "panel.sdl");
    set_target(d, nullptr);
    display_clear_target(d);
    sprite_add_canvas(
        d, "buf01", CanvasOptions{.width = d->viewportWidth, .height = d->viewportHeight, .keyed = true, .level = 102});
    sprite_add_canvas(
        d, "buf02", CanvasOptions{.width = d->viewportWidth, .height = d->viewportHeight, .keyed = true, .level = 102});
    d->background = sprite_find(d, "tlo0");
    reader_ = std::make_unique<ReaderCore>();
    if (!loadInfo) return;
    // Its fonts and pictures stay in the sprite list for the whole run, as in the reader.
    reader_->info = doc_load("info.bml");
    Failure failure;
    page_open(reader_->info, PageLayout::HalfWidth, &failure);
    if (failure) fatal_error(d, "%s", failure.message.c_str());
}

bool ReaderSession::open_page(const char* name, Failure* failure)
{
    const bool opened = nav_open(*reader_, name, NavMode::Push, failure);
    if (failure && *failure) log_end_line();
    return opened && nav_current(reader_->nav) && nav_current(reader_->nav)->document;
}

void ReaderSession::start_over()
{
    // The pages go with their pictures; info.bml and its own stay for the run.
    Document* info = reader_->info;
    reader_->info = nullptr;
    reader_.reset();
    reader_ = std::make_unique<ReaderCore>();
    reader_->info = info;
}

void ReaderSession::draw_page_frame()
{
    PageView& view = reader_->view;
    view.mouseMode = 1;
    view.mouseX = -1;
    view.mouseY = -1;
    view.statusShown = 0;
    focus_set_active(0);
    NavEntry* entry = nav_current(reader_->nav);
    session_restart_animations(entry ? entry->document : nullptr);
    // The panel is drawn after the update, so the bar shows the reading position of this page
    // (the reader's frame shows the one before).
    view_update(view);
    view_show_reading_position(view);
    panel_draw(display_);
    view_draw(view);
}

void ReaderSession::finish_page_frame()
{
    view_after_draw(reader_->view);
}
