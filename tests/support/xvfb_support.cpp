// xvfb_support.cpp -- helpers for the tests that run the built reader under Xvfb
#include "xvfb_support.h"

#include <gtest/gtest.h>
#include <csignal>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/document.h"
#include "images/image.h"
#include "markup/bml.h"

namespace {

std::string attribute(const Item* item, const char* name)
{
    for (const Attribute* a = item_attributes(item); a; a = a->next)
        if (!std::strcmp(a->name, name) && a->value) return a->value;
    return "";
}

// Where the window lies on the screen; width 0 when it is gone.
ScreenArea window_frame(const std::string& window)
{
    ScreenArea frame;
    std::string out;
    if (x_call("xdotool getwindowgeometry --shell " + window + " 2>/dev/null", &out) != 0) return ScreenArea{};
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        int value = std::atoi(line.c_str() + eq + 1);
        std::string key = line.substr(0, eq);
        if (key == "X") frame.x = value;
        if (key == "Y") frame.y = value;
        if (key == "WIDTH") frame.width = value;
        if (key == "HEIGHT") frame.height = value;
    }
    return frame;
}

// A band across the top of the panel and the viewport: none of it is black once they are drawn.
constexpr ScreenArea kBackground{0, 60, kReaderWidth, 10};

}  // namespace

bool xvfb_tools_present()
{
    return run_command("command -v xvfb-run && command -v xdotool && command -v import") == 0;
}

ScreenArea skin_button(const char* skin, const char* name)
{
    ScreenArea b;
    Document* doc = doc_create(skin);
    if (!doc || !bml_parse(doc)) {
        if (doc) doc_destroy(doc);
        return b;
    }
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind != 2 || std::strcmp(item->text, "BUTTON") != 0 || attribute(item, "NAME") != name) continue;
        b.x = std::atoi(attribute(item, "X").c_str());
        b.y = std::atoi(attribute(item, "Y").c_str());
        if (Image* picture = load_image(attribute(item, "FILE").c_str())) {
            b.width = picture->width;
            b.height = picture->height / 2;
            image_free(picture);
        }
    }
    doc_destroy(doc);
    return b;
}

std::vector<std::uint8_t> read_rgb(const std::string& png)
{
    std::string raw = png + ".rgb";
    if (run_command("convert " + png + " -depth 8 rgb:" + raw) != 0) return {};
    std::string bytes = read_text_file(raw);
    if (bytes.size() != static_cast<std::size_t>(kReaderWidth) * kReaderHeight * 3) return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

int differing_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const ScreenArea& area)
{
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * kReaderWidth + x) * 3;
            if (i + 2 < a.size() && i + 2 < b.size() && (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]))
                ++n;
        }
    return n;
}

bool poll(double seconds, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        timespec pause{0, 100000000};
        nanosleep(&pause, nullptr);
    }
}

int x_call(const std::string& command, std::string* output)
{
    return run_command("timeout 10 " + command, output);
}

// The shot is of the root window: a window that SDL has just replaced would keep import
// retrying for seconds.
std::vector<std::uint8_t> screenshot(const ScreenArea& frame, const std::string& png)
{
    if (x_call("import -window root -crop " + std::to_string(frame.width) + "x" + std::to_string(frame.height) + "+" +
               std::to_string(frame.x) + "+" + std::to_string(frame.y) + " +repage " + png) != 0)
        return {};
    // Nearest-neighbour presentation makes every pixel of a whole factor's block the same, so
    // any one of them is the reader's pixel.
    if (frame.width > kReaderWidth && run_command("convert " + png + " -sample " + std::to_string(kReaderWidth) + "x" +
                                                  std::to_string(kReaderHeight) + "! " + png) != 0)
        return {};
    return read_rgb(png);
}

bool panel_drawn(const std::vector<std::uint8_t>& rgb)
{
    return !rgb.empty() && differing_pixels(rgb, std::vector<std::uint8_t>(rgb.size(), 0), kBackground) > 6000;
}

std::string visible_window(const char* name)
{
    std::string found, window;
    x_call(std::string("xdotool search --onlyvisible --name '") + name + "' 2>/dev/null", &found);
    std::istringstream lines(found);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) window = line;
    return window;
}

bool answer_setup_dialog()
{
    std::string dialog = visible_window(kSetupDialogCaption);
    if (dialog.empty()) return false;
    // Without a window manager nobody gives the dialog the focus; Return presses its default
    // button, "Save and Run", which stores the settings it read.
    return x_call("xdotool windowfocus --sync " + dialog + " key Return") == 0;
}

// SDL may make the window anew when it sets up its renderer, so the reader's window is the
// visible one whose picture shows the panel. The setup dialog comes first and is answered.
ScreenArea wait_for_reader_window(ChildProcess& reader, const std::string& png, double seconds, int* ended)
{
    ScreenArea frame;
    *ended = -2;
    bool shown = poll(seconds, [&] {
        *ended = wait_process(reader, 0);
        if (*ended != -2) return true;
        if (answer_setup_dialog()) return false;
        frame = reader_window_frame();
        bool whole = frame.width >= kReaderWidth && frame.width % kReaderWidth == 0 &&
                     frame.height * kReaderWidth == frame.width * kReaderHeight;
        return whole && panel_drawn(screenshot(frame, png));
    });
    if (!shown || *ended != -2) return ScreenArea{};
    return frame;
}

ScreenArea reader_window_frame()
{
    std::string window = visible_window("DWirlo");
    return window.empty() ? ScreenArea{} : window_frame(window);
}

int run_test_in_xvfb(const std::string& test, const std::string& folder, std::string* output, const std::string& screen)
{
    // The session runs as this same test inside the X server, where every wait is a poll. The
    // server must not reset whenever its last client leaves: that would put the pointer back in
    // the middle of the screen after each xdotool call made while no window is open. GTK's
    // accessibility bridge keeps a few strings for the life of the process, which the sanitizer
    // build would report as the test's leak; no dialog here needs a screen reader.
    return run_command("timeout -k 5 150 xvfb-run -a -n 150 -s '-screen 0 " + screen +
                           " -noreset' env NO_AT_BRIDGE=1 WIRLO_XVFB_SESSION=" + folder + " /proc/" +
                           std::to_string(getpid()) + "/exe --gtest_filter=" + test,
                       output);
}

const char* xvfb_session_folder()
{
    return std::getenv("WIRLO_XVFB_SESSION");
}

void expect_reader_exits(ChildProcess& reader, const char* what)
{
    int status = wait_process(reader, 20);
    if (status == -2) {
        stop_process(reader, SIGTERM);
        ADD_FAILURE() << "the reader is still running after " << what;
        return;
    }
    EXPECT_EQ(status, 0) << "reader status after " << what;
}

// Under a real X server fontconfig (through GTK) and D-Bus (through SDL's video start) keep
// caches for the life of the process: the leak checker would blame the test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
