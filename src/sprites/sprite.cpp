// sprite.cpp -- building sprites from pictures, the list's lookups and animation steps
#include "sprites/sprite.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/failure.h"
#include "base/log.h"
#include "base/memory.h"
#include "device/display_device.h"
#include "display/display.h"
#include "display/pixels.h"
#include "images/image.h"

namespace {

// The number of frames a blended strip's two halves are faded into. Both the surface's height and
// the frame tables use it, so they stay in step.
constexpr int kButtonFrames = 6;

// Bounded copy into a sprite's own buffer; copying a buffer onto itself leaves it alone.
void copy_text(char* out, std::size_t size, const char* text)
{
    // The source and destination of snprintf must not overlap, so a buffer passed as its own text
    // is left as it is.
    if (out == text) return;
    std::snprintf(out, size, "%s", text ? text : "");
}

// Takes the pixels out of an Image and frees the record.
std::uint32_t* take_pixels(Image* image)
{
    // The buffer is detached before image_free, so freeing the record leaves the pixels alive, and
    // the caller now owns them.
    std::uint32_t* pixels = image->pixels;
    image->pixels = nullptr;
    image_free(image);
    return pixels;
}

void unlink(Display* d, Sprite* s)
{
    // Head and tail are moved only when s really sits at that end, so unlinking a sprite that is
    // in no list changes nothing but its own links.
    if (s->prev) s->prev->next = s->next;
    else if (d->spriteHead == s) d->spriteHead = s->next;
    if (s->next) s->next->prev = s->prev;
    else if (d->spriteTail == s) d->spriteTail = s->prev;
    s->next = s->prev = nullptr;
}

bool holds_point(const Sprite* s, int px, int py)
{
    // The signed frame is read as a byte, so any value indexes the 256-entry tables. Sums are
    // taken in 64 bits, and both edges count: a frame 10 wide at x = 0 holds px 0 through 10,
    // which is eleven columns.
    int f = static_cast<std::uint8_t>(s->frame);
    std::int64_t x = s->x, y = s->y;
    return y <= py && py <= y + s->frameHeight[f] && x <= px && px <= x + s->frameWidth[f];
}

void finish(Sprite* s, const char* name, std::uint8_t kind, int level, bool visible)
{
    copy_text(s->name, kSpriteTextSize, name);
    s->kind = kind;
    s->level = static_cast<std::int16_t>(level);
    s->frame = 0;
    s->visible = visible;
}

// The strip a picture sprite of `frames` bands is cut from.
StripOptions strip_of(const PictureOptions& o, int frames, bool blend)
{
    return StripOptions{.x = o.x, .y = o.y, .frames = frames, .keyed = o.keyed, .blend = blend};
}

// A sprite's picture, or null with the loader's reason: "probably file not found" for a
// missing one, "too large (WxH)" for a refused size, and so on.
Image* load_picture(Display* d, const char* picture, Failure* failure)
{
    ImageLoad load = load_image_checked(picture);
    // The loader's reason is carried into the message; with a Failure, the caller gets null and
    // the record holds the reason.
    if (!load.image)
        sprite_fail(d, failure, "Error while loading bitmap - [%s] - %s", picture ? picture : "", load.reason.c_str());
    return load.image;
}

}  // namespace

Sprite* sprite_set_aside(Sprite* s)
{
    // The sprite is neither unlinked nor freed, so it stays in the list until the Display frees
    // it. Returning null lets callers write return sprite_set_aside(s).
    if (!s) return nullptr;
    s->visible = false;
    s->name[0] = '\0';
    return nullptr;
}

