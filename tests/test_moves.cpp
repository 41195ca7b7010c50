// test_moves.cpp -- link selection and page moves in one and two columns, framing the keyboard's link
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/reader.h"
#include "app/window_proc.h"
#include "base/document.h"
#include "base/log.h"
#include "display/display.h"
#include "display_fixture.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "documents/visited.h"
#include "effects/focus.h"
#include "navigation/moves.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"
#include "navigation/transition.h"
#include "navigation/view.h"
#include "platform/events.h"
#include "reading_fixture.h"
#include "settings/settings.h"
#include "sprites/sprite.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// The viewport: 640 x 40 at (0, 100); a column is 320 wide and holds four lines of 10.
constexpr int kVx = 0;
constexpr int kVy = 100;
constexpr int kVw = 640;
constexpr int kVh = 40;
constexpr int kHalf = kVw / 2;

// The page link k opens.
std::string target(int k)
{
    return "l" + std::to_string(k) + ".bml";
}

std::string link_text(int k)
{
    return "<LINK NAME=" + target(k) + ">bb</LINK>";
}

// One line per character: 'L' a link, 'D' two links side by side, 'a' plain text, 'T' a link of
// a picture 20 high (a column may see it start but not end), 'H' one 50 high (taller than a
// column); spaces only group the lines. Link k opens target(k).
std::string page_lines(const std::string& pattern)
{
    std::string text;
    int k = 0;
    for (char c : pattern) {
        if (c == 'L') text += link_text(k++) + "<B>";
        if (c == 'T') text += "<LINK NAME=" + target(k++) + "><IMG NAME=t20.bmp></LINK><B>";
        if (c == 'H') text += "<LINK NAME=" + target(k++) + "><IMG NAME=h50.bmp></LINK><B>";
        if (c == 'D') {
            text += link_text(k++) + " ";
            text += link_text(k++) + "<B>";
        }
        if (c == 'a') text += "aa<B>";
    }
    return text;
}

int count_links(const std::string& text)
{
    int n = 0;
    for (std::size_t at = text.find("<LINK"); at != std::string::npos; at = text.find("<LINK", at + 1)) ++n;
    return n;
}

// Six columns of four lines; links 0..9 sit at these heights in their columns:
//   col 0: 0@0 1@30   col 1: 2@0 3@20   col 2: none   col 3: 4@10 5@20   col 4: 6@0 7@30   col 5: 8@10 9@20
const std::string kColumns = page_lines("LaaL LaLa aaaa aLLa LaaL aLLa");
// One column, 150 high: links 0@0, 1@30, 2@70, 3@130.
const std::string kColumn = page_lines("LaaLaaaLaaaaaLa");

Rect moved(const DocLink& l, int dx, int dy)
{
    return Rect{l.left + dx, l.top + dy, l.right + dx, l.bottom + dy};
}

