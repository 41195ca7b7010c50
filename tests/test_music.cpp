// test_music.cpp -- the music layer: device set-up, module loading and swapping, offline rendering
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/music.h"
#include "platform/music_render.h"
#include "test_support.h"

namespace {

// Reads a module from the shared test data folder; an empty string means the folder is absent,
// which callers treat as a reason to skip or to fall back.
std::string module_bytes(const std::string& relative)
{
    std::string root = shared_testdata();
    return root.empty() ? std::string() : read_text_file(root + "/" + relative);
}

// True once any sample's magnitude exceeds 64: a sample of 65 or -65 counts, 64 does not, and an
// empty vector gives false.
bool audible(const std::vector<std::int16_t>& samples)
{
    for (std::int16_t s : samples)
        if (s > 64 || s < -64) return true;
    return false;
}

// Each test starts from a reset music layer; tear-down switches back to the SDL back-end, so a
// test that picked the null back-end leaves no trace for the next one.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override { platform_music_reset(); }
    void TearDown() override { platform_music_use_backend(MusicBackend::Sdl); }  // closes the device too
};

TEST_F(MusicTest, ReportsTheAcceptedVersionAndOnlyThreeRates)
{
    EXPECT_EQ(platform_music_version(), 0x00080000u);
    // Neither 8000 nor 48000 is an accepted rate, so both calls return 0 and open no device.
    EXPECT_EQ(platform_music_init(8000), 0);
    EXPECT_EQ(platform_music_init(48000), 0);
    // Start and stop both answer 0 here because the refused init left no device open.
    EXPECT_EQ(platform_music_start(), 0) << "no device yet";
    EXPECT_EQ(platform_music_stop(), 0);
}

TEST_F(MusicTest, LoadingNeedsTheDevice)
{
    std::string xm = module_bytes("modules/openmpt/test.xm");
    if (xm.empty()) GTEST_SKIP() << "shared test data absent";
    // Without a successful init, a valid module still yields the zero handle, which is never a
    // real one.
    EXPECT_EQ(platform_music_load(xm.data(), xm.size(), 1), 0u);
}

// The null back-end opens no device whatever driver SDL has, and answers as a reader without one.
TEST_F(MusicTest, NullBackEndPlaysNothingAndSaysSo)
{
    // The back-end is chosen before init, so init itself already goes through the null back-end.
    platform_music_use_backend(MusicBackend::Null);
    std::string xm = module_bytes("modules/openmpt/test.xm");
    if (xm.empty()) xm = "not a module, but the null back-end never looks";
    EXPECT_EQ(platform_music_init(22050), 0);
    EXPECT_EQ(platform_music_start(), 0);
    EXPECT_EQ(platform_music_load(xm.data(), xm.size(), 1), 0u);
    EXPECT_STREQ(platform_music_last_log(), "no audio device\n");
    EXPECT_EQ(platform_music_play(1), 0);
    EXPECT_EQ(platform_music_channel_stop(1), 0);
    EXPECT_EQ(platform_music_stop(), 0);
}

TEST_F(MusicTest, NewModuleReplacesTheOldAndAFailedLoadKeepsIt)
{
    std::string xm = module_bytes("modules/openmpt/test.xm");
    if (xm.empty()) GTEST_SKIP() << "shared test data absent";
    // A nonzero init means a device opened; machines without an audio driver skip rather than
    // fail.
    if (!platform_music_init(22050)) GTEST_SKIP() << "no audio driver";
    ASSERT_EQ(platform_music_start(), 1);
    MusicHandle first = platform_music_load(xm.data(), xm.size(), 1);
    ASSERT_NE(first, 0u) << platform_music_last_log();
    EXPECT_EQ(platform_music_play(first), 1);

    // Both the junk bytes and the null pointer must return 0 without disturbing the module that is
    // already loaded.
    const char junk[] = "not a module at all, just words";
    EXPECT_EQ(platform_music_load(junk, sizeof junk, 1), 0u);
    EXPECT_EQ(platform_music_load(nullptr, 0, 1), 0u);
    EXPECT_EQ(platform_music_channel_stop(first), 1) << "a failed load leaves the old module in place";

    // The second load replaces the first one, so the old handle stops answering while the new one
    // plays.
    MusicHandle second = platform_music_load(xm.data(), xm.size(), 0);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(platform_music_play(first), 0) << "the old handle is gone";
    EXPECT_EQ(platform_music_play(second), 1);
    // Handle 0 names no module, so stopping it reports 0 even with a module playing.
    EXPECT_EQ(platform_music_channel_stop(0), 0);
    // Stop answers 1 here because a device is open, unlike the first test.
    EXPECT_EQ(platform_music_stop(), 1);
}

