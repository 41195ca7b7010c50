// test_skin.cpp -- skin files and the panel: keywords, defaults, hit tests and drawing
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/frame.h"
#include "app/input.h"
#include "app/pointer.h"
#include "app/reader.h"
#include "base/log.h"
#include "device/display_device.h"
#include "display/display.h"
#include "images/image.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "sprites/panel.h"
#include "sprites/skin.h"
#include "sprites/sprite.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// Normal look red above, pressed look blue below.
std::string button_picture()
{
    // The first ten rows (indices 0 to 399) stay red and rows 10 to 19 turn blue; the tests below
    // expect a button at rest to show the red and a held button to show something else.
    std::vector<std::uint32_t> px(40 * 20, 0x00C00000);
    for (int i = 40 * 10; i < 40 * 20; ++i) px[i] = 0x000000C0;
    return bmp_file(40, 20, px);
}

// Each line drives one keyword, and some repeat or reorder attributes on purpose: two TITLECOLOR
// tags, two REPLACECOLOR tags for the same SRC, one with no DST, MUSIC before NAME, and FILE=none.
// The text ends in a newline so that its last tag is read in full.
const char* kSkin =
    "<BITMAP FILE=bg.bmp NAME=tlo0>\n"
    "<BITMAP FILE=piece.bmp NAME=hidden X=0 Y=0 T=1 G=255>\n"
    "<BUTTON FILE=btn.bmp NAME=exit X=100 Y=50>\n"
    "<BUTTON FILE=btn.bmp NAME=menu X=120 Y=50 T=1>\n"
    "<BUTTON FILE=none NAME=music03 MUSIC=third.xm>\n"
    "<BUTTON FILE=btn.bmp NAME=music01 X=300 Y=300 MUSIC=first.xm>\n"
    "<BUTTON FILE=btn.bmp MUSIC=lost.xm NAME=music02 X=350 Y=300>\n"
    "<PROGRESSBAR FILE=bar.bmp NAME=page X=10 Y=460>\n"
    "<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n"
    "<EMPTY NAME=title X=40 Y=10 W=300 H=20>\n"
    "<EMPTY NAME=move X=0 Y=0 W=640 H=8>\n"
    "<CURSORNORMAL FILE=c1.bmp,c2.bmp M=1 S=2>\n"
    "<CURSORLINK FILE=c2.bmp>\n"
    "<CURSORHIDE FILE=c1.bmp>\n"
    "<TITLECOLOR NAME=#102030>\n"
    "<TITLECOLOR NAME=#00FF00>\n"
    "<TITLEFONT NAME=big.bmp>\n"
    "<REPLACECOLOR SRC=#FFFFFF DST=#FF0000>\n"
    "<REPLACECOLOR SRC=#FFFFFF DST=#0000FF>\n"
    "<REPLACECOLOR SRC=#123456>\n"
    "<STARTCOVER FILE=front.jpg>\n"
    "<ENDCOVER FILE=back.jpg>\n"
    "<STARTMUSIC FILE=intro.xm>\n"
    "<STARTDOC FILE=ignored.bml>\n"
    "<LINKBGND FILE=link.bmp NAME=x X=1 Y=2 T=1 G=3>\n";

// Each test gets a fresh temporary folder, a real 640x480 window and a log named wirlo.log;
// skin_reset runs first because music names are kept outside the Display and would otherwise carry
// over between tests.
struct SkinFixture : ::testing::Test {
    TempDir dir;
    PlatformWindow* window = nullptr;
    Display* d = nullptr;

    void SetUp() override
    {
        char error[256];
        ASSERT_TRUE(platform_video_init(error, sizeof error)) << error;
        window = platform_window_create("test", 0, 0, 640, 480);
        ASSERT_TRUE(log_open("wirlo.log"));
        skin_reset();
    }
    // The display goes first because it was built on the window, and the log closes after the disk
    // so that messages written while closing still reach it.
    void TearDown() override
    {
        display_destroy(d);
        disk_close();
        log_close();
        platform_window_destroy(window);
    }
    void open(int bits, const std::string& skin, const std::string& name = "panel.sdl")
    {
        // Only the pictures that become sprites are put in the archive; the cover, music and font
        // names in kSkin are only recorded, since skin_load still returns 1 without those files.
        write_archive("wirlo.res", {
                                       member(name, skin),
                                       member("bg.bmp", bmp_filled(640, 480, 0x00203040)),
                                       member("piece.bmp", bmp_filled(16, 16, 0x00FFFFFF)),
                                       member("btn.bmp", button_picture()),
                                       member("bar.bmp", bmp_filled(100, 30, 0x00808080)),
                                       member("c1.bmp", bmp_filled(8, 8, 0x00FFFF00)),
                                       member("c2.bmp", bmp_filled(8, 8, 0x0000FFFF)),
                                       member("link.bmp", bmp_filled(4, 2, 0x00FFFFFF)),
                                   });
        ASSERT_EQ(disk_open("wirlo.res"), 1);
        d = display_create(window, 640, 480, bits, 1);
        ASSERT_NE(d, nullptr);
        display_set_current(d);
        ASSERT_EQ(skin_load(d, name.c_str()), 1);
    }
    std::uint32_t back_pixel(int x, int y)
    {
        // This reads one 32-bit pixel, stepping down y rows of pitch bytes, so it only holds for
        // displays opened at 32 bits.
        const DeviceSurface* b = d->backBuffer;
        return reinterpret_cast<const std::uint32_t*>(b->pixels + y * b->pitch)[x];
    }
};

}  // namespace

