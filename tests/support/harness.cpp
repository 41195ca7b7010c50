// harness.cpp -- the in-process reader with scripted input and back-buffer checkpoints
#include "harness.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/main_loop.h"
#include "app/reader.h"
#include "base/document.h"
#include "display/display.h"
#include "effects/focus.h"
#include "navigation/nav.h"
#include "platform/device_backend.h"
#include "platform/settings_file.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// Above both thresholds of the focus frame: plasma boxes, the fading box drawn.
constexpr int kHarnessMHz = 1000;

// The hashes file lives under the source tree, so an update run rewrites the reviewed file itself
// rather than a copy in the build tree.
std::string golden_path()
{
    return std::string(WIRLO_SOURCE_DIR) + "/tests/golden/reading.hashes";
}

// Each line is "name hash". Blank lines, lines starting with '#' and lines with fewer than two
// fields are skipped, and a later line for the same name replaces an earlier one. A missing file
// gives an empty map, so every checkpoint then reports "(no entry)".
std::map<std::string, std::string> read_golden()
{
    std::map<std::string, std::string> entries;
    std::ifstream in(golden_path());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hash;
        if (fields >> name >> hash) entries[name] = hash;
    }
    return entries;
}

// The whole file is rewritten: the two header lines, then every entry in the map's order (sorted
// by name), whatever order the checkpoints ran in. Any other comment lines the file held are
// dropped.
void write_golden(const std::map<std::string, std::string>& entries)
{
    std::ofstream out(golden_path(), std::ios::trunc);
    out << "# Back-buffer hashes of the reading harness (tests/test_reading.cpp), one checkpoint a line.\n"
           "# Regenerate on purpose with WIRLO_UPDATE_GOLDEN=1 when the look changes, and review the PNGs.\n";
    for (const auto& [name, hash] : entries) out << name << ' ' << hash << '\n';
}

// Sixteen zero-padded lowercase hex digits plus the terminator fill the 17-byte buffer; 255 gives
// "00000000000000ff".
std::string hex64(std::uint64_t v)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Big-endian, as PNG wants: 0x01020304 becomes the bytes 01 02 03 04.
void put32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// A PNG chunk is the data's length (not counting the type), then the type and data, then a CRC-32
// over type and data only, started fresh from 0.
void put_chunk(std::string& out, const char* type, const std::string& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// One pixel of the back buffer as red, green, blue.
void pixel_rgb(const Display* d, const std::uint8_t* row, int x, std::uint8_t rgb[3])
{
    const DeviceSurface* s = d->backBuffer;
    if (s->bitsPerPixel == 32) {
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        rgb[0] = (p >> 16) & 0xFF, rgb[1] = (p >> 8) & 0xFF, rgb[2] = p & 0xFF;
    } else if (s->bitsPerPixel == 16) {
        std::uint32_t p = reinterpret_cast<const std::uint16_t*>(row)[x];
        bool five = d->rgb555 != 0;
        // In 5-5-5 red sits in bits 10 to 14, in 5-6-5 in bits 11 to 15; blue is the low five bits
        // in both.
        std::uint32_t r = five ? (p >> 10) & 31 : (p >> 11) & 31;
        // Five-bit green is doubled so that both layouts scale by 63: a full 31 becomes 62, and 62
        // * 255 / 63 gives 250.
        std::uint32_t g = five ? ((p >> 5) & 31) << 1 : (p >> 5) & 63;
        std::uint32_t b = p & 31;
        // Integer scaling: 31 maps to 255, 16 to 131.
        rgb[0] = static_cast<std::uint8_t>(r * 255 / 31);
        rgb[1] = static_cast<std::uint8_t>(g * 255 / 63);
        rgb[2] = static_cast<std::uint8_t>(b * 255 / 31);
    } else {
        // At 8 bits the byte is an index into the display's palette.
        const std::uint8_t* e = d->paletteEntries[row[x]];
        rgb[0] = e[0], rgb[1] = e[1], rgb[2] = e[2];
    }
}

}  // namespace

