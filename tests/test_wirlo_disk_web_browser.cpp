// test_wirlo_disk_web_browser.cpp -- the exported sample issue in headless Chromium, opened
// from the file system and driven through the DevTools protocol on a pipe (no network)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/cp1250.h"
#include "setup/search.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

constexpr const char* kChromium = "/usr/bin/chromium";
// A bound on any one answer of the browser, not a measurement.
constexpr int kAnswerSeconds = 60;

// Path of the exported sample archive in the build directory; the tests hand it to the
// command-line tool, and the first test also opens it with disk_open.
std::string sample_issue()
{
    return std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
}

// The string value of "key" in a JSON text, unescaped (the DevTools answers are small).
std::string json_value(const std::string& json, const std::string& key, std::size_t from = 0)
{
    // The key must be followed directly by a colon and an opening quote, so a numeric, boolean or
    // nested value gives "" just like a missing key; `from` skips earlier matches, as evaluate
    // does with "result".
    std::size_t at = json.find("\"" + key + "\":\"", from);
    if (at == std::string::npos) return "";
    std::string out;
    // Reading starts after quote, key, quote, colon, quote: for key "value" that is at + 9. It
    // stops at the first unescaped quote or at the end of the text.
    for (std::size_t i = at + key.size() + 4; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] != '\\') {
            out += json[i];
            continue;
        }
        // An escape: the character after the backslash decides what is appended.
        char c = json[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'u') {
            unsigned code = std::stoul(json.substr(i + 1, 4), nullptr, 16);
            // Skips the digits; the loop's ++i then steps past the last one.
            i += 4;
            if (code < 0x80) out += static_cast<char>(code);
            else if (code < 0x800)
                out += static_cast<char>(0xC0 | (code >> 6)), out += static_cast<char>(0x80 | (code & 0x3F));
            else
                out += static_cast<char>(0xE0 | (code >> 12)), out += static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                    out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // Any other escaped character, such as a quote, backslash or slash, stands for itself.
            out += c;
        }
    }
    return out;
}

