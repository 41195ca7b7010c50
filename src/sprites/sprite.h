// sprite.h -- the sprite list: every named graphic resource of the Display, built, found, freed
#pragma once

#include <cstdint>

#include "base/rect.h"

struct Failure;

struct Display;
struct DeviceSurface;
struct Image;

constexpr int kSpriteTextSize = 128;    // bytes of a sprite's name buffer and least of its file buffer
constexpr int kSpriteMaxSurfaces = 16;  // animation pictures, font strips
constexpr int kSpriteMaxFrames = 256;   // entries of each frame table

// Kinds; a sprite never changes kind.
constexpr std::uint8_t kSpriteBitmap = 0;
constexpr std::uint8_t kSpriteButton = 1;
constexpr std::uint8_t kSpritePlainFont = 2;  // proportional, untinted
constexpr std::uint8_t kSpriteFont = 3;       // proportional, tinted
constexpr std::uint8_t kSpriteEmpty = 4;      // a named rectangle without surface
constexpr std::uint8_t kSpriteProgressBar = 5;
constexpr std::uint8_t kSpriteRegularFont = 6;  // 256 cells, untinted
constexpr std::uint8_t kSpriteTintedFont = 7;   // 256 cells, tinted ("dosfont.bmp")
constexpr std::uint8_t kSpriteCanvas = 8;
constexpr std::uint8_t kSpriteAnimation = 9;
constexpr std::uint8_t kSpriteColor = 10;  // a colour replacement of the skin

// What each kind keeps in the three words after the frame tables; a sprite never changes kind,
// so one kind's fields never meet another's.
struct SpriteFontFields {
    std::int32_t advance;  // how far a character without a glyph moves on
};
struct SpriteAnimationFields {
    std::int32_t loopMode;  // 1 swings back and forth; every other mode wraps around
    std::int32_t delay;     // drawn frames a picture waits before the next (it shows delay + 1)
    std::int32_t steps;     // drawn frames the current picture has stayed
};
struct SpriteColorFields {
    std::int32_t replacement;  // drawn in place of the sprite's `color`
};
struct SpriteBarFields {
    std::int32_t fill;  // 0..65535: how much of the full bar shows
};

// One graphic resource, its fields in the order of the Sprite record.
struct Sprite {
    char* name;  // own 128-byte buffer; "" until set
    char* file;  // own buffer (128 bytes, longer for a long animation list); "" when none
    std::uint32_t id;
    std::int8_t frameCount;     // frames on the main surface
    std::int8_t frame;          // current frame
    bool pressed;               // buttons: while held
    DeviceSurface* surface;     // the main surface
    std::int32_t surfaceCount;  // frame surfaces in use; 0 = `surface` only
    DeviceSurface* surfaces[kSpriteMaxSurfaces];
    bool keyed;  // pixel value 0 is transparent
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::int32_t frameSurface[kSpriteMaxFrames];
    std::int32_t frameX[kSpriteMaxFrames];
    std::int32_t frameY[kSpriteMaxFrames];
    std::int32_t frameWidth[kSpriteMaxFrames];
    std::int32_t frameHeight[kSpriteMaxFrames];
    union {                     // what the kind keeps beside its frames
        SpriteFontFields font;  // the four font kinds
        SpriteAnimationFields animation;
        SpriteColorFields colorEntry;
        SpriteBarFields bar;
    };
    std::int8_t step;  // animations: +1 or -1
    std::uint8_t kind;
    bool visible;        // drawn by the panel
    std::int16_t level;  // below 255: drawn by the panel
    std::int32_t color;  // fonts: colour asked for; colour entries: colour replaced
    Display* display;
    Sprite* next;
    Sprite* prev;
};

// A blank sprite appended to d's list with the next id and visible 1; null when memory runs out.
Sprite* sprite_new(Display* d);
// Logs "deleting bitmap" (unless an empty area or without file), unlinks s and frees it with its
// surfaces. Null arguments do nothing.
void sprite_free(Display* d, Sprite* s);
// Frees every sprite of d from head to tail; the list is empty afterwards.
void sprite_free_all(Display* d);

// Where a picture sprite goes and how it is drawn: bitmaps, buttons and progress bars.
struct PictureOptions {
    int x = 0;
    int y = 0;
    bool keyed = false;  // pixel value 0 is transparent
    int level = 0;       // below 255: drawn by the panel
};

// An animation's place and look, and how it moves on.
struct AnimationOptions {
    int x = 0;
    int y = 0;
    bool keyed = false;
    int level = 0;
    int loopMode = 0;  // 1 swings back and forth; every other mode wraps around
    int delay = 0;     // drawn frames a picture waits before the next
};

// A blank surface to draw into, its place and size.
struct CanvasOptions {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool keyed = false;
    int level = 0;
};

