// test_sprites.cpp -- the sprite list: building each kind, lookups, animation steps and freeing
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "base/memory.h"
#include "display_fixture.h"
#include "sprites/blit.h"
#include "sprites/font.h"
#include "sprites/sprite.h"
#include "test_support.h"

namespace {

// These are the two colours of the button's halves, with distinct bytes in every channel so the
// per-byte mix can be checked.
constexpr std::uint32_t kTop = 0x00C86440;
constexpr std::uint32_t kBottom = 0x0030A0F0;

struct SpriteTest : ::testing::Test {
    TempDir dir;
    // The display is headless and 32-bit, so surface_pixel reads whole 32-bit values.
    HeadlessDisplay screen{32};
    Display* d = screen.display;

    void SetUp() override { ASSERT_NE(d, nullptr); }
};

// Byte-wise first + floor((second - first) * factor / 256), as the fade ramp mixes.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int factor)
{
    std::uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int fa = static_cast<int>((a >> shift) & 0xFF), fb = static_cast<int>((b >> shift) & 0xFF);
        // This worked example uses factor 210 on the red byte: 0xC8 (200) toward 0x30 (48) gives
        // 200 + ((-152 * 210) >> 8) = 200 - 125 = 75, because the shift rounds a negative value
        // down.
        v |= (static_cast<std::uint32_t>(fa + ((fb - fa) * factor >> 8)) & 0xFF) << shift;
    }
    return v;
}

std::vector<std::uint32_t> two_halves(int width, int height)
{
    std::vector<std::uint32_t> p(static_cast<std::size_t>(width) * height, kTop);
    // The rows from height / 2 down to the end take the bottom colour; with 20 rows, that is rows
    // 10 to 19.
    for (std::size_t i = static_cast<std::size_t>(width) * (height / 2); i < p.size(); ++i) p[i] = kBottom;
    return p;
}

}  // namespace

TEST_F(SpriteTest, ButtonFadesItsTwoHalvesIntoSixFrames)
{
    write_bmp("button.bmp", 40, 20, two_halves(40, 20));
    Sprite* b = sprite_add_button(d, "button.bmp", "play", PictureOptions{.x = 5, .y = 6, .level = 10});
    EXPECT_EQ(b->kind, kSpriteButton);
    EXPECT_EQ(b->width, 40);
    // The six 10-row frames are stacked in one 60-row surface, and frame k starts at row 10k.
    EXPECT_EQ(b->height, 60);
    EXPECT_EQ(b->frameCount, 6);
    EXPECT_EQ(b->x, 5);
    EXPECT_EQ(b->y, 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(b->frameX[k], 0);
        EXPECT_EQ(b->frameY[k], 10 * k);
        EXPECT_EQ(b->frameWidth[k], 40);
        EXPECT_EQ(b->frameHeight[k], 10);
    }
    // The checked pixels fit a mixing factor of 42 per frame: frame 0 is unmixed, row 20 starts
    // frame 2 at 84, and row 59 ends frame 5 at 210.
    EXPECT_EQ(surface_pixel(b->surface, 3, 4), kTop);
    EXPECT_EQ(surface_pixel(b->surface, 39, 59), mix(kTop, kBottom, 210));
    EXPECT_EQ(surface_pixel(b->surface, 0, 20), mix(kTop, kBottom, 84));
}

TEST_F(SpriteTest, ProgressBarIsTwoBandsAndBitmapTakesTheFirstOfAList)
{
    write_solid_bmp("bar.bmp", 100, 30, kTop);
    Sprite* bar = sprite_add_progress_bar(d, "bar.bmp", "bar", PictureOptions{.keyed = true, .level = 3});
    EXPECT_EQ(bar->kind, kSpriteProgressBar);
    // The 30-row picture is split into two 15-row bands, one above the other.
    EXPECT_EQ(bar->frameCount, 2);
    const int expected[2][4] = {{0, 0, 100, 15}, {0, 15, 100, 15}};
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(bar->frameX[f], expected[f][0]);
        EXPECT_EQ(bar->frameY[f], expected[f][1]);
        EXPECT_EQ(bar->frameWidth[f], expected[f][2]);
        EXPECT_EQ(bar->frameHeight[f], expected[f][3]);
    }

    write_solid_bmp("a.bmp", 7, 5, kTop);
    // Only the first name in a list is loaded, so the missing second file is never opened; a
    // missing picture would end the program, as the death test below shows.
    Sprite* still = sprite_add_bitmap(d, "a.bmp,missing.bmp", "still", PictureOptions{.x = 1, .y = 2, .level = 20});
    EXPECT_STREQ(still->file, "a.bmp");
    EXPECT_STREQ(still->name, "still");
    EXPECT_EQ(still->kind, kSpriteBitmap);
    // Sprites that are not colour entries carry -1 as their colour, and they start visible.
    EXPECT_EQ(still->color, -1);
    EXPECT_EQ(still->visible, 1);
    EXPECT_EQ(still->level, 20);
    EXPECT_EQ(still->width, 7);
    EXPECT_EQ(still->frameCount, 1);
    EXPECT_EQ(still->frameHeight[0], 5);
}

