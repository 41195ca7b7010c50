// web_anim.h -- a page's animated pictures as animated WebP laid over its still frame
#pragma once

#include <string>
#include <vector>

#include "web_site.h"

struct Document;
struct PageView;
struct RgbPicture;

// The reader's frame rate where the display does not say (it follows vsync): an animation's
// delay counts these frames.
constexpr int kWebReaderFrameRate = 60;

// Draws the frame view shows (still, as the last view_update made it ready) again
// with each animated picture of doc on each of its pictures, and writes every animation that
// shows in it as "<stem>-<frame>-a<N>.webp" into picturesFd: the part of the screen it changes,
// each picture held as long as the reader holds it (its delay + 1 frames at
// kWebReaderFrameRate), in its loop mode (round, or forward and back), looping forever. The
// animations' states are left as they were. false with *why when a file cannot
// be written.
bool web_draw_animations(const PageView& view, Document* doc, const RgbPicture& still, int picturesFd,
                         const std::string& stem, int frame, std::vector<WebAnimation>* out, std::string* why);