// How sprite_load_strip cuts a picture: `frames` horizontal bands, tinted with tintColor first
// when tint is set; with blend and frames other than 1, the picture's halves fade into six frames.
struct StripOptions {
    int x = 0;
    int y = 0;
    int frames = 1;
    bool keyed = false;
    bool blend = false;
    bool tint = false;
    std::uint32_t tintColor = 0;
};

// The add operations build a new sprite. A failure is the resource's name in the run's fatal
// words ("Error while loading bitmap - [x] - reason", "Can't add sprite! [x]"...): given a
// Failure, the add records it there and returns null (a half-built sprite is set aside, see
// sprite_set_aside); without one it ends the run (fatal_error), as the skin and the screen's
// own sprites, which the reader cannot run without, have it.
// Kind 0: the first picture of a comma-separated list, one frame.
Sprite* sprite_add_bitmap(Display* d, const char* file, const char* name, const PictureOptions& options,
                          Failure* failure = nullptr);
// Kind 1: normal look above, pressed look below, made into six frames fading one into the other.
Sprite* sprite_add_button(Display* d, const char* file, const char* name, const PictureOptions& options);
// Kind 5: two horizontal bands, the empty bar above the full bar.
Sprite* sprite_add_progress_bar(Display* d, const char* file, const char* name, const PictureOptions& options);
// Kind 9: one surface per picture of the comma-separated list (the first 16 are used).
Sprite* sprite_add_animation(Display* d, const char* files, const char* name, const AnimationOptions& options,
                             Failure* failure = nullptr);
// Kind 8: a blank surface of width x height to draw into.
Sprite* sprite_add_canvas(Display* d, const char* name, const CanvasOptions& options);
// Kind 4: a named rectangle without surface.
Sprite* sprite_add_empty(Display* d, const char* name, int x, int y, int width, int height);
// Kind 10: "from" is drawn as "to" wherever map_color is asked.
Sprite* sprite_add_color(Display* d, const char* name, std::int32_t from, std::int32_t to);

// Records the formatted message in *failure, or ends the run with it when failure is null.
void sprite_fail(Display* d, Failure* failure, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A new sprite that failed half-way stays in the list where it is, as it did when the failure
// ended the run there, so that the list and the log of its deletion when the Display goes read
// the same; hidden and nameless, no lookup by name finds it and the panel never draws it. Null,
// for the failing caller to return.
Sprite* sprite_set_aside(Sprite* s);
// A new sprite, which records file as its own, and its picture. When either cannot be had: null
// (the new sprite set aside), the reason through sprite_fail.
Image* sprite_load_picture(Display* d, const char* file, Sprite** sprite, Failure* failure = nullptr);
// The strip loader behind bitmaps, buttons, progress bars and regular fonts: a new sprite whose
// picture is cut as options say. Null when the fade frames cannot be made (the caller names
// that failure) or, through sprite_fail, when the picture or its surface cannot be had; a new
// sprite that failed is set aside.
Sprite* sprite_load_strip(Display* d, const char* file, const StripOptions& options, Failure* failure = nullptr);
// Puts the picture (consumed) into a new surface in *slot, releasing the one it held. Null with
// "Error while creating surface - [file]" through sprite_fail.
DeviceSurface* sprite_make_surface(Display* d, std::uint32_t* pixels, int width, int height, bool keyed,
                                   DeviceSurface** slot, const char* file, Failure* failure = nullptr);

// The first sprite named exactly name, or null (null name: null). Null d is fatal.
Sprite* sprite_find(Display* d, const char* name);
// The first sprite with that name and colour, or null. Null d is fatal.
Sprite* sprite_find_colored(Display* d, const char* name, std::int32_t color);
// The sprite with that id, or null. Null d is fatal.
Sprite* sprite_find_id(Display* d, std::uint32_t id);
// The first sprite whose current frame at (x, y) holds the point, edges included. Null d is fatal.
Sprite* sprite_find_at(Display* d, int x, int y);
// As sprite_find_at, among sprites whose kind AND mask is not 0. Null d is fatal.
Sprite* sprite_find_at_kind(Display* d, int x, int y, int mask);
// The replacement of color by the first colour entry for it; color itself when none; 0 for null d.
std::int32_t map_color(Display* d, std::int32_t color);
// Advances an animation by one drawn frame; 0 when s is null or not an animation, else 1.
int animation_step(Sprite* s);
// Makes s's surface the blitters' target with clip {0, 0, width, height}; null s: the back
// buffer with the screen's size. 0 for null d, else 1.
int set_target(Display* d, Sprite* s);
// Fills s's main surface with pixel value 0; nothing for a null sprite or surface.
void fill_black(Sprite* s);
