// startup.cpp -- the reader's spine: start-up in its fixed order, main loop, shutdown
#include "app/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/reader.h"
#include "app/startup_trace.h"
#include "base/document.h"
#include "base/exit_path.h"
#include "base/failure.h"
#include "base/log.h"
#include "base/memory.h"
#include "base/stop_request.h"
#include "display/display.h"
#include "display/pixels.h"
#include "documents/document_load.h"
#include "documents/export.h"
#include "documents/layout.h"
#include "documents/visited.h"
#include "effects/focus.h"
#include "images/image.h"
#include "navigation/nav.h"
#include "platform/device_backend.h"
#include "platform/music.h"
#include "platform/presentation.h"
#include "platform/system.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "setup/search_dialog.h"
#include "setup/setup_dialog.h"
#include "sprites/panel.h"
#include "sprites/skin.h"
#include "sprites/sprite.h"
#include "vdisk/disk.h"

namespace {

// The run the exit path closes: its steps take no argument, and a fatal error leaves through
// them from anywhere.
Reader* closingReader = nullptr;

// The archive of this run: "wirlo.res", or the file of another name the command line named.
const char* disk_name(const StartupOptions& options)
{
    return options.diskName.empty() ? kDiskName : options.diskName.c_str();
}

std::string log_path(const StartupOptions& options)
{
    return options.stateFolder.empty() ? std::string(kLogName) : options.stateFolder + "/" + kLogName;
}

// Where the stderr line sends the user: the log's absolute path, taken when it is opened (a
// failure is reported after the log is closed, by the fatal exit too, which has no run to ask).
std::string shownLogPath = "none written";

std::string absolute_path(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// Every run that ends in failure says so in one line on stderr, naming the log that says more.
void report_failure(const char* what)
{
    std::fprintf(stderr, "wirlo: %s (log: %s)\n", what, shownLogPath.c_str());
}

// A failure the user is shown in a box where there is a screen; headless, the stderr line is
// the report and nothing waits for a click.
void show_failure_box(const char* text)
{
    platform_message_box(text, "Error", kMessageBoxError | kMessageBoxNoConsole);
}

// What a fatal error leaves for the user once everything is closed: the line, then the box
// (a stop request while it shows answers it, so the line must not wait for it).
void report_fatal_error(const char* message)
{
    report_failure(message);
    show_failure_box(message);
}

// The log first, so that everything after it can be traced.
void open_log(const StartupOptions& options)
{
    const std::string path = log_path(options);
    shownLogPath = log_open(path.c_str()) ? absolute_path(path) : "none written";
    log_write("[%s] ===> %s\n", log_time_stamp(), kVersionText);
    log_write("[%s] initializing memory manager\n", log_time_stamp());
    mem_init();
    log_write("[%s] loading virtual disk '%s'\n", log_time_stamp(), disk_name(options));
}

// Why the archive could not be opened, in the words a user needs: missing, not a file,
// unreadable, or damaged with the archive check's reason.
std::string disk_failure(const char* diskName, const char* reason)
{
    std::string name = absolute_path(diskName);
    struct stat st {};
    if (stat(diskName, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return name + " was not found";
        return name + " cannot be read: " + std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) return name + " is not a regular file";
    int fd = open(diskName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return name + " cannot be read: " + std::strerror(errno);
    close(fd);
    return name + " is damaged: " + (reason ? reason : "not a Wirlo archive");
}

// Without a valid archive there is nothing to read. *missing tells a missing archive ("Disk not
// found") from one that is there but cannot be read as an issue (the box names why).
int open_virtual_disk(const char* diskName, std::string* failure, bool* missing)
{
    const char* reason = nullptr;
    if (disk_open_checked(diskName, &reason)) return 1;
    struct stat st {};
    *missing = stat(diskName, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
    *failure = disk_failure(diskName, reason);
    log_write("[%s] virtual disk '%s' wasnt found!\n", log_time_stamp(), diskName);
    return 0;
}

// "-x" writes every article before anything else is shown. A stop request ends the
// export between two articles, and then it is not done. 0 when an article could not be
// written (a full disk): the box names it instead of "Done!" (shown by the caller once the
// run has ended) and the run ends as failed.
int export_articles_if_asked(const Reader& r, std::string* failure)
{
    if (!r.exportRequested) return 1;
    platform_message_box("Wirlo will extract all articles... click ok", "Wirlo engine", kMessageBoxInfo);
    ExportReport report{};
    if (!export_all_articles(&report)) {
        *failure = report.message;
        return 0;
    }
    if (!stop_requested()) platform_message_box("Done!", "Wirlo engine", kMessageBoxInfo);
    return 1;
}

// Ends start-up through the exit path with status; a failure also gets its stderr line, and
// then its box when one is named: the log and the line are whole before anything waits.
int leave(int status, const std::string& failure = std::string(), const char* box = nullptr,
          const char* caption = "Error")
{
    exit_path_run();
    closingReader = nullptr;
    if (!failure.empty()) report_failure(failure.c_str());
    if (box) platform_message_box(box, caption, kMessageBoxError | kMessageBoxNoConsole);
    return status;
}

// SIGTERM or SIGINT before the window exists: the step under way has finished; what is open
// is closed in order and the log is written out whole.
int leave_on_stop_request()
{
    log_write("[%s] stop requested before the window was created, leaving\n", log_time_stamp());
    return leave(1, "stopped by a signal before the window was created");
}

// The first run stores the defaults before the setup dialog reads them. 1 on the first run.
int open_settings()
{
    int firstRun = settings_start();
    exit_path_push([] { settings_close(settings_store()); });
    return firstRun;
}

// The setup dialog, modal, before the window exists ("--run" skips it and runs with
// the stored settings, as its "Run" does, unless "--first-run-setup" asks for it on a first
// run). 0 when "Exit" (or closing it) ends the run with nothing more created.
int show_setup_dialog(const StartupOptions& options, int firstRun)
{
    if (options.skipSetupDialog && !(options.firstRunSetup && firstRun)) {
        settings_load(settings_store());
        return 1;
    }
    return setup_dialog_show() == kSetupGoesOn;
}

// The names opened in earlier runs colour visited links.
void load_visited_list(const StartupOptions& options)
{
    visited_set_folder(options.stateFolder.c_str());
    if (settings().history == 1) visited_load();
}

// At the end: the visited list outlives the run in "history.log".
void save_visited_list()
{
    if (settings().history == 1) visited_save();
    visited_free();
}

// The window and the video system go together, after the display made in them.
void close_window()
{
    if (closingReader) {
        platform_window_destroy(closingReader->window);
        closingReader->window = nullptr;
    }
    platform_video_quit();
}

// The borderless window centred on the desktop; the display set-up sizes it.
int create_window(Reader& r, std::string* failure)
{
    char error[256];
    if (!platform_video_init(error, sizeof error)) {
        log_write("\n[%s] ERROR: %s\n", log_time_stamp(), error);
        *failure = error;
        return 0;
    }
    exit_path_push(close_window);
    startup_trace("video-init");
    int screenWidth = 0, screenHeight = 0;
    platform_screen_size(&screenWidth, &screenHeight);
    r.window = platform_window_create(kVersionText, (screenWidth - 640) >> 1, (screenHeight - 480) >> 1, 640, 480);
    if (!r.window) {
        log_write("\n[%s] ERROR: %s\n", log_time_stamp(), "can't create the window");
        *failure = "can't create the window";
        return 0;
    }
    platform_window_show(r.window);
    log_write("[%s] creating window\n", log_time_stamp());
    return 1;
}

// The screen mode of this run: the stored one unless --window or --fullscreen chose for this
// run only. Full screen asked from the window keeps the window's 16 bits.
int screen_mode(const StartupOptions& options)
{
    int mode = settings().mode;
    if (mode < 0 || mode > 3) mode = 0;
    if (options.screen == ScreenChoice::Window) return 0;
    if (options.screen == ScreenChoice::FullScreen && mode == 0) return 2;
    return mode;
}

// The window's whole factor: "--scale" for this run, else the stored "scale". A stored value
// outside 0..8 and not "fit" (a hand-edited file) chooses as 0 does, and the log says so.
void choose_window_scale(const StartupOptions& options)
{
    int scale = options.scale >= 0 ? options.scale : settings().scale;
    if ((scale < 0 || scale > kMaxWindowScale) && scale != kScaleFit) {
        log_write("[%s] scale setting %d is not 0..%d, choosing the scale\n", log_time_stamp(), scale, kMaxWindowScale);
        scale = 0;
    }
    device_set_window_scale(scale);
}

// The Display in the mode the setup dialog chose; an unknown mode runs windowed.
int create_display(const Reader& r)
{
    static const int kModeDepth[4] = {16, 8, 16, 32};
    choose_window_scale(r.options);
    int mode = screen_mode(r.options);
    Display* display = display_create(r.window, 640, 480, kModeDepth[mode], mode != 0);
    display_set_current(display);
    return display != nullptr;
}

// The skin the "panel" setting names. Another stored value (a hand-edited file) would
// leave no skin and no viewport, and the page buffers could not be made: the first skin is
// used, for this run only, and the log says so.
void load_skin()
{
    int panel = settings().panel;
    if (panel != 0 && panel != 1) {
        log_write("[%s] panel setting %d is not 0 or 1, using 'panel.sdl'\n", log_time_stamp(), panel);
        panel = 0;
    }
    skin_load(display_current(), panel == 0 ? "panel.sdl" : "panel1.sdl");
}

// The window shows something as soon as there is something to show, rather than staying
// black until the documents, fonts and covers pictures are loaded: the panel, or, when the
// covers open the run, the black they dissolve in from. That black needs no skin, so it is
// shown before the skin is read. Drawing the panel changes no state (no button is pressed
// yet) and the loop's first frame draws it again over the same pixels.
bool first_frame_is_black()
{
    return settings().covers == 1;
}

void present_first_frame()
{
    Display* d = display_current();
    if (!first_frame_is_black()) panel_draw(d);
    display_present(d);
    startup_trace("first-present");
}

// Music stops at the end; the device is closed too, so that no audio thread outlives the run.
void stop_music()
{
    if (settings().music > 0) platform_music_stop();
    platform_music_reset();
}

// What the audio library said while the device opened, after the reader's own line.
void log_audio_library_lines()
{
    const std::string said = platform_music_take_device_log();
    for (std::size_t at = 0, end; at < said.size(); at = end + 1) {
        end = said.find('\n', at);
        if (end == std::string::npos) end = said.size();
        log_write("[%s] audio library: %s\n", log_time_stamp(), said.substr(at, end - at).c_str());
    }
}

// Music needs the library the reader was made for and a device that opens. Without the
// library the setting is saved switched off; without a device (a sound server not up yet,
// headphones unplugged) the run goes on silently and the stored choice is kept for the next.
void start_music(ReaderCore& r)
{
    Settings& s = settings();
    if (s.music > 0 && platform_music_version() != kMusicVersion) {
        s.music = 0;
        settings_save();
    }
    if (s.music > 0) {
        static const int kFrequency[4] = {0, 11025, 22050, 44100};
        int frequency = s.music <= 3 ? kFrequency[s.music] : 0;
        log_write("[%s] initializing BASS sound system ", log_time_stamp());
        const bool opened = frequency && platform_music_init(frequency);
        if (opened) log_write("at %dHz\n", frequency);
        else log_write("error!\n");
        log_audio_library_lines();
        if (!opened) {
            log_write("[%s] %s\n", log_time_stamp(), kNoAudioNotice);
            settings_music_off_for_run();
            view_flash_notice(r.view, kNoAudioNotice);
        }
    }
    if (s.music > 0) platform_music_start();
    exit_path_push(stop_music);
}

// Frames are composed in the back buffer, black to begin with.
void clear_back_buffer()
{
    set_target(display_current(), nullptr);
    display_clear_target(display_current());
}

// The reading-position bar, the two page buffers and the background.
void create_page_buffers()
{
    Display* d = display_current();
    sprite_add_canvas(
        d, "buf01", CanvasOptions{.width = d->viewportWidth, .height = d->viewportHeight, .keyed = true, .level = 102});
    sprite_add_canvas(
        d, "buf02", CanvasOptions{.width = d->viewportWidth, .height = d->viewportHeight, .keyed = true, .level = 102});
    d->background = sprite_find(d, "tlo0");
}

// The canvases the page turn captures the two pages into.
void create_snapshots()
{
    if (settings().pagefx == 1) transition_create_snapshots(display_current());
}

// The skin's animated cursor replaces the system pointer for the whole run.
void enable_custom_cursor()
{
    if (settings().cursor != 1) return;
    Display* d = display_current();
    if (sprite_find(d, "cursornormal") && sprite_find(d, "cursorlink")) {
        platform_show_cursor(0);
        return;
    }
    settings().cursor = 0;
    settings_save();
}

// The skin's start music; an empty name does nothing.
void play_start_music(ReaderCore& r)
{
    if (settings().music > 0) nav_open(r, display_current()->startMusic, NavMode::Push);
}

// "info.bml" brings its fonts and pictures into the sprite list for the whole run.
void load_info_page(ReaderCore& r)
{
    r.info = doc_load("info.bml");
    Failure failure;
    page_open(r.info, PageLayout::HalfWidth, &failure);
    reader_end_on(failure);
}

// The first page.
void open_first_page(ReaderCore& r)
{
    Failure failure;
    nav_open(r, "index.bml", NavMode::Push, &failure);
    reader_end_on(failure);
}

void free_covers_pictures()
{
    if (closingReader) covers_free_pictures(closingReader->covers);
}

// The covers' pictures in the screen's format. The backdrop is black while the
// covers run (they paint it), otherwise the skin's background; the focus plasma blends over it.
// A picture that does not load stays null and the covers draw nothing for it.
void load_covers_pictures(CoversState& covers)
{
    Display* d = display_current();
    covers.plasmaMap = load_image(kPlasmaMapName);
    covers.coverPicture = load_image(d->startCover);
    if (settings().covers == 1) {
        covers.backdrop = make_empty_image("empty", 640, 480);
    } else {
        Sprite* background = sprite_find(d, "tlo0");
        covers.backdrop = background && background->file ? load_image(background->file) : nullptr;
    }
    // At 8 bits only the cover: the dissolve never reads the black backdrop it starts from, and
    // the focus plasma does not draw at that depth.
    image_to_screen_format(d, covers.coverPicture);
    if (d->bitsPerPixel == 16) image_to_screen_format(d, covers.backdrop);
    focus_set_page_background(covers.backdrop);
    exit_path_push(free_covers_pictures);
}

// At the end the document shown goes; the others were freed when they were left.
void free_documents(ReaderCore& r)
{
    if (NavEntry* entry = nav_current(r.nav)) {
        doc_free(entry->document);
        entry->document = nullptr;
    }
    r.view.document = nullptr;
    doc_free(r.info);
    r.info = nullptr;
}

// The end of a run that reached the main loop: its documents and history, then the exit path
// closes what start-up opened.
int shut_down(Reader& r, int exitStatus)
{
    free_documents(r);
    save_visited_list();
    exit_path_run();
    closingReader = nullptr;
    return exitStatus;
}

}  // namespace

const char* command_tail(const char* commandLine)
{
    if (!commandLine) return "";
    const char* p = commandLine;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

std::string command_line_from_args(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        const char* arg = argv[i] ? argv[i] : "";
        if (i == 0 && (std::strchr(arg, ' ') || std::strchr(arg, '\t') || !*arg)) {
            line += '"';
            line += arg;
            line += '"';
        } else {
            line += arg;
        }
    }
    return line;
}

int command_tail_is_export(const char* tail)
{
    return tail && std::strcmp(tail, "-x") == 0;
}

int startup_open(Reader& r, const char* commandTail, int* status)
{
    *status = 0;
    closingReader = &r;
    const StartupOptions& options = r.options;
    r.exportRequested = command_tail_is_export(commandTail);
    fatal_on_exit(report_fatal_error);

    // The clock measurement reads the counter now and again when display_create takes its
    // result: the disk, the window and the renderer are set up in between.
    display_start_cpu_estimate();
    startup_trace("reader-start");
    open_log(options);
    std::string failure;
    if (stop_requested()) {
        *status = leave_on_stop_request();
        return 0;
    }
    bool missing = false;
    if (!open_virtual_disk(disk_name(options), &failure, &missing)) {
        *status = leave(1, failure, missing ? "Disk not found" : failure.c_str());
        return 0;
    }
    if (!stop_requested() && !export_articles_if_asked(r, &failure)) {
        *status = leave(1, failure, failure.c_str(), "Wirlo engine");
        return 0;
    }
    if (stop_requested()) {
        *status = leave_on_stop_request();
        return 0;
    }
    view_reset_focus(r.view);
    int firstRun = open_settings();
    int goesOn = show_setup_dialog(options, firstRun);
    if (stop_requested()) {
        *status = leave_on_stop_request();
        return 0;
    }
    if (!goesOn) {
        *status = leave(0);
        return 0;
    }
    startup_trace("setup-done");
    if (!create_window(r, &failure)) {
        *status = leave(1, failure);
        return 0;
    }
    startup_trace("window");
    if (!create_display(r)) {
        *status = leave(1, "the display could not be set up");
        return 0;
    }
    startup_trace("display");
    if (first_frame_is_black()) {
        clear_back_buffer();
        present_first_frame();
    }
    load_skin();
    // A stop during a long skin load ends it part way: nothing is shown of a half-read skin.
    // The window is open, so this is the user's close, not a failure.
    if (stop_requested()) {
        log_write("[%s] stop requested before the first frame, leaving\n", log_time_stamp());
        *status = leave(0);
        return 0;
    }
    startup_trace("skin");
    clear_back_buffer();
    if (!first_frame_is_black()) present_first_frame();
    start_music(r);
    load_visited_list(options);
    create_page_buffers();
    create_snapshots();
    enable_custom_cursor();
    play_start_music(r);
    load_info_page(r);
    open_first_page(r);
    load_covers_pictures(r.covers);
    reader_hint_full_screen(r);
    // Newest on the exit path: the search dialog, owned by the window, goes first.
    exit_path_push(search_dialog_destroy);
    startup_trace("main-loop");
    return 1;
}

int startup_close(Reader& r, int exitStatus)
{
    return shut_down(r, exitStatus);
}

void reader_end_on(const Failure& failure)
{
    if (failure) fatal_error(display_current(), "%s", failure.message.c_str());
}

int reader_reload(Reader& r)
{
    const char* reason = nullptr;
    const char* diskName = disk_name(r.options);
    // The archive this run opened, also when the command line named one of another name.
    if (!disk_reopen_checked(diskName, &reason)) {
        log_write("[%s] virtual disk '%s' not reloaded, the one loaded stays: %s\n", log_time_stamp(), diskName,
                  disk_failure(diskName, reason).c_str());
        view_set_notice(r.view, (std::string(diskName) + " not reloaded: " + (reason ? reason : "not valid")).c_str());
        return 0;
    }
    // The page lets go of its pictures before info.bml does, so that neither keeps a sprite
    // the other frees; info.bml comes back first, as at start-up.
    nav_release_shown(r);
    doc_free(r.info);
    r.info = nullptr;
    load_info_page(r);
    Failure failure;
    nav_reload_shown(r, &failure);
    reader_end_on(failure);
    view_flash_notice(r.view, (std::string(diskName) + " reloaded").c_str());
    log_write("[%s] virtual disk '%s' reloaded\n", log_time_stamp(), diskName);
    return 1;
}

void reader_hint_full_screen(Reader& r)
{
    if (r.fullScreenHinted || !platform_window_full_screen(r.window)) return;
    r.fullScreenHinted = true;
    view_flash_notice(r.view, "full screen: Alt+Enter or F11 switch back to a window");
}
