// test_window_proc.cpp -- window messages, the pointer-idle logic and the custom cursor's fade
#include <gtest/gtest.h>

#include "app/frame.h"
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
        Message m;
        while (platform_peek_message(&m)) platform_get_message(&m);
    }
};

}  // namespace

TEST_F(WindowProcTest, WindowMessagesGiveTheirResults)
{
    EXPECT_EQ(window_proc(WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0), 1);
    EXPECT_EQ(input_state().windowActive, 0);
    EXPECT_EQ(window_proc(WM_ACTIVATE, WA_ACTIVE, 0), 1);
    EXPECT_EQ(input_state().windowActive, 1);
    EXPECT_EQ(window_proc(WM_PAINT, 0, 0), 1);  // no display: nothing drawn
    EXPECT_EQ(window_proc(WM_ERASEBKGND, 0, 0), 0);
    EXPECT_EQ(window_proc(WM_DESTROY, 0, 0), 0);

    EXPECT_EQ(window_proc(WM_CLOSE, 0, 0), 0);
    Message m{};
    ASSERT_EQ(platform_peek_message(&m), 1);
    EXPECT_EQ(m.message, static_cast<std::uint32_t>(WM_QUIT));
    EXPECT_EQ(platform_get_message(&m), 0);
}

TEST_F(WindowProcTest, MouseMovesTrackThePointerAndItsTravel)
{
    window_proc(WM_MOUSEMOVE, 0, message_make_lparam(100, 50));
    EXPECT_EQ(view_page_view().mouseMode, 1);
    EXPECT_EQ(pointer_state().idleCounter, 2000);
    window_proc(WM_LBUTTONDOWN, 0, message_make_lparam(100, 50));
    window_proc(WM_MOUSEMOVE, 0, message_make_lparam(110, 45));
    window_proc(WM_MOUSEMOVE, 0, message_make_lparam(-3, 60));  // signed 16-bit positions
    EXPECT_EQ(input_state().mouseX, -3);
    EXPECT_EQ(input_state().dragDX, -103);
    EXPECT_EQ(input_state().dragDY, 10);
    window_proc(WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(view_page_view().mouseMode, 0);
    EXPECT_EQ(window_proc(WM_LBUTTONUP, 0, message_make_lparam(0, 0)), 1);
    EXPECT_EQ(input_state().dragDX, 0);
    EXPECT_EQ(platform_has_capture(), 0);
}

TEST_F(WindowProcTest, ThePointerHidesInThe191stIdleTurnAndWakesOnTheMouse)
{
    window_proc(WM_MOUSEMOVE, 0, message_make_lparam(10, 10));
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
    window_proc(WM_MOUSEMOVE, 0, message_make_lparam(12, 10));
    for (int i = 0; i < 400; ++i) pointer_idle_turn(0);
    EXPECT_EQ(pointer_state().pointerHidden, 0) << "the pointer never hides while the search dialog is open";
}

TEST_F(WindowProcTest, CoversKeepThePointerAsleep)
{
    window_proc(WM_MOUSEMOVE, 0, message_make_lparam(10, 10));
    pointer_idle_turn(1);
    EXPECT_EQ(pointer_state().pointerHidden, 1);
    EXPECT_NE(pointer_state().cursorFadeStep, 32);
}

TEST_F(WindowProcTest, FramesNeedADisplay)
{
    EXPECT_EQ(draw_frame(), 0);
    EXPECT_EQ(frame_cursor_alpha(), 256);
}
