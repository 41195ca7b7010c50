// web_site.h -- an issue as a static site: its documents as the reader draws them, as HTML pages
#pragma once

#include <string>
#include <vector>

// A clickable rectangle of one drawn frame.
struct WebLink {
    int left = 0;  // on the 640 x 480 screen, right and bottom exclusive, inside the viewport
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string target;       // the LINK's NAME as the page writes it (Windows-1250)
    std::string description;  // its DESC, or ""
    std::string text;         // the words the rectangle holds
};

// An animated picture of a frame: what it changes of the screen, moving.
struct WebAnimation {
    int left = 0;  // on the 640 x 480 screen, right and bottom exclusive
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string file;         // its animated WebP below img/
    std::string description;  // for screen readers: its pictures' names
};

// One screen of a document: a spread of two columns or a screenful of one.
struct WebFrame {
    int spread = -1;      // two columns: the spread drawn (as render --spread); -1 in one column
    int scroll = -1;      // one column: the scroll position drawn (as render --scroll); -1 in two
    std::string picture;  // its PNG below img/, the animations on their first pictures
    std::vector<WebLink> links;
    std::vector<WebAnimation> animations;  // laid over the picture
};

// A SECTION and the frame that shows it.
struct WebAnchor {
    std::string name;  // "#name", as a link's "#" part must spell it
    int frame = 0;
};

// A document as the reader draws it.
struct WebPage {
    std::string name;    // the archive member it was opened by
    std::string stem;    // its file names: stem.html, img/stem-N.png
    bool drawn = false;  // false: it could not be opened or drawn (the reader shows error.bml)
    std::string title;   // the TITLE, or "" (Windows-1250)
    int twoColumns = 0;
    std::vector<WebFrame> frames;
    std::vector<WebAnchor> anchors;
    std::string text;  // the article export (Windows-1250)
};

// Most documents drawn at once.
constexpr int kWebMaxJobs = 64;

struct WebOptions {
    const char* archive = nullptr;
    const char* folder = nullptr;
    int twoColumns = 0;
    int skin = 0;
    const char* lang = nullptr;  // <html lang> of every page, or null for none
    // The budget: frames of one document, and bytes of the whole site (pictures, pages,
    // modules). A document past either ends the export with nothing of it left.
    int maxFrames = 256;
    long long maxBytes = 512LL << 20;
    int jobs = 0;        // documents drawn at once; 0: one a core
    bool quiet = false;  // no progress line
};

// Writes the site into options.folder (made when missing): index.html, one HTML file per
// reachable document, their pictures in img/, the modules linked in music/ each with its
// rendering as Ogg Opus (NAME.opus, when libopenmpt plays it), wirlo.css,
// wirlo.js and search-index.js. Links it cannot keep and pages it replaces are reported on
// stderr. Returns the exit status: 0 written, 1 when the archive or the folder fails, a file
// cannot be written, the budget is passed or a stop is requested (then nothing written stays).
int web_export(const WebOptions& options);
