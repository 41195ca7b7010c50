// fuzz_web_page.cpp -- the web export's page writer fed any title, text, names, link targets,
// descriptions and sections, as the export passes them (Windows-1250 from the archive); the
// page is parsed back: only the elements and attributes the template writes, attribute values
// quoted whole, no script but ours, and no link that leaves for anything but a plain web, mail
// or FTP address or a file of the site
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/opener.h"
#include "web_html.h"

namespace {

// Fields of the input split at NUL bytes, the missing ones empty.
struct Fields {
    std::vector<std::string> items;
    std::size_t next = 0;
    std::string take() { return next < items.size() ? items[next++] : std::string(); }
    bool more() const { return next < items.size(); }
};

Fields split(const std::uint8_t* data, std::size_t size)
{
    Fields f;
    std::string field;
    for (std::size_t i = 0; i < size && f.items.size() < 32; ++i) {
        if (data[i] == 0) {
            f.items.push_back(field);
            field.clear();
        } else {
            field += static_cast<char>(data[i]);
        }
    }
    f.items.push_back(field);
    return f;
}

// A link's target as the export turns it into an href: an address the reader opens, a section
// of the page, or another page's file.
std::string href_of(const std::string& target)
{
    if (platform_external_allowed(target.c_str())) return web_url(target);
    if (!target.empty() && target[0] == '#') return "#" + web_section_id(target);
    return web_file_stem(target) + ".html";
}

// The template's elements and attributes; looked up without allocating, so that a run is cheap.
constexpr std::string_view kElements[] = {"!DOCTYPE", "html",   "head", "meta",  "title",  "link",  "script",
                                          "body",     "main",   "h1",   "div",   "span",   "img",   "a",
                                          "pre",      "footer", "form", "input", "button", "label", "ul"};
constexpr std::string_view kAttributes[] = {
    "html",    "charset",   "name",        "content",   "rel",        "href",        "src",
    "defer",   "class",     "id",          "width",     "height",     "alt",         "style",
    "title",   "download",  "hidden",      "type",      "maxlength",  "aria-label",  "value",
    "checked", "data-name", "data-search", "data-help", "data-music", "data-spread", "data-scroll"};

template <std::size_t N>
bool known(const std::string_view (&names)[N], std::string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '!';
}

// A link leaves the site only for an address the reader opens; anything else is a path inside
// it, with no scheme.
void check_href(std::string_view href)
{
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (href.substr(0, std::strlen(scheme)) == scheme) return;
    std::size_t colon = href.find(':');
    if (colon != std::string::npos && colon < href.find_first_of("/#?")) std::abort();
}

void check_page(std::string_view html)
{
    int scripts = 0;
    for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i)) {
        std::size_t p = i + 1;
        if (p < html.size() && html[p] == '/') ++p;
        std::size_t start = p;
        while (p < html.size() && name_char(html[p])) ++p;
        const std::string_view element = html.substr(start, p - start);
        if (!known(kElements, element)) std::abort();
        const bool closing = html[i + 1] == '/';
        // Attributes: " name" or " name=\"value\"", the value free of quotes and angle brackets.
        while (p < html.size() && html[p] == ' ') {
            std::size_t n = ++p;
            while (p < html.size() && name_char(html[p])) ++p;
            const std::string_view attribute = html.substr(n, p - n);
            if (closing || !known(kAttributes, attribute)) std::abort();
            if (p < html.size() && html[p] == '=') {
                if (html.compare(p, 2, "=\"") != 0) std::abort();
                std::size_t end = html.find('"', p + 2);
                if (end == std::string_view::npos) std::abort();
                const std::string_view value = html.substr(p + 2, end - p - 2);
                if (value.find_first_of("<>") != std::string_view::npos) std::abort();
                if (attribute == "href" || attribute == "src") check_href(value);
                p = end + 1;
            }
        }
        if (p >= html.size() || html[p] != '>') std::abort();
        if (!closing && element == "script") {
            if (html.substr(i, p + 1 - i) != "<script src=\"wirlo.js\" defer>") std::abort();
            ++scripts;
        }
        i = p + 1;
    }
    if (scripts != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fields f = split(data, size);
    const std::string name = f.take(), title = f.take(), text = f.take();
    HtmlPage page;
    page.name = web_text(name);
    page.title = web_text(title.empty() ? name : title);
    page.text = web_text(text);
    page.help = web_file_stem(f.take()) + ".html";
    page.music = web_file_stem(f.take()) + ".html";
    int frame = 0;
    while (f.more()) {
        HtmlFrame fr;
        fr.id = "f" + std::to_string(frame);
        fr.picture = "img/" + web_file_stem(name) + "-" + std::to_string(frame) + ".png";
        fr.scroll = frame * 384;
        for (int k = 0; k < 3 && f.more(); ++k) {
            const std::string target = f.take(), description = f.take(), words = f.take();
            HtmlLink l;
            l.left = k * 10, l.top = k * 10, l.right = 640, l.bottom = 480;
            l.href = href_of(target);
            l.title = web_text(description);
            l.text = web_text(!words.empty() ? words : !description.empty() ? description : target);
            l.download = target.find(".xm") != std::string::npos;
            fr.links.push_back(l);
            if (!target.empty() && target[0] == '#') fr.anchorIds.push_back(web_section_id(target));
        }
        page.frames.push_back(fr);
        ++frame;
    }
    check_page(html_page(page));
    return 0;
}
