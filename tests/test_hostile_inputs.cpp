// test_hostile_inputs.cpp -- files from strangers: the reader's start-up and the tool must refuse
// or survive them without hanging, without huge allocations and without undefined behaviour
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/main_loop.h"
#include "app/pointer.h"
#include "app/reader.h"
#include "base/document.h"
#include "base/log.h"
#include "base/stop_request.h"
#include "documents/export.h"
#include "documents/visited.h"
#include "images/image.h"
#include "platform/settings_file.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/skin.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace fs = std::filesystem;

namespace {

// How long a run may take before it counts as hung; a bound, not a measurement.
constexpr double kHangSeconds = 30;

const char* const kPanel = "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n";

// A small issue whose "info.bml" names a picture that is missing: start-up runs every step up
// to the info page (skin, history, page buffers) and then ends itself through the fatal exit,
// so each run has a known end without a timed wait.
std::vector<ArchiveMember> issue_ending_at_info(const std::string& panel = kPanel,
                                                const std::string& background = bmp_filled(640, 480, 0x00336699))
{
    return {member("index.bml", "<B>hello\n"), member("info.bml", "<IMG NAME=missing.bmp>\n"),
            member("font1.bmp", font_bmp()), member("panel.sdl", panel), member("bg.bmp", background)};
}

std::vector<std::string> headless_environment(const TempDir& dir)
{
    return {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + dir.file("config")};
}

void write_settings(const TempDir& dir, const std::string& group)
{
    fs::create_directories(dir.file("config/wirlo5"));
    write_text_file(dir.file("config/wirlo5/settings.ini"), "[wirlo5]\n" + group);
}

const char* const kQuietSettings =
    "panel=0\nformat=1\nmusic=0\nmode=0\ncursor=0\nsleep=2000\npagefx=0\ncovers=0\n"
    "history=1\nbta=1\nbtb=0\nbtc=2\n";

// Runs the reader in dir until it ends; its exit status (-2 when it hung and was killed).
int run_reader(const TempDir& dir, const std::vector<std::string>& args = {})
{
    std::vector<std::string> argv = {wirlo_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess reader = spawn_process(argv, dir.path(), headless_environment(dir));
    int status = wait_process(reader, kHangSeconds);
    if (status == -2) stop_process(reader, SIGKILL);
    return status;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char* const kInfoPictureError = "ERROR: Error while loading bitmap - [missing.bmp] - probably file not found\n";

// Nothing but the files a run makes may appear in its folder.
void expect_only(const TempDir& dir, std::vector<std::string> allowed)
{
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        std::string name = entry.path().filename();
        bool known = false;
        for (const auto& a : allowed) known = known || a == name;
        EXPECT_TRUE(known) << "unexpected file " << name;
    }
}

}  // namespace

// A loose "history.log" that is no regular file: the reader once spun on a folder or an endless
// device and blocked on a FIFO. Now the list stays empty and start-up goes on.
TEST(HostileStartUp, HistoryThatIsNoRegularFileIsSkipped)
{
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    } cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_archive("wirlo.res", issue_ending_at_info());
        write_settings(dir, kQuietSettings);
        c.make(dir.file("history.log"));
        EXPECT_EQ(run_reader(dir), 1) << c.what;
        std::string log = read_text_file(dir.file("wirlo.log"));
        EXPECT_NE(log.find(kInfoPictureError), std::string::npos) << c.what << "\n" << log;
    }
}

