// test_reader_xvfb.cpp -- the real reader on the sample issue under Xvfb: panel, pressed button, exit
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "vdisk/disk.h"
#include "xvfb_support.h"

namespace fs = std::filesystem;

namespace {

using Button = ScreenArea;

// Takes shots into png until two in a row agree on every pixel of region (the cursor has
// finished fading in there) and on all but a few elsewhere, for at most seconds; the last one.
std::vector<std::uint8_t> still_screenshot(const Button& frame, const std::string& png, const Button& region,
                                           double seconds)
{
    std::vector<std::uint8_t> last = screenshot(frame, png);
    poll(seconds, [&] {
        std::vector<std::uint8_t> shot = screenshot(frame, png);
        bool still = !shot.empty() && !last.empty() && differing_pixels(last, shot, region) == 0 &&
                     differing_pixels(last, shot, kWholeScreen) < kReaderWidth * kReaderHeight / 100;
        last = std::move(shot);
        return still;
    });
    return last;
}

// The reader program started in folder on the X server, with the settings stored there.
// SDL's X11 back end leaves a libdbus block behind, which a leak check would count.
ChildProcess spawn_reader(const std::string& program, const std::string& folder)
{
    return spawn_process({program}, folder,
                         {"XDG_CONFIG_HOME=" + folder + "/config", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11",
                          "ASAN_OPTIONS=detect_leaks=0"});
}

// Inside the X server: starts the reader in folder, waits for its panel, holds the menu button
// down for held.png (normal.png just before), then presses exit and waits for the reader to end.
void run_session(const std::string& folder)
{
    ASSERT_EQ(disk_open((folder + "/wirlo.res").c_str()), 1);
    const Button menu = skin_button("panel.sdl", "menu");
    const Button exit = skin_button("panel.sdl", "exit");
    disk_close();
    ASSERT_GT(menu.width, 0);
    ASSERT_GT(exit.width, 0);

    ChildProcess reader = spawn_reader(wirlo_binary(), folder);
    ASSERT_GT(reader.pid, 0);
    int ended = -2;
    const Button frame = wait_for_reader_window(reader, folder + "/first.png", 60, &ended);
    if (ended != -2) FAIL() << "the reader ended before its panel showed, status " << ended;
    if (frame.width == 0) {
        stop_process(reader, SIGTERM);
        FAIL() << "no window showed the panel";
    }

    // The pointer moves in screen coordinates; the buttons press whatever window is under it.
    auto move_to = [&](const Button& b) {
        x_call("xdotool mousemove " + std::to_string(frame.x + b.x + b.width / 2) + " " +
               std::to_string(frame.y + b.y + b.height / 2));
    };
    move_to(menu);
    std::vector<std::uint8_t> normal = still_screenshot(frame, folder + "/normal.png", menu, 10);
    x_call("xdotool mousedown 1");
    // The assertions outside judge by how much; here it is enough that the button changed.
    poll(10, [&] {
        std::vector<std::uint8_t> held = screenshot(frame, folder + "/held.png");
        return !held.empty() && !normal.empty() && differing_pixels(normal, held, menu) > menu.width * menu.height / 4;
    });
    x_call("xdotool mouseup 1");
    move_to(exit);
    x_call("xdotool click 1");
    expect_reader_exits(reader, "exit was pressed");
}

}  // namespace