TEST_F(SkinFixture, EveryKeywordTakesEffectWithItsDefaults)
{
    open(32, kSkin);
    // A BITMAP with no X, T or G falls back to position 0, unkeyed and level 0; the next sprite
    // shows T=1 setting keyed and G setting the level.
    Sprite* bg = sprite_find(d, "tlo0");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->kind, kSpriteBitmap);
    EXPECT_EQ(bg->x, 0);
    EXPECT_EQ(bg->keyed, 0);
    EXPECT_EQ(bg->level, 0);
    EXPECT_STREQ(bg->file, "bg.bmp");

    Sprite* hidden = sprite_find(d, "hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->keyed, 1);
    EXPECT_EQ(hidden->level, 255);

    Sprite* exit = sprite_find(d, "exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->kind, kSpriteButton);
    EXPECT_EQ(exit->x, 100);
    EXPECT_EQ(exit->y, 50);
    // A button is always cut into six frames, whatever its picture holds.
    EXPECT_EQ(exit->frameCount, 6);

    EXPECT_EQ(sprite_find(d, "music03"), nullptr);  // FILE "none": no sprite, only the music
    EXPECT_STREQ(skin_music_file(3), "third.xm");
    EXPECT_STREQ(skin_music_file(1), "first.xm");
    EXPECT_STREQ(skin_music_file(2), "");  // MUSIC before NAME belongs to no button
    EXPECT_STREQ(skin_music_file(9), "");

    Sprite* page = sprite_find(d, "page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->kind, kSpriteProgressBar);

    // The viewport's rectangle is its position plus its size: 32 + 576 = 608 and 48 + 384 = 432.
    EXPECT_EQ(d->viewportX, 32);
    EXPECT_EQ(d->viewportY, 48);
    EXPECT_EQ(d->viewportWidth, 576);
    EXPECT_EQ(d->viewportHeight, 384);
    EXPECT_EQ(d->viewportRect.right, 608);
    EXPECT_EQ(d->viewportRect.bottom, 432);
    // The title area is kept as edges, not as a size: index 3 is the bottom, 10 + 20 = 30.
    EXPECT_EQ(d->titleRect[0], 40);
    EXPECT_EQ(d->titleRect[3], 30);

    // The cursor tags become animation sprites named after the keyword in lower case, with M as
    // the loop mode and S as the delay; they sit at level 250, keyed and hidden at first.
    Sprite* normal = sprite_find(d, "cursornormal");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->kind, kSpriteAnimation);
    EXPECT_EQ(normal->surfaceCount, 2);
    EXPECT_EQ(normal->animation.loopMode, 1);
    EXPECT_EQ(normal->animation.delay, 2);
    EXPECT_EQ(normal->level, 250);
    EXPECT_EQ(normal->keyed, 1);
    EXPECT_EQ(normal->visible, 0);
    EXPECT_NE(sprite_find(d, "cursorlink"), nullptr);
    EXPECT_NE(sprite_find(d, "cursorhide"), nullptr);

    EXPECT_EQ(d->titleColor, 0x0000FF00);  // the later tag wins
    EXPECT_STREQ(d->titleFont, "big.bmp");
    EXPECT_EQ(map_color(d, 0xFFFFFF), 0xFF0000);  // the first replacement wins
    EXPECT_EQ(map_color(d, 0x123456), 0);         // DST defaults to 0
    EXPECT_STREQ(d->startCover, "front.jpg");
    EXPECT_STREQ(d->endCover, "back.jpg");
    EXPECT_STREQ(d->startMusic, "intro.xm");
    // The link background is a surface of its own, outside the sprite list.
    ASSERT_NE(d->linkBackground, nullptr);
    EXPECT_EQ(d->linkBackground->width, 4);
    EXPECT_EQ(d->linkBackground->pixels[0], 0x00FFFFFFu);  // 32 bits: kept as loaded
}

TEST_F(SkinFixture, LinkBackgroundIsConvertedOnSixteenBitScreens)
{
    // On 16 bits the white picture is converted to the screen's pixel layout: all five-bit fields
    // full (0x7FFF) on a 555 screen, or 0xFFFF on a 565 screen.
    open(16, "<LINKBGND FILE=link.bmp>\n");
    ASSERT_NE(d->linkBackground, nullptr);
    const auto* px = reinterpret_cast<const std::uint16_t*>(d->linkBackground->pixels);
    EXPECT_EQ(px[0], d->rgb555 ? 0x7FFF : 0xFFFF);
    // The picture is 4x2, so index 7 is its last pixel, and it is converted the same way as the
    // first.
    EXPECT_EQ(px[7], px[0]);
}

TEST_F(SkinFixture, TheLastByteOfTheSkinIsNeverRead)
{
    // With no newline at the end, the second tag's closing bracket is the last byte; since that
    // byte is never read, the tag never closes and the first font stays.
    open(32, "<TITLEFONT NAME=kept.bmp>\n<TITLEFONT NAME=lost.bmp>");
    EXPECT_STREQ(d->titleFont, "kept.bmp");
    EXPECT_EQ(d->viewportWidth, 0);  // no viewport: the fields stay as the display left them
}

TEST_F(SkinFixture, KeywordTextOutsideTagsActsToo)
{
    // The tag sets blue first, and the bare word later in the text then resets the colour.
    open(32, "<TITLECOLOR NAME=#0000FF>\nplain words TITLECOLOR here\n");
    EXPECT_EQ(d->titleColor, 0);  // the word acts as a tag without attributes
}

TEST(SkinDeathTest, AMissingSkinEndsTheProgramWithItsName)
{
    TempDir dir;
    // The body runs in a child process, so the exit stops only the child; the log it writes stays
    // in the shared folder for the parent to read.
    EXPECT_EXIT(
        {
            char error[256];
            platform_video_init(error, sizeof error);
            log_open("wirlo.log");
            write_archive("wirlo.res", {});
            disk_open("wirlo.res");
            Display* d = display_create(platform_window_create("t", 0, 0, 640, 480), 640, 480, 32, 1);
            skin_load(d, "panel1.sdl");
        },
        ::testing::ExitedWithCode(1), "");
    std::string log = read_text_file("wirlo.log");
    // The ERROR line names the skin that was asked for, and a shut-down line follows it before the
    // exit.
    EXPECT_NE(log.find("ERROR: Can't load SDL ! [panel1.sdl] - file not found\n"), std::string::npos) << log;
    EXPECT_NE(log.find("shutting down directdraw"), std::string::npos) << log;
}

TEST_F(SkinFixture, PressAndReleaseFindTheFirstElementWithInclusiveEdges)
{
    // Exit covers x 100 to 140 and menu covers x 120 to 160, both over y 50 to 60, because each
    // frame is 10 high; where they overlap, the element earlier in the list wins.
    open(32, kSkin);
    Sprite* exit = sprite_find(d, "exit");
    Sprite* menu = sprite_find(d, "menu");

    EXPECT_EQ(panel_press(d, 5, 300), nullptr);  // only the background bitmap lies there
    Sprite* pressed = panel_press(d, 140, 60);   // exit ends at 140 inclusive; menu starts at 120
    EXPECT_EQ(pressed, exit);
    EXPECT_EQ(exit->pressed, 1);
    // Releasing over the pressed button returns 1 and clears its pressed flag; releasing anywhere
    // else returns 0, and the flag is still cleared.
    EXPECT_EQ(panel_release(d, pressed, 140, 60), 1);
    EXPECT_EQ(exit->pressed, 0);

    pressed = panel_press(d, 100, 50);  // the top-left corner
    EXPECT_EQ(pressed, exit);
    EXPECT_EQ(panel_release(d, pressed, 159, 55), 0);  // released over menu
    EXPECT_EQ(exit->pressed, 0);
    EXPECT_EQ(panel_release(d, panel_press(d, 105, 55), 5, 300), 0);  // outside every element
    EXPECT_EQ(exit->pressed, 0);
    // The viewport covers x 32 to 608 and y 48 to 432, so a point in the middle of the screen hits
    // it even though it has no picture.
    EXPECT_EQ(panel_press(d, 400, 200), sprite_find(d, "viewport"));  // empty areas are hit too
    EXPECT_EQ(panel_release(d, nullptr, 105, 55), 0);
    EXPECT_EQ(panel_press(d, 160, 60), menu);  // the bottom-right corner of menu (frames are 10 high)
}

TEST_F(SkinFixture, ButtonsAnimateOverFiveFramesAndHiddenBitmapsAreNeverDrawn)
{
    open(32, kSkin);
    Sprite* exit = sprite_find(d, "exit");
    // A null target sends drawing to the back buffer, which back_pixel reads.
    set_target(d, nullptr);
    Sprite* pressed = panel_press(d, 110, 55);
    ASSERT_EQ(pressed, exit);
    // Each draw moves a held button one frame toward frame 5, where it stops; after release the
    // same number of draws brings it back to frame 0, the red half.
    for (int i = 0; i < 5; ++i) panel_draw(d);
    EXPECT_EQ(exit->frame, 5);
    std::uint32_t held = back_pixel(110, 55);
    panel_draw(d);
    EXPECT_EQ(exit->frame, 5);

    panel_release(d, pressed, 110, 55);
    for (int i = 0; i < 5; ++i) panel_draw(d);
    EXPECT_EQ(exit->frame, 0);
    std::uint32_t normal = back_pixel(110, 55);
    EXPECT_NE(held, normal);
    EXPECT_EQ(normal & 0xFFFFFF, 0xC00000u);

    EXPECT_EQ(back_pixel(5, 5) & 0xFFFFFF, 0x203040u);     // the level-255 piece is not drawn over tlo0
    // The bar is drawn at 10,460 in its picture's grey.
    EXPECT_EQ(back_pixel(10, 465) & 0xFFFFFF, 0x808080u);  // the empty bar
}

TEST_F(SkinFixture, TheCustomCursorFadesOutOverSixtyFourFramesAndStopsAnimating)
{
    open(32, kSkin);
    settings_reset();
    // Covers are switched off so that every draw_frame below draws the panel and the cursor.
    settings().covers = 0;  // the covers would take the frames
    auto run = std::make_unique<Reader>();
    Reader& reader = *run;
    reader.input.mouseX = 300;
    reader.input.mouseY = 200;
    Sprite* cursor = sprite_find(d, "cursornormal");
    ASSERT_NE(cursor, nullptr);

    ASSERT_EQ(draw_frame(reader), 1);
    EXPECT_EQ(back_pixel(300, 200) & 0xFFFFFF, 0xFFFF00u);  // opaque, its hot spot at the pointer

    // The opacity starts at 256 and falls by 4 each frame: 63 frames leave 256 - 252 = 4, and the
    // 64th reaches 0.
    reader.pointer.cursorFadeStep = -4;
    for (int i = 0; i < 63; ++i) draw_frame(reader);
    EXPECT_EQ(reader.cursorAlpha, 4);
    draw_frame(reader);
    EXPECT_EQ(reader.cursorAlpha, 0);
    // These are recorded so the next frame can show that a cursor at opacity 0 neither changes
    // frame nor counts steps.
    int frameBefore = cursor->frame, stepsBefore = cursor->animation.steps;
    draw_frame(reader);
    EXPECT_EQ(cursor->frame, frameBefore);
    EXPECT_EQ(cursor->animation.steps, stepsBefore) << "a cursor at opacity 0 does not animate";
    EXPECT_EQ(back_pixel(300, 200) & 0xFFFFFF, 0x203040u) << "only the background under the pointer";

    // A step of 32 brings the opacity from 0 back to 256 in 8 frames.
    reader.pointer.cursorFadeStep = 32;
    for (int i = 0; i < 8; ++i) draw_frame(reader);
    EXPECT_EQ(reader.cursorAlpha, 256);
}

// Positions at the ends of an int once overflowed where a button's right edge was added up;
// they are held in range as the skin is read, and a button that far off is still off screen.
TEST_F(SkinFixture, PositionsFarOffTheScreenAreHeldInRange)
{
    open(32,
         "<BUTTON FILE=btn.bmp NAME=exit X=2147483647 Y=-2147483648>\n"
         "<BUTTON FILE=btn.bmp NAME=menu X=99999999999 Y=2147483647>\n"
         "<EMPTY NAME=viewport X=-2147483647 Y=2147483647 W=2147483647 H=2147483647>\n");
    for (const char* name : {"exit", "menu", "viewport"}) {
        const Sprite* s = sprite_find(d, name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_LE(std::abs(s->x), kSkinMaxPosition) << name;
        EXPECT_LE(std::abs(s->y), kSkinMaxPosition) << name;
    }
    EXPECT_EQ(sprite_find(d, "exit")->x, kSkinMaxPosition);
    EXPECT_EQ(sprite_find(d, "exit")->y, -kSkinMaxPosition);
    // Every element here is held far off the screen, so the top-right pixel hits none of them.
    EXPECT_EQ(panel_press(d, 639, 0), nullptr);
}
