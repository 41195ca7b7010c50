// test_reader_xvfb.cpp -- the real reader on the sample issue under Xvfb: panel, pressed button, exit
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "markup/bml.h"
#include "base/document.h"
#include "images/image.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace fs = std::filesystem;

namespace {

struct Button {
    int x = -1, y = -1, width = 0, height = 0;
};

std::string attribute(const Item* item, const char* name)
{
    for (const Attribute* a = item->firstAttribute; a; a = a->next)
        if (!std::strcmp(a->name, name) && a->value) return a->value;
    return "";
}

// Where the skin puts a button, read the way the reader reads it.
Button find_button(const char* skin, const char* name)
{
    Button b;
    Document* doc = doc_create(skin);
    if (!doc || !bml_parse(doc)) return b;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind != 2 || std::strcmp(item->text, "BUTTON") || attribute(item, "NAME") != name) continue;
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

// A 640x480 screenshot as packed RGB bytes.
std::vector<std::uint8_t> read_rgb(const std::string& png)
{
    std::string raw = png + ".rgb";
    if (run_command("convert " + png + " -depth 8 rgb:" + raw) != 0) return {};
    std::string bytes = read_text_file(raw);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

int differing_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const Button& r)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3;
            if (i + 2 < a.size() && i + 2 < b.size() && (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])) ++n;
        }
    return n;
}

}  // namespace

TEST(ReaderUnderXvfb, DrawsThePanelPressesAButtonAndExits)
{
    const std::string issue = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
    if (run_command("command -v xvfb-run && command -v xdotool && command -v import") != 0) GTEST_SKIP() << "no Xvfb tools";
    if (!fs::exists(issue)) GTEST_SKIP() << "no sample issue";

    TempDir dir;
    fs::copy_file(issue, "wirlo.res");
    fs::create_directories("config/wirlo5");
    // Windowed, silent, covers off so that "exit" ends the reader at once.
    write_text_file("config/wirlo5/settings.ini",
                    "[wirlo5]\npanel=0\nformat=1\nmusic=0\nmode=0\ncursor=1\nsleep=2000\npagefx=1\ncovers=0\nhistory=1\n"
                    "bta=1\nbtb=0\nbtc=2\n");

    ASSERT_EQ(disk_open("wirlo.res"), 1);
    Button menu = find_button("panel.sdl", "menu");
    Button exit = find_button("panel.sdl", "exit");
    disk_close();
    ASSERT_GT(menu.width, 0);
    ASSERT_GT(exit.width, 0);

    // SDL may make the window anew when it sets up its renderer, so only a visible window that
    // stays is the reader's; every X call is bounded so a lost window fails instead of hanging.
    const std::string script =
        "set -u\n"
        "export XDG_CONFIG_HOME=\"$PWD/config\" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11\n"
        // SDL's X11 back end leaves a libdbus block behind, which a leak check would count.
        "export ASAN_OPTIONS=detect_leaks=0\n"
        "x() { timeout 10 \"$@\"; }\n"
        "\"$1\" & reader=$!\n"
        "w=\n"
        "for i in $(seq 150); do\n"
        "  w=$(x xdotool search --onlyvisible --name DWirlo 2>/dev/null | tail -1)\n"
        "  if [ -n \"$w\" ]; then sleep 1; x xdotool getwindowname $w >/dev/null 2>&1 && break; fi\n"
        "  w=; sleep 0.2\n"
        "done\n"
        "[ -n \"$w\" ] || { echo no window; kill $reader; exit 3; }\n"
        "sleep 2\n"
        "x xdotool mousemove --window $w $2 $3; sleep 0.5\n"
        "x import -window $w normal.png\n"
        "x xdotool mousedown 1; sleep 0.7\n"
        "x import -window $w held.png\n"
        "x xdotool mouseup 1; sleep 0.5\n"
        "x xdotool mousemove --window $w $4 $5; sleep 0.3; x xdotool click 1\n"
        "for i in $(seq 50); do kill -0 $reader 2>/dev/null || break; sleep 0.2; done\n"
        "kill -0 $reader 2>/dev/null && { echo still running; kill $reader; }\n"
        "wait $reader; echo \"reader status $?\"\n";
    write_text_file("session.sh", script);

    std::string out;
    int status = run_command("timeout -k 5 120 xvfb-run -a -n 150 -s '-screen 0 1024x768x24' bash session.sh " + wirlo_binary() + " " +
                                 std::to_string(menu.x + menu.width / 2) + " " + std::to_string(menu.y + menu.height / 2) + " " +
                                 std::to_string(exit.x + exit.width / 2) + " " + std::to_string(exit.y + exit.height / 2),
                             &out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("reader status 1"), std::string::npos) << out;

    auto normal = read_rgb("normal.png");
    auto held = read_rgb("held.png");
    ASSERT_EQ(normal.size(), 640u * 480 * 3) << out;
    ASSERT_EQ(held.size(), normal.size());
    Button screen{0, 0, 640, 480};
    Button background{0, 60, 640, 10};
    EXPECT_GT(differing_pixels(normal, std::vector<std::uint8_t>(normal.size(), 0), background), 6000)
        << "the panel background is not drawn";
    EXPECT_GT(differing_pixels(normal, held, menu), menu.width * menu.height / 4) << "the held button looks the same";
    EXPECT_LT(differing_pixels(normal, held, screen), 640 * 480 / 8);

    std::string log = read_text_file("wirlo.log");
    EXPECT_NE(log.find("] creating window\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] ddlib was initialized succesfully =]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] shutting down directdraw\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}