TEST(ReaderUnderXvfb, DrawsThePanelPressesAButtonAndExits)
{
    WIRLO_XVFB_TEST_OPENING(run_session);

    TempDir dir;
    fs::copy_file(issue, "wirlo.res");
    fs::create_directories("config/wirlo5");
    // Windowed, silent, covers off so that "exit" ends the reader at once.
    write_text_file(
        "config/wirlo5/settings.ini",
        "[wirlo5]\npanel=0\nformat=1\nmusic=0\nmode=0\ncursor=1\nsleep=2000\npagefx=1\ncovers=0\nhistory=1\n"
        "bta=1\nbtb=0\nbtc=2\n");

    ASSERT_EQ(disk_open("wirlo.res"), 1);
    Button menu = skin_button("panel.sdl", "menu");
    disk_close();
    ASSERT_GT(menu.width, 0);

    std::string out;
    int status = run_test_in_xvfb("ReaderUnderXvfb.DrawsThePanelPressesAButtonAndExits", dir.path(), &out);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

    auto normal = read_rgb("normal.png");
    auto held = read_rgb("held.png");
    ASSERT_EQ(normal.size(), 640u * 480 * 3) << out;
    ASSERT_EQ(held.size(), normal.size());
    EXPECT_TRUE(panel_drawn(normal)) << "the panel background is not drawn";
    EXPECT_GT(differing_pixels(normal, held, menu), menu.width * menu.height / 4) << "the held button looks the same";
    EXPECT_LT(differing_pixels(normal, held, kWholeScreen), 640 * 480 / 8);

    std::string log = read_text_file("wirlo.log");
    EXPECT_NE(log.find("] creating window\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] ddlib was initialized succesfully =]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] shutting down directdraw\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

namespace {

// Inside the X server: a copy of the reader without its dialog module beside it starts without
// the setup dialog, shows its panel, and ends normally on SIGTERM.
void run_without_module_session(const std::string& folder)
{
    fs::copy_file(wirlo_binary(), folder + "/wirlo");
    ChildProcess reader = spawn_reader(folder + "/wirlo", folder);
    ASSERT_GT(reader.pid, 0);
    int ended = -2;
    const Button frame = wait_for_reader_window(reader, folder + "/first.png", 60, &ended);
    if (ended != -2) FAIL() << "the reader ended before its panel showed, status " << ended;
    EXPECT_EQ(stop_process(reader, SIGTERM), 0);
    EXPECT_GT(frame.width, 0) << "no window showed the panel";
}

}  // namespace

TEST(ReaderUnderXvfb, WithoutTheDialogModuleRunsOnTheStoredSettings)
{
    WIRLO_XVFB_TEST_OPENING(run_without_module_session);

    TempDir dir;
    fs::copy_file(issue, "wirlo.res");
    fs::create_directories("config/wirlo5");
    // Windowed and covers off, so that the panel shows at once.
    write_text_file("config/wirlo5/settings.ini", "[wirlo5]\nmusic=0\nmode=0\ncovers=0\n");
    std::string out;
    int status = run_test_in_xvfb("ReaderUnderXvfb.WithoutTheDialogModuleRunsOnTheStoredSettings", dir.path(), &out);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_TRUE(panel_drawn(read_rgb("first.png"))) << "the panel background is not drawn";
    std::string log = read_text_file("wirlo.log");
    EXPECT_NE(log.find("] the dialog module wirlo-dialogs.so is not installed: no dialogs\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("] no display for the setup dialog, running with the stored settings\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("] creating window\n"), std::string::npos) << log;
}

namespace {

// Whether a window captioned "Error" is on the screen. xdotool reads the title SDL's box sets
// (in the C locale) as empty; xwininfo reads it as X stores it.
bool error_box_shows()
{
    std::string tree;
    x_call("xwininfo -root -tree", &tree);
    return tree.find("\"Error\": (") != std::string::npos;
}

// Inside the X server: the reader of an issue whose page names a missing picture ends with its
// fatal box; SIGTERM while it shows answers it as OK would, at once. Once with the dialog
// module (GTK's box) and once with a copy of the reader without it (SDL's box, shown from a
// child process SDL waits for).
void run_stopped_box_session(const std::string& folder)
{
    const std::string skin = "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n";
    write_archive(folder + "/wirlo.res",
                  {member("index.bml", "<B>hello\n"), member("info.bml", "<IMG NAME=missing.bmp>\n"),
                   member("font1.bmp", font_bmp()), member("panel.sdl", skin),
                   member("bg.bmp", bmp_filled(640, 480, 0x00336699))});
    fs::copy_file(wirlo_binary(), folder + "/wirlo");
    const std::string line =
        "wirlo: Error while loading bitmap - [missing.bmp] - probably file not found (log: " + folder + "/wirlo.log)\n";
    for (const std::string& program : {wirlo_binary(), folder + "/wirlo"}) {
        SCOPED_TRACE(program);
        fs::remove(folder + "/err.txt");
        ChildProcess reader = spawn_process({"/bin/sh", "-c", "exec \"$0\" --run 2>err.txt", program}, folder,
                                            {"XDG_CONFIG_HOME=" + folder + "/config", "SDL_AUDIODRIVER=dummy",
                                             "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_GT(reader.pid, 0);
        const bool shown = poll(30, error_box_shows);
        if (!shown) {
            stop_process(reader, SIGKILL);
            FAIL() << "no box showed";
        }
        // The line and the log are whole while the box still shows.
        EXPECT_EQ(read_text_file(folder + "/err.txt"), line);
        std::string log = read_text_file(folder + "/wirlo.log");
        EXPECT_NE(log.find("] ERROR: Error while loading bitmap - [missing.bmp] - probably file not found\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(wait_process(reader, 0.5), -2) << "the box did not wait";
        kill(reader.pid, SIGTERM);
        const int status = wait_process(reader, 1.0);
        if (status == -2) stop_process(reader, SIGKILL);
        EXPECT_EQ(status, 1) << "not ended within a second of SIGTERM as the box's OK ends it";
        EXPECT_EQ(read_text_file(folder + "/err.txt"), line);
        EXPECT_TRUE(poll(5, [] { return !error_box_shows(); })) << "the box stayed";
    }
}

}  // namespace

TEST(ReaderUnderXvfb, AStopRequestAnswersTheFatalBox)
{
    WIRLO_XVFB_TEST_OPENING(run_stopped_box_session);
    (void)issue;

    TempDir dir;
    fs::create_directories("config/wirlo5");
    write_text_file("config/wirlo5/settings.ini", "[wirlo5]\nmusic=0\nmode=0\ncovers=0\n");
    std::string out;
    int status = run_test_in_xvfb("ReaderUnderXvfb.AStopRequestAnswersTheFatalBox", dir.path(), &out);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

namespace {

// Inside the X server: the reader shows its first page; a new archive renamed over its own, as
// pack puts one in place, is shown without a key, and the reader still ends normally.
void run_reload_session(const std::string& folder)
{
    ChildProcess reader = spawn_reader(wirlo_binary(), folder);
    ASSERT_GT(reader.pid, 0);
    int ended = -2;
    const Button frame = wait_for_reader_window(reader, folder + "/first.png", 60, &ended);
    if (ended != -2) FAIL() << "the reader ended before its panel showed, status " << ended;
    if (frame.width == 0) {
        stop_process(reader, SIGTERM);
        FAIL() << "no window showed the panel";
    }
    const std::vector<std::uint8_t> before = still_screenshot(frame, folder + "/before.png", kWholeScreen, 10);
    fs::rename(folder + "/next.res", folder + "/wirlo.res");
    // Generous: a loaded machine may be slow to draw; the harness's test holds the deadline.
    EXPECT_TRUE(poll(10, [&] {
        std::vector<std::uint8_t> shot = screenshot(frame, folder + "/after.png");
        return !shot.empty() && differing_pixels(before, shot, kWholeScreen) > 100;
    })) << "the page of the new archive did not show";
    EXPECT_EQ(stop_process(reader, SIGTERM), 0);
}

}  // namespace

TEST(ReaderUnderXvfb, ShowsANewArchivePutInPlaceWithoutAKey)
{
    WIRLO_XVFB_TEST_OPENING(run_reload_session);

    TempDir dir;
    fs::copy_file(issue, "wirlo.res");
    fs::create_directories("config/wirlo5");
    // Covers off, so that the first page shows at once; the system cursor, which never fades.
    write_text_file("config/wirlo5/settings.ini", "[wirlo5]\nmusic=0\nmode=0\ncovers=0\ncursor=0\n");
    // The contents page's large title changed, as a maker's save and pack would change it.
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    std::vector<ArchiveMember> members;
    for (int i = 0; i < disk_entry_count(); ++i) {
        ArchiveMember m{disk_entry_name(i), std::vector<std::uint8_t>(disk_entry_size(i))};
        if (!m.data.empty()) disk_read_entry(i, m.data.data());
        if (m.name == "index.bml") {
            std::string text(m.data.begin(), m.data.end());
            const std::size_t at = text.find("<C>WIRLO 01</C>");
            ASSERT_NE(at, std::string::npos);
            text.replace(at, 15, "<C>NEW ISSUE 99</C>");
            m.data.assign(text.begin(), text.end());
        }
        members.push_back(std::move(m));
    }
    disk_close();
    write_archive("next.res", members);

    std::string out;
    int status = run_test_in_xvfb("ReaderUnderXvfb.ShowsANewArchivePutInPlaceWithoutAKey", dir.path(), &out);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    const std::string log = read_text_file("wirlo.log");
    EXPECT_NE(log.find("] 'wirlo.res' was replaced: reloading it as F5 does\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] virtual disk 'wirlo.res' reloaded\n"), std::string::npos) << log;
}
