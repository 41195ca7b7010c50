// test_window_proc.cpp -- window and input events, the pointer-idle logic and the custom cursor's fade
#include <gtest/gtest.h>

#include "app/frame.h"
#include "app/input.h"
#include "app/pointer.h"
#include "app/window_proc.h"
#include "navigation/view.h"
#include "platform/window.h"
#include "settings/settings.h"

namespace {

struct WindowProcTest : ::testing::Test {
    void SetUp() override
    {
        settings_reset();
        settings().covers = 0;  // the covers would take the frames and ignore the clicks
        pointer_reset();
        input_reset();
        frame_reset();
        while (platform_peek_event(nullptr)) platform_get_event(nullptr);
    }
};

std::int64_t pointer(EventKind kind, int x, int y)
{
    return window_proc(Event{.kind = kind, .button = PointerButton::Left, .x = x, .y = y});
}

std::int64_t pointer_move(int x, int y)
{
    return window_proc(Event{.kind = EventKind::PointerMove, .x = x, .y = y});
}

}  // namespace

TEST_F(WindowProcTest, WindowEventsGiveTheirResults)
{
    EXPECT_EQ(window_proc(Event{.kind = EventKind::Activate, .minimised = true}), 1);
    EXPECT_FALSE(input_state().windowActive);
    EXPECT_EQ(window_proc(Event{.kind = EventKind::Activate}), 1);
    EXPECT_TRUE(input_state().windowActive);
    EXPECT_EQ(window_proc(Event{.kind = EventKind::Paint}), 1);  // no display: nothing drawn

    EXPECT_EQ(window_proc(Event{.kind = EventKind::Close}), 0);
    Event e;
    ASSERT_EQ(platform_peek_event(&e), 1);
    EXPECT_EQ(e.kind, EventKind::Quit);
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_EQ(platform_get_event(&e), 0);
}

TEST_F(WindowProcTest, MouseMovesTrackThePointerAndItsTravel)
{
    pointer_move(100, 50);
    EXPECT_EQ(view_page_view().mouseMode, 1);
    EXPECT_EQ(pointer_state().idleCounter, 2000);
    pointer(EventKind::ButtonDown, 100, 50);
    pointer_move(110, 45);
    pointer_move(-3, 60);  // captured, the pointer may leave the window
    EXPECT_EQ(input_state().mouseX, -3);
    EXPECT_EQ(input_state().dragDX, -103);
    EXPECT_EQ(input_state().dragDY, 10);
    window_proc(Event{.kind = EventKind::KeyDown, .key = Key::PageDown});
    EXPECT_EQ(view_page_view().mouseMode, 0);
    EXPECT_EQ(pointer(EventKind::ButtonUp, 0, 0), 1);
    EXPECT_EQ(input_state().dragDX, 0);
    EXPECT_EQ(platform_has_capture(), 0);
}

TEST_F(WindowProcTest, ThePointerHidesInThe191stIdleTurnAndWakesOnTheMouse)
{
    pointer_move(10, 10);
    int turn = 0;
    while (!pointer_state().pointerHidden || turn == 0) {
        pointer_idle_turn(0);
        ++turn;
        if (turn == 1) {
            EXPECT_EQ(pointer_state().pointerHidden, 0);
            EXPECT_EQ(pointer_state().cursorFadeStep, 32);
        }
        ASSERT_LT(turn, 1000);
    }
    EXPECT_EQ(turn, 191);
    EXPECT_EQ(pointer_state().cursorFadeStep, -4);
    EXPECT_EQ(pointer_state().idleCounter, 0);

    pointer_state().dialogOpen = 1;
    pointer_move(12, 10);
    for (int i = 0; i < 400; ++i) pointer_idle_turn(0);
    EXPECT_EQ(pointer_state().pointerHidden, 0) << "the pointer never hides while the search dialog is open";
}

TEST_F(WindowProcTest, CoversKeepThePointerAsleep)
{
    pointer_move(10, 10);
    pointer_idle_turn(1);
    EXPECT_EQ(pointer_state().pointerHidden, 1);
    EXPECT_NE(pointer_state().cursorFadeStep, 32);
}

TEST_F(WindowProcTest, FramesNeedADisplay)
{
    EXPECT_EQ(draw_frame(), 0);
    EXPECT_EQ(frame_cursor_alpha(), 256);
}
