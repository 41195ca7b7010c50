// test_screenshot.cpp -- screenshots' names and the picture at the size shown
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/reader.h"
#include "app/screenshot.h"
#include "display/png_file.h"
#include "harness.h"
#include "navigation/view.h"
#include "platform/window.h"
#include "test_support.h"

namespace {

std::time_t noon_local()
{
    // tm_year counts from 1900 and tm_mon from zero, so 11 is the twelfth month.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_hour = 14;
    t.tm_min = 25;
    t.tm_sec = 1;
    // -1 lets mktime decide on daylight saving, so the stamp keeps these fields in any time zone.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace

TEST(Screenshot, NamesHoldTheIssueThePageAndTheTimeAndNothingThatLeavesTheFolder)
{
    // The cases show each byte outside letters, digits and '_' becoming '_': "../up" gives
    // "___up", and the two-byte letters of the third issue give two underscores each. A lower-case
    // ".bml" is dropped from a page name but ".BML" is not, and ".bml" alone gives "_bml". A copy
    // of 1 adds nothing, and copy 3 adds "-3".
    struct Case {
        const char* issue;
        const char* page;
        int copy;
        const char* name;
    } cases[] = {
        {"issue5", "art_city.bml", 1, "issue5-art_city-20261217-142501.png"},
        {"issue5", "index.bml", 3, "issue5-index-20261217-142501-3.png"},
        {"../up", "sub/../page.bml", 1, "___up-sub____page-20261217-142501.png"},
        {"Łódź nr 5", "a b.BML", 1, "____d___nr_5-a_b_BML-20261217-142501.png"},
        {"", ".bml", 1, "_-_bml-20261217-142501.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(screenshot_file_name(c.issue, c.page, noon_local(), c.copy), c.name);
}

TEST(Screenshot, TheIssueIsTheArchivesNameOrForWirloResItsFolders)
{
    // With wirlo.res the issue is the folder's last part, with or without a trailing slash;
    // another archive gives its own name without ".res", and "/" falls back to "wirlo".
    EXPECT_EQ(screenshot_issue_name("/home/me/issue5", "wirlo.res"), "issue5");
    EXPECT_EQ(screenshot_issue_name("/home/me/issue5/", "wirlo.res"), "issue5");
    EXPECT_EQ(screenshot_issue_name("/home/me/Downloads", "issue6.res"), "issue6");
    EXPECT_EQ(screenshot_issue_name("/", "wirlo.res"), "wirlo");
}

// As shown: a whole factor is nearest neighbour alone; another size goes through the next
// whole factor and one linear step, so that a sharp edge stays within one pixel.
TEST(Screenshot, ThePictureAsShownIsScaledSharp)
{
    // A 4x2 picture: the left two columns 0 and the right two 200 in every channel.
    RgbPicture p;
    p.width = 4;
    p.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) p.rgb.push_back(x < 2 ? 0 : 200);
    // 8x4 is exactly twice, so columns 0 to 3 must stay 0 and 4 to 7 must be 200.
    RgbPicture twice = picture_scaled_sharp(p, 8, 4);
    ASSERT_EQ(twice.width, 8);
    ASSERT_EQ(twice.height, 4);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(twice.rgb[static_cast<std::size_t>(x) * 3], x < 4 ? 0 : 200) << x;

    // 6x3 is one and a half times, so it goes through twice (8x4) and one linear step; the edge at
    // column 3 may blend at most one column.
    RgbPicture fitted = picture_scaled_sharp(p, 6, 3);
    ASSERT_EQ(fitted.width, 6);
    ASSERT_EQ(fitted.height, 3);
    int blended = 0;
    for (int x = 0; x < 6; ++x) {
        // Index (2 * 6 + x) * 3 is the red byte of row 2, compared with row 0's.
        int v = fitted.rgb[static_cast<std::size_t>(2 * 6 + x) * 3];
        EXPECT_EQ(v, fitted.rgb[static_cast<std::size_t>(x) * 3]) << "rows of the same colours differ";
        if (v != 0 && v != 200) ++blended;
    }
    EXPECT_LE(blended, 1) << "the edge is smeared over more than a pixel";
    EXPECT_EQ(fitted.rgb[0], 0);
    EXPECT_EQ(fitted.rgb[5 * 3], 200);
    // A zero width gives no pixels.
    EXPECT_TRUE(picture_scaled_sharp(p, 0, 3).rgb.empty());
}

namespace {

int shots_in(const std::string& folder)
{
    int n = 0;
    std::error_code ec;
    // The error_code form makes a missing folder count as 0 rather than throw.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) n += e.path().extension() == ".png";
    return n;
}

}  // namespace

// A held key saves one shot; the next press another, beside it, never over it; the title line
// says where it went, with the home folder as "~".
TEST(Screenshot, EachPressOfF12OrPrintScreenSavesOneShotIntoPicturesWirlo)
{
    TempDir home;
    // HOME must point at the temporary folder before the reader starts, so shots land under it.
    setenv("HOME", home.path().c_str(), 1);
    ReaderHarness reader;
    ASSERT_TRUE(reader.started());
    reader.frames(1);
    platform_post_event(Event{.kind = EventKind::KeyDown, .key = Key::F12});
    // Two presses with no release between them stand for a held key; only one shot may come of
    // them.
    platform_post_event(Event{.kind = EventKind::KeyDown, .key = Key::F12});
    reader.dispatch();
    const std::string folder = home.file("Pictures/Wirlo");
    EXPECT_EQ(shots_in(folder), 1) << "a held key saved more than once";
    // Releasing F12 lets the next key press save again.
    platform_post_event(Event{.kind = EventKind::KeyUp, .key = Key::F12});
    reader.key(Key::PrintScreen);
    EXPECT_EQ(shots_in(folder), 2);
    const char* notice = view_notice(reader.run().view);
    ASSERT_NE(notice, nullptr);
    // The notice must start with the home folder shown as "~"; the log holds the full path.
    EXPECT_EQ(std::string(notice).rfind("Screenshot saved: ~/Pictures/Wirlo/", 0), 0u) << notice;
    EXPECT_NE(read_text_file(reader.folder() + "/wirlo.log").find("] screenshot saved to '" + folder + "/"),
              std::string::npos);
}
