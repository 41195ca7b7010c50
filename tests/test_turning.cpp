// test_turning.cpp -- turning pages on the sample issue with the keyboard, the wheel and the
// panel, through the regression harness (checkpoints in tests/golden/reading.hashes)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/document.h"
#include "display/display.h"
#include "harness.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/events.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/sprite.h"
#include "test_support.h"

namespace {

// The reader on an article's first spread, in keyboard mode.
void open_article(ReaderHarness& reader, const char* name)
{
    // Two frames show the start page before the article is pushed onto the navigation stack.
    reader.frames(2);
    // Push puts the article above the start page, so the navigation depth becomes 2, which later
    // tests use as "on the article".
    ASSERT_EQ(nav_open(reader.run(), name, NavMode::Push), 1);
    reader.frames(2);
    // Confirms the default layout is two columns, which the 288-pixel turns below depend on.
    ASSERT_EQ(nav_current(reader.run().nav)->twoColumns, 1) << name;
}

// Finds the sprite on the current display and takes the centre of its current frame; for example,
// x 100 with a 40-pixel-wide frame gives 120.
void centre_of(const char* sprite, int* x, int* y)
{
    Sprite* s = sprite_find(display_current(), sprite);
    ASSERT_NE(s, nullptr) << sprite;
    // Read through uint8_t so that a frame value stored in a signed char still indexes 0 to 255
    // rather than going negative.
    int frame = static_cast<std::uint8_t>(s->frame);
    *x = s->x + s->frameWidth[frame] / 2;
    *y = s->y + s->frameHeight[frame] / 2;
}

// Where the reader is after a key or a panel button on an article's second spread.
struct Outcome {
    // The navigation path, the stack depth and the horizontal scroll offset in pixels: together
    // they say where the reader ended up.
    std::string path;
    int depth = 0;
    int columnOffset = 0;
};

// Each call uses a new harness, so the key run and the button run start from the same state. After
// the first Page Down, 40 frames, more than a 32-frame turn, leave the reader settled on the
// second spread before the key or click, and another 40 let any move finish before the outcome is
// read.
void outcome_of(Key key, const char* button, Outcome* out)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_city.bml");
    reader.key(Key::PageDown);
    reader.frames(40);
    if (button) {
        int x = 0, y = 0;
        centre_of(button, &x, &y);
        reader.click(x, y);
    } else {
        reader.key(key);
    }
    reader.frames(40);
    *out = Outcome{nav_current(reader.run().nav)->path, reader.run().nav.depth,
                   nav_current(reader.run().nav)->columnOffset};
}

}  // namespace

// An article without links: Page Down moves the page at once.
TEST(Turning, PageDownTurnsInThirtyTwoFramesOntoTheColumnBoundary)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_city.bml");
    PageView& view = reader.run().view;
    // One turn is a column width of 288 pixels, done in 32 frames of 288 / 32 = 9 pixels.
    reader.key(Key::PageDown);
    EXPECT_EQ(view.scrollFramesLeft, 32);
    EXPECT_EQ(view.scrollStep, 288 / 32);
    reader.frames(16);
    // After 16 of the 32 frames the offset is 16 * 9 = 144, half a turn.
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, 16 * 9);
    reader.checkpoint("turn_halfway");
    // 16 more frames finish the turn and the 17th shows nothing moves past it; 32 * 9 lands
    // exactly on 288.
    reader.frames(17);
    EXPECT_EQ(view.scrollFramesLeft, 0);
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, 288) << "ends exactly on the column boundary";
    reader.frames(20);
    reader.checkpoint("turn_done");
}

TEST(Turning, EndSelectsTheLastLinkAndHomeComesBack)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_city.bml");
    const Document* doc = reader.run().view.document;
    // Two columns are shown at a time, so the last spread starts two columns before the end; with
    // 6 columns it is 4 * 288 = 1152.
    int lastSpreadOffset = (doc->columnCount - 2) * 288;
    reader.key(Key::End);
    reader.frames(40);
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, lastSpreadOffset) << "stopped by the page view's bound";
    reader.checkpoint("end_of_article");
    reader.key(Key::Home);
    reader.frames(40);
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, 0);
}

TEST(Turning, AWheelNotchOfAnySizeTurnsOnePage)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_city.bml");
    // Moves the pointer to 300,200 before the wheel events are posted.
    reader.move(300, 200);
    // A negative step count turns forward. One step and three steps must each move exactly one
    // column width of 288.
    for (int steps : {-1, -3}) {
        int before = nav_current(reader.run().nav)->columnOffset;
        platform_post_event(Event{.kind = EventKind::Wheel, .wheelSteps = steps});
        reader.frames(40);
        EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, before + 288) << steps;
    }
}

