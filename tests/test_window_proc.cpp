// test_window_proc.cpp -- window and input events, the pointer-idle logic and the custom cursor's fade
#include <gtest/gtest.h>

#include <memory>

#include "app/frame.h"
#include "app/input.h"
#include "app/pointer.h"
#include "app/reader.h"
#include "app/window_proc.h"
#include "navigation/view.h"
#include "platform/window.h"
#include "settings/settings.h"

namespace {

// Each test gets a new Reader. SetUp restores the default settings and drains the platform event
// queue, so an event left over from an earlier test, such as the Quit posted on Close, is not
// seen.
struct WindowProcTest : ::testing::Test {
    std::unique_ptr<Reader> run = std::make_unique<Reader>();
    Reader& reader = *run;

    void SetUp() override
    {
        settings_reset();
        settings().covers = 0;  // the covers would take the frames and ignore the clicks
        while (platform_peek_event(nullptr)) platform_get_event(nullptr);
    }
    // Sends a left-button pointer event of the given kind at x, y and returns window_proc's
    // result.
    std::int64_t pointer(EventKind kind, int x, int y)
    {
        return window_proc(reader, Event{.kind = kind, .button = PointerButton::Left, .x = x, .y = y});
    }
    std::int64_t pointer_move(int x, int y)
    {
        return window_proc(reader, Event{.kind = EventKind::PointerMove, .x = x, .y = y});
    }
};

}  // namespace

TEST_F(WindowProcTest, WindowEventsGiveTheirResults)
{
    // Activation of a minimised window counts as inactive; a plain Activate makes it active again.
    EXPECT_EQ(window_proc(reader, Event{.kind = EventKind::Activate, .minimised = true}), 1);
    EXPECT_FALSE(reader.input.windowActive);
    EXPECT_EQ(window_proc(reader, Event{.kind = EventKind::Activate}), 1);
    EXPECT_TRUE(reader.input.windowActive);
    EXPECT_EQ(window_proc(reader, Event{.kind = EventKind::Paint}), 1);  // no display: nothing drawn

    // Close returns 0 and posts a Quit event with exit code 0. platform_peek_event leaves that
    // event queued, and platform_get_event returns 0 when it takes it.
    EXPECT_EQ(window_proc(reader, Event{.kind = EventKind::Close}), 0);
    Event e;
    ASSERT_EQ(platform_peek_event(&e), 1);
    EXPECT_EQ(e.kind, EventKind::Quit);
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_EQ(platform_get_event(&e), 0);
}

TEST_F(WindowProcTest, MouseMovesTrackThePointerAndItsTravel)
{
    // Any move switches the view to mouse mode and restarts the idle counter at 2000.
    pointer_move(100, 50);
    EXPECT_EQ(reader.view.mouseMode, 1);
    EXPECT_EQ(reader.pointer.idleCounter, 2000);
    // The drag is measured from the press point (100, 50): the move to (-3, 60) gives -103 and 10.
    pointer(EventKind::ButtonDown, 100, 50);
    pointer_move(110, 45);
    pointer_move(-3, 60);  // captured, the pointer may leave the window
    EXPECT_EQ(reader.input.mouseX, -3);
    EXPECT_EQ(reader.input.dragDX, -103);
    EXPECT_EQ(reader.input.dragDY, 10);
    // A key switches to keyboard mode, but the drag and the capture stay until the button is
    // released.
    window_proc(reader, Event{.kind = EventKind::KeyDown, .key = Key::PageDown});
    EXPECT_EQ(reader.view.mouseMode, 0);
    EXPECT_EQ(pointer(EventKind::ButtonUp, 0, 0), 1);
    EXPECT_EQ(reader.input.dragDX, 0);
    EXPECT_EQ(platform_has_capture(), 0);
}

TEST_F(WindowProcTest, ThePointerHidesInThe191stIdleTurnAndWakesOnTheMouse)
{
    pointer_move(10, 10);
    int turn = 0;
    // The loop body runs at least once, and the loop counts turns until the pointer is hidden;
    // ASSERT_LT stops a pointer that never hides.
    while (!reader.pointer.pointerHidden || turn == 0) {
        pointer_idle_turn(reader.pointer, 0);
        ++turn;
        if (turn == 1) {
            EXPECT_EQ(reader.pointer.pointerHidden, 0);
            EXPECT_EQ(reader.pointer.cursorFadeStep, 32);
        }
        ASSERT_LT(turn, 1000);
    }
    // Hiding starts the fade downwards at -4 per step and leaves the idle counter at 0.
    EXPECT_EQ(turn, 191);
    EXPECT_EQ(reader.pointer.cursorFadeStep, -4);
    EXPECT_EQ(reader.pointer.idleCounter, 0);

    // With the dialog open, even 400 turns, more than twice the 191 that hid it before, leave the
    // pointer shown.
    reader.pointer.dialogOpen = 1;
    pointer_move(12, 10);
    for (int i = 0; i < 400; ++i) pointer_idle_turn(reader.pointer, 0);
    EXPECT_EQ(reader.pointer.pointerHidden, 0) << "the pointer never hides while the search dialog is open";
}

TEST_F(WindowProcTest, CoversKeepThePointerAsleep)
{
    pointer_move(10, 10);
    // The second argument, covers, hides the pointer on the very first turn instead of after the
    // idle count runs down.
    pointer_idle_turn(reader.pointer, 1);
    EXPECT_EQ(reader.pointer.pointerHidden, 1);
    EXPECT_NE(reader.pointer.cursorFadeStep, 32);
}

TEST_F(WindowProcTest, FramesNeedADisplay)
{
    // Without a display, draw_frame returns 0 and the cursor alpha stays at 256.
    EXPECT_EQ(draw_frame(reader), 0);
    EXPECT_EQ(reader.cursorAlpha, 256);
}
