// test_reading_xvfb.cpp -- the built reader read under Xvfb with real X key and mouse events,
// its window compared at each checkpoint with the frame the in-process harness draws
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/document.h"
#include "display/display.h"
#include "effects/focus.h"
#include "harness.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/events.h"
#include "test_support.h"
#include "xvfb_support.h"

namespace fs = std::filesystem;

namespace {

// The reading sequence, done the same way in both runs: through X events under Xvfb and
// through posted events in the harness, which then draws `frames` frames for its checkpoint.
enum class Action { None, Hover, Click, PageDown, RightClick };

struct Step {
    const char* checkpoint;
    Action action;
    int frames;
};

// Hover and back give the box of the link framed before time to fade out, so that the new
// box is the only one the comparison leaves out.
constexpr Step kSteps[] = {
    {"first_page", Action::None, 3},  {"hover", Action::Hover, 40},     {"article", Action::Click, 3},
    {"turned", Action::PageDown, 40}, {"back", Action::RightClick, 40},
};

constexpr const char* kLink = "art_city.bml";  // "Kraków by night" on the contents page

// 16-bit pixels widened two ways (the harness scales, the presenter repeats the high bits)
// differ by at most 1; one 5- or 6-bit step is at least 4, so any change of the frame shows.
constexpr int kChannelTolerance = 2;

// How long the real reader may take to reach a checkpoint.
constexpr double kCheckpointSeconds = 15;

std::string expected_png(const std::string& folder, const Step& step)
{
    return folder + "/expected_" + step.checkpoint + ".png";
}

std::string shot_png(const std::string& folder, const Step& step)
{
    return folder + "/shot_" + step.checkpoint + ".png";
}

std::string skipped_file(const std::string& folder, const Step& step)
{
    return folder + "/skipped_" + step.checkpoint + ".txt";
}

void write_areas(const std::string& path, const std::vector<ScreenArea>& areas)
{
    std::ostringstream out;
    for (const ScreenArea& a : areas) out << a.x << ' ' << a.y << ' ' << a.width << ' ' << a.height << '\n';
    write_text_file(path, out.str());
}

std::vector<ScreenArea> read_areas(const std::string& path)
{
    std::vector<ScreenArea> areas;
    std::istringstream in(read_text_file(path));
    ScreenArea a;
    while (in >> a.x >> a.y >> a.width >> a.height) areas.push_back(a);
    return areas;
}

bool inside(const std::vector<ScreenArea>& areas, int x, int y)
{
    for (const ScreenArea& a : areas)
        if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) return true;
    return false;
}