TEST(Turning, ARightClickDuringAScrollIsIgnored)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_city.bml");
    // Two Page Downs start a turn; after 3 frames it is still running, which the ASSERT below
    // confirms.
    reader.key(Key::PageDown);
    reader.key(Key::PageDown);
    reader.frames(3);
    ASSERT_NE(reader.run().view.scrollFramesLeft, 0);
    reader.right_click(300, 200);
    // The right click in mid-scroll leaves the article on the stack at depth 2.
    EXPECT_EQ(reader.run().nav.depth, 2) << "still on the article";
    reader.frames(40);
    reader.right_click(300, 200);
    reader.frames(2);
    EXPECT_EQ(reader.run().nav.depth, 1) << "after the scroll the right button goes back";
}

TEST(Turning, HoldingF1SwitchesTheLayoutOnce)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_city.bml");
    // Five KeyDowns with no KeyUp stand for auto-repeat; only the first may toggle the layout.
    for (int i = 0; i < 5; ++i)
        platform_post_event(Event{.kind = EventKind::KeyDown, .key = Key::F1});  // held: repeats
    platform_post_event(Event{.kind = EventKind::KeyUp, .key = Key::F1});
    reader.frames(2);
    EXPECT_EQ(nav_current(reader.run().nav)->twoColumns, 0);
    // The switch is also written to the settings: format 0 is one column.
    EXPECT_EQ(settings().format, 0);
    reader.checkpoint("f1_one_column");
    // A full press and release after the KeyUp toggles again.
    reader.key(Key::F1);
    reader.frames(2);
    EXPECT_EQ(nav_current(reader.run().nav)->twoColumns, 1) << "released and pressed again, it switches back";
}

TEST(Turning, DownInOneColumnScrollsUntilTheNextLinkIsInTheWindow)
{
    // Starts in one-column format, so the start page is shown in a single column.
    HarnessSettings one;
    one.format = 0;
    ReaderHarness reader(one);
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    ASSERT_EQ(nav_current(reader.run().nav)->twoColumns, 0);
    PageView& view = reader.run().view;
    // lastLink[0] is the index the selection must reach in column 0; the loop presses Down once
    // for each link between the current selection and it.
    int last = view.lastLink[0];
    ASSERT_GE(last, 0);
    for (int i = view.selectedLink; i < last; ++i) reader.key(Key::Down);
    EXPECT_EQ(view.selectedLink, last);
    // Each link it passes is still in the window, so no scroll is started.
    EXPECT_EQ(view.scrollFramesLeft, 0) << "no move while the next link is still in the window";
    reader.frames(2);
    reader.checkpoint("one_column_last_visible_link");
}

TEST(Turning, EnterFollowsTheSelectedLinkAndEscapeGoesBack)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    // Down selects the next link on the start page, and Return follows it to art_making.bml.
    reader.key(Key::Down);
    reader.frames(2);
    reader.key(Key::Return);
    reader.frames(2);
    EXPECT_EQ(std::string(nav_current(reader.run().nav)->path), "art_making.bml");
    // Escape pops the article, back to depth 1.
    reader.key(Key::Escape);
    reader.frames(2);
    EXPECT_EQ(reader.run().nav.depth, 1);
}

TEST(Turning, F2WritesTheShownArticle)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_city.bml");
    // F2 writes the shown article as text under Articles in the harness folder, named after the
    // article with .txt in place of .bml.
    reader.key(Key::F2);
    EXPECT_TRUE(std::filesystem::exists(reader.folder() + "/Articles/art_city.txt"));
}

// The panel's arrows, HELP and MUZA do what the keys the README pairs them with do.
TEST(Turning, PanelButtonsDoWhatTheirKeysDo)
{
    // Each panel sprite paired with the key whose result it must match from the same starting
    // spread.
    const struct {
        const char* button;
        Key key;
    } cases[] = {{"right", Key::PageDown}, {"left", Key::PageUp}, {"down", Key::Down},
                 {"up", Key::Up},          {"help", Key::H},      {"music", Key::M}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Outcome byKey, byButton;
        outcome_of(c.key, nullptr, &byKey);
        // NoKey with a button name makes outcome_of click the button's centre instead of pressing
        // a key.
        outcome_of(Key::NoKey, c.button, &byButton);
        EXPECT_EQ(byButton.path, byKey.path);
        EXPECT_EQ(byButton.depth, byKey.depth);
        EXPECT_EQ(byButton.columnOffset, byKey.columnOffset);
    }
}

// "menu", which no key gives, goes back to the first page.
TEST(Turning, MenuGoesBackToTheFirstPage)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_city.bml");
    // H on the article pushes the help page, giving depth 3.
    reader.key(Key::H);
    reader.frames(2);
    ASSERT_EQ(reader.run().nav.depth, 3);
    int x = 0, y = 0;
    centre_of("menu", &x, &y);
    reader.click(x, y);
    reader.frames(2);
    EXPECT_EQ(reader.run().nav.depth, 1);
}

