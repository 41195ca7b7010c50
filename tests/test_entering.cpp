// test_entering.cpp -- entering and leaving the sample issue through the regression harness: the
// covers at start and end, the page-turn transition, and the paths that switch either off
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/input.h"
#include "app/pointer.h"
#include "app/window_proc.h"
#include "device/display_device.h"
#include "display/display.h"
#include "harness.h"
#include "images/image.h"
#include "navigation/covers.h"
#include "navigation/nav.h"
#include "navigation/transition.h"
#include "navigation/view.h"
#include "platform/events.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/sprite.h"
#include "test_support.h"

namespace {

// Drives the reader through ReaderHarness frame by frame and checks the covers, the page-turn
// transition and the paths that switch them off. The checks read the stage, dissolve and running
// fields of the run state, whether the page view has composed a page, and named checkpoints. Frame
// counts add up within a test, because each reader.frames(n) advances the same harness. An opening
// is 193 frames of held front cover and then 65 frames into the skin, 258 in all, and the first
// page is composed on the frame after that. Each covers test creates a CoversClock before its
// harness, because the covers choose their blend by the clock figure it sets.
constexpr int kOpeningFrames = 193 + 65;
// The closing counts the same way. After Q or exit come 193 frames of back cover and then 64
// dissolving frames, and the 258th frame sets kCoversEnded on a black back buffer.
constexpr int kClosingFrames = 193 + 65;

// The clock figure the covers choose their blend by; the machine's own would make the frames
// differ from one machine to the next.
struct CoversClock {
    // Sets the figure on construction and puts 0 back when it goes out of scope, so one test's
    // clock does not carry into the next.
    explicit CoversClock(int mhz) { covers_test_set_cpu_mhz(mhz); }
    ~CoversClock() { covers_test_set_cpu_mhz(0); }
};

// Default harness settings with only the covers switched on. The tests that use it expect the
// opening sequence to run from the start.
HarnessSettings with_covers()
{
    HarnessSettings s;
    s.covers = 1;
    return s;
}

// Default harness settings with only the page-turn effect switched on. With it the first page
// turns in too, and navigations create the old and new snapshot sprites.
HarnessSettings with_page_turns()
{
    HarnessSettings s;
    s.pagefx = 1;
    return s;
}

// The page view has composed a page into its buffers since they were last forgotten.
bool page_drawn(ReaderHarness& reader)
{
    // -1 in all four key slots, one-column and two-column, means no page is held. Any other value
    // in any slot counts as drawn.
    const PageView& v = reader.run().view;
    return v.twoColumnKey[0] != -1 || v.twoColumnKey[1] != -1 || v.oneColumnKey[0] != -1 || v.oneColumnKey[1] != -1;
}

bool back_buffer_black()
{
    // Only the bytes that hold pixels are checked, because rowBytes leaves out the padding between
    // the width and the pitch. At 640 pixels and 16 bits, 1280 bytes of each row are read whatever
    // the pitch is.
    const DeviceSurface* s = display_current()->backBuffer;
    const int rowBytes = s->width * s->bitsPerPixel / 8;
    for (int y = 0; y < s->height; ++y)
        for (int i = 0; i < rowBytes; ++i)
            if (s->pixels[static_cast<std::size_t>(y) * s->pitch + i] != 0) return false;
    return true;
}

std::uint64_t surface_hash(const DeviceSurface* s)
{
    // An xor-then-multiply hash over every byte of each row up to the pitch, padding included. The
    // tests only compare its values with each other, to show that a surface was left untouched.
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < s->height; ++y)
        for (int i = 0; i < s->pitch; ++i) {
            h ^= s->pixels[static_cast<std::size_t>(y) * s->pitch + i];
            h *= 1099511628211ull;
        }
    return h;
}

void centre_of(const char* sprite, int* x, int* y)
{
    // ASSERT_NE in a void helper returns from centre_of on failure and leaves *x and *y as the
    // caller set them, which is why press_exit starts both at 0.
    Sprite* s = sprite_find(display_current(), sprite);
    ASSERT_NE(s, nullptr) << sprite;
    // The frame index is read as an unsigned byte to pick the current frame's size. For a sprite
    // at x 100 with a frame width of 41, the centre is 100 + 20 = 120.
    int frame = static_cast<std::uint8_t>(s->frame);
    *x = s->x + s->frameWidth[frame] / 2;
    *y = s->y + s->frameHeight[frame] / 2;
}

