// web_html.cpp -- the site's HTML pages, names, addresses and texts, every text escaped
#include "web_html.h"

#include <cstdio>

#include "base/cp1250.h"

namespace {

// The drawn screen in pixels; every position is a share of it.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// Longest sanitised name, counted in output characters before trailing dashes are trimmed.
constexpr std::size_t kStemMax = 60;

// A share of the screen as a CSS percentage, so that links scale with the picture.
std::string percent(int pixels, int whole)
{
    char text[32];
    // Four decimals, then trailing zeros and the point are trimmed: 320 of 640 gives "50.0000",
    // then "50%"; 100 of 480 gives "20.8333%".
    std::snprintf(text, sizeof text, "%.4f", pixels * 100.0 / whole);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + "%";
}

// A rectangle of the screen as CSS.
std::string place(int left, int top, int right, int bottom)
{
    // Width and height come from the right and bottom edges: a link at 64,48 to 128,96 gives
    // left:10%;top:10%;width:10%;height:10%.
    return "left:" + percent(left, kScreenWidth) + ";top:" + percent(top, kScreenHeight) +
           ";width:" + percent(right - left, kScreenWidth) + ";height:" + percent(bottom - top, kScreenHeight);
}

std::string link_html(const HtmlLink& l)
{
    std::string out =
        "<a href=\"" + html_escape(l.href) + "\" style=\"" + place(l.left, l.top, l.right, l.bottom) + "\"";
    if (!l.title.empty()) out += " title=\"" + html_escape(l.title) + "\"";
    if (l.download) out += " download";
    if (!l.tune.empty()) out += " data-tune=\"" + html_escape(l.tune) + "\"";
    // The hidden span gives the link its text for screen readers, since the visible link is only
    // an area over the picture.
    return out + "><span class=\"sr\">" + html_escape(l.text) + "</span></a>\n";
}

std::string frame_html(const HtmlPage& page, std::size_t index)
{
    const HtmlFrame& f = page.frames[index];
    std::string out = "<div class=\"frame\" id=\"" + f.id + "\"";
    // A negative spread or scroll leaves the attribute out.
    if (f.spread >= 0) out += " data-spread=\"" + std::to_string(f.spread) + "\"";
    if (f.scroll >= 0) out += " data-scroll=\"" + std::to_string(f.scroll) + "\"";
    out += ">\n";
    for (const std::string& id : f.anchorIds) out += "<span class=\"anchor\" id=\"" + id + "\"></span>\n";
    out += "<div class=\"screen\">\n";
    // The alt text is numbered only when the page has several frames, as in "Home (2/3)".
    std::string alt = page.title;
    if (page.frames.size() > 1)
        alt += " (" + std::to_string(index + 1) + "/" + std::to_string(page.frames.size()) + ")";
    out +=
        "<img src=\"" + html_escape(f.picture) + "\" width=\"640\" height=\"480\" alt=\"" + html_escape(alt) + "\">\n";
    for (const HtmlAnimation& a : f.animations)
        out += "<img class=\"anim\" src=\"" + html_escape(a.picture) + "\" style=\"" +
               place(a.left, a.top, a.right, a.bottom) + "\" alt=\"" + html_escape(a.text) + "\">\n";
    for (const HtmlLink& l : f.links) out += link_html(l);
    return out + "</div>\n</div>\n";
}

const char* const kSearchForm =
    "<form class=\"search\" id=\"search\" hidden>\n"
    "<input type=\"search\" name=\"q\" maxlength=\"255\" aria-label=\"Search\">\n"
    "<button type=\"submit\">Search</button>\n"
    "<label><input type=\"radio\" name=\"by\" value=\"author\" checked> by Author</label>\n"
    "<label><input type=\"radio\" name=\"by\" value=\"content\"> by Content</label>\n"
    "<label><input type=\"checkbox\" name=\"whole\"> Whole Words</label>\n"
    "<ul class=\"results\"></ul>\n"
    "</form>\n";

// The page's music: each rendering a plain link (the browser's own player without the script)
// with the <audio> element the script plays, and the module as a download.
std::string tunes_html(const std::vector<HtmlTune>& tunes)
{
    // No tunes leaves out the list entirely.
    if (tunes.empty()) return "";
    std::string out = "<ul class=\"tunes\" aria-label=\"Music\">\n";
    for (const HtmlTune& t : tunes) {
        out += "<li>";
        // Without a rendering there is nothing a browser can play, so only the module link is
        // written, saying so.
        if (!t.rendered.empty())
            out += "<a href=\"" + html_escape(t.rendered) + "\" data-tune=\"" + html_escape(t.id) + "\">Play " +
                   html_escape(t.label) + "</a> <audio id=\"" + html_escape(t.id) + "\" src=\"" +
                   html_escape(t.rendered) + "\" preload=\"none\"></audio> ";
        out += "<a href=\"" + html_escape(t.module) + "\" download>" +
               (t.rendered.empty() ? "Module " + html_escape(t.label) + " (no browser plays it)" : "the module") +
               "</a></li>\n";
    }
    return out + "</ul>\n";
}

char sanitised(unsigned char c, bool keepCase)
{
    // Uppercase is lowered unless keepCase; every other byte, including each byte of a non-ASCII
    // character, becomes '-'.
    if (c >= 'A' && c <= 'Z') return keepCase ? static_cast<char>(c) : static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') return static_cast<char>(c);
    return '-';
}

std::string sanitised_name(const std::string& text, bool keepCase)
{
    std::string out;
    for (unsigned char c : text) {
        if (out.size() == kStemMax) break;
        char s = sanitised(c, keepCase);
        // Runs of dashes collapse to one and no dash starts the name: "My  Page!" gives "my-page"
        // once the trailing dash is trimmed.
        if (s == '-' && (out.empty() || out.back() == '-')) continue;
        out += s;
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

}  // namespace

std::string html_page(const HtmlPage& page)
{
    // Escaped once and used for both the title element and the hidden heading.
    std::string title = html_escape(page.title);
    std::string out =
        "<!DOCTYPE html>\n<html" + (page.lang.empty() ? std::string() : " lang=\"" + html_escape(page.lang) + "\"") +
        ">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"wirlo-disk web\">\n<title>" +
        title +
        "</title>\n<link rel=\"stylesheet\" href=\"wirlo.css\">\n<script src=\"wirlo.js\" defer></script>\n"
        "</head>\n<body data-name=\"" +
        html_escape(page.name) + "\" data-search=\"search-index.js\"";
    if (!page.help.empty()) out += " data-help=\"" + html_escape(page.help) + "\"";
    if (!page.music.empty()) out += " data-music=\"" + html_escape(page.music) + "\"";
    out += ">\n<main>\n<h1 class=\"sr\">" + title + "</h1>\n";
    for (std::size_t i = 0; i < page.frames.size(); ++i) out += frame_html(page, i);
    // The page text sits escaped inside pre, so its line breaks and tabs are shown as they are.
    out += "<div class=\"text\" id=\"text\">\n<pre>" + html_escape(page.text) + "</pre>\n</div>\n</main>\n";
    out += "<footer>\n" + tunes_html(page.tunes) + "<a class=\"toggle\" href=\"#text\">text</a>\n";
    out += kSearchForm;
    return out + "</footer>\n</body>\n</html>\n";
}

std::string html_escape(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // Byte by byte: the bytes of a multi-byte UTF-8 character never equal these five ASCII
    // characters, so they pass unchanged.
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string web_text(const std::string& cp1250)
{
    std::string text = cp1250;
    for (char& c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // NUL is among the replaced bytes, so the C string handed to the conversion below holds
        // the whole text.
        if ((u < 0x20 && u != '\n' && u != '\t') || u == 0x7F) c = ' ';
    }
    return cp1250_to_utf8(text.c_str());
}

std::string json_string(const std::string& utf8)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 end a line inside older scripts' strings.
            out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips the two trailing bytes of the three-byte character already written.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string web_url(const std::string& target)
{
    // The target is made UTF-8 first, then every byte outside plain ASCII is percent-encoded, so
    // "é" becomes %C3%A9 and a space %20; '%', '/', '?' and '#' pass as they are.
    std::string utf8 = cp1250_to_utf8(target.c_str());
    std::string out;
    for (unsigned char c : utf8) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string web_file_stem(const std::string& name)
{
    std::string base = name;
    std::size_t slash = base.find_last_of("/\\");
    std::size_t dot = base.rfind('.');
    // The extension is cut only at a dot after the last slash that does not start the last part,
    // so ".hidden" keeps its dot; "dir/Intro.Page.htm" becomes "dir-intro-page".
    if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1)) base.resize(dot);
    std::string stem = sanitised_name(base, false);
    while (!stem.empty() && stem[0] == '-') stem.erase(0, 1);
    // A name with no letters or digits left falls back to "page".
    return stem.empty() ? "page" : stem;
}

std::string web_section_id(const std::string& section)
{
    // One leading '#' is dropped and case is kept: "#Chapter 2" gives "s-Chapter-2".
    return "s-" + sanitised_name(section[0] == '#' ? section.substr(1) : section, true);
}