// Skins and pictures that claim huge sizes: refused before anything is allocated for them, or
// kept within the 640 x 480 screen. Each run reaches the info page or ends with a clear refusal.
TEST(HostileStartUp, SkinsAndBackgroundsThatClaimHugeSizes)
{
    // The 54-byte header of a 16384 x 16384 picture and nothing more.
    std::string header = bmp_filled(1, 1, 0).substr(0, 54);
    for (int at : {18, 22}) {
        header[at] = 0;
        header[at + 1] = 0x40;
        header[at + 2] = 0;
        header[at + 3] = 0;
    }
    struct Case {
        const char* what;
        std::string panel;
        std::string background;
        const char* logEnd;
    } cases[] = {
        {"a 16384 x 16384 viewport", "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport W=16384 H=16384>\n",
         bmp_filled(640, 480, 0), kInfoPictureError},
        {"a viewport of the largest width",
         "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=2147483647 H=2147483647>\n",
         bmp_filled(640, 480, 0), kInfoPictureError},
        {"a title of the largest size",
         std::string(kPanel) + "<EMPTY NAME=title X=2147483647 Y=-2147483648 W=2147483647 H=2147483647>\n",
         bmp_filled(640, 480, 0), kInfoPictureError},
        {"a background header claiming 16384 x 16384", kPanel, header,
         "ERROR: Error while loading bitmap - [bg.bmp] - too large (16384x16384)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_archive("wirlo.res", issue_ending_at_info(c.panel, c.background));
        write_settings(dir, kQuietSettings);
        EXPECT_EQ(run_reader(dir), 1) << c.what;
        std::string log = read_text_file(dir.file("wirlo.log"));
        EXPECT_NE(log.find(c.logEnd), std::string::npos) << c.what << "\n" << log;
        expect_only(dir, {"wirlo.res", "wirlo.log", "config"});
    }
}

// A stored "panel" other than 0 or 1 used to leave no skin, and the page buffers then failed.
TEST(HostileStartUp, PanelSettingOutsideItsRangeUsesTheFirstSkin)
{
    for (const char* panel : {"2", "-1", "2147483647"}) {
        TempDir dir;
        write_archive("wirlo.res", issue_ending_at_info());
        std::string settings = kQuietSettings;
        settings.replace(settings.find("panel=0"), 7, std::string("panel=") + panel);
        write_settings(dir, settings);
        EXPECT_EQ(run_reader(dir), 1) << panel;
        std::string log = read_text_file(dir.file("wirlo.log"));
        EXPECT_NE(log.find(std::string("] panel setting ") + panel + " is not 0 or 1, using 'panel.sdl'\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(kInfoPictureError), std::string::npos) << panel << "\n" << log;
        // Used for this run only: the stored value is the user's.
        EXPECT_NE(read_text_file(dir.file("config/wirlo5/settings.ini")).find(std::string("panel=") + panel),
                  std::string::npos);
    }
}

// A settings file far larger than any the reader writes is damaged: kept aside as ".bad", and
// the run starts from the defaults, as with any unreadable file.
TEST(HostileStartUp, HugeSettingsFileIsKeptAsBad)
{
    TempDir dir;
    write_archive("wirlo.res", issue_ending_at_info());
    std::string huge = kQuietSettings;
    while (huge.size() <= 64 * 1024) huge += "# padding padding padding padding padding padding padding\n";
    write_settings(dir, huge);
    EXPECT_EQ(run_reader(dir), 1);
    EXPECT_EQ(read_text_file(dir.file("config/wirlo5/settings.ini.bad")), "[wirlo5]\n" + huge);
    std::string fresh = read_text_file(dir.file("config/wirlo5/settings.ini"));
    EXPECT_NE(fresh.find("sleep=2000"), std::string::npos) << fresh;
    EXPECT_LT(fresh.size(), 1024u);
}

// A SIGTERM that arrives at once (here already waiting when main begins) used to end the process
// with an empty log. Now start-up finishes the step under way and leaves in order.
TEST(HostileStartUp, EarlySigtermLeavesInOrderWithTheLogComplete)
{
    for (int stop : {SIGTERM, SIGINT}) {
        TempDir dir;
        write_archive("wirlo.res", issue_ending_at_info());
        write_settings(dir, kQuietSettings);
        // Blocked here, the signal waits in the child across exec until main catches it.
        sigset_t block, previous;
        sigemptyset(&block);
        sigaddset(&block, stop);
        sigprocmask(SIG_BLOCK, &block, &previous);
        ChildProcess reader = spawn_process({wirlo_binary()}, dir.path(), headless_environment(dir));
        kill(reader.pid, stop);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        int status = wait_process(reader, kHangSeconds);
        if (status == -2) stop_process(reader, SIGKILL);
        EXPECT_EQ(status, 1) << stop;
        std::string log = read_text_file(dir.file("wirlo.log"));
        EXPECT_NE(log.find("] ===> DWirlo 0.2.38 win32 (15.09.2002)\n"), std::string::npos) << log;
        EXPECT_NE(log.find("] loading virtual disk 'wirlo.res'\n"), std::string::npos) << log;
        EXPECT_TRUE(ends_with(log, "] stop requested before the window was created, leaving\n")) << log;
        EXPECT_EQ(log.find("creating window"), std::string::npos) << log;
    }
}

namespace {

int boxesShown = 0;

// The export's first box is where a stop request arrives during "-x".
void stop_at_first_box(const char*, const char*, int)
{
    if (boxesShown++ == 0) raise(SIGTERM);
}

}  // namespace

TEST(HostileStartUp, StopDuringTheExportEndsItBetweenArticles)
{
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    platform_settings_reset();
    settings_reset();
    std::vector<ArchiveMember> members = issue_ending_at_info();
    for (const char* name : {"a.bml", "b.bml", "c.bml"}) members.push_back(member(name, "<B>text\n"));
    write_archive("wirlo.res", members);
    stop_signals_install();
    stop_request_clear();
    boxesShown = 0;
    platform_set_message_box_hook(stop_at_first_box);
    int status = -1;
    EXPECT_EQ(reader_start(*std::make_unique<Reader>(), "-x", &status), 0);
    platform_set_message_box_hook(nullptr);
    stop_request_clear();
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(boxesShown, 1) << "no \"Done!\" after a stopped export";
    EXPECT_FALSE(fs::exists(dir.file("Articles/a.txt")));
    std::string log = read_text_file(dir.file("wirlo.log"));
    EXPECT_TRUE(ends_with(log, "] stop requested before the window was created, leaving\n")) << log;
    EXPECT_EQ(disk_entry_count(), 0) << "the archive is closed";
    settings_reset();
    platform_settings_reset();
}

// "wirlo-disk layout wirlo.res ." once read the folder "." as a page for ever.
TEST(HostileTool, LayoutOfAFolderIsNotFound)
{
    TempDir dir;
    write_archive("wirlo.res", {member("font1.bmp", font_bmp())});
    fs::create_directory("sub");
    for (const char* page : {".", "sub"}) {
        std::string out;
        int status =
            run_command("timeout -s KILL 30 " + wirlo_disk_binary() + " layout wirlo.res " + page + " 2>&1", &out);
        EXPECT_EQ(status, 1) << page << ": " << out;
        EXPECT_NE(out.find(std::string("wirlo-disk layout: ") + page + " not found"), std::string::npos) << out;
    }
}

// Page values at the ends of the integer range: the layout arithmetic saturates (the sanitizer
// build stops on any overflow), and the page is still laid out.
TEST(HostileTool, LayoutOfExtremePageValues)
{
    struct Case {
        const char* what;
        const char* page;
    } cases[] = {
        {"a region far off both sides", "<PAGE START=999999999999 END=-99999999999>x y z\n"},
        {"a region of the largest width", "<PAGE START=-2147483648 END=2147483647>x y z\n"},
        {"a picture spacing at the ends",
         "<IMG NAME=p.bmp ALIGN=right S=-2147483648>x <IMG NAME=p.bmp ALIGN=right "
         "S=-2147483648>y <IMG NAME=p.bmp ALIGN=left S=2147483647>z\n"},
        {"a page moved to the far bottom", "<PAGE Y=2147483647 START=0 END=100>x y z\n<B>more\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_archive("wirlo.res", {member("font1.bmp", font_bmp()), member("p.bmp", bmp_filled(8, 8, 0xFF0000)),
                                    member("page.bml", c.page)});
        std::string out;
        int status = run_command("timeout -s KILL 30 " + wirlo_disk_binary() + " layout wirlo.res page.bml 2>&1", &out);
        EXPECT_EQ(status, 0) << c.what << ": " << out;
        EXPECT_NE(out.find("\tT\tx\n"), std::string::npos) << c.what << ": " << out;
    }
}

// 50,000 SECTIONs once made each layout quadratic. Every anchor is kept once, at its first y,
// and a PAGE Y="#name" finds it.
TEST(HostileTool, ManyAnchorsKeepTheirFirstPlace)
{
    TempDir dir;
    std::string page = "<SECTION NAME=#twice>top\n";
    for (int i = 0; i < 50000; ++i) page += "<SECTION NAME=#s" + std::to_string(i) + ">w\n";
    page += "<SECTION NAME=#twice>again\n<PAGE Y=#s40000>back\n<B>end\n";
    write_archive("wirlo.res", {member("font1.bmp", font_bmp()), member("page.bml", page)});
    std::string out;
    int status = run_command("timeout -s KILL 60 " + wirlo_disk_binary() + " layout wirlo.res page.bml", &out);
    ASSERT_EQ(status, 0);
    EXPECT_NE(out.find("anchor\t0\t#twice\n"), std::string::npos);
    EXPECT_EQ(out.find("\t#twice\n"), out.rfind("\t#twice\n")) << "a name is kept once";
    std::size_t s2 = out.find("\t#s40000\n");
    ASSERT_NE(s2, std::string::npos);
    std::size_t lineStart = out.rfind("anchor\t", s2);
    int anchorY = std::stoi(out.substr(lineStart + 7, s2 - lineStart - 7));
    EXPECT_GT(anchorY, 0);
    // "back" is placed at the y the anchor recorded: "item x y w h T back".
    std::size_t back = out.find("\tT\tback\n");
    ASSERT_NE(back, std::string::npos);
    std::size_t itemStart = out.rfind("item\t", back);
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + itemStart, "item\t%d\t%d", &x, &y), 2);
    EXPECT_EQ(y, anchorY);
}