// "exit" pressed and released straight through the window procedure; the release's result.
std::int64_t press_exit(ReaderHarness& reader)
{
    // The move comes first, so the pointer is over the button before it goes down. The down and
    // the up use the same point, so the release lands on the button that was pressed.
    int x = 0, y = 0;
    centre_of("exit", &x, &y);
    window_proc(reader.run(), Event{.kind = EventKind::PointerMove, .x = x, .y = y});
    window_proc(reader.run(), Event{.kind = EventKind::ButtonDown, .button = PointerButton::Left, .x = x, .y = y});
    return window_proc(reader.run(), Event{.kind = EventKind::ButtonUp, .button = PointerButton::Left, .x = x, .y = y});
}

}  // namespace

TEST(Entering, TheFrontCoverDissolvesInAndTheFirstPageComesInThe259thFrame)
{
    CoversClock clock(1000);
    ReaderHarness reader(with_covers());
    ASSERT_TRUE(reader.started());
    const CoversState& c = reader.run().covers;
    ASSERT_NE(c.coverPicture, nullptr);
    ASSERT_NE(c.coverPicture->pixels, nullptr);
    // Frame counts add up: at 32, 100 and 192 frames in, the front cover still holds
    // kCoversOpening. Frame 193 turns the stage to kCoversToSkin.
    reader.frames(32);
    reader.checkpoint("covers_front_dissolving");
    reader.frames(100 - 32);
    reader.checkpoint("covers_front_cover_held");
    reader.frames(192 - 100);
    EXPECT_EQ(c.coversStage, kCoversOpening) << "192 frames";
    reader.frames(1);
    EXPECT_EQ(c.coversStage, kCoversToSkin) << "193 frames";
    EXPECT_EQ(c.coversDissolve, 1) << "the stage's method is chosen in its first frame";
    // At 1000 MHz the dissolve flag is cleared within the next 32 frames, 225 in all, so the skin
    // is reached by the crossfade. ASlowClockDissolvesIntoTheSkin checks the 200 MHz case.
    reader.frames(32);
    EXPECT_EQ(c.coversDissolve, 0) << "a fast clock crossfades into the skin";
    reader.checkpoint("covers_crossfade_to_skin");
    // 258 - 1 - 193 - 32 = 32 more frames bring the total to 257. That is one short of the end:
    // the covers still run and no page has been drawn.
    reader.frames(kOpeningFrames - 1 - 193 - 32);
    EXPECT_EQ(c.coversRunning, 1);
    EXPECT_FALSE(page_drawn(reader)) << "257 frames";
    // Frame 258 ends the covers, moves to kCoversPages and frees the front cover's pixels, yet the
    // page is only composed one frame later.
    reader.frames(1);
    EXPECT_EQ(c.coversRunning, 0);
    EXPECT_EQ(c.coversStage, kCoversPages);
    EXPECT_FALSE(page_drawn(reader)) << "258 frames: the last covers frame";
    EXPECT_EQ(c.coverPicture->pixels, nullptr) << "the front cover's pixels go with the opening";
    reader.checkpoint("covers_skin_background");
    reader.frames(1);
    EXPECT_TRUE(page_drawn(reader)) << "the 259th frame";
    reader.checkpoint("covers_first_page");
    EXPECT_EQ(reader.stop(), 0);
}

TEST(Entering, TheCoversHideThePointerUntilTheyEnd)
{
    CoversClock clock(1000);
    HarnessSettings s = with_covers();
    s.cursor = 0;
    ReaderHarness reader(s);
    ASSERT_TRUE(reader.started());
    reader.frames(10);
    // The move comes 10 frames into the opening, well inside the 193-frame front cover, and leaves
    // the pointer hidden with its fade off.
    reader.move(300, 200);
    reader.frames(10);
    EXPECT_FALSE(platform_pointer_visible()) << "a mouse move does not bring it back";
    EXPECT_EQ(reader.run().pointer.cursorFadeOn, 0);
    // 10 + 10 + 238 = 258 frames, the whole opening. Only after that is the pointer visible and
    // its fade on.
    reader.frames(kOpeningFrames - 20);
    EXPECT_EQ(reader.run().covers.coversRunning, 0);
    EXPECT_TRUE(platform_pointer_visible()) << "shown in the idle turn after the last covers frame";
    EXPECT_EQ(reader.run().pointer.cursorFadeOn, 1);
}

