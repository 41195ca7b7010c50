// skin.cpp -- reading SDL skin files through the BML parser
#include "sprites/skin.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/document.h"
#include "base/log.h"
#include "base/stop_request.h"
#include "base/text.h"
#include "display/display.h"
#include "display/pixels.h"
#include "images/image.h"
#include "markup/bml.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace {

struct SkinState {
    char musicFile[kSkinMusicFiles][kSkinMusicFileSize] = {};
};

SkinState skin;

// The attributes of one keyword tag. FILE and NAME have no default in the format: an absent
// one reads as "".
struct SkinTag {
    const char* file = "";
    const char* name = "";
    const char* src = "";
    const char* dst = nullptr;
    int x = 0, y = 0, t = 0, g = 0, w = 0, h = 0, m = 0, s = 0;
};

void copy_text(char* out, std::size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

// A button's MUSIC value belongs to the music button named so far in the same tag.
void remember_music(const char* name, const char* file)
{
    if (std::strncmp(name, "music0", 6) != 0 || name[6] < '1' || name[6] > '8' || name[7] != '\0') return;
    copy_text(skin.musicFile[name[6] - '1'], kSkinMusicFileSize, file);
}

// A position far off the screen shows the same as any other there; held in range, a position
// plus a picture's side stays inside an int wherever it is added up.
int position(const char* v)
{
    return std::clamp(text_to_int(v), -kSkinMaxPosition, kSkinMaxPosition);
}

SkinTag read_attributes(const Item* item)
{
    SkinTag tag;
    for (const Attribute* a = item_attributes(item); a; a = a->next) {
        const char* v = a->value ? a->value : "";
        const char* n = a->name;
        if (!std::strcmp(n, "FILE")) tag.file = v;
        else if (!std::strcmp(n, "NAME")) tag.name = v;
        else if (!std::strcmp(n, "X")) tag.x = position(v);
        else if (!std::strcmp(n, "Y")) tag.y = position(v);
        else if (!std::strcmp(n, "T")) tag.t = text_to_int(v);
        else if (!std::strcmp(n, "G")) tag.g = text_to_int(v);
        else if (!std::strcmp(n, "W")) tag.w = text_to_int(v);
        else if (!std::strcmp(n, "H")) tag.h = text_to_int(v);
        else if (!std::strcmp(n, "M")) tag.m = text_to_int(v);
        else if (!std::strcmp(n, "S")) tag.s = text_to_int(v);
        else if (!std::strcmp(n, "SRC")) tag.src = v;
        else if (!std::strcmp(n, "DST")) tag.dst = v;
        else if (!std::strcmp(n, "MUSIC") && !std::strcmp(item->text, "BUTTON")) remember_music(tag.name, v);
    }
    return tag;
}

// T is read as a number and was kept in a byte: only a byte of 1 keys, so "T=2" draws unkeyed.
bool keyed_by(const SkinTag& tag)
{
    return static_cast<std::uint8_t>(tag.t) == 1;
}

PictureOptions picture_options(const SkinTag& tag)
{
    return PictureOptions{.x = tag.x, .y = tag.y, .keyed = keyed_by(tag), .level = tag.g};
}

void add_cursor(Display* d, const SkinTag& tag, const char* name)
{
    Sprite* s = sprite_add_animation(d, tag.file, name,
                                     AnimationOptions{.keyed = true, .level = 250, .loopMode = tag.m, .delay = tag.s});
    s->visible = false;
}

// The link background is kept in the screen's format; at 16 bits it is converted once here.
void load_link_background(Display* d, const char* file)
{
    Image* picture = load_image(file);
    if (!picture) return;
    if (d->bitsPerPixel == 16) image_to_screen_format(d, picture);
    image_free(d->linkBackground);
    d->linkBackground = picture;
}

// The lists a skin's lines grow, each with its limit.
enum SkinList { kNoList, kColorList, kSpriteList, kSkinListCount };

struct ListLimit {
    int most;
    const char* lines;
};

const ListLimit kListLimits[kSkinListCount] = {
    {0, ""},
    {kSkinMaxColors, "REPLACECOLOR lines"},
    {kSkinMaxSprites, "BITMAP, BUTTON, PROGRESSBAR, EMPTY and cursor lines"},
};

struct Keyword {
    const char* name;
    SkinList list;
    void (*apply)(Display* d, const SkinTag& tag);
};

const Keyword kKeywords[] = {
    {"BITMAP", kSpriteList,
     [](Display* d, const SkinTag& t) { sprite_add_bitmap(d, t.file, t.name, picture_options(t)); }},
    {"BUTTON", kSpriteList,
     [](Display* d, const SkinTag& t) {
         if (std::strcmp(t.file, "none") != 0) sprite_add_button(d, t.file, t.name, picture_options(t));
     }},
    {"PROGRESSBAR", kSpriteList,
     [](Display* d, const SkinTag& t) { sprite_add_progress_bar(d, t.file, t.name, picture_options(t)); }},
    {"EMPTY", kSpriteList, [](Display* d, const SkinTag& t) { sprite_add_empty(d, t.name, t.x, t.y, t.w, t.h); }},
    {"CURSORNORMAL", kSpriteList, [](Display* d, const SkinTag& t) { add_cursor(d, t, "cursornormal"); }},
    {"CURSORLINK", kSpriteList, [](Display* d, const SkinTag& t) { add_cursor(d, t, "cursorlink"); }},
    {"CURSORHIDE", kSpriteList, [](Display* d, const SkinTag& t) { add_cursor(d, t, "cursorhide"); }},
    {"TITLECOLOR", kNoList, [](Display* d, const SkinTag& t) { d->titleColor = parse_color(t.name); }},
    {"TITLEFONT", kNoList, [](Display* d, const SkinTag& t) { copy_text(d->titleFont, sizeof d->titleFont, t.name); }},
    {"REPLACECOLOR", kColorList,
     [](Display* d, const SkinTag& t) {
         sprite_add_color(d, "color", parse_color(t.src), t.dst ? parse_color(t.dst) : 0);
     }},
    {"STARTCOVER", kNoList,
     [](Display* d, const SkinTag& t) { copy_text(d->startCover, sizeof d->startCover, t.file); }},
    {"ENDCOVER", kNoList, [](Display* d, const SkinTag& t) { copy_text(d->endCover, sizeof d->endCover, t.file); }},
    {"STARTMUSIC", kNoList,
     [](Display* d, const SkinTag& t) { copy_text(d->startMusic, sizeof d->startMusic, t.file); }},
    // Accepted and unused: the first page is always "index.bml".
    {"STARTDOC", kNoList, [](Display*, const SkinTag&) {}},
    {"LINKBGND", kNoList, [](Display* d, const SkinTag& t) { load_link_background(d, t.file); }},
};

// Lines counted per list while one skin is read.
struct SkinCounts {
    int lines[kSkinListCount] = {};
};

void apply(Display* d, const Item* item, const char* file, SkinCounts* counts)
{
    const char* k = item->text;
    if (!k) return;
    // Every item is compared, text runs and closing tags too: a word equal to a keyword acts.
    for (const Keyword& keyword : kKeywords) {
        if (std::strcmp(k, keyword.name) != 0) continue;
        const ListLimit& limit = kListLimits[keyword.list];
        if (keyword.list != kNoList && ++counts->lines[keyword.list] > limit.most)
            fatal_error(d, "Can't load SDL ! [%s] - more than %d %s", file, limit.most, limit.lines);
        keyword.apply(d, read_attributes(item));
        return;
    }
}

// The part of a sprite's rectangle on the screen. The page buffers are made at the viewport's
// size, so a skin asking for 16384 x 16384 (or a width that overflows x + width) would cost
// gigabytes for pixels nobody sees.
Rect on_screen(const Display* d, const Sprite* s)
{
    auto clip = [](std::int64_t v, std::int64_t low, std::int64_t high) {
        return static_cast<std::int32_t>(v < low ? low : v > high ? high : v);
    };
    const std::int64_t w = d->width, h = d->height;
    Rect r;
    r.left = clip(s->x, 0, w);
    r.top = clip(s->y, 0, h);
    r.right = clip(static_cast<std::int64_t>(s->x) + s->width, r.left, w);
    r.bottom = clip(static_cast<std::int64_t>(s->y) + s->height, r.top, h);
    return r;
}

void take_viewport_and_title(Display* d)
{
    if (Sprite* v = sprite_find(d, "viewport")) {
        Rect r = on_screen(d, v);
        d->viewportX = r.left;
        d->viewportY = r.top;
        d->viewportWidth = r.right - r.left;
        d->viewportHeight = r.bottom - r.top;
        d->viewportRect = r;
    }
    if (Sprite* t = sprite_find(d, "title")) {
        Rect r = on_screen(d, t);
        d->titleRect[0] = r.left;
        d->titleRect[1] = r.top;
        d->titleRect[2] = r.right;
        d->titleRect[3] = r.bottom;
    }
}

}  // namespace