namespace {

// A JPEG of width x height whose frame header is then rewritten to claim claimWidth x claimHeight.
std::string jpeg_claiming(int claimWidth, int claimHeight, bool progressive)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &data, &size);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(16 * 3, 0x80);
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<char*>(data), size);
    jpeg_destroy_compress(&c);
    std::free(data);
    const char sof = progressive ? '\xC2' : '\xC0';
    std::size_t at = bytes.find(std::string("\xFF") + sof);
    if (at != std::string::npos) {
        bytes[at + 5] = static_cast<char>(claimHeight >> 8);
        bytes[at + 6] = static_cast<char>(claimHeight & 0xFF);
        bytes[at + 7] = static_cast<char>(claimWidth >> 8);
        bytes[at + 8] = static_cast<char>(claimWidth & 0xFF);
    }
    return bytes;
}

}  // namespace

// Small files that claim gigabytes of pixels are refused before the pixels are allocated.
TEST(HostileImages, SizeBombsAreRefused)
{
    TempDir dir;
    std::string header = bmp_filled(1, 1, 0).substr(0, 54);
    header[18] = 0, header[19] = 0x40, header[22] = 0, header[23] = 0x40;  // 16384 x 16384
    std::string fewRows = bmp_filled(64, 64, 0x123456);
    fewRows.resize(54 + 62 * 64 * 3);  // 62 of 64 rows
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
    } cases[] = {
        {"progressive JPEG claiming 65500 x 65500", "p.jpg", jpeg_claiming(65500, 65500, true)},
        {"baseline JPEG claiming 65500 x 16", "b.jpg", jpeg_claiming(65500, 16, false)},
        {"progressive JPEG past the memory limit", "m.jpg", jpeg_claiming(16000, 16000, true)},
        {"baseline JPEG claiming 16384 x 16384, past the pixel budget", "l.jpg", jpeg_claiming(16384, 16384, false)},
        // Within the budget, but the data of 16 x 16 pixels ends long before the last row.
        {"baseline JPEG claiming 4096 x 4096", "d.jpg", jpeg_claiming(4096, 4096, false)},
        {"BMP header claiming 16384 x 16384", "h.bmp", header},
        {"BMP missing whole rows", "r.bmp", fewRows},
    };
    log_open("wirlo.log");
    for (const Case& c : cases) {
        write_text_file(c.name, c.bytes);
        Image* image = load_image(c.name);
        EXPECT_EQ(image, nullptr) << c.what;
        image_free(image);
    }
    // A BMP past the pixel budget with every row there (a sparse file of 50 MB).
    std::string budget = bmp_filled(1, 1, 0).substr(0, 54);
    budget[18] = 4, budget[19] = 0x10, budget[22] = 4, budget[23] = 0x10;  // 4100 x 4100
    write_text_file("b.bmp", budget);
    ASSERT_EQ(truncate("b.bmp", 54 + 4100LL * 4100 * 3), 0);
    EXPECT_EQ(load_image("b.bmp"), nullptr);
    // The budget is a pixel count: long thin pictures keep the side limit.
    EXPECT_EQ(image_size_allowed(4096, 4096), 1);
    EXPECT_EQ(image_size_allowed(4097, 4096), 0);
    EXPECT_EQ(image_size_allowed(kImageMaxSide, 1), 1);
    EXPECT_EQ(image_size_allowed(kImageMaxSide + 1, 1), 0);
    // Still read: a picture within the limits, and one cut off within its last row.
    write_text_file("whole.jpg", jpeg_claiming(16, 16, true));
    Image* whole = load_image("whole.jpg");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->width, 16);
    image_free(whole);
    std::string lastRowCut = bmp_filled(64, 64, 0x123456);
    lastRowCut.resize(lastRowCut.size() - 10);
    write_text_file("cut.bmp", lastRowCut);
    Image* cut = load_image("cut.bmp");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->pixels[0], 0x123456u & 0xFFFFFFu) << "the top row is the file's last";
    EXPECT_EQ(cut->pixels[63], 0u) << "its missing end stays black";
    image_free(cut);
    log_close();
}

