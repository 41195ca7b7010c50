// update.cpp -- whether an idle turn can change anything: a turn that left its whole state as
// it found it is a fixed point, and so is every turn after it until an event comes
#include "app/update.h"

#include <cstring>
#include <type_traits>

#include "app/frame.h"
#include "app/reader.h"
#include "base/document.h"
#include "display/display.h"
#include "effects/focus.h"
#include "navigation/nav.h"
#include "setup/search_dialog.h"
#include "sprites/sprite.h"

namespace {

// FNV-1a over the values a turn reads or moves, one value (not one byte) a step: the key is
// taken twice a drawn turn and once a wake-up. No padding is read.
struct TurnKey {
    std::uint64_t h = 1469598103934665603ull;
    void mix(std::uint64_t v)
    {
        h ^= v;
        h *= 1099511628211ull;
    }
    template <typename T>
    void add_one(const T& v)
    {
        static_assert(std::is_scalar_v<T> && sizeof(T) <= sizeof(std::uint64_t));
        std::uint64_t word = 0;
        std::memcpy(&word, &v, sizeof v);
        mix(word);
    }
    template <typename... T>
    void add(const T&... v)
    {
        (add_one(v), ...);
    }
    void bytes(const char* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) mix(static_cast<unsigned char>(p[i]));
    }
};

void add_rect(TurnKey& k, const Rect& r)
{
    k.add(r.left, r.top, r.right, r.bottom);
}

void add_focus_frame(TurnKey& k, const FocusFrame& f)
{
    add_rect(k, f.bounds);
    add_rect(k, f.rect);
    k.add(f.intensity, f.style, f.centreX, f.centreY, f.halfWidth, f.halfHeight, f.stepX, f.stepY);
}

void add_view(TurnKey& k, const PageView& v)
{
    k.add(v.entry, v.document, v.selectedLink, v.selectedColumn);
    for (int i = 0; i < 2; ++i) {
        k.add(v.firstLink[i], v.lastLink[i], v.lastHoveredLink[i], v.twoColumnKey[i], v.oneColumnKey[i]);
    }
    k.add(v.currentColumn, v.hoveredLink, v.mouseMode, v.hoverHandled, v.scrollFramesLeft, v.scrollStep, v.scrollHeld,
          v.scrollFree, v.pageAligned, v.columnSettled, v.keyboardJump, v.lineScroll, v.lastFocusedLink, v.statusShown,
          v.bufferA, v.bufferB, v.bufferDisplay, v.captureTarget, v.titleFont, v.titleFontDisplay, v.lastStatusText,
          v.statusWidth, v.statusScroll, v.statusDelay);
    k.bytes(v.notice.text, std::strlen(v.notice.text));
    k.add(v.notice.width, v.notice.scroll, v.notice.frontFrames, v.notice.lasting, v.mouseX, v.mouseY, v.pageDrag);
    k.add(v.descriptionDrawn, v.titleDrawn, v.bufferStale[0], v.bufferStale[1], v.readingFill);
}

void add_input(TurnKey& k, const InputState& in)
{
    k.add(in.mouseX, in.mouseY, in.dragDX, in.dragDY, in.pressedButton, in.viewportDrag, in.dragStartX, in.dragStartY,
          in.dragStartScroll, in.dragStartColumnOffset, in.f1Armed, in.keyRepeat, in.shotArmed, in.windowActive);
}

void add_pointer(TurnKey& k, const PointerState& p)
{
    k.add(p.idleCounter, p.pointerHidden, p.cursorFadeStep, p.cursorFadeOn, p.dialogOpen);
}

// What drawing moves in the sprites: animation pictures and steps, buttons, the reading bar.
void add_sprites(TurnKey& k, const Display* d)
{
    if (!d) return;
    k.add(d->target);
    for (const Sprite* s = d->spriteHead; s; s = s->next) {
        k.add(s, s->frame, s->step, s->pressed, s->visible, s->x, s->y, s->animation.loopMode, s->animation.delay,
              s->animation.steps);
        // The reading bar takes the position after the frame that moved it: the next one shows it.
        if (s->kind == kSpriteProgressBar) k.add(s->bar.fill);
    }
}

void add_entry(TurnKey& k, const NavEntry* e)
{
    k.add(e);
    if (!e) return;
    k.add(e->document, e->columnOffset, e->scrollOffset, e->twoColumns);
    if (const Document* doc = e->document) {
        k.add(doc->titleWidth, doc->titleScroll);
    }
}

// The page turn and the covers end on a turn of their own: the next one shows the page.
void add_sequences(TurnKey& k, const TransitionState& t, const CoversState& c)
{
    k.add(t.transitionRunning, t.transitionBack, t.transitionStep, c.coversRunning, c.coversStage, c.coversProgress,
          c.coversDissolve, c.coverPicture, c.backdrop);
}

}  // namespace

// Every field a turn reads or moves belongs here: one left out freezes whatever counts with it
// once the page settles (a notice's time in front, a fade).
std::uint64_t reader_turn_key(const Reader& r)
{
    TurnKey k;
    add_view(k, r.view);
    add_input(k, r.input);
    add_pointer(k, r.pointer);
    k.add(r.cursorAlpha, r.fullScreenHinted, r.nav.depth);
    add_entry(k, nav_current(r.nav));
    add_sequences(k, r.transition, r.covers);
    add_focus_frame(k, focus_current());
    add_focus_frame(k, focus_fading());
    k.add(focus_active(), focus_plasma_time());
    add_sprites(k, display_current());
    return k.h;
}

void reader_touch(Reader& r)
{
    r.settled = false;
}

namespace {

// Settled, and nothing moved the state since (a test's hand, a command run outside a turn).
bool still_settled(const Reader& r)
{
    return r.settled && reader_turn_key(r) == r.settledKey;
}

}  // namespace

bool reader_update(Reader& r)
{
    // The search dialog's events, never waiting for them: the magazine keeps running.
    search_dialog_turn(r);
    r.pointer.dialogOpen = search_dialog_open();
    // The covers, a page turn and the open dialog run on their own clocks: every turn draws.
    if (r.drawEveryTurn || r.pointer.dialogOpen || covers_showing(r.covers) || r.transition.transitionRunning ||
        !still_settled(r))
        r.settled = false;
    if (r.settled) return false;
    r.turnKey = reader_turn_key(r);
    r.drawDue = frame_advance(r);
    return true;
}

void reader_draw(Reader& r)
{
    if (!r.drawDue) return;
    frame_draw(r);
    frame_after_draw(r);
}

void reader_after_turn(Reader& r)
{
    r.settledKey = reader_turn_key(r);
    r.settled = r.settledKey == r.turnKey;
}