bool harness_link_centre(const ReaderCore& reader, int link, int* x, int* y)
{
    const PageView& view = reader.view;
    const Display* d = display_current();
    const NavEntry* entry = nav_current(reader.nav);
    // Fails when nothing is shown, there is no current display or nav entry, or the index is
    // outside the document's links.
    if (!view.document || !d || !entry || link < 0 || link >= view.document->linkCount) return false;
    const DocLink& l = view.document->links[link];
    int column = 0;
    if (entry->twoColumns)
        while (column + 1 < view.document->columnCount && view.document->columnTop[column + 1] <= l.top) ++column;
    int half = d->viewportWidth / 2;
    int top = entry->twoColumns ? view.document->columnTop[column] : entry->scrollOffset;
    *x = d->viewportX + column * half - entry->columnOffset + (l.left + l.right) / 2;
    *y = d->viewportY + (l.top + l.bottom) / 2 - top;
    return true;
}

int harness_link_named(const ReaderCore& reader, const char* target)
{
    const Document* doc = reader.view.document;
    // Links with no target are skipped, and a null document gives -1.
    for (int i = 0; doc && i < doc->linkCount; ++i)
        if (doc->links[i].target && std::strcmp(doc->links[i].target, target) == 0) return i;
    return -1;
}

std::string harness_settings_text(const HarnessSettings& s)
{
    std::ostringstream ini;
    // The keys follow HarnessSettings, while bta, btb and btc are always written with the same
    // values whatever s holds.
    ini << "[wirlo5]\npanel=" << s.panel << "\nformat=" << s.format << "\nmusic=" << s.music << "\nmode=" << s.mode
        << "\ncursor=" << s.cursor << "\nsleep=" << s.sleep << "\npagefx=" << s.pagefx << "\ncovers=" << s.covers
        << "\nhistory=" << s.history << "\nbta=1\nbtb=0\nbtc=2\n";
    return ini.str();
}

ReaderHarness::ReaderHarness(const HarnessSettings& s)
    : dir_(std::make_unique<TempDir>()), reader_(std::make_unique<Reader>())
{
    // The settings file is written and XDG_CONFIG_HOME pointed at it before the resets and
    // start-up run. TempDir has already made the folder current, so start-up with "" runs inside
    // it.
    std::filesystem::copy_file(std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res", dir_->file("wirlo.res"));
    std::filesystem::create_directories(dir_->file("config/wirlo5"));
    write_text_file(dir_->file("config/wirlo5/settings.ini"), harness_settings_text(s));
    setenv("XDG_CONFIG_HOME", dir_->file("config").c_str(), 1);
    platform_settings_reset();
    settings_reset();
    focus_module_reset();  // the plasma clock runs for the whole process; each run starts it at 0
    focus_test_set_cpu_mhz(kHarnessMHz);
    // No idle sleep and no frame pacing, so each turn returns at once.
    reader_->idleSleepMs = 0;
    device_test_set_frame_pacing(0);
    int status = 0;
    started_ = reader_start(*reader_, "", &status) == 1;
    running_ = started_;
}

ReaderHarness::~ReaderHarness()
{
    // Stops only a reader still running, then puts the CPU figure back to 0 and frame pacing back
    // on for the tests that follow in this process.
    if (running_) stop();
    focus_test_set_cpu_mhz(0);
    device_test_set_frame_pacing(1);
}

std::string ReaderHarness::folder() const
{
    return dir_->path();
}

void ReaderHarness::dispatch()
{
    while (running_ && platform_peek_event(nullptr)) running_ = reader_turn(*reader_) != 0;
}

void ReaderHarness::frames(int n)
{
    // Queued input is handled first, so the n counted turns all draw its results; n of 0 or less
    // only dispatches.
    dispatch();
    for (int i = 0; i < n && running_; ++i) running_ = reader_turn(*reader_) != 0;
}

void ReaderHarness::post(EventKind kind, int x, int y, PointerButton button)
{
    platform_post_event(Event{.kind = kind, .button = button, .x = x, .y = y});
}

void ReaderHarness::key(Key key)
{
    // Both events are queued before dispatching, so no idle turn falls between press and release.
    platform_post_event(Event{.kind = EventKind::KeyDown, .key = key});
    platform_post_event(Event{.kind = EventKind::KeyUp, .key = key});
    dispatch();
}

void ReaderHarness::move(int x, int y)
{
    post(EventKind::PointerMove, x, y);
    dispatch();
}

void ReaderHarness::click(int x, int y)
{
    // The move comes first so that the pointer already stands at x, y when the button goes down.
    post(EventKind::PointerMove, x, y);
    post(EventKind::ButtonDown, x, y, PointerButton::Left);
    post(EventKind::ButtonUp, x, y, PointerButton::Left);
    dispatch();
}

void ReaderHarness::right_click(int x, int y)
{
    post(EventKind::PointerMove, x, y);
    post(EventKind::ButtonDown, x, y, PointerButton::Right);
    post(EventKind::ButtonUp, x, y, PointerButton::Right);
    dispatch();
}

int ReaderHarness::stop()
{
    if (!started_) return 0;
    // Both flags are cleared before shutting down, so a second stop, or the destructor, does
    // nothing and returns 0.
    started_ = running_ = false;
    return reader_stop(*reader_);
}

std::uint64_t ReaderHarness::frame_hash() const
{
    const Display* d = display_current();
    if (!d || !d->backBuffer || !d->backBuffer->pixels) return 0;
    const DeviceSurface* s = d->backBuffer;
    // The standard 64-bit FNV-1a offset basis, with the matching prime below. Only width times
    // bytes per pixel is hashed from each row, so padding up to the pitch never changes the hash:
    // a row 640 wide at 16 bits hashes 1280 bytes. The hash still depends on the depth and pixel
    // layout.
    std::uint64_t h = 1469598103934665603ull;
    std::size_t rowBytes = static_cast<std::size_t>(s->width) * static_cast<std::size_t>(s->bitsPerPixel / 8);
    for (int y = 0; y < s->height; ++y) {
        const std::uint8_t* row = s->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->pitch);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            h ^= row[i];
            h *= 1099511628211ull;
        }
    }
    return h;
}