TEST(Turning, ExitAndQQuitAtOnceWithCoversOff)
{
    // Both the exit button and Q must stop the reader within one frame, and stop must then report
    // status 0.
    for (bool button : {true, false}) {
        ReaderHarness reader;
        ASSERT_TRUE(reader.started());
        reader.frames(2);
        if (button) {
            int x = 0, y = 0;
            centre_of("exit", &x, &y);
            reader.click(x, y);
        } else {
            reader.key(Key::Q);
        }
        reader.frames(1);
        EXPECT_FALSE(reader.running()) << (button ? "exit" : "Q");
        EXPECT_EQ(reader.stop(), 0);
    }
}

TEST(Turning, DraggingMoveDoesNothingFullScreen)
{
    HarnessSettings full;
    // Mode 3 is the full-screen setting this test runs with.
    full.mode = 3;
    ReaderHarness reader(full);
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    int x = 0, y = 0;
    centre_of("move", &x, &y);
    Display* d = display_current();
    int left = 0, top = 0;
    platform_window_position(d->window, &left, &top);
    // A left-button drag of 40,30 pixels from the centre of the move sprite; the window position
    // read before and after must not change.
    platform_post_event(Event{.kind = EventKind::ButtonDown, .button = PointerButton::Left, .x = x, .y = y});
    platform_post_event(Event{.kind = EventKind::PointerMove, .x = x + 40, .y = y + 30});
    platform_post_event(Event{.kind = EventKind::ButtonUp, .button = PointerButton::Left, .x = x + 40, .y = y + 30});
    reader.frames(1);
    int afterLeft = 0, afterTop = 0;
    platform_window_position(d->window, &afterLeft, &afterTop);
    EXPECT_EQ(afterLeft, left);
    EXPECT_EQ(afterTop, top);
}

TEST(Turning, PageDownMovesTheSelectionToTheRightColumnFirst)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    // art_making.bml has links in both columns of the first spread, and the selection starts in
    // the left one.
    open_article(reader, "art_making.bml");
    PageView& view = reader.run().view;
    ASSERT_EQ(view.selectedColumn, 0);
    // The first Page Down only moves the selection across to the right column.
    reader.key(Key::PageDown);
    EXPECT_EQ(view.selectedColumn, 1) << "the link at the same height in the right column";
    EXPECT_EQ(view.scrollFramesLeft, 0) << "the page does not move";
    reader.frames(25);
    reader.checkpoint("right_column_selected");
    // With the selection already in the right column, the next Page Down starts a 32-frame turn.
    reader.key(Key::PageDown);
    EXPECT_EQ(view.scrollFramesLeft, 32) << "from the right column the page turns";
}

TEST(Turning, TheLastSpreadKeepsTheSelection)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    open_article(reader, "art_making.bml");
    PageView& view = reader.run().view;
    reader.key(Key::End);
    reader.frames(40);
    const Document* doc = view.document;
    ASSERT_EQ(nav_current(reader.run().nav)->columnOffset, (doc->columnCount - 2) * 288);
    // firstLink of the selected column plus the selection within it gives the link's index across
    // the whole document, so the last link is linkCount - 1.
    int selected = view.firstLink[view.selectedColumn] + view.selectedLink;
    EXPECT_EQ(selected, doc->linkCount - 1) << "End selects the last link";
    // On the last spread Page Down neither moves the page nor changes the selection.
    reader.key(Key::PageDown);
    reader.frames(40);
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, (doc->columnCount - 2) * 288);
    EXPECT_EQ(view.firstLink[view.selectedColumn] + view.selectedLink, selected);
    reader.checkpoint("last_spread_selection");
}

// The second skin's viewport is 524 pixels wide: a move of 32 frames of 262 / 32 = 8 pixels
// ends 6 short of the boundary, and the next move in the same direction snaps onto it at once.
TEST(Turning, AViewportThatIsNoMultipleOf64SnapsOnTheNextMove)
{
    HarnessSettings second;
    // Panel 1 selects the second skin, whose viewport is 524 pixels wide, so one column is 262.
    second.panel = 1;
    ReaderHarness reader(second);
    ASSERT_TRUE(reader.started());
    ASSERT_EQ(display_current()->viewportWidth, 524);
    open_article(reader, "art_city.bml");
    reader.key(Key::PageDown);
    reader.frames(40);
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, 256);
    // pageAligned 0 marks that the offset of 256 stopped short of a column boundary.
    EXPECT_EQ(reader.run().view.pageAligned, 0);
    reader.key(Key::PageDown);
    reader.frames(40);
    EXPECT_EQ(nav_current(reader.run().nav)->columnOffset, 262) << "snapped onto the boundary it fell short of";
    // After the snap to 262 the offset is on a boundary again and pageAligned is back to 1.
    EXPECT_EQ(reader.run().view.pageAligned, 1);
    reader.checkpoint("second_skin_snapped");
}