std::vector<int> corners(const Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

class MovesTest : public ::testing::Test {
protected:
    TempDir dir;
    HeadlessDisplay screen{32};
    Display* d = screen.display;
    // Its storage stays, so reader and view stay good when a new one is put in its place.
    std::optional<Reader> fresh{std::in_place};
    Reader& reader = *fresh;
    PageView& view = reader.view;
    NavEntry* entry = nullptr;
    Document* doc = nullptr;

    void SetUp() override
    {
        ASSERT_NE(d, nullptr);
        reset_reading_state();
        settings().pagefx = 0;
        settings().history = 0;
        settings().covers = 0;
        set_up_viewport(d, kVx, kVy, kVw, kVh);
        // The selection traces are pinned here; the reader prints them only when asked to.
        console_trace_enable(1);
    }
    void TearDown() override
    {
        console_trace_enable(0);
        fresh.reset();
        reset_reading_state();
        disk_close();
    }
    // Opens the page as the only document, in two columns (format 1) or one; the pages its
    // links open are in the archive too.
    void show(const std::string& text, int format)
    {
        fresh.emplace();
        disk_close();
        std::vector<ArchiveMember> members{
            member("font1.bmp", font_bmp()), member("t20.bmp", bmp_filled(20, 20, 0x808080)),
            member("h50.bmp", bmp_filled(20, 50, 0x808080)), member("p.bml", text + "<B>\n")};
        for (int k = 0; k < count_links(text); ++k) members.push_back(member(target(k), "aa<B>\n"));
        write_archive("wirlo.res", members);
        ASSERT_EQ(disk_open("wirlo.res"), 1);
        settings().format = format;
        ASSERT_EQ(nav_open(reader, "p.bml", NavMode::Push), 1);
        entry = nav_current(reader.nav);
        doc = entry->document;
        ASSERT_EQ(entry->twoColumns, format);
    }
    void show_columns()
    {
        show(kColumns, 1);
        ASSERT_EQ(doc->columnCount, 6);
        ASSERT_EQ(doc->linkCount, 10);
        for (int c = 0; c < 6; ++c) ASSERT_EQ(doc->columnTop[c], c * kVh) << c;
    }
    void show_column()
    {
        show(kColumn, 0);
        ASSERT_EQ(doc->linkCount, 4);
        ASSERT_EQ(doc->documentHeight, 150);
        ASSERT_EQ(doc->links[3].top, 130);
    }
    // The view at rest at offset, settled as the page view settles it.
    void rest_at(int offset)
    {
        if (entry->twoColumns) entry->columnOffset = offset;
        else entry->scrollOffset = offset;
        view.columnSettled = 0;
        view.scrollFramesLeft = 0;
        view.scrollHeld = 0;
        ASSERT_EQ(view_frame(reader.view), 1);
    }
    // A key pressed, held for some frames of the frame driver, and released.
    void press(Key key, int heldFrames = 0)
    {
        window_proc(reader, Event{.kind = EventKind::KeyDown, .key = key});
        for (int i = 0; i < heldFrames; ++i) draw_frame(reader);
        window_proc(reader, Event{.kind = EventKind::KeyUp, .key = key});
    }
    // Frames of the frame driver until the page rests, and two more for the framing.
    void settle()
    {
        for (int i = 0; i < 400 && view.scrollFramesLeft != 0; ++i) draw_frame(reader);
        ASSERT_EQ(view.scrollFramesLeft, 0);
        draw_frame(reader);
        draw_frame(reader);
    }
    // The left visible column of a two-column page at rest.
    int left_column() const { return entry->columnOffset / kHalf; }
    // The ranges are those of the columns shown (of the window in one column), none for a column
    // past the last one.
    void expect_ranges_of_the_view()
    {
        if (!entry->twoColumns) {
            EXPECT_EQ(view.firstLink[0], doc_first_link_in_window(doc, entry->scrollOffset));
            EXPECT_EQ(view.lastLink[0], doc_last_link_in_window(doc, entry->scrollOffset));
            return;
        }
        ASSERT_EQ(view.pageAligned, 1);
        EXPECT_EQ(view.currentColumn, left_column());
        for (int k = 0; k < 2; ++k) {
            const int m = left_column() + k;
            EXPECT_EQ(view.firstLink[k], m < doc->columnCount ? doc_first_link_in_column(doc, m) : -1) << k;
            EXPECT_EQ(view.lastLink[k], m < doc->columnCount ? doc_last_link_in_column(doc, m) : -1) << k;
        }
    }
    // The selected link (absolute), or -1 when its column shows no whole link.
    int selected() const
    {
        const int c = view.selectedColumn;
        if (view.lastLink[c] == -1) return -1;
        return entry->twoColumns ? view.firstLink[c] + view.selectedLink : view.selectedLink;
    }
    // A selection at rest lies on a link its column shows, wholly on the screen in that column,
    // and the focus frame is on it; a column without links frames nothing.
    void expect_selection_shown()
    {
        const int link = selected();
        if (link == -1) {
            EXPECT_EQ(focus_active(), 0);
            return;
        }
        const int c = view.selectedColumn;
        ASSERT_GE(link, view.firstLink[c]);
        ASSERT_LE(link, view.lastLink[c]);
        Rect shown{};
        if (entry->twoColumns) {
            const int m = left_column() + c;
            ASSERT_LT(m, doc->columnCount);
            shown = moved(doc->links[link], kVx + c * kHalf, kVy - doc->columnTop[m]);
            EXPECT_GE(shown.left, kVx + c * kHalf);
            EXPECT_LE(shown.right, kVx + (c + 1) * kHalf);
        } else {
            shown = moved(doc->links[link], kVx, kVy - entry->scrollOffset);
        }
        EXPECT_GE(shown.top, kVy);
        EXPECT_LE(shown.bottom, kVy + kVh);
        EXPECT_EQ(view.lastFocusedLink, link);
        EXPECT_EQ(focus_active(), 1);
        EXPECT_EQ(corners(focus_current().bounds), corners(shown));
    }
    // Enter opens the selected link's page.
    void expect_enter_follows(int link)
    {
        press(Key::Return);
        ASSERT_NE(nav_current(reader.nav), nullptr);
        EXPECT_EQ(std::string(nav_current(reader.nav)->path), target(link));
    }
    // One keyboard-mode frame of a one-column page: the frame driver's scroll step, the
    // framing, the view.
    void frame()
    {
        frame_scroll_step(view, entry);
        view_focus_link(reader, view.selectedLink);
        view_frame(reader.view);
    }
};

}  // namespace