bool ReaderHarness::write_png(const std::string& path) const
{
    const Display* d = display_current();
    if (!d || !d->backBuffer || !d->backBuffer->pixels) return false;
    const DeviceSurface* s = d->backBuffer;
    std::string raw;
    // Each row is one filter byte plus three bytes a pixel: 640 x 480 gives 480 * 1921 = 922080
    // bytes.
    raw.reserve(static_cast<std::size_t>(s->height) * (static_cast<std::size_t>(s->width) * 3 + 1));
    for (int y = 0; y < s->height; ++y) {
        raw += '\0';  // no filter
        const std::uint8_t* row = s->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->pitch);
        for (int x = 0; x < s->width; ++x) {
            std::uint8_t rgb[3];
            pixel_rgb(d, row, x, rgb);
            raw.append(reinterpret_cast<const char*>(rgb), 3);
        }
    }
    // compressBound is the worst case, so compress2 always has room; it sets packedSize to the
    // real length, which the resize then keeps.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);
    // The eight-byte PNG signature, then a single IHDR, IDAT and IEND; IHDR's data is 13 bytes:
    // width, height and five flag bytes.
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, static_cast<std::uint32_t>(s->width));
    put32(header, static_cast<std::uint32_t>(s->height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // False when the file could not be opened or written.
    return static_cast<bool>(out);
}

bool ReaderHarness::checkpoint(const std::string& name, std::string* written)
{
    // The hashes file is read again at every checkpoint, so entries written earlier in the same
    // run are seen.
    std::string actual = hex64(frame_hash());
    auto entries = read_golden();
    std::string pictures = std::string(WIRLO_BINARY_DIR) + "/harness";
    std::filesystem::create_directories(pictures);
    const char* update = std::getenv("WIRLO_UPDATE_GOLDEN");
    // Only the exact value "1" updates; any other value compares as usual. Updating always
    // succeeds and stores the reviewed picture as name.png.
    if (update && std::string(update) == "1") {
        entries[name] = actual;
        write_golden(entries);
        write_png(pictures + "/" + name + ".png");
        return true;
    }
    auto it = entries.find(name);
    // A match writes no picture and leaves *written untouched.
    if (it != entries.end() && it->second == actual) return true;
    std::string path = pictures + "/" + name + ".actual.png";
    write_png(path);
    if (written) *written = path;
    // ADD_FAILURE is not fatal, so the test goes on to its later checkpoints.
    ADD_FAILURE() << "checkpoint '" << name << "': frame hash " << actual << ", expected "
                  << (it == entries.end() ? std::string("(no entry)") : it->second) << "; the frame is in " << path
                  << " (WIRLO_UPDATE_GOLDEN=1 accepts it)";
    return false;
}