TEST_F(SpriteTest, AnimationStepsWrapOrSwing)
{
    for (const char* name : {"f0.bmp", "f1.bmp", "f2.bmp"}) write_solid_bmp(name, 4, 4, kTop);
    struct Case {
        int loopMode, delay;
        std::vector<int> frames;
    };
    // With delay 2 the first frame is held for two steps and each later frame for three; the swing
    // mode turns back at each end, repeating the end frame once (2, 2 and 0, 0).
    const Case cases[] = {
        {0, 2, {0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 1}},
        {1, 0, {1, 2, 2, 1, 0, 0, 1}},
        {7, 0, {1, 2, 0, 1, 2, 0}},  // modes other than the swing wrap around
    };
    for (const Case& c : cases) {
        Sprite* a = sprite_add_animation(
            d, "f0.bmp,f1.bmp,f2.bmp", "cursor",
            AnimationOptions{.keyed = true, .level = 50, .loopMode = c.loopMode, .delay = c.delay});
        // An animation keeps its pictures as surfaces, not frames, so frameCount stays 0.
        ASSERT_EQ(a->surfaceCount, 3);
        EXPECT_EQ(a->frameCount, 0);
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(animation_step(a), 1);
            seen.push_back(a->frame);
        }
        EXPECT_EQ(seen, c.frames) << "loop mode " << c.loopMode;
        // Each case frees its sprite before the next case adds another one with the same name.
        sprite_free(d, a);
    }
    EXPECT_EQ(animation_step(nullptr), 0);
}

TEST_F(SpriteTest, AnimationUsesAtMostSixteenPicturesAndKeepsALongList)
{
    std::string list;
    for (int i = 0; i < 20; ++i) {
        std::string name = "animation-picture-" + std::to_string(i) + ".bmp";
        // The widths grow by one pixel, from 2 to 21, so the sixteenth picture is 17 wide and is
        // both the widest and the last loaded.
        write_solid_bmp(name, 2 + i, 3, kTop);
        list += (i ? "," : "") + name;
    }
    ASSERT_GT(list.size(), 128u);
    Sprite* a = sprite_add_animation(d, list.c_str(), "long", AnimationOptions{});
    EXPECT_EQ(a->surfaceCount, 16);
    EXPECT_EQ(a->frameWidth[15], 17);
    EXPECT_EQ(a->width, 17);
    // The file field keeps the whole list, longer than 128 characters, even though only 16
    // pictures are loaded.
    EXPECT_EQ(std::string(a->file), list);
    for (int i = 0; i < 40; ++i) {
        animation_step(a);
        EXPECT_LT(a->frame, 16);
    }
}

TEST_F(SpriteTest, LookupsPreferTheFirstOfEqualNames)
{
    Sprite* first = sprite_add_color(d, "color", 0x112233, 0x445566);
    Sprite* second = sprite_add_color(d, "color", 0x112233, 0x778899);
    sprite_add_color(d, "color", 0x000001, 0x000002);
    // Lookups walk the list from its head and match names case by case, so the first of equal
    // names is found, and "Color" matches nothing.
    EXPECT_EQ(sprite_find(d, "color"), first);
    EXPECT_EQ(sprite_find(d, "Color"), nullptr);
    EXPECT_EQ(sprite_find(d, nullptr), nullptr);
    EXPECT_EQ(sprite_find_id(d, second->id), second);
    // Ids are given out one after another as sprites are added.
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(sprite_find_colored(d, "color", 0x112233), first);
    EXPECT_EQ(sprite_find_colored(d, "color", 0x000001)->colorEntry.replacement, 0x000002);
    // The colour map returns the first entry's replacement for a colour, returns an unknown colour
    // unchanged, and returns 0 when there is no display.
    EXPECT_EQ(map_color(d, 0x112233), 0x445566);
    EXPECT_EQ(map_color(d, 0x123456), 0x123456);
    EXPECT_EQ(map_color(nullptr, 0x123456), 0);
}

TEST_F(SpriteTest, PanelMaskFindsButtonsAndAreasWithInclusiveEdges)
{
    write_solid_bmp("pic.bmp", 20, 10, kTop);
    write_bmp("button.bmp", 40, 20, two_halves(40, 20));
    sprite_add_bitmap(d, "pic.bmp", "picture", PictureOptions{.x = 100, .y = 100});
    sprite_add_canvas(d, "canvas", CanvasOptions{.x = 100, .y = 100, .width = 20, .height = 10, .keyed = true});
    // The lookup with kind 5 matches neither the bitmap nor the canvas in this box; the plain
    // lookup finds the bitmap because it was added first.
    EXPECT_EQ(sprite_find_at_kind(d, 110, 105, 5), nullptr);
    EXPECT_EQ(sprite_find_at(d, 110, 105)->kind, kSpriteBitmap);

    Sprite* area = sprite_add_empty(d, "viewport", 100, 100, 20, 10);
    // The area spans x 100 to 120 and y 100 to 110, with both ends included.
    EXPECT_EQ(sprite_find_at_kind(d, 110, 105, 5), area);
    EXPECT_EQ(sprite_find_at_kind(d, 120, 110, 5), area);  // right and bottom edges still hit
    EXPECT_EQ(sprite_find_at_kind(d, 121, 110, 5), nullptr);
    EXPECT_EQ(sprite_find_at_kind(d, 100, 111, 5), nullptr);

    Sprite* button = sprite_add_button(d, "button.bmp", "b", PictureOptions{.x = 300, .y = 300});
    // Hits on the button use one 10-row frame, not the whole 60-row surface, so y 310 hits and y
    // 311 misses.
    EXPECT_EQ(sprite_find_at_kind(d, 340, 310, 5), button);
    EXPECT_EQ(sprite_find_at_kind(d, 340, 311, 5), nullptr);
}