// Pixels outside the skipped areas where a channel differs by more than the tolerance; every
// pixel when either picture is missing.
int mismatches(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
               const std::vector<ScreenArea>& skipped)
{
    const std::size_t size = static_cast<std::size_t>(kReaderWidth) * kReaderHeight * 3;
    if (a.size() != size || b.size() != size) return kReaderWidth * kReaderHeight;
    int n = 0;
    for (int y = 0; y < kReaderHeight; ++y)
        for (int x = 0; x < kReaderWidth; ++x) {
            if (inside(skipped, x, y)) continue;
            std::size_t i = (static_cast<std::size_t>(y) * kReaderWidth + x) * 3;
            for (int c = 0; c < 3; ++c)
                if (std::abs(a[i + c] - b[i + c]) > kChannelTolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

ScreenArea area_of(const Rect& r)
{
    return ScreenArea{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// What the two runs may show differently: both run the same frames, but the real one runs
// them on the wall clock, so where the picture moves by itself it is caught at another frame.
// That is the inside of the focus boxes (the plasma and the growing and fading boxes) and the
// title line while its text is wider than its place and runs. The rest (panel, the page text,
// the reading-position bar, a still title or description) must agree.
std::vector<ScreenArea> moving_areas(ReaderHarness& reader)
{
    std::vector<ScreenArea> areas;
    for (const FocusFrame* box : {&focus_current(), &focus_fading()})
        if (box->intensity > 0) areas.push_back(area_of(box->bounds));
    const Display* d = display_current();
    const PageView& view = reader.run().view;
    int width = d->titleRect[2] - d->titleRect[0];
    int shown = view.statusShown ? view.statusWidth : (view.document ? view.document->titleWidth : 0);
    if (shown > width)
        areas.push_back(ScreenArea{d->titleRect[0], d->titleRect[1], width, d->titleRect[3] - d->titleRect[1]});
    return areas;
}

std::string shown(ReaderHarness& reader)
{
    const NavEntry* entry = nav_current(reader.run().nav);
    return entry ? entry->path : "";
}

// The stored settings of both runs: windowed 16 bits, the system pointer (not drawn into the
// frame), no covers, page effect or music; the rest as the setup dialog's defaults.
HarnessSettings reading_settings()
{
    HarnessSettings s;  // windowed, no covers, page effect or music already
    s.cursor = 0;
    return s;
}

// The harness reads the sequence, checks where each step leads and leaves in folder, for each
// checkpoint, its frame and the areas that are not compared; *x, *y receive the link's centre.
void draw_expected_frames(const std::string& folder, int* x, int* y)
{
    ReaderHarness reader(reading_settings());
    ASSERT_TRUE(reader.started());
    for (const Step& step : kSteps) {
        switch (step.action) {
        case Action::None:
            break;
        case Action::Hover:
            ASSERT_TRUE(harness_link_centre(reader.run(), harness_link_named(reader.run(), kLink), x, y));
            reader.move(*x, *y);
            break;
        case Action::Click:
            reader.click(*x, *y);
            break;
        case Action::PageDown:
            reader.key(Key::PageDown);
            break;
        case Action::RightClick:
            reader.right_click(*x, *y);
            break;
        }
        reader.frames(step.frames);
        switch (step.action) {
        case Action::None:
            EXPECT_EQ(shown(reader), "index.bml");
            break;
        case Action::Hover:
            EXPECT_EQ(reader.run().view.hoveredLink, harness_link_named(reader.run(), kLink));
            break;
        case Action::Click:
            EXPECT_EQ(shown(reader), kLink);
            EXPECT_EQ(nav_current(reader.run().nav)->twoColumns, 1);
            break;
        case Action::PageDown:
            EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, display_current()->viewportWidth / 2);
            EXPECT_EQ(reader.run().view.scrollFramesLeft, 0);
            break;
        case Action::RightClick:
            EXPECT_EQ(shown(reader), "index.bml");
            break;
        }
        ASSERT_TRUE(reader.write_png(expected_png(folder, step)));
        write_areas(skipped_file(folder, step), moving_areas(reader));
    }
}

// Inside the X server: the reader on the issue in folder, read with X events. Each checkpoint's
// shot is kept once it agrees with the harness's frame and with the shot before it (the
// picture has settled there), or after kCheckpointSeconds; then Q ends the reader.
void run_session(const std::string& folder)
{
    int linkX = 0, linkY = 0;
    std::istringstream(read_text_file(folder + "/link.txt")) >> linkX >> linkY;
    ASSERT_GT(linkX, 0);

    // The pointer starts away from the window, as the harness's does not move before the hover.
    x_call("xdotool mousemove 0 0");
    // SDL's X11 back end leaves a libdbus block behind, which a leak check would count.
    ChildProcess reader = spawn_process({wirlo_binary()}, folder,
                                        {"XDG_CONFIG_HOME=" + folder + "/config", "SDL_AUDIODRIVER=dummy",
                                         "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(reader.pid, 0);
    int ended = -2;
    const ScreenArea frame = wait_for_reader_window(reader, folder + "/started.png", 60, &ended);
    if (ended != -2) FAIL() << "the reader ended before its panel showed, status " << ended;
    if (frame.width == 0) {
        stop_process(reader, SIGTERM);
        FAIL() << "no window showed the panel";
    }

    const std::string pointAtLink = std::to_string(frame.x + linkX) + " " + std::to_string(frame.y + linkY);
    for (const Step& step : kSteps) {
        switch (step.action) {
        case Action::None:
            break;
        case Action::Hover:
            x_call("xdotool mousemove " + pointAtLink);
            break;
        case Action::Click:
            x_call("xdotool click 1");
            break;
        case Action::PageDown:
            x_call("xdotool key Next");
            break;
        case Action::RightClick:
            x_call("xdotool click 3");
            break;
        }
        const std::vector<std::uint8_t> expected = read_rgb(expected_png(folder, step));
        const std::vector<ScreenArea> skipped = read_areas(skipped_file(folder, step));
        std::vector<std::uint8_t> last;
        bool reached = poll(kCheckpointSeconds, [&] {
            std::vector<std::uint8_t> shot = screenshot(frame, shot_png(folder, step));
            bool settled =
                !last.empty() && mismatches(last, shot, skipped) == 0 && mismatches(shot, expected, skipped) == 0;
            last = std::move(shot);
            return settled;
        });
        if (!reached) {
            ADD_FAILURE() << "checkpoint " << step.checkpoint << " not reached";
            break;
        }
    }

    x_call("xdotool key q");
    expect_reader_exits(reader, "Q");
}

}  // namespace

TEST(ReadingUnderXvfb, XKeysAndClicksReadTheIssueAsTheHarnessDoes)
{
    WIRLO_XVFB_TEST_OPENING(run_session);

    TempDir dir;
    int linkX = 0, linkY = 0;
    draw_expected_frames(dir.path(), &linkX, &linkY);
    if (HasFatalFailure()) return;
    write_text_file(dir.file("link.txt"), std::to_string(linkX) + " " + std::to_string(linkY) + "\n");
    fs::copy_file(issue, dir.file("wirlo.res"));
    fs::create_directories(dir.file("config/wirlo5"));
    write_text_file(dir.file("config/wirlo5/settings.ini"), harness_settings_text(reading_settings()));

    std::string out;
    int status = run_test_in_xvfb("ReadingUnderXvfb.XKeysAndClicksReadTheIssueAsTheHarnessDoes", dir.path(), &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

    // Judged here again from the files, so that a mismatch names its checkpoint and leaves both
    // pictures in the build tree.
    const std::string kept = std::string(WIRLO_BINARY_DIR) + "/xvfb-reading";
    for (const Step& step : kSteps) {
        const std::vector<std::uint8_t> expected = read_rgb(expected_png(dir.path(), step));
        const std::vector<std::uint8_t> shot = read_rgb(shot_png(dir.path(), step));
        ASSERT_FALSE(expected.empty()) << step.checkpoint;
        int wrong = mismatches(shot, expected, read_areas(skipped_file(dir.path(), step)));
        if (wrong != 0) {
            fs::create_directories(kept);
            std::error_code ec;
            fs::copy_file(expected_png(dir.path(), step), kept + "/expected_" + step.checkpoint + ".png",
                          fs::copy_options::overwrite_existing, ec);
            fs::copy_file(shot_png(dir.path(), step), kept + "/shot_" + step.checkpoint + ".png",
                          fs::copy_options::overwrite_existing, ec);
        }
        EXPECT_EQ(wrong, 0) << "checkpoint " << step.checkpoint << ": pixels that differ from the harness's frame; "
                            << "both pictures are in " << kept;
    }
    std::string log = read_text_file(dir.file("wirlo.log"));
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("] shutting down directdraw\n"), std::string::npos) << log;
}
