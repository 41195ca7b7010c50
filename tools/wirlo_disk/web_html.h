// web_html.h -- the site's HTML pages, names, addresses and texts, every text escaped
#pragma once

#include <string>
#include <vector>

// A rectangle of a frame that leads somewhere.
struct HtmlLink {
    int left = 0;  // on the 640 x 480 screen, right and bottom exclusive
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string href;   // an address inside the site or an allowed outside one, from web_url
    std::string title;  // the description shown on hover (UTF-8), or ""
    std::string text;   // what a screen reader says (UTF-8)
    bool download = false;
    std::string tune;  // the id of the <audio> element the script plays instead of following href, or ""
};

// A module of the page's links: its rendering played by an <audio> element, the module itself
// a download.
struct HtmlTune {
    std::string id;        // of the <audio> element, "" when the module could not be rendered
    std::string rendered;  // "music/NAME.opus", or ""
    std::string module;    // "music/NAME.xm"
    std::string label;     // the module's name and length (UTF-8)
};

// An animated picture laid over a frame's picture.
struct HtmlAnimation {
    int left = 0;  // on the 640 x 480 screen, right and bottom exclusive
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string picture;  // "img/NAME.webp"
    std::string text;     // what a screen reader says (UTF-8)
};

struct HtmlFrame {
    std::string id;       // "f0", "f1", ...
    std::string picture;  // "img/NAME.png"
    int spread = -1;      // as drawn: render --spread, or -1
    int scroll = -1;      // as drawn: render --scroll, or -1
    std::vector<HtmlLink> links;
    std::vector<HtmlAnimation> animations;
    std::vector<std::string> anchorIds;  // the sections this frame shows
};

struct HtmlPage {
    std::string name;   // the archive member shown (UTF-8)
    std::string title;  // UTF-8, never empty
    std::vector<HtmlFrame> frames;
    std::string text;  // the article text (UTF-8)
    std::string help;  // where the H and M keys lead, or ""
    std::string music;
    std::string lang;             // the language of <html lang>, or "" for none
    std::vector<HtmlTune> tunes;  // the modules the page's links and panel play
};

// The whole HTML5 document of a page.
std::string html_page(const HtmlPage& page);
// UTF-8 escaped for HTML text and attribute values.
std::string html_escape(const std::string& utf8);
// Windows-1250 as UTF-8 for a page, control characters (but tabs and line feeds) as spaces.
std::string web_text(const std::string& cp1250);
// A JSON string literal of UTF-8 text, safe inside a script.
std::string json_string(const std::string& utf8);
// An outside address (Windows-1250) as an href: UTF-8, with spaces, quotes, angle brackets and
// bytes past ASCII percent-encoded.
std::string web_url(const std::string& target);
// A file name stem for an archive name: lower-case letters, digits, "_" and "-" only, at most
// 60 characters, never empty ("page").
std::string web_file_stem(const std::string& name);
// The same for a fragment id ("s-" and the section name without its "#").
std::string web_section_id(const std::string& section);

// The style sheet and the script every page shares.
extern const char* const kWebStyle;
extern const char* const kWebScript;