TEST_F(MovesTest, TwoColumnSelectionAndMoves)
{
    show_columns();
    struct Case {
        bool forward;
        int kind;
        int offset;  // columnOffset: the left visible column is offset / 320
        int column, link;
        int wantColumn, wantLink;
        int frames, step, scrollFree;  // frames 0: no move
        const char* trace;
    };
    const Case cases[] = {
        // Page Down from the left column: the link at the same height on the right, no move.
        {true, kMovePage, 0, 0, 1, 1, 1, 0, 0, 0, "clink: 1 mn: 2 mx: 3\n"},
        // Link 8 is nearest to link 6; link 7, as near, lies in the left column and does not count.
        {true, kMovePage, 1280, 0, 0, 1, 0, 0, 0, 0, "clink: 0 mn: 8 mx: 9\n"},
        // From the right column: the nearest link of the column coming in, one column on.
        {true, kMovePage, 960, 1, 1, 1, 1, 32, 10, 0, ""},
        // The last link at the last spread keeps its place while the bounds stop the move.
        {true, kMovePage, 1280, 1, 1, 1, 1, 32, 10, 0, ""},
        // An empty left column hands the selection to the right one first.
        {true, kMovePage, 640, 0, 0, 1, 0, 32, 10, 0, ""},
        {true, kMoveLine, 0, 0, 0, 0, 1, 0, 0, 0, ""},
        {true, kMoveLine, 0, 0, 1, 1, 0, 0, 0, 0, ""},
        {true, kMoveLine, 0, 1, 1, 1, 0, 32, 10, 0, ""},
        // Past the last link of the left column with no links on the right: it stays.
        {true, kMoveLine, 320, 0, 1, 0, 1, 0, 0, 0, ""},
        {true, kMoveLine, 1280, 1, 1, 1, 1, 32, 10, 0, ""},
        {true, kMoveEnd, 0, 0, 0, 1, 1, 16, ((6 - 2) * kVw / 2) / 16, 1, ""},
        {true, kMoveEnd, 1280, 0, 0, 1, 1, 0, 0, 0, ""},
        {false, kMovePage, 0, 0, 0, 0, 0, 32, -10, 0, ""},
        {false, kMovePage, 0, 1, 1, 0, 1, 0, 0, 0, ""},
        {false, kMovePage, 0, 0, 1, 0, 0, 0, 0, 0, ""},
        // From the left column back into the previous column; the trace shows the raw index.
        {false, kMovePage, 1280, 0, 1, 0, 1, 32, -10, 0, "clink! 1\n"},
        // An empty right column hands the selection to the left one first.
        {false, kMovePage, 320, 1, 0, 0, 0, 32, -10, 0, "clink! 0\n"},
        // The right column selected and nothing on the left: the page moves.
        {false, kMovePage, 640, 1, 0, 1, 0, 32, -10, 0, ""},
        {false, kMoveLine, 0, 0, 1, 0, 0, 0, 0, 0, ""},
        {false, kMoveLine, 0, 1, 0, 0, 1, 0, 0, 0, ""},
        {false, kMoveLine, 1280, 0, 0, 0, 1, 32, -10, 0, ""},
        {false, kMoveLine, 0, 0, 0, 0, 0, 32, -10, 0, ""},
        {false, kMoveEnd, 960, 1, 1, 0, 0, 32, -(960 + kVw) / 32, 1, ""},
        {false, kMoveEnd, 0, 1, 1, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forward ? "forward" : "backward") + " kind " + std::to_string(c.kind) + " at " +
                     std::to_string(c.offset) + " from " + std::to_string(c.column) + "/" + std::to_string(c.link));
        rest_at(c.offset);
        ASSERT_EQ(view.pageAligned, 1);
        view.selectedColumn = c.column;
        view.selectedLink = c.link;
        view.hoveredLink = 4;
        view.scrollStep = 99;
        view.scrollFree = true;
        testing::internal::CaptureStdout();
        if (c.forward) view_forward(reader, c.kind);
        else view_backward(reader, c.kind);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.trace);
        EXPECT_EQ(view.selectedColumn, c.wantColumn);
        EXPECT_EQ(view.selectedLink, c.wantLink);
        EXPECT_EQ(view.hoveredLink, -1);
        EXPECT_EQ(view.scrollFramesLeft, c.frames);
        EXPECT_EQ(view.scrollStep, c.frames ? c.step : 99);
        EXPECT_EQ(view.scrollFree, c.frames ? c.scrollFree != 0 : true);
        EXPECT_EQ(view.scrollHeld, 0);
        EXPECT_EQ(entry->columnOffset, c.offset) << "the frame driver moves the page, not the command";
    }
}