// Wraps a string in quotes as a JSON string, escaping only quotes and backslashes; URLs, script
// expressions and selectors sent to the browser go through it.
std::string json_text(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Shifts six bits per base64 character into buffer and emits a byte whenever eight are ready; '='
// and any other character are skipped, and leftover bits at the end are dropped. "TWE=" gives 19,
// 22, 4: after two characters 12 bits give 1238 >> 4 = 77 ('M'), and the third gives 79236 >> 2,
// whose low byte is 97 ('a').
std::vector<std::uint8_t> base64_decode(const std::string& text)
{
    std::vector<std::uint8_t> out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        if (v < 0) continue;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast keeps only the low eight bits, so older bits still in buffer do no harm.
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    return out;
}

// A decoded image as packed 8-bit RGB rows, width * height * 3 bytes; width 0 marks a failed
// decode.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// Reads from the file at path when one is given, otherwise from the memory buffer, with libpng's
// simplified API; a failure at either stage returns an empty Picture.
Picture decode_png(const void* data, std::size_t size, const char* path = nullptr)
{
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool begun =
        path ? png_image_begin_read_from_file(&image, path) : png_image_begin_read_from_memory(&image, data, size);
    if (!begun) return p;
    // Asking for PNG_FORMAT_RGB before finishing makes libpng convert whatever the file holds to
    // three bytes per pixel, which PNG_IMAGE_SIZE then matches.
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows are packed with no padding.
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return Picture{};
    p.width = static_cast<int>(image.width), p.height = static_cast<int>(image.height);
    return p;
}

// Headless Chromium with the DevTools protocol on its pipe (fds 3 and 4), one page attached.
class Browser {
public:
    // Forks the browser with the DevTools pipe on fds 3 (commands in) and 4 (answers out). It then
    // creates a blank page, attaches to it in flattened mode so page commands carry the session
    // id, and fixes the viewport at 640x480, scale 1. On any failure session_ stays empty and
    // ready() is false.
    explicit Browser(const std::string& profile)
    {
        int in[2], out[2];
        // If a pipe cannot be made, pid_ stays -1 and the destructor does nothing.
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // With --remote-debugging-pipe, Chromium reads commands from fd 3 and writes answers
            // to fd 4.
            dup2(in[0], 3);
            dup2(out[1], 4);
            // Browser logs go to /dev/null so they do not mix with test output.
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            // Only descriptors above 4 are closed; one at or below 4 may already be a dup2 target.
            for (int fd : {in[0], in[1], out[0], out[1], quiet})
                if (fd > 4) close(fd);
            const std::string userData = "--user-data-dir=" + profile;
            // The window size and scale factor 1 keep CSS pixels equal to screenshot pixels, which
            // expect_frame_is_render relies on. The autoplay policy lets audio start without a
            // user gesture.
            execl(kChromium, kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--hide-scrollbars", "--force-device-scale-factor=1", "--window-size=640,480",
                  "--autoplay-policy=no-user-gesture-required", "--remote-debugging-pipe", userData.c_str(),
                  "about:blank", static_cast<char*>(nullptr));
            // Reached only if execl fails.
            _exit(127);
        }
        // The parent keeps only its own ends. Closing out[1] lets read return 0 once the browser
        // exits, instead of blocking.
        close(in[0]);
        close(out[1]);
        write_ = in[1];
        read_ = out[0];
        // If createTarget fails, target is "", attaching fails and session_ stays empty.
        std::string target = json_value(call("Target.createTarget", "{\"url\":\"about:blank\"}"), "targetId");
        session_ = json_value(call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}"),
                              "sessionId");
        // The metrics override is a page command, so it needs the session id.
        if (!session_.empty())
            call("Emulation.setDeviceMetricsOverride",
                 "{\"width\":640,\"height\":480,\"deviceScaleFactor\":1,\"mobile\":false}", true);
    }
    // Asks the browser to close and closes the pipe, then checks every 50 ms, up to 100 times (5
    // s), whether it has exited, and kills it if not. The last waitpid reaps it either way.
    ~Browser()
    {
        if (pid_ <= 0) return;
        // If the browser exits before answering, read returns 0 and call returns "" at once.
        call("Browser.close", "{}");
        close(write_);
        close(read_);
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Attaching must have produced a session id, which every page command needs.
    bool ready() const { return !session_.empty(); }

    // Sends a command and returns its answer ("" on a time-out); events in between are dropped.
    std::string call(const std::string& method, const std::string& params, bool onPage = false)
    {
        // Ids rise from 1, one per command, and the answer is found by its id.
        int id = ++lastId_;
        // params must already be JSON text; page commands get the session id at top level, as
        // flattened mode expects.
        std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params +
                              (onPage ? ",\"sessionId\":\"" + session_ + "\"" : "") + "}";
        // The pipe protocol ends each message with a NUL byte, in both directions.
        message.push_back('\0');
        // A short or failed write gives "" without waiting.
        if (write(write_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) return "";
        // The opening brace anchors the id, so for id 7 the mark `{"id":7,` cannot match an answer
        // with id 17.
        const std::string mark = "{\"id\":" + std::to_string(id) + ",";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            std::size_t end;
            // Consumes every complete message already buffered and drops events and stale answers;
            // an incomplete tail stays in buffer_ for the next read.
            while ((end = buffer_.find('\0')) != std::string::npos) {
                std::string answer = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (answer.rfind(mark, 0) == 0) return answer;
            }
            pollfd p{read_, POLLIN, 0};
            // The 200 ms poll rechecks the deadline about five times a second while the browser is
            // silent.
            if (poll(&p, 1, 200) <= 0) continue;
            char chunk[65536];
            ssize_t n = read(read_, chunk, sizeof chunk);
            // End of file or a read error means the browser is gone, so no answer can come.
            if (n <= 0) return "";
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        return "";
    }

    // The value of a script expression that yields a string.
    std::string evaluate(const std::string& expression)
    {
        // The expression goes as a JSON string, and returnByValue puts the result inline. A result
        // that is not a string gives "", which is why callers wrap values in String() or join().
        std::string answer =
            call("Runtime.evaluate", "{\"expression\":" + json_text(expression) + ",\"returnByValue\":true}", true);
        // Searching from "result" skips other "value" keys earlier in the answer; if "result" is
        // missing, searching from npos finds nothing.
        return json_value(answer, "value", answer.find("\"result\""));
    }

    // Waits until the page at an address ending in `tail` has loaded and run its script.
    bool wait_for(const std::string& tail)
    {
        // Up to kAnswerSeconds * 10 tries 100 ms apart, about a minute plus evaluation time.
        for (int i = 0; i < kAnswerSeconds * 10; ++i) {
            std::string state = evaluate(
                "document.readyState + ' ' + location.pathname + location.hash + ' ' + "
                "(document.body && document.body.classList.contains('js'))");
            // The state reads like "complete /tmp/x/site/index.html true". It must start with
            // "complete ", end in " true" (the body's js class is set), and have tail just before
            // that: for "/index.html" (11 characters) the comparison starts 16 from the end. A
            // hash is part of the address, so it must be part of tail too.
            if (state.rfind("complete ", 0) == 0 && state.size() > tail.size() + 5 &&
                state.compare(state.size() - 5 - tail.size(), tail.size(), tail) == 0 &&
                state.substr(state.size() - 4) == "true")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    Picture screenshot()
    {
        // The PNG arrives base64-encoded in "data"; a failed capture decodes to a width-0 Picture.
        std::vector<std::uint8_t> png =
            base64_decode(json_value(call("Page.captureScreenshot", "{\"format\":\"png\"}", true), "data"));
        return decode_png(png.data(), png.size());
    }

    void click(int x, int y)
    {
        // Move, press, release at one CSS point, each waiting for its answer, so the page sees a
        // whole left click.
        for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"})
            call("Input.dispatchMouseEvent",
                 std::string("{\"type\":\"") + type + "\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                     ",\"button\":\"left\",\"clickCount\":1}",
                 true);
    }

    void right_click(int x, int y)
    {
        // buttons:2 marks the right button as held, so the page sees a right click.
        for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"})
            call("Input.dispatchMouseEvent",
                 std::string("{\"type\":\"") + type + "\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                     ",\"button\":\"right\",\"buttons\":2,\"clickCount\":1}",
                 true);
    }

    // One notch of the wheel at (x, y): down (towards the reader) for a positive deltaY.
    void wheel(int x, int y, int deltaY)
    {
        // A single wheel event with no move before it.
        call("Input.dispatchMouseEvent",
             "{\"type\":\"mouseWheel\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                 ",\"deltaX\":0,\"deltaY\":" + std::to_string(deltaY) + "}",
             true);
    }

    // Polls a script expression until it gives want; the last value.
    std::string wait_until(const std::string& expression, const std::string& want)
    {
        // Returns the last value even if want never came, so a failed expectation shows what was
        // seen.
        std::string got;
        for (int i = 0; i < kAnswerSeconds * 10; ++i) {
            got = evaluate(expression);
            if (got == want) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return got;
    }

    // The centre of the first element the selector finds, as "x y", or "".
    std::string centre(const std::string& selector)
    {
        // Rounded to whole CSS pixels. It gives "" when nothing matches, which at() rejects.
        return evaluate("(function(){var e=document.querySelector(" + json_text(selector) +
                        ");if(!e)return '';var r=e.getBoundingClientRect();"
                        "return Math.round(r.left+r.width/2)+' '+Math.round(r.top+r.height/2);})()");
    }

    // key is also sent as code, which holds for the key names the tests use; rawKeyDown then keyUp
    // make one key press.
    void press(const std::string& key, int code)
    {
        for (const char* type : {"rawKeyDown", "keyUp"})
            call("Input.dispatchKeyEvent",
                 std::string("{\"type\":\"") + type + "\",\"key\":\"" + key + "\",\"code\":\"" + key +
                     "\",\"windowsVirtualKeyCode\":" + std::to_string(code) + "}",
                 true);
    }

private:
    // -1 means no child, and the destructor then does nothing.
    int pid_ = -1;
    int write_ = -1;
    int read_ = -1;
    int lastId_ = 0;
    // Bytes read but not yet consumed, possibly part of a message, kept between calls.
    std::string buffer_;
    std::string session_;
};

// The pixels of the shown frame's picture in the screenshot equal render's picture of the page.
void expect_frame_is_render(Browser& browser, const std::string& page, int spread)
{
    // The box of the shown frame's picture in CSS pixels. A fractional edge such as 12.5 stops
    // sscanf after one field, so the picture must sit on whole pixels.
    std::string box = browser.evaluate(
        "(function(){var r=document.querySelector('.frame.shown img').getBoundingClientRect();"
        "return [r.left,r.top,r.width,r.height].join(' ');})()");
    int left = -1, top = -1, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(box.c_str(), "%d %d %d %d", &left, &top, &width, &height), 4) << box;
    // The same size as render's output, so the comparison is pixel for pixel.
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    Picture shot = browser.screenshot();
    ASSERT_EQ(shot.width, 640);
    // Renders the same page and spread to render.png in the current directory.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " render " + sample_issue() + " " + page +
                          " -o render.png --two-columns --spread " + std::to_string(spread) + " 2>/dev/null"),
              0);
    Picture render = decode_png(nullptr, 0, "render.png");
    ASSERT_EQ(render.width, 640);
    // Counts each differing channel, plus one for each render pixel that falls outside the
    // screenshot.
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) {
                ++differing;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                if (shot.rgb[(static_cast<std::size_t>(sy) * shot.width + sx) * 3 + c] !=
                    render.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3 + c])
                    ++differing;
        }
    EXPECT_EQ(differing, 0) << page << " spread " << spread;
}

}  // namespace