TEST_F(SpriteTest, FreeingUnlinksAndLogsOnlyPictures)
{
    std::string logPath = dir.file("wirlo.log");
    ASSERT_TRUE(log_open(logPath.c_str()));
    write_solid_bmp("pic.bmp", 4, 4, kTop);
    Sprite* only = sprite_add_bitmap(d, "pic.bmp", "one", PictureOptions{});
    sprite_free(d, only);
    // Freeing the only sprite leaves both ends of the list empty.
    EXPECT_EQ(d->spriteHead, nullptr);
    EXPECT_EQ(d->spriteTail, nullptr);

    Sprite* a = sprite_add_empty(d, "area", 0, 0, 5, 5);
    Sprite* b = sprite_add_bitmap(d, "pic.bmp", "b", PictureOptions{});
    Sprite* c = sprite_add_canvas(d, "c", CanvasOptions{.width = 8, .height = 8, .keyed = true});
    sprite_free(d, b);
    // Freeing a middle sprite links its neighbours to each other, and freeing the last one moves
    // the tail back.
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    sprite_free(d, c);
    EXPECT_EQ(d->spriteTail, a);
    sprite_free(d, a);
    sprite_free(d, nullptr);
    log_close();
    std::string log = read_text_file(logPath);
    // Only sprites that hold pictures log their freeing, under their file name; the empty area
    // writes nothing.
    EXPECT_NE(log.find("] deleting bitmap 'pic.bmp'\n"), std::string::npos);
    EXPECT_EQ(log.find("deleting bitmap 'area'"), std::string::npos);
}

TEST_F(SpriteTest, FreeAllReturnsEveryBlock)
{
    write_solid_bmp("pic.bmp", 4, 4, kTop);
    // Counting from the blocks already outstanding lets the display's own memory be left out of
    // the balance.
    std::int32_t outstanding = mem_alloc_count() - mem_free_count();
    sprite_add_bitmap(d, "pic.bmp", "a", PictureOptions{});
    sprite_add_animation(d, "pic.bmp,pic.bmp", "b", AnimationOptions{});
    sprite_add_canvas(d, "c", CanvasOptions{.width = 8, .height = 8, .keyed = true});
    sprite_add_color(d, "color", 1, 2);
    sprite_free_all(d);
    EXPECT_EQ(d->spriteHead, nullptr);
    EXPECT_EQ(mem_alloc_count() - mem_free_count(), outstanding);
}

TEST_F(SpriteTest, TargetAndFillBlack)
{
    Sprite* canvas =
        sprite_add_canvas(d, "buf01", CanvasOptions{.width = 30, .height = 20, .keyed = true, .level = 102});
    // A canvas starts hidden, unlike a bitmap.
    EXPECT_EQ(canvas->visible, 0);
    EXPECT_EQ(set_target(d, canvas), 1);
    EXPECT_EQ(d->target, canvas->surface);
    // Targeting a canvas clips drawing to the canvas's size, 30x20.
    EXPECT_EQ(d->targetClip.right, 30);
    EXPECT_EQ(d->targetClip.bottom, 20);
    device_fill(canvas->surface, nullptr, 0x00FFFFFF);
    fill_black(canvas);
    EXPECT_EQ(surface_pixel(canvas->surface, 29, 19), 0u);
    fill_black(nullptr);
    // A null sprite targets the back buffer again, with a clip of the full screen width; a null
    // display is refused with 0.
    EXPECT_EQ(set_target(d, nullptr), 1);
    EXPECT_EQ(d->target, d->backBuffer);
    EXPECT_EQ(d->targetClip.right, 640);
    EXPECT_EQ(set_target(nullptr, nullptr), 0);
}

// A missing picture ends the program with status 0 and the ERROR line in the log.
TEST(SpriteDeathTest, MissingPictureIsFatalWithItsName)
{
    TempDir dir;
    std::string logPath = dir.file("wirlo.log");
    EXPECT_EXIT(
        {
            HeadlessDisplay screen(32);
            log_open(logPath.c_str());
            sprite_add_bitmap(screen.display, "nowhere.bmp", "x", PictureOptions{});
        },
        ::testing::ExitedWithCode(1), "");
    // The child's log is read after it exits, and the ERROR line names the file that could not be
    // loaded.
    std::string log = read_text_file(logPath);
    EXPECT_NE(log.find("] ERROR: Error while loading bitmap - [nowhere.bmp] - probably file not found\n"),
              std::string::npos)
        << log;
}