void sprite_fail(Display* d, Failure* failure, const char* format, ...)
{
    char message[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (!failure) fatal_error(d, "%s", message);
    failure->set(message);
}

DeviceSurface* sprite_make_surface(Display* d, std::uint32_t* pixels, int width, int height, bool keyed,
                                   DeviceSurface** slot, const char* file, Failure* failure)
{
    // The old surface is released first and the slot is cleared, so after a failed conversion the
    // slot holds null rather than a released surface.
    device_release(*slot);
    *slot = nullptr;
    DeviceSurface* s = picture_to_surface(d, pixels, width, height, keyed);
    if (!s) {
        sprite_fail(d, failure, "Error while creating surface - [%s]", file ? file : "");
        return nullptr;
    }
    *slot = s;
    return s;
}

Image* sprite_load_picture(Display* d, const char* file, Sprite** sprite, Failure* failure)
{
    // The sprite is made before the picture is read, so a picture that fails to load still leaves
    // one hidden, nameless sprite in the list.
    Sprite* s = sprite_new(d);
    if (!s) {
        sprite_fail(d, failure, "Can't add new sprite! [%s] - probably not enought memory", file ? file : "");
        return nullptr;
    }
    Image* image = load_picture(d, file, failure);
    if (!image) {
        sprite_set_aside(s);
        return nullptr;
    }
    copy_text(s->file, kSpriteTextSize, file);
    s->name[0] = '\0';
    *sprite = s;
    return image;
}

Sprite* sprite_load_strip(Display* d, const char* file, const StripOptions& options, Failure* failure)
{
    if (!d) return nullptr;
    Sprite* s = nullptr;
    Image* image = sprite_load_picture(d, file, &s, failure);
    if (!image) return nullptr;
    int width = image->width, height = image->height;
    std::uint32_t* pixels = take_pixels(image);

    int n = options.frames;
    s->x = options.x;
    s->y = options.y;
    s->keyed = options.keyed;
    // Blend takes the top half as the normal look and the bottom half as the pressed look. A 40 x
    // 60 picture gives half = 30 and a 40 x 180 surface whose six frames start at y 0, 30, ...,
    // 150. With an odd height, the last row is dropped.
    if (n != 1 && options.blend) {
        int half = height / 2;
        std::uint32_t* ramp = make_fade_ramp(pixels, pixels + static_cast<std::size_t>(width) * (half > 0 ? half : 0),
                                             width, half, kButtonFrames);
        // The source pixels are freed whether or not the ramp was made; only the ramp reaches the
        // surface.
        mem_free(pixels);
        if (!ramp) return nullptr;
        s->frameCount = kButtonFrames;
        s->width = width;
        s->height = kButtonFrames * half;
        if (!sprite_make_surface(d, ramp, width, s->height, s->keyed, &s->surface, s->file, failure))
            return sprite_set_aside(s);
        for (int i = 0; i < kButtonFrames; ++i) {
            s->frameX[i] = 0;
            s->frameY[i] = i * half;
            s->frameWidth[i] = width;
            s->frameHeight[i] = half;
        }
        return s;
    }
    s->frameCount = static_cast<std::int8_t>(n);
    s->width = width;
    s->height = height;
    // Tinting happens before the surface is made and covers all width * height pixels, so every
    // frame carries the tint.
    if (options.tint) tint_pixels(pixels, options.tintColor, width * height);
    if (!sprite_make_surface(d, pixels, width, height, s->keyed, &s->surface, s->file, failure))
        return sprite_set_aside(s);
    // Rows past n equal bands belong to no frame. A height of 50 in 3 frames gives bands of 16 at
    // y 0, 16 and 32, and rows 48 and 49 are never drawn. A frame count of 0 or less fills no
    // table entry.
    int band = n > 0 ? height / n : 0;
    for (int i = 0; i < n && i < kSpriteMaxFrames; ++i) {
        s->frameX[i] = 0;
        s->frameY[i] = i * band;
        s->frameWidth[i] = width;
        s->frameHeight[i] = band;
    }
    return s;
}

Sprite* sprite_new(Display* d)
{
    if (!d) return nullptr;
    auto* s = static_cast<Sprite*>(mem_alloc(sizeof(Sprite)));
    if (!s) return nullptr;
    s->name = static_cast<char*>(mem_alloc(kSpriteTextSize));
    s->file = static_cast<char*>(mem_alloc(kSpriteTextSize));
    if (!s->name || !s->file) {
        mem_free(s->name);
        mem_free(s->file);
        mem_free(s);
        return nullptr;
    }
    s->display = d;
    s->visible = true;
    // Ids come from the Display's counter, which goes up by one for each new sprite.
    s->id = static_cast<std::uint32_t>(d->nextSpriteId++);
    // Every new sprite registers sprite_free_all again as the Display's freeing hook, so once any
    // sprite exists the Display can free the whole list.
    d->freeSprites = sprite_free_all;
    // Appending at the tail keeps the list in creation order, so every lookup below returns the
    // earliest matching sprite.
    s->prev = d->spriteTail;
    if (d->spriteTail) d->spriteTail->next = s;
    else d->spriteHead = s;
    d->spriteTail = s;
    return s;
}

void sprite_free(Display* d, Sprite* s)
{
    if (!d || !s) return;
    if (s->kind != kSpriteEmpty && s->file && s->file[0])
        log_write("[%s] deleting bitmap '%s'\n", log_time_stamp(), s->file);
    unlink(d, s);
    device_release(s->surface);
    // The count is held to the array's bound, so a surfaceCount above 16 never reads past
    // surfaces.
    int count = std::min<std::int32_t>(s->surfaceCount, kSpriteMaxSurfaces);
    for (int i = 0; i < count; ++i) device_release(s->surfaces[i]);
    mem_free(s->name);
    mem_free(s->file);
    mem_free(s);
}

void sprite_free_all(Display* d)
{
    if (!d) return;
    for (Sprite* s = d->spriteHead; s;) {
        Sprite* next = s->next;
        sprite_free(d, s);
        s = next;
    }
    d->spriteHead = d->spriteTail = nullptr;
}

Sprite* sprite_add_bitmap(Display* d, const char* file, const char* name, const PictureOptions& options,
                          Failure* failure)
{
    if (!d) return nullptr;
    // An animation list names a still picture by its first frame.
    char first[kSpriteTextSize];
    // The copy is held to 127 bytes and then cut at the first comma, so "a.bmp,b.bmp" loads only
    // a.bmp, as one frame.
    copy_text(first, sizeof first, file);
    if (char* comma = std::strchr(first, ',')) *comma = '\0';
    Sprite* s = sprite_load_strip(d, first, strip_of(options, 1, false), failure);
    if (!s) {
        // A reason the strip gave is kept; this one names a strip that failed without one.
        sprite_fail(d, failure, "Can't add sprite! [%s]", first);
        return nullptr;
    }
    finish(s, name, kSpriteBitmap, options.level, true);
    s->color = -1;
    return s;
}

Sprite* sprite_add_button(Display* d, const char* file, const char* name, const PictureOptions& options)
{
    if (!d) return nullptr;
    // No Failure is passed, so a missing picture or surface ends the run inside the strip loader.
    // The check below catches a fade ramp that could not be made.
    Sprite* s = sprite_load_strip(d, file, strip_of(options, 2, true));
    if (!s) fatal_error(d, "Can't add button! [%s]", file ? file : "");
    finish(s, name, kSpriteButton, options.level, true);
    return s;
}

Sprite* sprite_add_progress_bar(Display* d, const char* file, const char* name, const PictureOptions& options)
{
    if (!d) return nullptr;
    // Two bands without blend: the empty bar is frame 0 and the full bar is frame 1, each height /
    // 2 rows high.
    Sprite* s = sprite_load_strip(d, file, strip_of(options, 2, false));
    if (!s) fatal_error(d, "Can't add progress bar! [%s]", file ? file : "");
    finish(s, name, kSpriteProgressBar, options.level, true);
    return s;
}

Sprite* sprite_add_animation(Display* d, const char* files, const char* name, const AnimationOptions& options,
                             Failure* failure)
{
    if (!d) return nullptr;
    Sprite* s = sprite_new(d);
    if (!s) {
        sprite_fail(d, failure, "Can't add animation! [%s] - probably not enought memory", files ? files : "");
        return nullptr;
    }
    // The whole list is kept, however long: the pictures are read from it.
    std::size_t length = std::strlen(files ? files : "");
    // The buffer is replaced only when the list needs more than 128 bytes with its terminator. A
    // 300-character list gets a 301-byte buffer, and the copy below is given that same size.
    if (length >= static_cast<std::size_t>(kSpriteTextSize)) {
        mem_free(s->file);
        s->file = static_cast<char*>(mem_alloc(length + 1));
        if (!s->file) {
            sprite_fail(d, failure, "Can't add animation! [%s] - probably not enought memory", files ? files : "");
            return sprite_set_aside(s);
        }
    }
    copy_text(s->file, length + 1 > kSpriteTextSize ? length + 1 : kSpriteTextSize, files);
    s->name[0] = '\0';
    s->keyed = options.keyed;

    // Only the first 16 pictures are used; a name of 128 characters or more is cut to 127.
    int count = 0;
    // Each pass loads the text up to the next comma into surfaces[count]. The last picture raises
    // count before the break, so "a.bmp,b.bmp,c.bmp" ends with count 3. At 16 pictures the loop
    // stops and the rest of the list is ignored.
    for (const char* p = s->file; count < kSpriteMaxSurfaces; ++count) {
        const char* end = std::strchr(p, ',');
        std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        char picture[kSpriteTextSize];
        std::snprintf(picture, sizeof picture, "%.*s",
                      static_cast<int>(std::min<std::size_t>(length, kSpriteTextSize - 1)), p);
        Image* image = load_picture(d, picture, failure);
        if (image) {
            // Each picture overwrites width and height, so the sprite ends with the last picture's
            // size while each frame's table entry keeps its own.
            s->width = image->width;
            s->height = image->height;
        }
        // A failed conversion has already cleared surfaces[count], so the count set below covers
        // only surfaces that exist.
        if (!image || !sprite_make_surface(d, take_pixels(image), s->width, s->height, s->keyed, &s->surfaces[count],
                                           picture, failure)) {
            // The surfaces made so far go with the sprite.
            s->surfaceCount = count;
            return sprite_set_aside(s);
        }
        s->frameSurface[count] = count;
        s->frameX[count] = 0;
        s->frameY[count] = 0;
        s->frameWidth[count] = s->width;
        s->frameHeight[count] = s->height;
        if (!end) {
            ++count;
            break;
        }
        p = end + 1;
    }

    s->x = options.x;
    s->y = options.y;
    s->surfaceCount = count;
    // Animations count their pictures in surfaceCount, which animation_step uses to bound the
    // frame; frameCount stays 0.
    s->frameCount = 0;
    finish(s, name, kSpriteAnimation, options.level, true);
    s->color = -1;
    s->animation.loopMode = options.loopMode;
    s->animation.delay = options.delay;
    s->animation.steps = 0;
    s->step = 1;
    return s;
}

Sprite* sprite_add_canvas(Display* d, const char* name, const CanvasOptions& options)
{
    if (!d) return nullptr;
    Sprite* s = sprite_new(d);
    // Canvases take no Failure: a missing sprite, blank picture or surface ends the run.
    if (!s) fatal_error(d, "Can't add new sprite! [%s] - probably not enought memory", name ? name : "");
    int width = options.width, height = options.height;
    s->x = options.x;
    s->y = options.y;
    s->frameCount = 1;
    s->keyed = options.keyed;
    s->width = width;
    s->height = height;
    Image* blank = make_empty_image(name, width, height);
    if (!blank) fatal_error(d, "Error while creating surface - [%s]", name ? name : "");
    sprite_make_surface(d, take_pixels(blank), width, height, s->keyed, &s->surface, name);
    finish(s, name, kSpriteCanvas, options.level, false);
    s->color = -1;
    s->frameX[0] = 0;
    s->frameY[0] = 0;
    s->frameWidth[0] = width;
    s->frameHeight[0] = height;
    return s;
}

Sprite* sprite_add_empty(Display* d, const char* name, int x, int y, int width, int height)
{
    if (!d) return nullptr;
    Sprite* s = sprite_new(d);
    if (!s) fatal_error(d, "Can't add new sprite! [%s] - probably not enought memory", name ? name : "");
    // Both buffers get the name, and kind 4 makes sprite_free skip the log line for this sprite.
    // Visibility stays as sprite_new set it.
    copy_text(s->name, kSpriteTextSize, name);
    copy_text(s->file, kSpriteTextSize, name);
    s->x = x;
    s->y = y;
    s->frameCount = 1;
    s->keyed = false;
    s->frameWidth[0] = width;
    s->frameHeight[0] = height;
    s->width = width;
    s->height = height;
    s->frame = 0;
    s->kind = kSpriteEmpty;
    return s;
}

Sprite* sprite_add_color(Display* d, const char* name, std::int32_t from, std::int32_t to)
{
    if (!d) return nullptr;
    Sprite* s = sprite_new(d);
    if (!s) fatal_error(d, "Can't add new color! [%s] - probably not enought memory", name ? name : "");
    copy_text(s->name, kSpriteTextSize, name);
    copy_text(s->file, kSpriteTextSize, name);
    s->color = from;
    s->colorEntry.replacement = to;
    s->kind = kSpriteColor;
    return s;
}

Sprite* sprite_find(Display* d, const char* name)
{
    if (!d) fatal_error(nullptr, "Sprite list not initialized! [find by name]");
    if (!name) return nullptr;
    for (Sprite* s = d->spriteHead; s; s = s->next)
        if (std::strcmp(s->name, name) == 0) return s;
    return nullptr;
}

Sprite* sprite_find_colored(Display* d, const char* name, std::int32_t color)
{
    if (!d) fatal_error(nullptr, "Sprite list not initialized! [find by name]");
    if (!name) return nullptr;
    for (Sprite* s = d->spriteHead; s; s = s->next)
        if (s->color == color && std::strcmp(s->name, name) == 0) return s;
    return nullptr;
}

Sprite* sprite_find_id(Display* d, std::uint32_t id)
{
    if (!d) fatal_error(nullptr, "Sprite list not initialized! [find by id]");
    for (Sprite* s = d->spriteHead; s; s = s->next)
        if (s->id == id) return s;
    return nullptr;
}

Sprite* sprite_find_at(Display* d, int x, int y)
{
    if (!d) fatal_error(nullptr, "Sprite list not initialized! [find by point]");
    for (Sprite* s = d->spriteHead; s; s = s->next)
        if (holds_point(s, x, y)) return s;
    return nullptr;
}

Sprite* sprite_find_at_kind(Display* d, int x, int y, int mask)
{
    if (!d) fatal_error(nullptr, "Sprite list not initialized! [find by point and type]");
    for (Sprite* s = d->spriteHead; s; s = s->next)
        if ((s->kind & mask) != 0 && holds_point(s, x, y)) return s;
    return nullptr;
}

std::int32_t map_color(Display* d, std::int32_t color)
{
    if (!d) return 0;
    for (Sprite* s = d->spriteHead; s; s = s->next)
        if (s->kind == kSpriteColor && s->color == color) return s->colorEntry.replacement;
    return color;
}

int animation_step(Sprite* s)
{
    if (!s || s->kind != kSpriteAnimation) return 0;
    // Each call is one drawn frame. With delay 2, the first two calls only count, and the third
    // resets the count and moves on, so each picture shows for three draws.
    if (++s->animation.steps <= s->animation.delay) return 1;
    s->animation.steps = 0;
    int frame = s->frame + s->step;
    if (frame >= 0 && frame < s->surfaceCount) {
        s->frame = static_cast<std::int8_t>(frame);
        return 1;
    }
    if (s->animation.loopMode == 1) {
        // In the swing mode the step flips and the frame is held at the end it ran past. With 3
        // pictures, frame 2 stepping to 3 stays at 2 and the next advance goes to 1, so the end
        // pictures show for two periods.
        s->step = s->step == 1 ? -1 : 1;
        frame = std::max(0, std::min(frame, s->surfaceCount - 1));
    } else {
        // Every mode but the swing wraps around, so the frame never runs past the last picture.
        frame = 0;
    }
    s->frame = static_cast<std::int8_t>(frame);
    return 1;
}

int set_target(Display* d, Sprite* s)
{
    if (!d) return 0;
    // A null sprite hands the target back to the back buffer, and that call's result is returned.
    if (!s) return display_target_back_buffer(d);
    d->target = s->surface;
    d->targetClip = Rect{0, 0, s->width, s->height};
    return 1;
}

void fill_black(Sprite* s)
{
    if (!s || !s->surface) return;
    // Only the main surface is filled; an animation's pictures in surfaces are left as they are.
    device_fill(s->surface, nullptr, 0);
}