TEST_F(MovesTest, TwoColumnPageMoveCoversOneColumn)
{
    show_columns();
    rest_at(0);
    view.selectedColumn = 1;
    view.selectedLink = 0;
    view_forward(reader, kMovePage);
    EXPECT_EQ(view.scrollFramesLeft, 32);
    EXPECT_EQ(view.scrollStep, 10);
    EXPECT_EQ(view.scrollFramesLeft * view.scrollStep, kHalf);
    EXPECT_EQ(view.scrollFree, 0);

    // The mouse's last word, or a view between two columns: the page moves, the selection stays.
    for (int unaligned = 0; unaligned < 2; ++unaligned) {
        rest_at(unaligned ? 100 : 320);
        view.mouseMode = !unaligned;
        view.selectedColumn = 0;
        view.selectedLink = 1;
        view.hoveredLink = 5;
        view_backward(reader, kMovePage);
        EXPECT_EQ(view.scrollFramesLeft, 32);
        EXPECT_EQ(view.scrollStep, -10);
        EXPECT_EQ(view.selectedColumn, 0);
        EXPECT_EQ(view.selectedLink, 1);
        EXPECT_EQ(view.hoveredLink, 5);
    }
}

TEST_F(MovesTest, PageDownIntoTheRightColumnFramesTheLinkThere)
{
    show_columns();
    rest_at(0);
    view.selectedColumn = 0;
    view.selectedLink = 1;
    testing::internal::CaptureStdout();
    view_forward(reader, kMovePage);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(view.selectedColumn, 1);
    ASSERT_EQ(view.selectedLink, 1);
    ASSERT_EQ(view.scrollFramesLeft, 0);

    // Link 3 lies 20 below the top of column 1, which shows on the right half.
    view_focus_link(reader, view.firstLink[1] + view.selectedLink);
    EXPECT_EQ(view.lastFocusedLink, 3);
    EXPECT_EQ(focus_active(), 1);
    EXPECT_EQ(corners(focus_current().bounds), corners(moved(doc->links[3], kVx + kHalf, kVy - kVh)));
    EXPECT_EQ(doc->links[3].top - kVh, 20);

    // While the page moves the frame fades and stays where it was.
    view.scrollFramesLeft = 5;
    view_focus_link(reader, 0);
    EXPECT_EQ(focus_active(), 0);
    EXPECT_EQ(view.lastFocusedLink, 3);
    view.scrollFramesLeft = 0;
    view.selectedColumn = 0;
    view_focus_link(reader, 0);
    EXPECT_EQ(view.lastFocusedLink, 0);
    EXPECT_EQ(corners(focus_current().bounds), corners(moved(doc->links[0], kVx, kVy)));
    // A link outside the selected column's whole links is not framed where it is not shown (it
    // used to be kept within the document's links: -4 framed link 0, 99 link 9 of column 5).
    for (int link : {-4, 2, 9, 99}) {
        view_focus_link(reader, link);
        EXPECT_EQ(focus_active(), 0) << link;
        EXPECT_EQ(view.lastFocusedLink, -1) << link;
    }
}