TEST(Entering, QDuringTheOpeningIsIgnoredAndKeysStillAct)
{
    CoversClock clock(1000);
    ReaderHarness reader(with_covers());
    ASSERT_TRUE(reader.started());
    reader.frames(50);
    // Q while the covers open leaves the run going. H is still handled and makes help.bml current,
    // though the front cover keeps the screen.
    reader.key(Key::Q);
    reader.key(Key::H);
    reader.frames(50);
    EXPECT_TRUE(reader.running());
    EXPECT_EQ(reader.run().covers.coversStage, kCoversOpening);
    ASSERT_NE(reader.run().covers.coverPicture->pixels, nullptr) << "still the front cover";
    EXPECT_EQ(std::string(nav_current(reader.run().nav)->path), "help.bml") << "handled, though not shown";
    reader.checkpoint("covers_front_cover_held");
    // 100 + 158 = 258 frames. The opening finishes as usual after the ignored Q.
    reader.frames(kOpeningFrames - 100);
    EXPECT_TRUE(reader.running());
    EXPECT_EQ(reader.run().covers.coversRunning, 0);
}

TEST(Entering, QAndExitCloseWithTheBackCoverEndingOnBlack)
{
    // Both ways of closing go through the same checks, each with a fresh clock and harness.
    for (bool button : {false, true}) {
        SCOPED_TRACE(button ? "exit" : "Q");
        CoversClock clock(1000);
        ReaderHarness reader(with_covers());
        ASSERT_TRUE(reader.started());
        // Two frames past the 258-frame opening, so the covers have ended before the closing is
        // asked for.
        reader.frames(kOpeningFrames + 2);
        if (button) {
            // The release returns 0 and must leave no pressed button and no pointer capture behind
            // while the closing runs.
            EXPECT_EQ(press_exit(reader), 0) << "the release's result once the closing has started";
            EXPECT_EQ(reader.run().input.pressedButton, nullptr);
            EXPECT_FALSE(platform_has_capture());
        } else {
            reader.key(Key::Q);
        }
        const CoversState& c = reader.run().covers;
        // Closing starts at once. The covers run again from progress 0 with the stage still at
        // kCoversPages, the pointer fade is off, and the back cover is loaded into coverPicture.
        EXPECT_EQ(c.coversRunning, 1);
        EXPECT_EQ(c.coversStage, kCoversPages);
        EXPECT_EQ(c.coversProgress, 0);
        EXPECT_EQ(reader.run().pointer.cursorFadeOn, 0);
        ASSERT_NE(c.coverPicture, nullptr);
        EXPECT_NE(c.coverPicture->pixels, nullptr) << "the back cover";
        // Q held down repeats: that is still the one press, which keeps the cover (a second
        // press would end the run at once, see test_commands).
        platform_post_event(Event{.kind = EventKind::KeyDown, .key = Key::Q, .repeat = true});
        reader.dispatch();
        EXPECT_EQ(c.coversProgress, 0) << "a held Q changes nothing";
        // 100 + 93 = 193 frames of back cover, then 32 + 32 + 1 more frames reach 258. The last of
        // these sets kCoversEnded.
        reader.frames(100);
        reader.checkpoint("covers_back_cover_held");
        reader.frames(93);
        EXPECT_EQ(c.coversStage, kCoversClosing) << "193 frames";
        reader.frames(32);
        reader.checkpoint("covers_back_cover_dissolving");
        reader.frames(64 - 32);
        EXPECT_EQ(c.coversStage, kCoversClosing);
        reader.frames(1);
        EXPECT_EQ(c.coversStage, kCoversEnded) << kClosingFrames << " frames";
        EXPECT_TRUE(back_buffer_black()) << "the last frame is black";
        EXPECT_TRUE(reader.running()) << "the quit event waits for the next turn";
        // One more frame lets the queued quit be handled, and the run stops.
        reader.frames(1);
        EXPECT_FALSE(reader.running());
        EXPECT_EQ(reader.stop(), 0);
    }
}

TEST(Entering, CoversOffQuitsAtOnceThoughTheFrontCoverWasLoaded)
{
    // Default settings, without with_covers: the front cover picture is still loaded. The page
    // shows in the first frames, and Q ends the run at once, while the stage has never left
    // kCoversOpening.
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(3);
    ASSERT_NE(reader.run().covers.coverPicture, nullptr);
    EXPECT_NE(reader.run().covers.coverPicture->pixels, nullptr);
    EXPECT_TRUE(page_drawn(reader)) << "the first frame shows the page";
    reader.key(Key::Q);
    EXPECT_FALSE(reader.running());
    EXPECT_EQ(reader.run().covers.coversStage, kCoversOpening) << "no covers frame ever ran";
    EXPECT_EQ(reader.stop(), 0);
}

