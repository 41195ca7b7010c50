// test_music_reader.cpp -- music in the reader: modules opened through navigation and the start-up
// music step, heard through SDL's disk audio driver
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"
#include "platform/music.h"
#include "settings/settings.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

namespace fs = std::filesystem;

const std::string kIssueArchive = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
constexpr int kRate = 22050;

// Some sample of the 16-bit little-endian stream is louder than dither.
bool audible(const std::string& raw)
{
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        auto s = std::int16_t(std::uint8_t(raw[i]) | (std::uint8_t(raw[i + 1]) << 8));
        if (s > 64 || s < -64) return true;
    }
    return false;
}

bool ends_with(const std::string& s, const char* suffix)
{
    std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A whole log line "[HH:MM:SS] text".
bool has_log_line(const std::string& log, const std::string& text)
{
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.size() != 11 + text.size() || line[0] != '[' || line[3] != ':' || line[6] != ':' ||
            line.compare(9, 2, "] ") != 0 || line.compare(11, std::string::npos, text) != 0)
            continue;
        bool digits = true;
        for (int i : {1, 2, 4, 5, 7, 8}) digits = digits && line[std::size_t(i)] >= '0' && line[std::size_t(i)] <= '9';
        if (digits) return true;
    }
    return false;
}

// Waits, at most seconds, until done() holds; whether it did.
template <typename Done>
bool wait_until(Done done, double seconds)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One environment variable set for the object's life, then put back as it was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

enum class Outcome { Plays, Refused, Either };

struct ModuleCase {
    std::string name;  // the target handed to nav_open
    Outcome expect;
    bool sounds;  // the module itself makes some sound (some test modules hold none)
};

// What one module did through nav_open: its result, and what reached the disk driver's file.
struct Played {
    int result = -1;
    MusicHandle handle = 0;
    std::string loadLog;        // what libopenmpt said while loading
    std::uintmax_t before = 0;  // bytes the device had written when the module began
    std::string raw;
};

// Two seconds of what the device played, at 16-bit stereo.
constexpr std::uintmax_t kPlayedBytes = 2u * kRate * 4u;

// The bytes nav_open reads for name: the archive member the lookup finds, else the loose file.
std::string module_bytes(const std::string& name)
{
    int i = disk_find(name.c_str());
    if (i < 0) return read_text_file(name);
    std::string bytes(disk_entry_size(i), '\0');
    if (!disk_read_entry(i, bytes.data())) return {};
    return bytes;
}