TEST_F(MusicTest, LoadsFromAFileAndRefusesAMissingOne)
{
    std::string root = shared_testdata();
    if (root.empty()) GTEST_SKIP() << "shared test data absent";
    if (!platform_music_init(11025)) GTEST_SKIP() << "no audio driver";
    EXPECT_NE(platform_music_load_file((root + "/modules/megazeuxtests/bit_loader.xm").c_str(), 1), 0u);
    EXPECT_EQ(platform_music_load_file((root + "/modules/no-such-module.xm").c_str(), 1), 0u);
    EXPECT_EQ(platform_music_load_file(nullptr, 1), 0u);
}

// What the device plays reaches the disk driver's file: the callback mixes the module.
TEST_F(MusicTest, PlayedModuleReachesTheDevice)
{
    std::string xm = module_bytes("modules/megazeuxtests/bit_loader.xm");
    if (xm.empty()) GTEST_SKIP() << "shared test data absent";
    TempDir dir;
    // The old driver value is saved before setenv overwrites it, so it can be put back afterwards.
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    std::string saved = oldDriver ? oldDriver : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str(), 1);
    // A delay of 0 lets the disk driver write its buffers without pausing between them.
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    int opened = platform_music_init(44100);
    if (opened) {
        MusicHandle h = platform_music_load(xm.data(), xm.size(), 1);
        EXPECT_NE(h, 0u);
        EXPECT_EQ(platform_music_play(h), 1);
        platform_music_start();
        // The device runs for 300 ms; at 44100 Hz that far exceeds the 4096 samples checked below.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform_music_stop();
    }
    // Reset and the environment restore come before any skip, so a missing disk driver still
    // leaves the process as it was.
    platform_music_reset();
    if (oldDriver) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    if (!opened) GTEST_SKIP() << "no disk audio driver";
    std::string raw = read_text_file(dir.file("out.raw"));
    std::vector<std::int16_t> samples(raw.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(std::uint8_t(raw[2 * i]) | (std::uint8_t(raw[2 * i + 1]) << 8));
    EXPECT_GT(samples.size(), 4096u);
    EXPECT_TRUE(audible(samples));
}

struct ModuleCase {
    const char* file;
    // NoCrash cases check only that the output size matches the frame count.
    enum { Load, LoadQuiet, Refuse, NoCrash } expect;  // LoadQuiet: a test module, silent at first
};

// The third-party modules load or are refused as their sources say; none crashes.
TEST(MusicRender, SharedModulesLoadOrAreRefused)
{
    if (shared_testdata().empty()) GTEST_SKIP() << "shared test data absent";
    const ModuleCase cases[] = {
        {"modules/openmpt/test.xm", ModuleCase::LoadQuiet},
        {"modules/megazeuxtests/bit_loader.xm", ModuleCase::Load},
        {"modules/unmo3/dannyelf_ll.mo3", ModuleCase::Load},
        {"modules/libxmp/format_xm_pattrunc.xm", ModuleCase::NoCrash},
        {"modules/libxmp/load_xm_invalid_comment_length.xm", ModuleCase::NoCrash},
        {"modules/libxmp/load_xm_invalid_instsize.xm", ModuleCase::NoCrash},
        {"modules/libxmp/load_xm_orders_mismatch.xm", ModuleCase::Refuse},
        {"modules/libxmp/load_xm_zero_samples.xm", ModuleCase::Refuse},
        {"modules/libxmp/play_xm_bad_env_sustain.xm", ModuleCase::NoCrash},
        {"modules/libxmp/play_xm_bad_instrument.xm", ModuleCase::NoCrash},
        {"modules/libxmp/play_xm_vol_env_clamp.xm", ModuleCase::NoCrash},
    };
    for (const ModuleCase& c : cases) {
        std::string bytes = module_bytes(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        std::vector<std::int16_t> out;
        // One second at 22050 Hz, so a module that loads must yield exactly 22050 frames.
        std::size_t frames = platform_music_render(bytes.data(), bytes.size(), 22050, 1.0, &out);
        if (c.expect == ModuleCase::Load || c.expect == ModuleCase::LoadQuiet) {
            EXPECT_EQ(frames, 22050u) << c.file;
            if (c.expect == ModuleCase::Load) {
                EXPECT_TRUE(audible(out)) << c.file;
            }
        } else if (c.expect == ModuleCase::Refuse) {
            EXPECT_EQ(frames, 0u) << c.file;
        }
        // Output holds two samples per frame, stereo interleaved; a refused module yields 0 frames
        // and an empty vector.
        EXPECT_EQ(out.size(), frames * 2) << c.file;
    }
}

TEST(MusicRender, RefusesEmptyAndBadArguments)
{
    std::vector<std::int16_t> out;
    // Null data, a bare header, rate 0 and a null output vector each return 0 frames.
    EXPECT_EQ(platform_music_render(nullptr, 0, 22050, 1.0, &out), 0u);
    const char text[] = "Extended Module: but nothing after";
    EXPECT_EQ(platform_music_render(text, sizeof text, 22050, 1.0, &out), 0u);
    EXPECT_EQ(platform_music_render(text, sizeof text, 0, 1.0, &out), 0u);
    EXPECT_EQ(platform_music_render(text, sizeof text, 22050, 1.0, nullptr), 0u);
}

}  // namespace