TEST(Entering, WithPagefxOffNothingIsCapturedAndPagesChangeAtOnce)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    // With pagefx off neither snapshot sprite exists, and a push navigation starts no transition.
    // The new page is drawn on the next frame.
    reader.frames(2);
    EXPECT_EQ(sprite_find(display_current(), kSnapshotOld), nullptr);
    EXPECT_EQ(sprite_find(display_current(), kSnapshotNew), nullptr);
    ASSERT_EQ(nav_open(reader.run(), "art_city.bml", NavMode::Push), 1);
    EXPECT_EQ(reader.run().transition.transitionRunning, 0);
    EXPECT_EQ(sprite_find(display_current(), kSnapshotOld), nullptr);
    reader.frames(1);
    EXPECT_TRUE(page_drawn(reader));
}

TEST(Entering, ATurnSqueezesThePagesForThirtyTwoFrames)
{
    ReaderHarness reader(with_page_turns());
    ASSERT_TRUE(reader.started());
    // With page turns on, both snapshot sprites exist from the start and even the first page runs
    // a transition. The 40 frames that follow are more than the 32 it takes.
    ASSERT_NE(sprite_find(display_current(), kSnapshotOld), nullptr);
    ASSERT_NE(sprite_find(display_current(), kSnapshotNew), nullptr);
    EXPECT_EQ(reader.run().transition.transitionRunning, 1) << "the first page turns in too";
    reader.frames(40);
    ASSERT_EQ(reader.run().transition.transitionRunning, 0);
    // A push starts a forward transition (transitionBack 0) from step 0.
    ASSERT_EQ(nav_open(reader.run(), "art_city.bml", NavMode::Push), 1);
    const TransitionState& t = reader.run().transition;
    EXPECT_EQ(t.transitionRunning, 1);
    EXPECT_EQ(t.transitionBack, 0);
    EXPECT_EQ(t.transitionStep, 0);
    reader.frames(1);
    reader.checkpoint("transition_first_frame");
    // 1 + 30 = 31 frames give step 248, which is eight steps per frame. The 32nd frame then ends
    // the transition.
    reader.frames(30);
    EXPECT_EQ(t.transitionRunning, 1) << "31 frames";
    EXPECT_EQ(t.transitionStep, 248);
    reader.frames(1);
    EXPECT_EQ(t.transitionRunning, 0) << "32 frames";
    reader.checkpoint("transition_last_frame");
    reader.frames(1);
    reader.checkpoint("transition_page_after");

    // Escape starts a backward transition (transitionBack 1). The checkpoint is taken 16 frames
    // in, half of the 32.
    reader.key(Key::Escape);
    EXPECT_EQ(t.transitionRunning, 1);
    EXPECT_EQ(t.transitionBack, 1);
    reader.frames(16);
    reader.checkpoint("transition_back_halfway");
}

TEST(Entering, ASecondNavigationRestartsTheCount)
{
    ReaderHarness reader(with_page_turns());
    ASSERT_TRUE(reader.started());
    reader.frames(40);
    ASSERT_EQ(nav_open(reader.run(), "art_city.bml", NavMode::Push), 1);
    // 10 frames at eight steps each give 80. A second push in the middle of a turn resets the step
    // to 0, and the full 32 frames run again.
    reader.frames(10);
    const TransitionState& t = reader.run().transition;
    EXPECT_EQ(t.transitionStep, 80);
    ASSERT_EQ(nav_open(reader.run(), "art_making.bml", NavMode::Push), 1);
    EXPECT_EQ(t.transitionRunning, 1);
    EXPECT_EQ(t.transitionStep, 0);
    reader.frames(31);
    EXPECT_EQ(t.transitionRunning, 1);
    reader.frames(1);
    EXPECT_EQ(t.transitionRunning, 0);
}

TEST(Entering, ASectionOfTheDocumentShownIsNeverCaptured)
{
    ReaderHarness reader(with_page_turns());
    ASSERT_TRUE(reader.started());
    // art_making.bml is entered first and allowed to finish its turn, so both snapshot surfaces
    // hold settled contents before they are hashed.
    ASSERT_EQ(nav_open(reader.run(), "art_making.bml", NavMode::Push), 1);
    reader.frames(40);
    ASSERT_EQ(reader.run().transition.transitionRunning, 0);
    const DeviceSurface* old = sprite_find(display_current(), kSnapshotOld)->surface;
    const DeviceSurface* entered = sprite_find(display_current(), kSnapshotNew)->surface;
    std::uint64_t before[2] = {surface_hash(old), surface_hash(entered)};
    // Two anchor navigations, the second with no document name, target sections of the document
    // already shown. Neither starts a transition or changes a byte of either snapshot, and the nav
    // depth is 2 at the end.
    for (const char* target : {"art_making.bml#skins", "#pack"}) {
        ASSERT_EQ(nav_open(reader.run(), target, NavMode::Push), 1) << target;
        EXPECT_EQ(reader.run().transition.transitionRunning, 0) << target;
        EXPECT_EQ(surface_hash(old), before[0]) << target;
        EXPECT_EQ(surface_hash(entered), before[1]) << target;
        reader.frames(2);
    }
    EXPECT_EQ(reader.run().nav.depth, 2);
}