TEST_F(MovesTest, OneColumnSelectionAndMoves)
{
    show_column();
    struct Case {
        bool forward;
        int kind;
        int offset;  // scrollOffset
        int link;
        int wantLink;
        int frames, step, held, jump;  // frames 0: no move
    };
    const Case cases[] = {
        {true, kMoveLine, 0, 0, 1, 0, 0, 0, 0},
        {true, kMoveLine, 0, 1, 2, 16, 2, 1, 0},
        {false, kMoveLine, 60, 2, 1, 16, -2, 1, 0},
        {false, kMoveLine, 0, 1, 0, 0, 0, 0, 0},
        // A window without links moves whatever the kind.
        {true, kMoveLine, 90, 2, 2, 16, 2, 1, 0},
        {false, kMoveEnd, 90, 2, 2, 16, -(90 + kVh) / 16, 0, 0},
        {true, kMovePage, 0, 0, 0, 32, kVh / 32, 0, 1},
        {false, kMovePage, 60, 2, 2, 32, -(kVh / 32), 0, 1},
        {true, kMoveEnd, 20, 1, 3, 16, (150 - 20) / 16, 0, 1},
        {false, kMoveEnd, 60, 2, 0, 16, -(60 + kVh) / 16, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forward ? "forward" : "backward") + " kind " + std::to_string(c.kind) + " at " +
                     std::to_string(c.offset) + " from " + std::to_string(c.link));
        rest_at(c.offset);
        view.selectedLink = c.link;
        view.hoveredLink = 2;
        view.keyboardJump = 1;
        view.scrollStep = 99;
        view.scrollHeld = true;
        if (c.forward) view_forward(reader, c.kind);
        else view_backward(reader, c.kind);
        EXPECT_EQ(view.selectedLink, c.wantLink);
        EXPECT_EQ(view.selectedColumn, 0);
        EXPECT_EQ(view.hoveredLink, -1);
        EXPECT_EQ(view.keyboardJump, c.jump);
        EXPECT_EQ(view.scrollFramesLeft, c.frames);
        EXPECT_EQ(view.scrollStep, c.frames ? c.step : 99);
        EXPECT_EQ(view.scrollHeld, c.frames ? c.held != 0 : true);
    }
}

TEST_F(MovesTest, LineScrollStopsWhenTheNextLinkIsInTheWindow)
{
    show_column();
    rest_at(0);
    view.selectedLink = 1;
    view_focus_link(reader, 1);
    ASSERT_EQ(view.lastFocusedLink, 1);

    view_forward(reader, kMoveLine);
    ASSERT_EQ(view.selectedLink, 2);
    ASSERT_EQ(view.scrollHeld, 1);
    int frames = 0;
    while (view.scrollFramesLeft != 0 && frames < 100) {
        frame();
        ++frames;
        if (view.scrollFramesLeft != 0) {
            EXPECT_EQ(focus_active(), 0) << frames;
        }
    }
    // Link 2 (70..80) is wholly in from offset 40; the ranges follow the view a frame behind.
    EXPECT_EQ(entry->scrollOffset, 42);
    EXPECT_EQ(view.lastFocusedLink, 2);
    EXPECT_EQ(focus_active(), 1);
    EXPECT_EQ(corners(focus_current().bounds), corners(moved(doc->links[2], kVx, kVy - 40)));
    frame();
    EXPECT_EQ(corners(focus_current().bounds), corners(moved(doc->links[2], kVx, kVy - 42)))
        << "the frame follows the link the page moved";
}

TEST_F(MovesTest, EndInOneColumnFramesTheLastLinkOnlyWhenTheScrollHasEnded)
{
    show_column();
    rest_at(0);
    view.selectedLink = 0;
    view_focus_link(reader, 0);
    ASSERT_EQ(view.lastFocusedLink, 0);

    view_forward(reader, kMoveEnd);
    EXPECT_EQ(view.selectedLink, doc_last_link(doc));
    EXPECT_EQ(view.keyboardJump, 1);
    int frames = 0;
    while (view.scrollFramesLeft != 0 && frames < 100) {
        frame();
        ++frames;
        EXPECT_EQ(focus_active(), 0) << frames;
        EXPECT_EQ(view.lastFocusedLink, 0) << frames;
    }
    EXPECT_EQ(entry->scrollOffset, 150 - kVh) << "stopped by the page view's bound";
    frame();
    EXPECT_EQ(view.keyboardJump, 0);
    EXPECT_EQ(view.lastFocusedLink, 3);
    EXPECT_EQ(focus_active(), 1);
    EXPECT_EQ(corners(focus_current().bounds), corners(moved(doc->links[3], kVx, kVy - (150 - kVh))));
}