std::uintmax_t file_size(const std::string& path)
{
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// The reader's music path in this process: the disk driver writes what the device plays into a
// file of the TempDir, which is the current folder, so loose modules are opened from there.
class MusicReader : public ::testing::Test {
protected:
    std::optional<ReaderCore> fresh{std::in_place};
    ReaderCore& reader = *fresh;

    void SetUp() override
    {
        platform_music_reset();
        settings_reset();
        settings().music = 2;
        ASSERT_EQ(log_open(dir.file("wirlo.log").c_str()), 1);
    }
    void TearDown() override
    {
        platform_music_reset();
        fresh.reset();
        disk_close();
        log_close();
        settings_reset();
    }
    // A fresh device for each module, so that its file holds only that module's output: silence
    // from the moment the device opens (a paused device plays silence too), then the module.
    Played play(const ModuleCase& c)
    {
        Played p;
        platform_music_reset();
        std::string out = dir.file("out" + std::to_string(++runs) + ".raw");
        ScopedEnv file("SDL_DISKAUDIOFILE", out);
        if (!platform_music_init(kRate)) return p;
        p.result = nav_open(reader, c.name.c_str(), NavMode::Push);
        p.handle = reader.nav.music;
        p.loadLog = platform_music_last_log();
        if (p.result == 1) {
            platform_music_start();
            p.before = file_size(out);
            wait_until([&] { return file_size(out) >= p.before + kPlayedBytes; }, 5.0);
        }
        platform_music_reset();
        p.raw = read_text_file(out);
        return p;
    }
    void check(const ModuleCase& c)
    {
        SCOPED_TRACE(c.name);
        Played p = play(c);
        ASSERT_NE(p.result, -1) << "the disk audio driver did not open";
        if (c.expect == Outcome::Plays) {
            EXPECT_EQ(p.result, 1) << p.loadLog;
        }
        if (c.expect == Outcome::Refused) {
            EXPECT_EQ(p.result, 0);
        }
        if (p.result == 0) {
            EXPECT_EQ(p.handle, 0u);
            refusedNames.push_back(c.name);
            return;
        }
        EXPECT_EQ(p.result, 1);
        EXPECT_NE(p.handle, 0u);
        ASSERT_GE(p.raw.size(), p.before + kPlayedBytes) << "the device stopped early";
        // Heard exactly when the module holds sound, and the table says so truly.
        EXPECT_EQ(audible(p.raw), c.sounds) << p.raw.size() << " bytes played";
        std::string bytes = module_bytes(c.name);
        std::vector<std::int16_t> offline;
        ASSERT_GT(platform_music_render(bytes.data(), bytes.size(), kRate, 2.0, &offline), 0u);
        std::string offlineRaw(reinterpret_cast<const char*>(offline.data()), offline.size() * 2);
        EXPECT_EQ(audible(offlineRaw), c.sounds) << "rendered without a device";
    }
    // Every refused module left its line in the log, and no other module did.
    void check_log(const std::vector<ModuleCase>& cases)
    {
        log_close();
        std::string log = read_text_file(dir.file("wirlo.log"));
        for (const ModuleCase& c : cases) {
            bool refused = std::find(refusedNames.begin(), refusedNames.end(), c.name) != refusedNames.end();
            EXPECT_EQ(has_log_line(log, "cant't play module '" + c.name + "'"), refused) << c.name << "\n" << log;
        }
    }

    TempDir dir;
    ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    // 1 ms a buffer: still many times faster than real time, but a device that plays silence
    // cannot spin a core filling the disk (with 0 it writes tens of megabytes a second).
    ScopedEnv delay{"SDL_DISKAUDIODELAY", "1"};
    int runs = 0;
    std::vector<std::string> refusedNames;
};

TEST_F(MusicReader, EveryModuleOfTheSampleIssuePlaysFromTheArchive)
{
    ASSERT_EQ(disk_open(kIssueArchive.c_str()), 1) << "build the wirlo-issue target first";
    std::vector<ModuleCase> cases;
    for (int i = 0; i < disk_entry_count(); ++i) {
        std::string name = disk_entry_name(i);
        if (ends_with(name, ".xm") || ends_with(name, ".mo3")) cases.push_back({name, Outcome::Plays, true});
    }
    ASSERT_FALSE(cases.empty()) << "the sample issue holds no module";
    for (const ModuleCase& c : cases) check(c);
    check_log(cases);
}

// The third-party modules as loose files: each plays, is refused, or (fuzz cases) either, as
// their sources say; none crashes, and a module that sounds is heard.
TEST_F(MusicReader, SharedModulesPlayAsLooseFilesOrAreRefused)
{
    std::string root = shared_testdata();
    if (root.empty()) GTEST_SKIP() << "shared test data absent";
    // Three hold no sound of their own: OpenMPT's unit-test module (its one non-empty sample,
    // 16 frames long, renders as silence), a fuzz case without patterns and one without samples.
    const struct {
        const char* file;
        Outcome expect;
        bool sounds;
    } table[] = {
        {"modules/openmpt/test.xm", Outcome::Plays, false},
        {"modules/megazeuxtests/bit_loader.xm", Outcome::Plays, true},
        {"modules/unmo3/dannyelf_ll.mo3", Outcome::Plays, true},
        {"modules/libxmp/format_xm_pattrunc.xm", Outcome::Either, true},
        {"modules/libxmp/load_xm_invalid_comment_length.xm", Outcome::Either, true},
        {"modules/libxmp/load_xm_invalid_instsize.xm", Outcome::Either, false},
        {"modules/libxmp/load_xm_orders_mismatch.xm", Outcome::Refused, false},
        {"modules/libxmp/load_xm_zero_samples.xm", Outcome::Refused, false},
        {"modules/libxmp/play_xm_bad_env_sustain.xm", Outcome::Either, true},
        {"modules/libxmp/play_xm_bad_instrument.xm", Outcome::Either, false},
        {"modules/libxmp/play_xm_vol_env_clamp.xm", Outcome::Either, true},
    };
    std::vector<ModuleCase> cases;
    for (const auto& row : table) {
        // Loose files are opened from the current folder only.
        std::string name = fs::path(row.file).filename().string();
        std::error_code ec;
        ASSERT_TRUE(fs::copy_file(root + "/" + row.file, dir.file(name), ec)) << row.file << ": " << ec.message();
        cases.push_back({name, row.expect, row.sounds});
    }
    for (const ModuleCase& c : cases) check(c);
    check_log(cases);
}

// Music at 22050 Hz, everything else as the defaults.
const char* const kSettings =
    "[wirlo5]\npanel=0\nformat=1\nmusic=2\nmode=0\ncursor=1\nsleep=2000\npagefx=1\n"
    "covers=1\nhistory=1\nbta=1\nbtb=0\nbtc=2\n";

// The reader itself, from its start-up music step to shutdown, in a folder of its own.
class ReaderMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        ASSERT_TRUE(fs::copy_file(kIssueArchive, dir.file("wirlo.res"), ec)) << "build the wirlo-issue target first";
        fs::create_directories(dir.file("config/wirlo5"), ec);
        write_text_file(settingsFile, kSettings);
    }
    // Runs the reader with this audio driver until ready() holds (at most a few seconds), then
    // ends it with SIGTERM; its exit status.
    // Its stderr goes to err.txt in the folder; more is more environment.
    template <typename Ready>
    int run(const std::string& driver, Ready ready, const std::string& more = "")
    {
        // No display for GTK: a setup dialog, were one shown, would then run at once.
        std::vector<std::string> environment = {"SDL_VIDEODRIVER=dummy",
                                                "SDL_AUDIODRIVER=" + driver,
                                                "SDL_DISKAUDIOFILE=" + audioFile,
                                                "SDL_DISKAUDIODELAY=1",
                                                "XDG_CONFIG_HOME=" + dir.file("config"),
                                                "DISPLAY=",
                                                "WAYLAND_DISPLAY="};
        if (!more.empty()) environment.push_back(more);
        ChildProcess reader =
            spawn_process({"/bin/sh", "-c", "exec \"$0\" 2>err.txt", wirlo_binary()}, dir.path(), environment);
        EXPECT_TRUE(wait_until(ready, 10.0)) << "the reader did not get that far";
        return stop_process(reader, SIGTERM);
    }
    std::string log() { return read_text_file(dir.file("wirlo.log")); }
    std::string stored() { return read_text_file(settingsFile); }

    TempDir dir;
    std::string settingsFile = dir.file("config/wirlo5/settings.ini");
    std::string audioFile = dir.file("out.raw");
};