// A "sleep" of the smallest int and one mouse move: the idle count stays at the bottom instead
// of wrapping to a huge count that would never hide the pointer.
TEST(HostilePointer, SmallestSleepHidesThePointerWithoutWrapping)
{
    settings_reset();
    PointerState pointer;
    for (int sleep : {INT_MIN, INT_MIN + 5, -10}) {
        settings().sleep = sleep;
        pointer_wake(pointer);
        pointer_idle_turn(pointer, 0);
        EXPECT_EQ(pointer.idleCounter, 0) << sleep;
        EXPECT_EQ(pointer.cursorFadeStep, -4) << sleep;
    }
    // With the search dialog open the count goes on falling, held at the bottom.
    settings().sleep = INT_MIN + 15;
    pointer_wake(pointer);
    pointer.dialogOpen = 1;
    for (int i = 0; i < 3; ++i) pointer_idle_turn(pointer, 0);
    EXPECT_EQ(pointer.idleCounter, INT_MIN);
    settings_reset();
}

namespace {

// The i-th name of the growing history: long names make each save take a while.
std::string history_name(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "page%06d", i);
    return std::string(name) + std::string(90, 'x') + ".bml";
}

int count_temporaries(const std::string& folder, const std::string& prefix)
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename();
        if (name.compare(0, prefix.size(), prefix) == 0 && name != prefix + "bad") ++n;
    }
    return n;
}

}  // namespace