TEST_F(MovesTest, OneColumnFramingKeepsTheSelectionInTheWindow)
{
    show_column();
    rest_at(60);  // only link 2 is wholly in
    for (int selected : {0, 3}) {
        view.selectedLink = selected;
        view_focus_link(reader, selected);
        EXPECT_EQ(view.selectedLink, 2) << selected;
        EXPECT_EQ(view.lastFocusedLink, 2) << selected;
    }
    rest_at(90);  // no link wholly in: nothing to frame
    view_reset_focus(reader.view);
    view.selectedLink = 1;
    view_focus_link(reader, 1);
    EXPECT_EQ(view.lastFocusedLink, -1);
}

TEST_F(MovesTest, NothingMovesWhileAScrollOrATransitionRunsOrWithoutADocument)
{
    for (int format : {1, 0}) {
        show(format ? kColumns : kColumn, format);
        rest_at(0);
        for (int blocker = 0; blocker < 3; ++blocker) {
            for (int kind : {kMovePage, kMoveLine, kMoveEnd}) {
                for (bool forward : {true, false}) {
                    SCOPED_TRACE(std::to_string(format) + " " + std::to_string(blocker) + " " + std::to_string(kind) +
                                 (forward ? " forward" : " backward"));
                    view.selectedLink = 1;
                    view.selectedColumn = 0;
                    view.hoveredLink = 3;
                    view.scrollFramesLeft = blocker == 0 ? 4 : 0;
                    view.scrollStep = 7;
                    reader.transition.transitionRunning = blocker == 1;
                    if (blocker == 2) entry->document = nullptr;
                    if (forward) view_forward(reader, kind);
                    else view_backward(reader, kind);
                    entry->document = doc;
                    EXPECT_EQ(view.selectedLink, 1);
                    EXPECT_EQ(view.selectedColumn, 0);
                    EXPECT_EQ(view.hoveredLink, 3);
                    EXPECT_EQ(view.scrollFramesLeft, blocker == 0 ? 4 : 0);
                    EXPECT_EQ(view.scrollStep, 7);
                }
            }
        }
        reader.transition.transitionRunning = 0;
        view.scrollFramesLeft = 0;
    }
}

