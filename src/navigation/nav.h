// nav.h -- the navigation stack: following links to documents, sections, the web and music
#pragma once

#include "navigation/nav_entry.h"

struct Document;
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

// The one way a loaded page is opened for the current Display's viewport, whichever way it
// comes in (a link, going back, F1, F5, start-up, the tool): its view, its fonts and pictures,
// its layout. The resulting twoColumns; 0 without a page or a Display.
int page_open(Document* doc, PageLayout layout);
// Opens target: "wirlo://exit" quits; mail, web (http and https) and FTP addresses go to the
// desktop; ".mo3" and ".xm" names play music; anything else is a document, optionally with a
// "#section". mode 1 pushes; mode 0 reloads the entry above depth in place (nav_back).
// 1 handled, 0 failed or ignored.
int nav_open(ReaderCore& reader, const char* target, int mode);
// 1 when target goes to the desktop's opener rather than the stack: it holds "mailto:",
// "http://", "https://" or "ftp://" anywhere; 0 otherwise (also for null).
int nav_is_external(const char* target);
// Returns to the previous document, reloading it with its positions and selection. 1 done or
// nothing to do; 0 while no document load has completed.
int nav_back(ReaderCore& reader);
// The reload of the page shown comes in two halves, so that the caller can reload what else
// it keeps between them. First the entry shown lets go of its Document, keeping its name,
// positions, column layout and selection; a move or page turn under way stops. Nothing is
// shown until nav_reload_shown.
void nav_release_shown(ReaderCore& reader);
// Then it loads it again (a page shown as "error.bml" is asked for by its own name) at the
// same positions and in the same column layout, with its selection. 1 when a document is shown.
int nav_reload_shown(ReaderCore& reader);
// The entry shown, or null when nothing is open.
NavEntry* nav_current(NavStack& stack);
const NavEntry* nav_current(const NavStack& stack);