TEST_F(ReaderMusic, StartsTheSystemAtTheChosenRateAndPlaysTheStartMusic)
{
    EXPECT_EQ(run("disk", [&] { return audible(read_text_file(audioFile)); }), 0);
    std::string text = log();
    EXPECT_TRUE(has_log_line(text, "initializing BASS sound system at 22050Hz")) << text;
    EXPECT_EQ(text.find("cant't play module"), std::string::npos) << text;
    EXPECT_NE(stored().find("\nmusic=2\n"), std::string::npos) << stored();
}

// No device (a sound server not up yet, headphones unplugged, no sound card for ALSA): the
// run is silent and says so once, and the stored choice stays for the next run, also on a
// first run, which stores the default. ALSA's own complaints stay off the terminal.
TEST_F(ReaderMusic, ADeviceThatCannotOpenRunsSilentlyAndKeepsTheStoredChoice)
{
    const std::string noDevice = "no audio device, music off for this run";
    for (const char* driver : {"none", "no-such-driver", "alsa"}) {
        for (bool firstRun : {false, true}) {
            SCOPED_TRACE(std::string(driver) + (firstRun ? ", first run" : ""));
            if (firstRun) fs::remove(settingsFile);
            else write_text_file(settingsFile, kSettings);
            fs::remove(audioFile);
            fs::remove(dir.file("wirlo.log"));  // the last run's would answer at once
            // An ALSA without a card or server would print its "ALSA lib ..." lines on stderr.
            EXPECT_EQ(
                run(
                    driver, [&] { return log().find(noDevice) != std::string::npos; }, "ALSA_CONFIG_PATH=/dev/null"),
                0);
            std::string text = log();
            EXPECT_TRUE(has_log_line(text, "initializing BASS sound system error!")) << text;
            EXPECT_TRUE(has_log_line(text, noDevice)) << text;
            EXPECT_EQ(text.find(noDevice), text.rfind(noDevice)) << "said once:\n" << text;
            EXPECT_NE(stored().find("\nmusic=2\n"), std::string::npos) << stored();
            EXPECT_FALSE(fs::exists(audioFile));
            EXPECT_EQ(read_text_file(dir.file("err.txt")).find("ALSA"), std::string::npos)
                << read_text_file(dir.file("err.txt"));
        }
    }
}

}  // namespace