// kill -9 in the middle of settings and history saves: the files are always whole (old or new),
// and the next save removes the temporary files the killed saves left.
TEST(HostileSaves, KillsDuringSavesLeaveNoTornFileAndNoTemporaryAfterTheNextSave)
{
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    platform_settings_reset();
    const char* names[] = {"panel",  "format", "music",   "mode", "cursor", "sleep",
                           "pagefx", "covers", "history", "bta",  "btb",    "btc"};
    const char* ones[12] = {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1"};
    const char* twos[12] = {"2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2"};
    ASSERT_EQ(platform_settings_write("wirlo5", names, ones, 12), 1);

    constexpr int kStart = 20000;  // about 2 MB of names
    std::string all;
    for (int i = 0; i < kStart + 2000; ++i) all += history_name(i) + "\r\n";
    ASSERT_EQ(visited_load(), 1);
    for (int i = 0; i < kStart; ++i) visited_add(history_name(i).c_str());
    ASSERT_EQ(visited_save(), 1);

    int leftBehind = 0;
    for (int kill = 0; kill < 100; ++kill) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = kStart + kill * 10;; ++i) {
                visited_add(history_name(i % (kStart + 2000)).c_str());
                visited_save();
                platform_settings_write("wirlo5", names, i % 2 ? ones : twos, 12);
            }
        }
        usleep(static_cast<useconds_t>(1000 + (kill * 7919) % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        leftBehind += count_temporaries(dir.file("config/wirlo5"), "settings.ini.") +
                      count_temporaries(dir.path(), "history.log.");

        std::string history = read_text_file(dir.file("history.log"));
        ASSERT_GE(history.size(), static_cast<std::size_t>(kStart) * 100) << "kill " << kill;
        ASSERT_EQ(all.compare(0, history.size(), history), 0) << "torn history after kill " << kill;
        ASSERT_EQ(history.substr(history.size() - 2), "\r\n");
        char first[8], value[8];
        ASSERT_EQ(platform_settings_read("wirlo5", "panel", first, sizeof first), 1) << "kill " << kill;
        for (const char* name : names) {
            ASSERT_EQ(platform_settings_read("wirlo5", name, value, sizeof value), 1) << name << " kill " << kill;
            ASSERT_STREQ(value, first) << "a settings file from two saves, kill " << kill;
        }
    }
    // Each new save already removed what the kill before it left.
    std::printf("temporary files found after the 100 kills: %d\n", leftBehind);
    ASSERT_EQ(visited_save(), 1);
    ASSERT_EQ(platform_settings_write("wirlo5", names, twos, 12), 1);
    EXPECT_EQ(count_temporaries(dir.file("config/wirlo5"), "settings.ini."), 0);
    EXPECT_EQ(count_temporaries(dir.path(), "history.log."), 0);
    visited_reset();
    platform_settings_reset();
}