namespace {

// Largest absolute value in [from, to), clipped to the vector's end; an empty range gives 0.
float peak(const std::vector<float>& pcm, std::size_t from, std::size_t to)
{
    float most = 0;
    for (std::size_t i = from; i < to && i < pcm.size(); ++i) most = std::max(most, std::fabs(pcm[i]));
    return most;
}

}  // namespace

// A song rendered once through: the same samples on every run, the pass's length (with the fade
// into the repeat when it ends sounding), a limit cut with the fade, refused modules refused.
TEST(MusicRenderSong, OnePassFadedCutOrRefused)
{
    if (shared_testdata().empty()) GTEST_SKIP() << "shared test data absent";
    constexpr int kRate = 22050;
    std::string song = module_bytes("modules/megazeuxtests/bit_loader.xm");
    std::vector<float> first, again;
    // Fade 2.0 s, limit 600 s; the second call with the same arguments must match sample for
    // sample.
    SongRender how = platform_music_render_song(song.data(), song.size(), kRate, 2.0, 600, &first);
    ASSERT_NE(how, SongRender::Refused);
    EXPECT_EQ(platform_music_render_song(song.data(), song.size(), kRate, 2.0, 600, &again), how);
    EXPECT_TRUE(first == again) << "two renderings differ";
    // Interleaved stereo floats, so the frame count is half the size; the integer division drops
    // an odd tail value.
    const double seconds = static_cast<double>(first.size() / 2) / kRate;
    // The song jumps back to its start still sounding.
    EXPECT_EQ(how, SongRender::Faded);
    // One pass of 84.5 s, plus the 2.0 s fade into the repeat.
    EXPECT_NEAR(seconds, 84.5 + 2.0, 0.1);
    // The last 64 floats, which are 32 frames, must be near silence once the fade has ended.
    EXPECT_LT(peak(first, first.size() - 64, first.size()), 0.01f);
    // The window runs from 2 s to 1 s before the end, that is from 88200 to 44100 floats back, and
    // still sounds inside the fade.
    EXPECT_GT(peak(first, first.size() - 2 * kRate * 2, first.size() - kRate * 2), 0.05f);

    // OpenMPT's test module ends in silence: no fade, nothing past its pass.
    std::string quiet = module_bytes("modules/openmpt/test.xm");
    std::vector<float> ended;
    EXPECT_EQ(platform_music_render_song(quiet.data(), quiet.size(), kRate, 2.0, 600, &ended), SongRender::Ended);
    EXPECT_NEAR(static_cast<double>(ended.size() / 2) / kRate, 6.9, 0.2);

    std::vector<float> cut;
    // A 10 s limit cuts the song: exactly 10 × 22050 × 2 = 441000 floats.
    EXPECT_EQ(platform_music_render_song(song.data(), song.size(), kRate, 1.0, 10, &cut), SongRender::Cut);
    ASSERT_EQ(cut.size(), 10u * kRate * 2);
    // Only the last second holds the 1.0 s fade, so the first 9 s, or 396900 floats, equal the
    // uncut render.
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + 9 * kRate * 2, first.begin()));
    EXPECT_LT(peak(cut, cut.size() - 64, cut.size()), 0.01f);

    std::string refused = module_bytes("modules/libxmp/load_xm_orders_mismatch.xm");
    // The vector is seeded with one value to show that a refusal clears the output.
    std::vector<float> none{1.0f};
    EXPECT_EQ(platform_music_render_song(refused.data(), refused.size(), kRate, 1.0, 10, &none), SongRender::Refused);
    EXPECT_TRUE(none.empty());
    const char text[] = "Extended Module: but nothing after";
    EXPECT_EQ(platform_music_render_song(text, sizeof text, kRate, 1.0, 10, &none), SongRender::Refused);
    // A valid song at rate 0 is refused as well.
    EXPECT_EQ(platform_music_render_song(song.data(), song.size(), 0, 1.0, 10, &none), SongRender::Refused);
}
