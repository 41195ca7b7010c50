// update.h -- the turn's answer to "does a frame show anything new?", so that a settled page is
// neither drawn nor presented and the main loop can sleep until an event
#pragma once

#include <cstdint>

struct Reader;

// The part of an idle turn before drawing: the search dialog's events, then whether the frame
// to come can differ from the one shown. False once the last drawn turn left every state a turn
// reads or moves exactly as it found it and no event came since: drawing again would make the
// same frame and move nothing, so the turn is skipped whole. When true, the frame's moves
// before drawing are made (frame_advance).
bool reader_update(Reader& reader);
// Draws and presents the frame the update found due (nothing for a minimised window).
void reader_draw(Reader& reader);
// After a drawn turn's last step: settled when the turn moved nothing.
void reader_after_turn(Reader& reader);
// An event was dispatched: the next idle turn draws.
void reader_touch(Reader& reader);
// The key of everything an idle turn reads or moves (FNV-1a of the values).
std::uint64_t reader_turn_key(const Reader& reader);
