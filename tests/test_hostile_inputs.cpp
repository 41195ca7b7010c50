// test_hostile_inputs.cpp -- files from strangers: the reader's start-up and the tool must refuse
// or survive them without hanging, without huge allocations and without undefined behaviour
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/pointer.h"
#include "app/startup.h"
#include "base/log.h"
#include "base/stop_request.h"
#include "documents/visited.h"
#include "images/image.h"
#include "platform/settings_file.h"
#include "platform/window.h"
#include "settings/settings.h"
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

const char* const kQuietSettings = "panel=0\nformat=1\nmusic=0\nmode=0\ncursor=0\nsleep=2000\npagefx=0\ncovers=0\n"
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
         "ERROR: Error while loading bitmap - [bg.bmp] - probably file not found\n"},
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
    EXPECT_EQ(reader_start("-x", &status), 0);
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
        int status = run_command("timeout -s KILL 30 " + wirlo_disk_binary() + " layout wirlo.res " + page + " 2>&1",
                                 &out);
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
        {"a picture spacing at the ends", "<IMG NAME=p.bmp ALIGN=right S=-2147483648>x <IMG NAME=p.bmp ALIGN=right "
                                          "S=-2147483648>y <IMG NAME=p.bmp ALIGN=left S=2147483647>z\n"},
        {"a page moved to the far bottom", "<PAGE Y=2147483647 START=0 END=100>x y z\n<B>more\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_archive("wirlo.res",
                      {member("font1.bmp", font_bmp()), member("p.bmp", bmp_filled(8, 8, 0xFF0000)),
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
    pointer_reset();
    for (int sleep : {INT_MIN, INT_MIN + 5, -10}) {
        settings().sleep = sleep;
        pointer_wake();
        pointer_idle_turn(0);
        EXPECT_EQ(pointer_state().idleCounter, 0) << sleep;
        EXPECT_EQ(pointer_state().cursorFadeStep, -4) << sleep;
    }
    // With the search dialog open the count goes on falling, held at the bottom.
    settings().sleep = INT_MIN + 15;
    pointer_wake();
    pointer_state().dialogOpen = 1;
    for (int i = 0; i < 3; ++i) pointer_idle_turn(0);
    EXPECT_EQ(pointer_state().idleCounter, INT_MIN);
    settings_reset();
    pointer_reset();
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
    const char* names[] = {"panel", "format", "music", "mode", "cursor", "sleep",
                           "pagefx", "covers", "history", "bta", "btb", "btc"};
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