int skin_load(Display* d, const char* file)
{
    d->titleColor = 0xFFFFFF;
    copy_text(d->titleFont, sizeof d->titleFont, "font1.bmp");
    copy_text(d->startMusic, sizeof d->startMusic, "");

    const char* shown = file ? file : "";
    Document* doc = doc_create(file);
    if (!doc) fatal_error(d, "Can't load SDL ! [%s] - not enought memory", shown);
    if (!bml_parse(doc)) {
        doc_destroy(doc);
        fatal_error(d, "Can't load SDL ! [%s] - file not found", shown);
    }
    // A picture the skin names may be missing: the fatal error leaves at once in the reader,
    // but a caller that survives it (a tool, a fuzz run) must not keep the parsed skin.
    struct Destroy {
        Document* doc;
        ~Destroy() { doc_destroy(doc); }
    } owner{doc};
    SkinCounts counts;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        // Each line may load pictures: a long skin must not hold off SIGTERM until its end.
        if (stop_requested()) {
            log_write("[%s] stop requested, skin '%s' read in part\n", log_time_stamp(), shown);
            break;
        }
        apply(d, item, shown, &counts);
    }
    take_viewport_and_title(d);
    return 1;
}

const char* skin_music_file(int n)
{
    return (n >= 1 && n <= kSkinMusicFiles) ? skin.musicFile[n - 1] : "";
}

void skin_reset()
{
    skin = SkinState{};
}
