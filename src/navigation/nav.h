// nav.h -- the navigation stack: following links to documents, sections, the web and music
#pragma once

#include "navigation/nav_entry.h"

struct Document;
struct Failure;
struct ReaderCore;

constexpr const char* kNavExitTarget = "wirlo://exit";
constexpr const char* kNavErrorDocument = "error.bml";
// The title line and the log when no audio device opened at start: music is off for the run.
constexpr const char* kNoAudioNotice = "no audio device, music off for this run";

// How an opened page is laid out.
enum class PageLayout {
    OneColumn,   // one column of the viewport's width
    TwoColumns,  // two columns where the page allows them, else one of the full width
    HalfWidth,   // one column of half the viewport's width, never cut into columns ("info.bml")
};

// How nav_open places a document on the stack.
enum class NavMode {
    Reload,  // loads the entry above depth in place, its positions kept (going back, F5)
    Push,    // a new entry on top (a link, a key, start-up)
};

// Pages fail through their fonts and pictures (a missing picture, a font without glyphs...):
// the functions below that take a Failure put the reason there and return, so that the reader
// ends the run from its top and a tool reports the page and goes on. Without one (null) the
// run ends where the failure is met.

// The one way a loaded page is opened for the current Display's viewport, whichever way it
// comes in (a link, going back, F1, F5, start-up, the tool): its view, its fonts and pictures,
// its layout. The resulting twoColumns; 0 without a page or a Display, or when it failed.
int page_open(Document* doc, PageLayout layout, Failure* failure = nullptr);
// Opens target: "wirlo://exit" quits; mail, web (http and https) and FTP addresses go to the
// desktop; ".mo3" and ".xm" names play music; anything else is a document, optionally with a
// "#section". true handled; false ignored or failed. A document that loads but cannot be
// opened (*failure says why) is not shown: the entry below stays current (its document let go,
// as a push lets it go), and the failed one is kept in reader.failedPage until the next
// document is opened or the reader goes, so that the reader's end, logged as it always was,
// still finds its pictures.
bool nav_open(ReaderCore& reader, const char* target, NavMode mode, Failure* failure = nullptr);
// 1 when target goes to the desktop's opener rather than the stack: it holds "mailto:",
// "http://", "https://" or "ftp://" anywhere; 0 otherwise (also for null).
int nav_is_external(const char* target);
// Returns to the previous document, reloading it with its positions and selection. true done
// or nothing to do; false while no document load has completed, or when the reload failed.
bool nav_back(ReaderCore& reader, Failure* failure = nullptr);
// The reload of the page shown comes in two halves, so that the caller can reload what else
// it keeps between them. First the entry shown lets go of its Document, keeping its name,
// positions, column layout and selection; a move or page turn under way stops. Nothing is
// shown until nav_reload_shown.
void nav_release_shown(ReaderCore& reader);
// Then it loads it again (a page shown as "error.bml" is asked for by its own name) at the
// same positions and in the same column layout, with its selection. true when a document is
// shown; false when it failed.
bool nav_reload_shown(ReaderCore& reader, Failure* failure = nullptr);
// The entry shown, or null when nothing is open.
NavEntry* nav_current(NavStack& stack);
const NavEntry* nav_current(const NavStack& stack);