// index.html from the file system shows render's first page; clicking the first article's
// link opens its page; Page Down shows its next spread; Escape goes back; the search box finds
// what the search dialog finds.
TEST(WebBrowser, ReadsTheSampleIssueLikeTheReader)
{
    // Both tests need the browser; without it they are skipped, not failed.
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
    TempDir dir;
    std::string out;
    // The site is exported first; on failure the tool's output is shown.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web " + sample_issue() + " site --two-columns 2>&1", &out), 0) << out;
    Browser browser(dir.file("profile"));
    ASSERT_TRUE(browser.ready());

    browser.call("Page.navigate", "{\"url\":" + json_text("file://" + dir.file("site/index.html")) + "}", true);
    ASSERT_TRUE(browser.wait_for("/index.html"));
    // The index's first spread, 0.
    expect_frame_is_render(browser, "index.bml", 0);

    // Gives "x y href" for the first link in the shown frame.
    std::string first = browser.evaluate(
        "(function(){var a=document.querySelector('.frame.shown a');"
        "var r=a.getBoundingClientRect();"
        "return [Math.round(r.left+r.width/2),Math.round(r.top+r.height/2),"
        "a.getAttribute('href')].join(' ');})()");
    int x = 0, y = 0;
    char href[256] = "";
    // %255s fits href and stops at whitespace.
    ASSERT_EQ(std::sscanf(first.c_str(), "%d %d %255s", &x, &y, href), 3) << first;
    EXPECT_STREQ(href, "art_editor.html");
    browser.click(x, y);
    ASSERT_TRUE(browser.wait_for("/art_editor.html"));
    // An article opens at frame f0.
    EXPECT_EQ(browser.evaluate("document.querySelector('.frame.shown').id"), "f0");

    // Page Down shows f1 and also records it in the address hash.
    browser.press("PageDown", 34);
    EXPECT_EQ(browser.evaluate("document.querySelector('.frame.shown').id + location.hash"), "f1#f1");
    expect_frame_is_render(browser, "art_editor.bml", 1);
    browser.press("Home", 36);
    EXPECT_EQ(browser.evaluate("document.querySelector('.frame.shown').id"), "f0");

    // Escape returns to the index, which wait_for confirms has loaded again.
    browser.press("Escape", 27);
    ASSERT_TRUE(browser.wait_for("/index.html"));

    // The search box against the search dialog's own code on the same archive.
    ASSERT_TRUE(disk_open(sample_issue().c_str()));
    // The script maps options this way: bta nonzero picks the author button, otherwise content;
    // when btb is nonzero, the whole box is checked only for btc == 1.
    struct Query {
        const char* text;  // UTF-8
        SearchOptions options;
    } queries[] = {
        {"Zefir", {1, 0, 2}},      {"Ola", {1, 0, 2}},          {"Nowicki", {1, 0, 2}}, {"Kraków", {0, 1, 0}},
        {"Kraków", {0, 1, 1}},     {"night", {0, 1, 1}},        {"nigh", {0, 1, 1}},    {"nigh", {0, 1, 0}},
        {"plum orbit", {0, 1, 0}}, {"no such word", {0, 1, 0}},
    };
    // Each query goes to search_run in CP1250, and its lines come back as UTF-8, one per line, to
    // compare with the page's list items.
    for (const Query& q : queries) {
        std::string cp1250;
        // Every query text must convert to CP1250; a result other than 1 fails here.
        ASSERT_EQ(utf8_to_cp1250(q.text, &cp1250), 1);
        std::string expected;
        for (const std::string& line : search_run(cp1250.c_str(), 1, q.options))
            expected += cp1250_to_utf8(line.c_str()) + "\n";
        // Fills the form, sends change so it can update, clears old results so polling cannot see
        // them, then submits.
        std::string script =
            "(function(){var f=document.getElementById('search');f.elements.q.value=" + json_text(q.text) +
            ";f.querySelector('[value=" + (q.options.bta ? std::string("author") : std::string("content")) +
            "]').checked=true;f.dispatchEvent(new Event('change'));" +
            (q.options.btb ? std::string("f.elements.whole.checked=") + (q.options.btc == 1 ? "true" : "false") + ";"
                           : "") +
            "f.querySelector('.results').textContent='';f.requestSubmit();return 'sent';})()";
        ASSERT_EQ(browser.evaluate(script), "sent");
        std::string found;
        // Polls up to 100 times, 50 ms apart, for results; a query that finds nothing waits the
        // whole time and compares "".
        for (int i = 0; i < 100 && found.empty(); ++i) {
            found = browser.evaluate(
                "Array.prototype.map.call(document.querySelectorAll('#search li'),"
                "function(li){return li.textContent+'\\n';}).join('')");
            if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(found, expected) << q.text << " " << q.options.bta << q.options.btb << q.options.btc;
    }
    disk_close();
}

namespace {

// Parses centre's "x y"; false for "".
bool at(const std::string& centre, int* x, int* y)
{
    return std::sscanf(centre.c_str(), "%d %d", x, y) == 2;
}

// Whether the tune with that id plays: "playing" once it has reached the event with time on it.
const char* const kTuneState =
    "(function(id){var a=document.getElementById(id);"
    "return a&&!a.paused&&a.currentTime>0&&(window.playedTunes||[]).indexOf(id)>=0?'playing':'not';})";
// Adds a 'playing' listener to each audio element present now, recording ids in
// window.playedTunes, which kTuneState requires. It must run after the page loads and before any
// click; navigation discards it.
const char* const kWatchTunes =
    "(function(){window.playedTunes=[];document.querySelectorAll('audio').forEach(function(a){"
    "a.addEventListener('playing',function(){window.playedTunes.push(a.id);});});return 'watching';})()";

}  // namespace

// What the first step left: the wheel over the frame turns spreads and the right button goes
// back; the music page's first tune and the panel's music button play their renderings, one
// at a time; an animated picture moves.
TEST(WebBrowser, WheelRightClickMusicAndAnimations)
{
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
    TempDir dir;
    std::string out;
    // The same export as the first test, in Polish.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web " + sample_issue() + " site --two-columns --lang pl 2>&1", &out),
              0)
        << out;
    Browser browser(dir.file("profile"));
    ASSERT_TRUE(browser.ready());
    int x = 0, y = 0;

    // The wheel, then the right button back to the page the link came from.
    browser.call("Page.navigate", "{\"url\":" + json_text("file://" + dir.file("site/index.html")) + "}", true);
    ASSERT_TRUE(browser.wait_for("/index.html"));
    // Finds the article link by its href, not by its place.
    ASSERT_TRUE(at(browser.centre(".frame.shown a[href='art_editor.html']"), &x, &y));
    browser.click(x, y);
    ASSERT_TRUE(browser.wait_for("/art_editor.html"));
    // The wheel events go over the frame's screen.
    ASSERT_TRUE(at(browser.centre(".frame.shown .screen"), &x, &y));
    browser.wheel(x, y, 100);
    EXPECT_EQ(browser.wait_until("document.querySelector('.frame.shown').id", "f1"), "f1");
    browser.wheel(x, y, -100);
    EXPECT_EQ(browser.wait_until("document.querySelector('.frame.shown').id", "f0"), "f0");
    // Three small steps together must make exactly one turn.
    for (int i = 0; i < 3; ++i) browser.wheel(x, y, 20);  // a touchpad's small steps: one turn
    EXPECT_EQ(browser.wait_until("document.querySelector('.frame.shown').id", "f1"), "f1");
    // The right button returns to the index, the page the link came from.
    browser.right_click(x, y);
    ASSERT_TRUE(browser.wait_for("/index.html"));

    // The music page's first tune, started by its link.
    browser.call("Page.navigate", "{\"url\":" + json_text("file://" + dir.file("site/music.html")) + "}", true);
    ASSERT_TRUE(browser.wait_for("/music.html"));
    // Listeners must be in place before the click, or the 'playing' event is missed.
    ASSERT_EQ(browser.evaluate(kWatchTunes), "watching");
    // The first tune's id, taken from the tunes list; the screen link with the same id is clicked.
    std::string first = browser.evaluate("document.querySelector('.tunes a[data-tune]').dataset.tune");
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(at(browser.centre(".frame.shown .screen a[data-tune='" + first + "']"), &x, &y));
    browser.click(x, y);
    EXPECT_EQ(browser.wait_until(std::string(kTuneState) + "('" + first + "')", "playing"), "playing");

    // The panel's button of another tune stops the first and starts its own.
    std::string panel = browser.evaluate(
        "(function(){var l=document.querySelectorAll('.frame.shown .screen a[data-tune]');"
        "return l[l.length-1].dataset.tune;})()");
    // The last tune link on the screen must differ from the first, or the stop check would prove
    // nothing.
    ASSERT_NE(panel, first);
    // The panel's play button for that tune, chosen by a title starting with "play ".
    ASSERT_TRUE(at(browser.centre(".frame.shown .screen a[title^='play '][data-tune='" + panel + "']"), &x, &y));
    browser.click(x, y);
    EXPECT_EQ(browser.wait_until(std::string(kTuneState) + "('" + panel + "')", "playing"), "playing");
    // Starting the panel's tune must pause the first.
    EXPECT_EQ(browser.evaluate("String(document.getElementById('" + first + "').paused)"), "true");

    // The ring of the pixels page turns: its pixels change within a second.
    browser.call("Page.navigate", "{\"url\":" + json_text("file://" + dir.file("site/art_pixels.html")) + "}", true);
    // The pixels page holds an animated picture, img.anim.
    ASSERT_TRUE(browser.wait_for("/art_pixels.html"));
    // Rounded, so sscanf reads all four fields.
    std::string box = browser.evaluate(
        "(function(){var i=document.querySelector('.frame.shown img.anim');if(!i)return '';"
        "var r=i.getBoundingClientRect();return [r.left,r.top,r.width,r.height].map(Math.round).join(' ');})()");
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(box.c_str(), "%d %d %d %d", &left, &top, &width, &height), 4) << box;
    // Copies the box's pixels from a screenshot, clipped at its right and bottom edges.
    auto crop = [&](const Picture& p) {
        std::vector<std::uint8_t> pixels;
        for (int row = top; row < top + height && row < p.height; ++row)
            for (int column = left; column < left + width && column < p.width; ++column)
                for (int c = 0; c < 3; ++c)
                    pixels.push_back(p.rgb[(static_cast<std::size_t>(row) * p.width + column) * 3 + c]);
        return pixels;
    };
    std::vector<std::uint8_t> before = crop(browser.screenshot());
    // Empty if the box lies outside the shot or the capture failed.
    ASSERT_FALSE(before.empty());
    bool moved = false;
    // Up to ten screenshots 100 ms apart; the first one that differs ends the loop.
    for (int i = 0; i < 10 && !moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        moved = crop(browser.screenshot()) != before;
    }
    EXPECT_TRUE(moved) << "the animation stood still for a second";
}