namespace {

// Runs wirlo-disk with these arguments in the current folder under a hang bound; its status.
int run_tool(const std::string& arguments, std::string* output)
{
    return run_command("timeout -s KILL 30 " + wirlo_disk_binary() + " " + arguments, output);
}

// An archive whose member `index` has an empty name: built with a stand-in name, which is then
// blanked and the trailer summed again.
void write_archive_with_unnamed_member(const std::string& path, const std::vector<ArchiveMember>& members, int index)
{
    std::string error;
    std::vector<std::uint8_t> bytes = archive_build(members, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    std::memset(bytes.data() + kDiskHeaderSize + index * kDiskEntrySize, 0, kDiskNameSize);
    std::uint32_t crc = disk_crc32(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    write_text_file(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

// A member with an empty name once crashed `check` (a null name reached strlen). Every command
// now gets through such an archive, and the reader's lookup never opens that member.
TEST(HostileTool, MemberWithoutANameIsAFindingNotACrash)
{
    TempDir dir;
    write_archive_with_unnamed_member(
        "wirlo.res", {member("stand-in", "x\n"), member("index.bml", "<B>hello\n"), member("a.bml", "<B>text\n")}, 0);
    struct Case {
        const char* arguments;
        int status;
        const char* says;
    } cases[] = {
        {"check wirlo.res", 1, "entry 0: error: a member has no name\n"},
        {"extract wirlo.res out", 1, "wirlo-disk: extract: skipping entry 0: a member has no name\n"},
        {"list wirlo.res", 0, "   2          8  a.bml\n"},
        {"articles wirlo.res", 0, "a.bml -> Articles/a.txt\n"},
        {"which wirlo.res ''", 0, " -> not in the archive, and not opened as a loose file (empty, absolute or '..')\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(run_tool(c.arguments, &out), c.status) << c.arguments << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.arguments << "\n" << out;
    }
    // `check` goes on past the finding.
    std::string out;
    run_tool("check wirlo.res", &out);
    EXPECT_NE(out.find("info.bml: error: missing: the reader asks for it by name\n"), std::string::npos) << out;

    ASSERT_EQ(disk_open("wirlo.res"), 1);
    EXPECT_EQ(disk_find(""), -1);
    EXPECT_EQ(ds_open("", "rb"), nullptr);
    DiskStream* index = ds_open("index.bml", "rb");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->index, 1);
    ds_close(index);
    disk_close();
}

// A 5 KB JPEG whose header claims 16384 x 16384 once cost the reader seconds and gigabytes of
// grey rows. Refused at once: the run ends with the picture's error, which says it is too
// large (not that it is missing), and `check` says why.
TEST(HostileStartUp, LyingJpegHeaderIsRefusedAtOnce)
{
    TempDir dir;
    std::vector<ArchiveMember> members = issue_ending_at_info();
    members[1] = member("info.bml", "<IMG NAME=lying.jpg>\n");
    members.push_back(member("lying.jpg", jpeg_claiming(16384, 16384, false)));
    write_archive("wirlo.res", members);
    write_settings(dir, kQuietSettings);
    int status = run_reader(dir);
    EXPECT_TRUE(status >= 0 && status < 128) << "hung or killed: " << status;
    std::string log = read_text_file(dir.file("wirlo.log"));
    EXPECT_NE(log.find("ERROR: Error while loading bitmap - [lying.jpg] - too large (16384x16384)\n"),
              std::string::npos)
        << log;
    std::string out;
    run_tool("check wirlo.res", &out);
    EXPECT_NE(out.find("lying.jpg: warning: the reader refuses this picture: 16384 x 16384 pixels, more than the "
                       "reader takes (sides up to 16384, at most 16777216 pixels)\n"),
              std::string::npos)
        << out;
}

namespace {

std::string skin_lines(const std::string& line, int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i) lines += line;
    return lines;
}

}  // namespace

// 100,000 REPLACECOLOR lines once cost 600 MB and seconds. Each list of the skin holds up to
// its limit; one line more is a fatal error that names the limit.
TEST(HostileStartUp, SkinListsBeyondTheirLimitsAreRefused)
{
    // The panel itself holds two sprite lines (tlo0 and the viewport).
    const std::string colour = "<REPLACECOLOR SRC=#FFFFFF DST=#00FF00>\n";
    const std::string area = "<EMPTY NAME=area X=1 Y=1 W=2 H=2>\n";
    const std::string spriteError = "ERROR: Can't load SDL ! [panel.sdl] - more than " +
                                    std::to_string(kSkinMaxSprites) +
                                    " BITMAP, BUTTON, PROGRESSBAR, EMPTY and cursor lines\n";
    struct Case {
        const char* what;
        std::string extra;
        std::string logEnd;  // the fatal error the run ends with
    } cases[] = {
        {"colours at the limit", skin_lines(colour, kSkinMaxColors), kInfoPictureError},
        {"one colour more", skin_lines(colour, kSkinMaxColors + 1),
         "ERROR: Can't load SDL ! [panel.sdl] - more than " + std::to_string(kSkinMaxColors) + " REPLACECOLOR lines\n"},
        {"sprites at the limit", skin_lines(area, kSkinMaxSprites - 2), kInfoPictureError},
        {"one sprite more", skin_lines(area, kSkinMaxSprites - 1), spriteError},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_archive("wirlo.res", issue_ending_at_info(kPanel + c.extra));
        write_settings(dir, kQuietSettings);
        int status = run_reader(dir);
        EXPECT_TRUE(status >= 0 && status < 128) << c.what << ": hung or killed: " << status;
        std::string log = read_text_file(dir.file("wirlo.log"));
        EXPECT_NE(log.find(c.logEnd), std::string::npos) << c.what << "\n" << log.substr(0, 2000);
    }
}

// A skin that is slow to load (here 20,000 link backgrounds, each a picture decoded) once held
// off SIGTERM until its end. The load ends at the next line, and the run leaves in order.
TEST(HostileStartUp, SigtermDuringALongSkinLoadEndsIt)
{
    TempDir dir;
    std::vector<ArchiveMember> members = issue_ending_at_info(kPanel + skin_lines("<LINKBGND FILE=bg.bmp>\n", 20000));
    members[1] = member("info.bml", "<B>info\n");
    write_archive("wirlo.res", members);
    write_settings(dir, kQuietSettings);
    // The start-up trace says on stderr when the display is made: the skin is read next.
    std::vector<std::string> environment = headless_environment(dir);
    environment.push_back("WIRLO_TRACE_STARTUP=1");
    ChildProcess reader =
        spawn_process({"/bin/sh", "-c", "exec \"$0\" 2>trace", wirlo_binary()}, dir.path(), environment);
    ASSERT_GT(reader.pid, 0);
    bool displayMade = false;
    for (int i = 0; i < 3000 && !displayMade; ++i) {
        displayMade = read_text_file(dir.file("trace")).find("start-up display ") != std::string::npos;
        if (!displayMade) usleep(10000);
    }
    ASSERT_TRUE(displayMade);
    kill(reader.pid, SIGTERM);
    int status = wait_process(reader, kHangSeconds);
    if (status == -2) stop_process(reader, SIGKILL);
    EXPECT_EQ(status, 0) << "hung or killed: " << status;
    std::string log = read_text_file(dir.file("wirlo.log"));
    EXPECT_NE(log.find("] stop requested, skin 'panel.sdl' read in part\n"), std::string::npos)
        << log.substr(log.size() > 600 ? log.size() - 600 : 0);
    // Nothing is built on the half-read skin: start-up leaves at once, without an error.
    EXPECT_NE(log.find("] stop requested before the first frame, leaving\n"), std::string::npos);
    EXPECT_EQ(log.find("ERROR"), std::string::npos);
}

namespace {

std::vector<ArchiveMember> two_articles()
{
    return {member("a.bml", "first article<B>\n"), member("b.bml", "second article<B>\n")};
}

// A folder on a tmpfs of 64 KiB filled to its last byte: a full disk without filling the
// machine's. Mounting needs root; mounted() tells whether it could be made.
class FullDisk {
public:
    explicit FullDisk(const std::string& path) : path_(path)
    {
        fs::create_directory(path);
        if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") != 0) return;
        mounted_ = true;
        int fd = open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        char block[512] = {};
        while (fd >= 0 && write(fd, block, sizeof block) > 0) {}
        if (fd >= 0) close(fd);
    }
    ~FullDisk()
    {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace

// Links planted where the export writes: a link named "Articles", and a link or a FIFO in place
// of an article's file. Each is refused (nothing is written through it, nothing waits), an
// existing regular file is replaced as before; the reader's "-x" and `articles` alike.
TEST(HostileExport, PlantedLinksAreNeverWrittenThrough)
{
    struct Case {
        const char* what;
        void (*plant)(const TempDir& dir);
        const char* refusal;  // "" when the export succeeds
    } cases[] = {
        {"a link named Articles",
         [](const TempDir& dir) {
             fs::create_directory(dir.file("elsewhere"));
             fs::create_symlink("elsewhere", dir.file("Articles"));
         },
         "Could not write the article 'a.bml' to Articles/a.txt: the folder is a symbolic link"},
        {"a link in place of an article",
         [](const TempDir& dir) {
             fs::create_directory(dir.file("Articles"));
             fs::create_symlink("../victim", dir.file("Articles/a.txt"));
         },
         "Could not write the article 'a.bml' to Articles/a.txt: the file is a symbolic link"},
        {"a FIFO in place of an article",
         [](const TempDir& dir) {
             fs::create_directory(dir.file("Articles"));
             ASSERT_EQ(mkfifo(dir.file("Articles/a.txt").c_str(), 0600), 0);
         },
         "Could not write the article 'a.bml' to Articles/a.txt: not a regular file"},
        {"an older article file",
         [](const TempDir& dir) {
             fs::create_directory(dir.file("Articles"));
             write_text_file(dir.file("Articles/a.txt"), std::string(500, 'o'));
         },
         ""},
    };
    for (const Case& c : cases) {
        for (bool reader : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (reader ? ", wirlo -x" : ", wirlo-disk articles"));
            TempDir dir;
            write_archive("wirlo.res", two_articles());
            write_text_file("victim", "keep me");
            c.plant(dir);
            std::string said;
            if (reader) {
                ChildProcess run = spawn_process({wirlo_binary(), "-x"}, dir.path(), headless_environment(dir));
                // The run goes on to the window after the export; the settings come first.
                for (int i = 0; i < 300 && !fs::exists(dir.file("config/wirlo5/settings.ini")); ++i)
                    if (wait_process(run, 0.05) != -2) break;
                stop_process(run, SIGTERM);
                said = read_text_file(dir.file("wirlo.log"));
            } else {
                int status = run_tool("articles wirlo.res", &said);
                EXPECT_EQ(status, *c.refusal ? 1 : 0) << said;
            }
            EXPECT_EQ(read_text_file("victim"), "keep me");
            EXPECT_FALSE(fs::exists(dir.file("elsewhere/a.txt")));
            if (*c.refusal) {
                const std::string logged = "] cannot write article 'a.bml' to 'Articles/a.txt': ";
                EXPECT_NE(said.find(reader ? logged : std::string(c.refusal)), std::string::npos) << said;
                EXPECT_FALSE(fs::exists(dir.file("Articles/b.txt"))) << "the export stops at the first failure";
            } else {
                EXPECT_EQ(read_text_file(dir.file("Articles/a.txt")), "first article \n");
                EXPECT_EQ(read_text_file(dir.file("Articles/b.txt")), "second article \n");
            }
        }
    }
}

// On a full disk the export once left empty article files and said "Done!". Every write and
// the close are checked: the cut file is removed, the article is named, the status is 1.
TEST(HostileExport, FullDiskIsReportedAndLeavesNoCutFile)
{
    struct Case {
        const char* what;
        bool needsMount;
        std::string command;  // run in the test's folder
        const char* folder;   // where Articles is made
        const char* reason;
    } cases[] = {
        {"a full tmpfs", true, wirlo_disk_binary() + " articles wirlo.res full", "full", "No space left on device"},
        // Without the right to mount: a file size limit of 0 fails every write the same way.
        {"a file size limit", false, "trap '' XFSZ; ulimit -f 0; exec " + wirlo_disk_binary() + " articles wirlo.res",
         ".", "File too large"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_archive("wirlo.res", two_articles());
        FullDisk full(dir.file("full"));
        if (c.needsMount && !full.mounted()) {
            std::printf("%s: skipped, no right to mount a tmpfs\n", c.what);
            continue;
        }
        std::string out;
        int status = run_command("timeout -s KILL 30 sh -c \"" + c.command + "\"", &out);
        EXPECT_EQ(status, 1) << c.what << "\n" << out;
        EXPECT_NE(out.find(std::string("wirlo-disk: Could not write the article 'a.bml' to Articles/a.txt: ") +
                           c.reason + "\n"),
                  std::string::npos)
            << c.what << "\n"
            << out;
        EXPECT_NE(out.find("0 articles written\n"), std::string::npos) << c.what << "\n" << out;
        std::string articles = dir.file(std::string(c.folder) + "/Articles");
        EXPECT_FALSE(fs::exists(articles + "/a.txt")) << c.what << ": the cut file is removed";
        EXPECT_FALSE(fs::exists(articles + "/b.txt")) << c.what;
    }
}

// What the reader's "-x", F2 and "Extract Articles" learn of a failed export: the article, the
// message for the user, and the files written before it.
TEST(HostileExport, ReportNamesTheArticleThatFailed)
{
    TempDir dir;
    write_archive("wirlo.res",
                  {member("a.bml", "first<B>\n"), member("b.bml", "second<B>\n"), member("c.bml", "third<B>\n")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    fs::create_directory("Articles");
    fs::create_symlink("../victim", "Articles/b.txt");
    log_open("wirlo.log");
    ExportReport report{};
    EXPECT_EQ(export_all_articles(&report), 0);
    EXPECT_EQ(report.written, 1);
    EXPECT_STREQ(report.failedArticle, "b.bml");
    EXPECT_STREQ(report.message, "Could not write the article 'b.bml' to Articles/b.txt: the file is a symbolic link");
    EXPECT_FALSE(fs::exists("victim"));
    EXPECT_FALSE(fs::exists("Articles/c.txt"));
    // One article (F2): the same report.
    Document* doc = doc_create("b.bml");
    ExportReport one{};
    EXPECT_EQ(export_article(doc, &one), 0);
    EXPECT_STREQ(one.failedArticle, "b.bml");
    doc_destroy(doc);
    log_close();
    disk_close();
    std::string log = read_text_file("wirlo.log");
    EXPECT_NE(log.find("] cannot write article 'b.bml' to 'Articles/b.txt': the file is a symbolic link\n"),
              std::string::npos)
        << log;
}
