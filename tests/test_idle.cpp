// test_idle.cpp -- a settled page is neither drawn nor presented, and skipping those turns
// changes no frame: the run that skips and the run that draws every turn show the same
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/events.h"
#include "platform/window.h"

namespace {

// Over the panel's empty corner: no link, no button.
constexpr int kRestX = 630;
constexpr int kRestY = 470;
// The pointer's idle count (2000, 10 a turn) and the cursor's fade (256, 4 a turn) are done.
constexpr int kSettleTurns = 300;

// Runs one script and notes the frame after each of its steps.
std::vector<std::uint64_t> scripted_frames(bool drawEveryTurn, std::int64_t* presented)
{
    ReaderHarness reader;
    std::vector<std::uint64_t> frames;
    if (!reader.started()) return frames;
    reader.run().drawEveryTurn = drawEveryTurn;
    auto note = [&](int turns) {
        reader.frames(turns);
        frames.push_back(reader.frame_hash());
    };
    note(2);
    reader.move(kRestX, kRestY);
    note(kSettleTurns);
    int x = 0, y = 0;
    if (harness_link_centre(reader.run(), 0, &x, &y)) {
        reader.move(x, y);
        note(30);
        note(150);  // the description has run past its delay
        reader.move(kRestX, kRestY);
        note(kSettleTurns);
    }
    reader.key(Key::PageDown);
    note(40);
    note(kSettleTurns);
    reader.key(Key::Home);
    note(kSettleTurns);
    *presented = reader.run().framesPresented;
    return frames;
}

}  // namespace

TEST(Idle, ASettledPageIsNeitherDrawnNorPresented)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    reader.move(kRestX, kRestY);
    reader.frames(kSettleTurns);
    const std::int64_t presented = reader.run().framesPresented;
    const std::uint64_t shown = reader.frame_hash();
    ASSERT_GT(presented, 0);
    reader.frames(100);
    EXPECT_EQ(reader.run().framesPresented, presented);
    EXPECT_EQ(reader.frame_hash(), shown);
    EXPECT_TRUE(reader.run().settled);

    // The settled loop's wait: over at once for an event that waits, at its time without one.
    EXPECT_EQ(platform_wait_event(1), 0);
    platform_post_event(Event{.kind = EventKind::PointerMove, .x = kRestX - 1, .y = kRestY});
    EXPECT_EQ(platform_wait_event(60000), 1);

    // An event wakes it: the next turn draws again.
    reader.frames(1);
    EXPECT_EQ(reader.run().framesPresented, presented + 1);
    EXPECT_FALSE(reader.run().settled);
}

TEST(Idle, SkippingSettledTurnsChangesNoFrame)
{
    std::int64_t everyTurn = 0, skipping = 0;
    const std::vector<std::uint64_t> reference = scripted_frames(true, &everyTurn);
    const std::vector<std::uint64_t> skipped = scripted_frames(false, &skipping);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(skipped, reference);
    EXPECT_LT(skipping, everyTurn);
}