// Below 300 MHz the cheaper dissolve also carries the front cover into the skin.
TEST(Entering, ASlowClockDissolvesIntoTheSkin)
{
    // At 200 MHz the dissolve flag is still 1 after 193 + 32 frames, where 1000 MHz had cleared
    // it. The opening still ends at 258 frames.
    CoversClock clock(200);
    ReaderHarness reader(with_covers());
    ASSERT_TRUE(reader.started());
    reader.frames(193 + 32);
    EXPECT_EQ(reader.run().covers.coversStage, kCoversToSkin);
    EXPECT_EQ(reader.run().covers.coversDissolve, 1);
    reader.checkpoint("covers_dissolve_to_skin");
    reader.frames(kOpeningFrames - 193 - 32);
    EXPECT_EQ(reader.run().covers.coversRunning, 0);
    reader.checkpoint("covers_skin_background");
}

// The covers in the screen's own format: 5-6-5 at 16 bits, grey levels (and only the dissolve) at 8.
TEST(Entering, TheCoversRunAtSixteenAndEightBits)
{
    CoversClock clock(1000);
    struct Case {
        int mode;
        int bits;
    };
    // Mode 2 gives a 16-bit screen and mode 1 an 8-bit one, which is checked before any frame
    // runs. Each depth has its own checkpoint names, and both depths compose the first page on
    // frame 259.
    for (const Case& c : {Case{2, 16}, Case{1, 8}}) {
        SCOPED_TRACE(c.bits);
        HarnessSettings s = with_covers();
        s.mode = c.mode;
        ReaderHarness reader(s);
        ASSERT_TRUE(reader.started());
        ASSERT_EQ(display_current()->bitsPerPixel, c.bits);
        reader.frames(100);
        reader.checkpoint("covers_front_cover_held_" + std::to_string(c.bits));
        reader.frames(193 - 100 + 32);
        reader.checkpoint("covers_into_skin_" + std::to_string(c.bits));
        reader.frames(kOpeningFrames - 193 - 32);
        EXPECT_FALSE(page_drawn(reader));
        reader.frames(1);
        EXPECT_TRUE(page_drawn(reader));
    }
}

// Without the plasma map the dissolve draws nothing, and an end cover that is not a JPEG leaves
// no picture: the sequences still run their course and end on black.
TEST(Entering, MissingOrBrokenPicturesDrawNothingAndTheSequencesRunOn)
{
    CoversClock clock(1000);
    ReaderHarness reader(with_covers());
    ASSERT_TRUE(reader.started());
    CoversState& c = reader.run().covers;
    // The plasma map is freed and set to null after start and before the first frame. After 100
    // frames the back buffer is therefore still all zero bytes.
    image_free(c.plasmaMap);
    c.plasmaMap = nullptr;
    reader.frames(100);
    EXPECT_TRUE(back_buffer_black()) << "the front cover never dissolved in";
    // 100 + 159 = 259 frames: the opening still runs its full length and the page appears on time.
    reader.frames(kOpeningFrames - 100 + 1);
    EXPECT_TRUE(page_drawn(reader));

    write_text_file(reader.folder() + "/broken.jpg", "not a picture at all\n");
    // The display's end cover name is replaced by a file that fails to load, and snprintf keeps
    // the name within the field's size. Q then starts the closing with coverPicture null, the 258
    // closing frames still end on black, and the run ends one frame later.
    std::snprintf(display_current()->endCover, sizeof display_current()->endCover, "%s", "broken.jpg");
    reader.key(Key::Q);
    EXPECT_EQ(c.coversRunning, 1);
    EXPECT_EQ(c.coverPicture, nullptr);
    reader.frames(kClosingFrames);
    EXPECT_EQ(c.coversStage, kCoversEnded);
    EXPECT_TRUE(back_buffer_black());
    reader.frames(1);
    EXPECT_FALSE(reader.running());
    EXPECT_EQ(reader.stop(), 0);
}