// Moves that used to leave the selection off the links of its column, or the ranges on columns
// no longer shown. Each ends on a link its column shows, framed, and Enter follows it.
TEST_F(MovesTest, TheSelectionStaysOnTheLinksOfItsColumn)
{
    // Links: 0 col 0 @0 | 1 @0, 2 @30 col 1 | 3 col 2 @20.
    const std::string spread = "Laaa LaaL aaLa aaaa";
    // 32 columns: 0 col 0 @0, 1 col 1 @10, 2 col 14 @20, 3 col 15 @30, 4 col 30 @10, 5 col 31 @20.
    std::string strip = "Laaa aLaa";
    for (int c = 2; c < 32; ++c)
        strip += c == 14 ? " aaLa" : c == 15 ? " aaaL" : c == 30 ? " aLaa" : c == 31 ? " aaLa" : " aaaa";
    // One column: 0 @10..20, 1 @50..60; from 20 to 40 no link is wholly in a window of 40.
    const std::string gap = "aLaaaLaaaaaaaaa";
    struct Case {
        const char* what;
        std::string pattern;
        int format;
        int offset;  // where the view rests before the key
        int column, link;
        Key key;
        int want;        // the link selected afterwards (absolute)
        int wantOffset;  // where the view rests afterwards
    };
    const Case cases[] = {
        // The nearest link of column 2 was link 2 of column 1: -1, link 2 framed 10 above the viewport.
        {"page down from the right column", spread, 1, 0, 1, 0, Key::PageDown, 3, 320},
        // The nearest link of column 1 was link 2 of column 2: 1, past column 1, framed below the viewport.
        {"page down from the left column", "aaaL Laaa Laaa aaaa", 1, 0, 0, 0, Key::PageDown, 1, 0},
        // The nearest link of column 0 was link 1 of column 1: 1, framed below the viewport.
        {"page up from the left column", spread, 1, 320, 0, 1, Key::PageUp, 0, 0},
        // The same from the right column.
        {"page up from the right column", spread, 1, 0, 1, 1, Key::PageUp, 0, 0},
        // The selection became 2 past the right column's first link: link 4, which does not exist.
        {"page down at the last spread", "LaaL LaaL", 1, 0, 1, 0, Key::PageDown, 3, 0},
        {"page up at the first spread", "LaaL LaaL", 1, 0, 0, 1, Key::PageUp, 0, 0},
        // One column a frame never left a boundary: the ranges stayed those of columns 14 and 15
        // (link 3 selected), and of 30 and 31 after Home (link 4).
        {"end one column a frame", strip, 1, 14 * kHalf, 0, 0, Key::End, 5, 30 * kHalf},
        {"home one column a frame", strip, 1, 30 * kHalf, 0, 0, Key::Home, 0, 0},
        // A page of one column: the right half showed its links again, and the selection went there.
        {"page down on a page of one column", "LaaL", 1, 0, 0, 0, Key::PageDown, 0, 0},
        {"end on a page of one column", "LaaL", 1, 0, 0, 0, Key::End, 1, 0},
        // The scroll ran its 16 frames to 32 (and to 0) with nothing framed, Enter doing nothing.
        {"down over a stretch without links", gap, 0, 0, 0, 0, Key::Down, 1, 22},
        {"up over a stretch without links", gap, 0, 30, 0, 1, Key::Up, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(page_lines(c.pattern), c.format);
        rest_at(c.offset);
        view.selectedColumn = c.column;
        view.selectedLink = c.link;
        press(c.key);
        settle();
        EXPECT_EQ(c.format ? entry->columnOffset : entry->scrollOffset, c.wantOffset);
        expect_ranges_of_the_view();
        EXPECT_EQ(selected(), c.want);
        expect_selection_shown();
        expect_enter_follows(c.want);
    }
}

// Columns where a link starts but none lies wholly ([first, -1]): the selection goes on to a
// whole link of a column shown, or to none, never to a negative index or to a link of another
// column framed where it is not shown.
TEST_F(MovesTest, ColumnsWithoutAWholeLinkAreStepped)
{
    // Columns at 0, 40, 70: link 0 whole in column 0; link 1 starts in column 1 and is whole in 2.
    const std::string late = "LaaaaaaT";
    // Columns at 0, 20, 70: links 0 and 1 in column 0; links 2 and 3 taller than a column.
    const std::string tall = "LLHH";
    // Columns at 0, 30, 70: link 0 starts in column 0 and is whole in column 1, with link 1.
    const std::string early = "aaaTLaaaaaa";
    struct Case {
        const char* what;
        std::string pattern;
        int offset;
        int column, link;
        Key key;
        int want;  // the link selected afterwards (absolute), -1 none
        int wantOffset;
    };
    const Case cases[] = {
        // Was -2 in column 0: link 0 framed 30 above the viewport, Enter doing nothing.
        {"up into a left column without a whole link", late, kHalf, 1, 0, Key::Up, 0, 0},
        // Was link 3 selected in column 1 and framed in the left half.
        {"end onto columns without a whole link", tall, 0, 0, 1, Key::End, -1, kHalf},
        // Was link 1 selected in column 1, where it is not whole; then Down could not reach it.
        {"down into a right column without a whole link", late, 0, 0, 0, Key::Down, 1, kHalf},
        {"up at the first spread", early + "L", 0, 1, 0, Key::Up, 0, 0},
        // Was link 0 framed in column 0, where it is not whole.
        {"home onto a left column without a whole link", early, kHalf, 0, 0, Key::Home, 0, 0},
        {"down at the last spread", late, kHalf, 1, 0, Key::Down, 1, kHalf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(page_lines(c.pattern), 1);
        rest_at(c.offset);
        view.selectedColumn = c.column;
        view.selectedLink = c.link;
        ASSERT_GE(selected(), 0);
        press(c.key);
        settle();
        EXPECT_EQ(entry->columnOffset, c.wantOffset);
        expect_ranges_of_the_view();
        EXPECT_GE(view.selectedLink, 0);
        EXPECT_EQ(selected(), c.want);
        expect_selection_shown();
        if (c.want >= 0) {
            expect_enter_follows(c.want);
        } else {
            press(Key::Return);
            EXPECT_EQ(std::string(nav_current(reader.nav)->path), "p.bml");
        }
    }
}

// Random pages of one and two columns, random keys: at rest the ranges are always those of what
// is shown and the selection is on one of its column's links, framed, for Enter to follow.
TEST_F(MovesTest, RandomKeysKeepTheSelectionOnTheLinksShown)
{
    const Key keys[] = {Key::PageDown, Key::PageUp, Key::Down, Key::Up, Key::End, Key::Home, Key::Right, Key::Left};
    // 'T' and 'H' give columns where a link starts but none lies wholly.
    const char lines[] = {'L', 'D', 'a', 'a', 'T', 'H'};
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        std::string pattern;
        const int lineCount = 1 + static_cast<int>(random() % 48);
        for (int i = 0; i < lineCount; ++i) pattern += lines[random() % 6];
        const int format = static_cast<int>(seed % 2);
        show(page_lines(pattern), format);
        std::string pressed;
        for (int step = 0; step < 40 && !HasFailure(); ++step) {
            const Key key = keys[random() % 8];
            const int held =
                (key == Key::Down || key == Key::Up) && random() % 4 == 0 ? static_cast<int>(random() % 24) : 0;
            pressed += std::string(" ") + event_key_name(key) + (held ? "+" + std::to_string(held) : "");
            SCOPED_TRACE("seed " + std::to_string(seed) + " " + pattern + " format " + std::to_string(format) +
                         " keys" + pressed);
            press(key, held);
            settle();
            expect_ranges_of_the_view();
            expect_selection_shown();
        }
        if (HasFailure()) return;
        if (selected() != -1) expect_enter_follows(selected());
    }
}

// A page that fits into one column shows nothing on the right: no links there to hover or select.
TEST_F(MovesTest, APageOfOneColumnHasNoLinksOnTheRight)
{
    show(page_lines("LaaL"), 1);
    ASSERT_EQ(doc->columnCount, 1);
    rest_at(0);
    EXPECT_EQ(view.firstLink[1], -1);
    EXPECT_EQ(view.lastLink[1], -1);
    view_select_hovered(reader.view, 1);
    EXPECT_EQ(view.selectedColumn, 0);
    EXPECT_EQ(view.selectedLink, 1);
}

// A step that would reach or cross a column boundary ends on it and stops the scroll, forward and
// back; a step that starts on the boundary leaves it (the divisions truncate toward zero).
TEST_F(MovesTest, AColumnStepEndsOnTheBoundaryItWouldCross)
{
    show_columns();
    struct Case {
        int offset;
        int step;
        int wantOffset;
        int wantFramesLeft;
    };
    const Case cases[] = {
        {kHalf - 5, 10, kHalf, 0},           // forward across the boundary: snapped
        {kHalf - 10, 10, kHalf, 0},          // forward onto the boundary: stops there
        {kHalf, 10, kHalf + 10, 4},          // forward off the boundary
        {kHalf + 5, -10, kHalf, 0},          // back across the boundary: snapped
        {kHalf + 10, -10, kHalf, 0},         // back onto the boundary: stops there
        {kHalf, -10, kHalf - 10, 4},         // back off the boundary
        {2 * kHalf + 3, -10, 2 * kHalf, 0},  // back across the second boundary
        {5, -10, -5, 4},                     // back past the page's start: the view's bounds clamp it later
    };
    for (const Case& c : cases) {
        entry->columnOffset = c.offset;
        view.scrollStep = c.step;
        view.scrollFramesLeft = 5;
        view.scrollHeld = 0;
        view.scrollFree = 0;
        frame_snap_columns(d, view, entry);
        frame_scroll_step(view, entry);
        EXPECT_EQ(entry->columnOffset, c.wantOffset) << c.offset << " " << c.step;
        EXPECT_EQ(view.scrollFramesLeft, c.wantFramesLeft) << c.offset << " " << c.step;
    }
}
