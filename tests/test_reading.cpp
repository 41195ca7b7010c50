// test_reading.cpp -- the reader on the sample issue, driven by scripted input and checked at
// named checkpoints of the back buffer (hashes in tests/golden/reading.hashes)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/document.h"
#include "display/display.h"
#include "harness.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/messages.h"
#include "test_support.h"

namespace {

std::string shown()
{
    const NavEntry* entry = nav_current();
    return entry ? entry->path : "";
}

}  // namespace

TEST(Reading, TheFirstPageShowsInsideTheSkin)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(3);
    EXPECT_EQ(shown(), "index.bml");
    EXPECT_EQ(nav_depth(), 1);
    reader.checkpoint("first_page");
    // The title runs from the first frame when it is wider than its place; 60 frames on.
    reader.frames(60);
    reader.checkpoint("first_page_60_frames");
}

TEST(Reading, HoveringALinkFramesItAndShowsItsDescriptionAfterTheDelay)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    int x = 0, y = 0;
    int link = harness_link_named("art_music.bml");
    ASSERT_TRUE(harness_link_centre(link, &x, &y));
    reader.move(x, y);
    reader.frames(1);
    EXPECT_EQ(view_page_view().hoveredLink, link);
    EXPECT_EQ(view_page_view().selectedLink, link) << "mouse mode selects the hovered link";
    reader.frames(24);
    reader.checkpoint("hover_framed");
    reader.frames(110);
    reader.checkpoint("hover_135_frames");
}

TEST(Reading, ClickingALinkOpensItsPageAndTheRightButtonComesBack)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    int x = 0, y = 0;
    int link = harness_link_named("art_city.bml");
    ASSERT_TRUE(harness_link_centre(link, &x, &y));
    reader.move(x, y);
    reader.frames(2);
    reader.click(x, y);
    reader.frames(3);
    EXPECT_EQ(shown(), "art_city.bml");
    EXPECT_EQ(nav_depth(), 2);
    reader.checkpoint("article_opened");

    // Back: the first page returns with its selection.
    reader.right_click(x, y);
    reader.frames(3);
    EXPECT_EQ(shown(), "index.bml");
    EXPECT_EQ(nav_depth(), 1);
    EXPECT_EQ(view_page_view().selectedLink, link);
    reader.move(0, 0);
    reader.frames(2);
    reader.checkpoint("back_on_first_page");
}

TEST(Reading, AMissingPageShowsTheErrorPage)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(2);
    EXPECT_EQ(nav_open("no_such_page.bml", 1), 1);
    reader.frames(3);
    EXPECT_EQ(shown(), "error.bml");
    reader.checkpoint("error_page");
    reader.stop();
    EXPECT_NE(read_text_file(reader.folder() + "/history.log").find("no_such_page.bml\r\n"), std::string::npos)
        << "a name that fails to load is still recorded as visited";
}

TEST(Reading, TheWholeRunEndsInOrderWithItsLog)
{
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(5);
    EXPECT_EQ(reader.stop(), 0);
    std::string log = read_text_file(reader.folder() + "/wirlo.log");
    EXPECT_NE(log.find("] ddlib was initialized succesfully =]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("] shutting down directdraw\n"), std::string::npos) << log;
}
