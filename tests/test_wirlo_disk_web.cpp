// test_wirlo_disk_web.cpp -- wirlo-disk web: the sample issue as a site checked against the
// reader's own layout, render and article export; hostile archives kept inside the folder
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace fs = std::filesystem;

namespace {

// The sample skin's viewport, where the pages are drawn.
constexpr int kVx = 32, kVy = 48, kVw = 576, kVh = 384;

// Where the build leaves the sample issue's archive. Every SampleSite test, the music and
// animation tests and the usage cases export or lay out this one file.
std::string sample_issue()
{
    return std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";
}

std::string html_unescape(std::string s)
{
    // "&amp;" comes last so that an escaped entity such as "&amp;lt;" becomes the text "&lt;" and
    // not "<". If it were replaced first, the later passes would decode it a second time.
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    // After a replacement the search starts one byte past it. A one-character result such as "<"
    // is therefore never searched again.
    for (const auto& [from, to] : entities)
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::strlen(from), to);
    return s;
}

// A positioned link as read_page rebuilds it from the page's percentages. title is empty when the
// anchor has no title attribute.
struct Link {
    std::string href;
    int left, top, right, bottom;  // pixels of the 640 x 480 frame
    std::string title;
};

// One div.frame of a page. spread and scroll stay -1 when the div lacks that data attribute, so a
// frame has a spread only in the two-column layout.
struct Frame {
    std::string id;
    int spread = -1, scroll = -1;
    std::string picture;
    std::vector<Link> links;
    std::vector<std::string> anchors;
};

// A page of the site: its file name, the document name from data-name, the title, the article text
// from the pre element, and its frames in order.
struct Page {
    std::string file, name, title, text;
    std::vector<Frame> frames;
};

// A percentage back to pixels of the 640 x 480 frame, rounded to the nearest pixel. For example
// "5" of 640 gives 32 and "80" of 480 gives 384.
int pixels(const std::string& percent, int whole)
{
    return static_cast<int>(std::lround(std::stod(percent) * whole / 100.0));
}

// Reads a page as wirlo-disk web writes it: one element a line.
Page read_page(const fs::path& path)
{
    Page page;
    page.file = path.filename();
    std::string html = read_text_file(path);
    std::smatch m;
    // Only the first match counts. The body's data-name is the archive member the page shows.
    if (std::regex_search(html, m, std::regex("<body data-name=\"([^\"]*)\""))) page.name = html_unescape(m[1]);
    if (std::regex_search(html, m, std::regex("<title>([^<]*)</title>"))) page.title = html_unescape(m[1]);
    std::size_t pre = html.find("<pre>"), end = html.find("</pre>");
    if (pre != std::string::npos && end != std::string::npos)
        page.text = html_unescape(html.substr(pre + 5, end - pre - 5));
    // Group 1 is the frame id, group 2 the spread in two-column layout, and group 3 the scroll in
    // one-column layout. Either optional group may be absent.
    const std::regex frame(
        "<div class=\"frame\" id=\"(f\\d+)\"(?: data-spread=\"(\\d+)\")?(?: data-scroll=\"(\\d+)\")?>");
    const std::regex image("<img src=\"([^\"]*)\"");
    const std::regex anchor("<span class=\"anchor\" id=\"([^\"]*)\">");
    const std::regex link(
        "<a href=\"([^\"]*)\" style=\"left:([\\d.]+)%;top:([\\d.]+)%;width:([\\d.]+)%;height:([\\d.]+)%\""
        "(?: title=\"([^\"]*)\")?");
    std::size_t at = 0;
    while (at < html.size()) {
        std::size_t eol = html.find('\n', at);
        std::string line = html.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? html.size() : eol + 1;
        // A frame line opens a new frame. Pictures, anchors and links on later lines belong to the
        // newest frame, and lines before the first frame are skipped.
        if (std::regex_search(line, m, frame)) {
            Frame f;
            f.id = m[1];
            if (m[2].matched) f.spread = std::stoi(m[2]);
            if (m[3].matched) f.scroll = std::stoi(m[3]);
            page.frames.push_back(f);
        } else if (page.frames.empty()) {
            continue;
        } else if (std::regex_search(line, m, image)) {
            page.frames.back().picture = m[1];
        } else if (std::regex_search(line, m, anchor)) {
            page.frames.back().anchors.push_back(m[1]);
        } else if (std::regex_search(line, m, link)) {
            // right and bottom are left and top plus the width and height. For example left 5%,
            // width 90% gives 32 and 32 + 576 = 608. An absent title group unescapes to an empty
            // string.
            int left = pixels(m[2], 640), top = pixels(m[3], 480);
            page.frames.back().links.push_back(Link{html_unescape(m[1]), left, top, left + pixels(m[4], 640),
                                                    top + pixels(m[5], 480), html_unescape(m[6])});
        }
    }
    return page;
}

// Keyed by file name and sorted by it. Only .html files directly in the folder are read, not those
// in subfolders.
std::map<std::string, Page> read_site(const fs::path& folder)
{
    std::map<std::string, Page> pages;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".html") pages[entry.path().filename()] = read_page(entry.path());
    return pages;
}

// The reader's layout of a page, from wirlo-disk layout.
struct LayoutLink {
    // A link box in page coordinates, as the layout command prints it. fixed is nonzero for a link
    // that does not move when the page scrolls.
    int left, top, right, bottom, fixed;
    std::string target, description;
};
// height and twoColumns come from the "doc" line. columnTops holds each column's top y in page
// coordinates. anchors pairs a section's y with its name as layout prints it.
struct Layout {
    int height = 0, twoColumns = 0;
    std::vector<LayoutLink> links;
    std::vector<int> columnTops;
    std::vector<std::pair<int, std::string>> anchors;
};

// Splits a line at every tab. A line without tabs is one field, and a trailing tab yields an empty
// last field, so "doc\t800\t1" gives {"doc", "800", "1"}.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(line.substr(start, tab - start));
    out.push_back(line.substr(start));
    return out;
}

// Runs the reader's layout for one page and parses its tab-separated lines. The exit status of the
// command is not checked here; a failed run shows up as an empty layout.
Layout layout_of(const std::string& archive, const std::string& page, bool twoColumns)
{
    std::string out;
    run_command(wirlo_disk_binary() + " layout " + archive + " " + page + (twoColumns ? " --two-columns" : ""), &out);
    Layout l;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t eol = out.find('\n', at);
        std::vector<std::string> f = fields(out.substr(at, eol - at));
        at = eol == std::string::npos ? out.size() : eol + 1;
        // "doc" lines give the page height and whether it was laid out in two columns.
        if (f[0] == "doc") l.height = std::stoi(f[1]), l.twoColumns = std::stoi(f[2]);
        // Fields 1 to 4 are the box, 6 the fixed flag and 7 the target. The description in field 8
        // is optional and becomes empty when absent.
        if (f[0] == "link")
            l.links.push_back(LayoutLink{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                                         std::stoi(f[6]), f[7], f.size() > 8 ? f[8] : ""});
        if (f[0] == "column") l.columnTops.push_back(std::stoi(f[1]));
        if (f[0] == "anchor") l.anchors.emplace_back(std::stoi(f[1]), f[2]);
    }
    return l;
}

// The last column whose top is at or above y. With tops {0, 384, 768} and y = 400 this is column
// 1. A y above the first top gives -1.
int column_of(const Layout& l, int y)
{
    int column = -1;
    for (std::size_t m = 0; m < l.columnTops.size(); ++m)
        if (l.columnTops[m] <= y) column = static_cast<int>(m);
    return column;
}

// Where the pointer takes each link of the layout in a frame, by the page view's geometry.
std::vector<std::pair<LayoutLink, Link>> expected_links(const Layout& l, const Frame& f)
{
    std::vector<std::pair<LayoutLink, Link>> out;
    const int columns = static_cast<int>(l.columnTops.size());
    // Two columns of half the viewport (288 pixels) show per spread, and the last spread is held
    // so that it ends on the last column. With 5 columns and spread 2, the offset is min(1152, 3 *
    // 288 = 864) = 864.
    int offset = columns > 1 ? std::min(f.spread * kVw, (columns - 2) * (kVw / 2)) : 0;
    for (const LayoutLink& k : l.links) {
        int left, top, right, bottom;
        if (l.twoColumns) {
            // A link is drawn in the column that holds its top. A link whose bottom lies more than
            // a viewport's height below that column's top is taken as not drawn and is skipped.
            int m = column_of(l, k.top);
            int t = l.columnTops[m];
            if (k.bottom - t > kVh) continue;
            // Each column starts half a viewport to the right of the previous one, less the
            // spread's offset. Top and bottom are measured from the column's top.
            int x = kVx + m * (kVw / 2) - offset;
            left = x + k.left, right = x + k.right, top = kVy + k.top - t, bottom = kVy + k.bottom - t;
        } else {
            // In one column the frame's scroll shifts every link except a fixed one.
            int s = k.fixed ? 0 : f.scroll;
            left = kVx + k.left, right = kVx + k.right, top = kVy + k.top - s, bottom = kVy + k.bottom - s;
        }
        // The box is cut to the viewport, and a link wholly outside it leaves an empty box that is
        // dropped. Only the geometry is filled in the returned Link; href and title stay empty.
        left = std::max(left, kVx), right = std::min(right, kVx + kVw);
        top = std::max(top, kVy), bottom = std::min(bottom, kVy + kVh);
        if (left < right && top < bottom) out.emplace_back(k, Link{"", left, top, right, bottom, ""});
    }
    return out;
}

// The site's file of the page the reader opens for a document name.
std::string file_of(const std::map<std::string, Page>& site, const std::string& name)
{
    // A name that is no member of the archive is expected to lead to the error page.
    int member = disk_find(name.c_str());
    if (member < 0) return "error.html";
    // The first page in file-name order that shows the member. index.html is passed over because
    // the member may also have a page of its own.
    for (const auto& [file, page] : site)
        if (page.name == disk_entry_name(member) && file != "index.html") return file;
    // No page shows the member: index.bml is reached through index.html. Any other member gives an
    // empty name, which matches no link.
    return disk_entry_name(member) == std::string("index.bml") ? "index.html" : "";
}

// A plain substring search for the attribute, as the export writes it, anywhere in the file.
bool has_id(const fs::path& file, const std::string& id)
{
    return read_text_file(file).find(" id=\"" + id + "\"") != std::string::npos;
}

// Every address a file of the site names stays inside it and exists, or is an outside address
// of a link (mail, web, FTP); a fragment names an element of its page.
void expect_only_inside_references(const fs::path& folder)
{
    // Group 1 is the element's opening "<name" and group 2 the address in its first src or href
    // attribute.
    const std::regex reference("(<[a-z]+) [^>]*?(?:src|href)=\"([^\"]*)\"");
    // These are the only outside schemes allowed, and only on <a>. A link starting with a space or
    // with "javascript:" counts as a local path and so fails the checks below.
    const std::regex outside("^(mailto:|https?://|ftp://)");
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string text = read_text_file(entry.path());
        std::string ext = entry.path().extension();
        // Stylesheets and scripts may not fetch anything: no url() in CSS, and none of these
        // network words in JavaScript.
        if (ext == ".css") {
            EXPECT_EQ(text.find("url("), std::string::npos) << entry.path();
        }
        if (ext == ".js") {
            for (const char* word : {"http:", "https:", "fetch(", "XMLHttpRequest", "import("})
                EXPECT_EQ(text.find(word), std::string::npos) << entry.path() << " " << word;
        }
        if (ext != ".html") continue;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), reference); it != std::sregex_iterator(); ++it) {
            std::string element = (*it)[1], ref = html_unescape((*it)[2]);
            if (std::regex_search(ref, outside)) {
                EXPECT_EQ(element, "<a") << entry.path() << ": " << ref;
                continue;
            }
            // Splits the address into a path and a fragment. "page.html#s-a" gives "page.html" and
            // "s-a", and "#f1" gives an empty path, which refers to the same file.
            std::size_t hash = ref.find('#');
            std::string path = ref.substr(0, hash), fragment = hash == std::string::npos ? "" : ref.substr(hash + 1);
            // A local path may not climb out of the folder, carry a scheme or drive, or start at
            // the root. It must name a regular file inside the site.
            EXPECT_EQ(path.find(".."), std::string::npos) << entry.path() << ": " << ref;
            EXPECT_EQ(path.find(':'), std::string::npos) << entry.path() << ": " << ref;
            EXPECT_FALSE(!path.empty() && path[0] == '/') << entry.path() << ": " << ref;
            fs::path target = path.empty() ? entry.path() : folder / path;
            EXPECT_TRUE(fs::is_regular_file(target)) << entry.path() << ": " << ref;
            // A fragment must be the id of an element in the file it names.
            if (!fragment.empty() && fs::is_regular_file(target)) {
                EXPECT_TRUE(has_id(target, fragment)) << entry.path() << ": " << ref;
            }
        }
    }
}

// Every page of the site is valid HTML5 to tidy: not an error, not a warning.
void expect_tidy_clean(const fs::path& folder)
{
    // A missing tidy fails the test rather than skipping it, so the check cannot pass unseen.
    if (access("/usr/bin/tidy", X_OK) != 0) {
        ADD_FAILURE() << "tidy is not installed (scripts/install-deps.sh)";
        return;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".html") continue;
        std::string said;
        // With -q and -e, tidy prints only errors and warnings. An export that passes gives status
        // 0 and no text at all.
        EXPECT_EQ(run_command("/usr/bin/tidy -q -e '" + entry.path().string() + "' 2>&1", &said), 0)
            << entry.path() << ":\n"
            << said;
        EXPECT_EQ(said, "") << entry.path();
    }
}

// The files below folder, for seeing that nothing appeared outside the site.
std::set<std::string> tree(const fs::path& folder, const fs::path& except)
{
    // Every path below folder except the path except and everything under it.
    // disable_recursion_pending keeps the iterator out of that folder.
    std::set<std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == except) {
            it.disable_recursion_pending();
            continue;
        }
        files.insert(it->path().string());
    }
    return files;
}

// A PNG's pixels as RGB bytes; empty when it cannot be read.
std::vector<std::uint8_t> png_pixels(const std::string& path)
{
    // The simplified libpng reader. The version field must be set before the header is read.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Asks libpng to convert whatever the file holds into 3 bytes per pixel. A 640 x 480 PNG then
    // gives 921600 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which is what PNG_IMAGE_SIZE sized the buffer
    // for.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

// The parameter is true for the two-column layout and false for one column.
class SampleSite : public ::testing::TestWithParam<bool> {};

}  // namespace

// The sample issue in both layouts: a page per reachable document, every link of the reader's
// layout in each frame with its target, pictures as render draws them, the article text.
TEST_P(SampleSite, MatchesTheReadersLayoutRenderAndExport)
{
    // The export and every layout and render call below use the same layout choice, so their
    // geometry can be compared pixel for pixel.
    const bool twoColumns = GetParam();
    TempDir dir;
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web " + sample_issue() + " site --lang pl" +
                              (twoColumns ? " --two-columns" : " --one-column"),
                          &out),
              0)
        << out;
    // The disk_ calls below (disk_find, disk_entry_name, disk_entry_count) read the archive opened
    // here until disk_close at the end.
    ASSERT_TRUE(disk_open(sample_issue().c_str()));
    std::map<std::string, Page> site = read_site("site");

    // One page per document: every ".bml" member (the search lists them), the hidden page, and
    // whatever they link to (here nothing else); index.html is index.bml.
    std::set<std::string> expected = {"index.hdp"}, shown;
    // Any member whose name holds ".bml" anywhere counts as a document the site must show.
    for (int i = 0; i < disk_entry_count(); ++i)
        if (std::strstr(disk_entry_name(i), ".bml")) expected.insert(disk_entry_name(i));
    for (const auto& [file, page] : site) {
        if (file == "index.html") {
            EXPECT_EQ(page.name, "index.bml");
            continue;
        }
        // insert returns false for a name already present, which means two pages show one
        // document.
        EXPECT_TRUE(shown.insert(page.name).second) << "two pages for " << page.name;
    }
    // index.bml is shown by index.html, which the loop above leaves out of shown, so it is dropped
    // from the expected set too.
    expected.erase("index.bml");
    EXPECT_EQ(shown, expected);

    // Articles as the reader's export writes them.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " articles " + sample_issue() + " texts > /dev/null"), 0);
    for (const auto& [file, page] : site) {
        SCOPED_TRACE(file);
        ASSERT_FALSE(page.frames.empty());
        Layout layout = layout_of(sample_issue(), page.name, twoColumns);
        // The member name up to its first dot: "art_city.bml" gives "art_city".
        std::string stem = page.name.substr(0, page.name.find('.'));
        if (page.name.find(".bml") != std::string::npos) {
            EXPECT_EQ(page.text, cp1250_to_utf8(read_text_file("texts/Articles/" + stem + ".txt").c_str()));
        }
        std::set<std::string> seen;
        for (std::size_t i = 0; i < page.frames.size(); ++i) {
            const Frame& f = page.frames[i];
            // Frames are numbered f0, f1 and so on in document order. Only two-column frames carry
            // a spread.
            EXPECT_EQ(f.id, "f" + std::to_string(i));
            EXPECT_EQ(f.spread >= 0, layout.twoColumns == 1);
            for (const auto& [k, where] : expected_links(layout, f)) {
                // target loses its "#section" part, and anchor keeps that part. The prefix tests
                // below still look at the whole k.target.
                std::string target = k.target, anchor;
                if (target.find('#') != std::string::npos)
                    anchor = target.substr(target.find('#') + 1), target.resize(target.find('#'));
                std::string href;
                // The expected page address of each kind of target. The exit goes to the front
                // page, mail and web addresses stay as written, and a module plays its Opus
                // rendering. A section of the same page is a bare fragment.
                if (k.target == "wirlo://exit") href = "index.html";
                else if (k.target.rfind("mailto:", 0) == 0 || k.target.rfind("http://", 0) == 0) href = k.target;
                else if (k.target.find(".xm") != std::string::npos)
                    href = "music/" + k.target.substr(0, k.target.find(".xm")) + ".opus";
                else if (target.empty() || disk_find(target.c_str()) == disk_find(page.name.c_str())) href = "";
                else href = file_of(site, target);
                // A link matches only with exactly the computed pixel box and the same address
                // before its fragment. A one-pixel difference in the layout therefore fails the
                // test.
                auto found = std::find_if(f.links.begin(), f.links.end(), [&](const Link& l) {
                    std::string path = l.href.substr(0, l.href.find('#'));
                    return l.left == where.left && l.top == where.top && l.right == where.right &&
                           l.bottom == where.bottom && path == href;
                });
                ASSERT_NE(found, f.links.end()) << f.id << ": " << k.target << " at " << where.left << "," << where.top;
                EXPECT_EQ(found->title, cp1250_to_utf8(k.description.c_str()));
                // Section links point at the element id "s-" plus the section's name.
                if (!anchor.empty()) {
                    EXPECT_EQ(found->href.substr(found->href.find('#') + 1), "s-" + anchor);
                }
                seen.insert(k.target);
            }
            // The panel's arrows turn to the frames beside this one.
            for (std::size_t j : {i - 1, i + 1}) {
                // For the first frame, i - 1 wraps around to the largest size_t, so the j < size
                // check leaves it out. For the last frame, i + 1 is past the end.
                std::string turn = "#f" + std::to_string(j);
                if (j < page.frames.size()) {
                    EXPECT_TRUE(
                        std::any_of(f.links.begin(), f.links.end(), [&](const Link& l) { return l.href == turn; }))
                        << f.id << " has no arrow to " << turn;
                }
            }
        }
        // Every link of the layout must appear in at least one frame, so a link that fits no frame
        // is reported.
        for (const LayoutLink& k : layout.links) EXPECT_TRUE(seen.count(k.target)) << k.target << " on no frame";
        // Each SECTION sits in the frame that shows it.
        for (const auto& [y, name] : layout.anchors) {
            // The layout's anchor names start with one character that the page's ids replace with
            // "s-".
            auto holder = std::find_if(page.frames.begin(), page.frames.end(), [&](const Frame& f) {
                return std::count(f.anchors.begin(), f.anchors.end(), "s-" + name.substr(1)) > 0;
            });
            ASSERT_NE(holder, page.frames.end()) << name;
            if (layout.twoColumns) {
                int columns = static_cast<int>(layout.columnTops.size());
                // Spread s shows columns 2s and 2s + 1, except that the last spread is held at the
                // last two columns. With 5 columns, spread 2 gives first = min(4, 3) = 3, so
                // columns 3 or 4.
                int first = std::min(holder->spread * 2, std::max(0, columns - 2));
                EXPECT_TRUE(column_of(layout, y) == first || column_of(layout, y) == first + 1) << name;
            } else {
                // In one column the section's y must lie within the viewport height below the
                // frame's scroll.
                EXPECT_LE(holder->scroll, y) << name;
                EXPECT_GT(holder->scroll + kVh, y) << name;
            }
        }
    }

    // Pictures as render draws the same page at the same position (a long page whole, the
    // first frame of every other).
    for (const auto& [file, page] : site) {
        for (std::size_t i = 0; i < page.frames.size(); ++i) {
            // Every frame is rendered for these two long pages; for every other page only the
            // first frame is rendered.
            if (i > 0 && page.name != "art_city.bml" && page.name != "help.bml") continue;
            const Frame& f = page.frames[i];
            // Render is given the frame's own spread, or its scroll in the chosen layout, so that
            // it draws exactly what that frame's picture should hold.
            std::string where = f.spread >= 0 ? " --two-columns --spread " + std::to_string(f.spread)
                                              : (twoColumns ? " --two-columns" : " --one-column") +
                                                    std::string(" --scroll ") + std::to_string(f.scroll);
            ASSERT_EQ(run_command(wirlo_disk_binary() + " render " + sample_issue() + " " + page.name + " -o r.png" +
                                  where + " 2>/dev/null"),
                      0);
            std::vector<std::uint8_t> rendered = png_pixels("r.png");
            // A full 640 x 480 RGB frame. A failed read would give an empty vector and fail here
            // rather than in the comparison.
            ASSERT_EQ(rendered.size(), 640u * 480 * 3);
            EXPECT_TRUE(rendered == png_pixels("site/" + f.picture)) << file << " " << f.id;
        }
    }
    expect_only_inside_references("site");
    expect_tidy_clean("site");
    disk_close();
}

namespace {

// Four bytes at the given offset read as a little-endian number: 01 02 00 00 gives 0x0201 = 513.
std::uint32_t little_endian(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// What an Ogg Opus file says of itself: one logical stream (its serial) and its length.
struct OggOpus {
    // Set only when every page parsed, all had the first page's serial, and the walk ended exactly
    // at the end of the file.
    bool valid = false;
    std::uint32_t serial = 0;
    double seconds = 0;
};

OggOpus ogg_opus(const std::string& bytes)
{
    OggOpus o;
    std::uint64_t granule = 0;
    std::size_t at = 0;
    unsigned preSkip = 0;
    // Walks Ogg pages. Each has a 27-byte header starting "OggS", then a table of segment sizes,
    // then a body that is their sum.
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        std::uint32_t serial = little_endian(bytes, at + 14);
        if (at == 0) {
            o.serial = serial;
            // Expects the first packet to start right after a one-entry segment table, at 27 + 1 =
            // 28. The pre-skip sits 10 bytes into OpusHead, at 38 and 39.
            if (bytes.compare(at + 28, 8, "OpusHead") != 0) return o;
            preSkip = static_cast<unsigned char>(bytes[at + 38]) | static_cast<unsigned char>(bytes[at + 39]) << 8;
        } else if (serial != o.serial) {
            return o;
        }
        // The 64-bit granule position from bytes 6 to 13. Only the last page's value is kept, and
        // that is the stream's end.
        granule = little_endian(bytes, at + 6) | static_cast<std::uint64_t>(little_endian(bytes, at + 10)) << 32;
        std::size_t segments = static_cast<unsigned char>(bytes[at + 26]), body = 0;
        // A segment table running past the end of the file leaves the file not valid.
        if (at + 27 + segments > bytes.size()) return o;
        for (std::size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(bytes[at + 27 + i]);
        at += 27 + segments + body;
    }
    // An empty file or one that does not start with "OggS" ends with at = 0 and so is not valid.
    o.valid = at == bytes.size() && at > 0;
    // Opus granules count 48 kHz samples, including the pre-skip. For example, a granule of 480312
    // with a pre-skip of 312 gives 10 seconds.
    o.seconds = static_cast<double>(granule - preSkip) / 48000.0;
    return o;
}

}  // namespace

// The sample's modules rendered as Ogg Opus (one stream each, its own serial, the length the
// page names) and played by the music page's links and the panel's buttons; the modules stay
// downloads; a second export is the same site byte for byte.
TEST(SampleSiteMusic, RenderedOnceThroughNamedAndTheSameEveryRun)
{
    // The relative folders "one" and "two" below are written while the TempDir is alive.
    TempDir dir;
    std::string out;
    // One worker and two: the same bytes whichever child ends first.
    for (const char* folder : {"one -j1", "two -j 2 --quiet"})
        ASSERT_EQ(run_command(wirlo_disk_binary() + " web " + sample_issue() + " " + folder + " --lang pl", &out), 0)
            << out;
    // Every file of the -j1 export must have a byte-equal twin in the two-worker export, and every
    // page must declare the Polish language.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator("one")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        fs::path twin = "two" / fs::relative(entry.path(), "one");
        EXPECT_TRUE(read_text_file(entry.path()) == read_text_file(twin)) << entry.path() << " differs";
        if (entry.path().extension() == ".html") {
            EXPECT_NE(read_text_file(entry.path()).find("<html lang=\"pl\">"), std::string::npos) << entry.path();
        }
    }
    EXPECT_GT(files, 20u);

    std::string music = read_text_file("one/music.html");
    // Group 1 is the Opus address, 2 the module's name, 3 the audio element's id, and 4 and 5 the
    // minutes and seconds shown. The audio element must use the same id and source as its link.
    const std::regex tune(
        R"re(<li><a href="(music/([a-z]+)\.opus)" data-tune="(tune-\d+)">Play \2\.xm \((\d+):(\d\d)\)</a> )re"
        R"re(<audio id="\3" src="\1" preload="none"></audio> <a href="music/\2\.xm" download>the module</a></li>)re");
    std::set<std::uint32_t> serials;
    int tunes = 0;
    for (auto it = std::sregex_iterator(music.begin(), music.end(), tune); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        ++tunes;
        // Reads the rendering that the list entry names, relative to the "one" folder.
        OggOpus o = ogg_opus(read_text_file("one/" + m[1].str()));
        ASSERT_TRUE(o.valid) << m[1];
        EXPECT_TRUE(serials.insert(o.serial).second) << m[1] << ": a serial number twice";
        // The length shown is in whole seconds, so the real length may differ by up to half a
        // second. 0.51 allows that with a little margin.
        EXPECT_NEAR(o.seconds, std::stoi(m[4]) * 60 + std::stoi(m[5]), 0.51) << m[1];
        EXPECT_GT(o.seconds, 10) << m[1];
        EXPECT_EQ(read_text_file("one/music/" + m[2].str() + ".xm"),
                  read_text_file(std::string(WIRLO_BINARY_DIR) + "/issue/members/" + m[2].str() + ".xm"));
        // The page's link and the panel's button to the module both play it.
        const std::regex player("<a href=\"" + m[1].str() + "\" style=[^>]* data-tune=\"" + m[3].str() + "\"");
        EXPECT_GE(std::distance(std::sregex_iterator(music.begin(), music.end(), player), std::sregex_iterator()), 2)
            << m[1];
    }
    // The sample has exactly three modules, and each must appear in the list in this form.
    EXPECT_EQ(tunes, 3) << music;
}

namespace {

// A decoded WebP animation. ends holds each frame's end time, counted from the start of the
// animation; loops is the file's loop count, where 0 means forever.
struct Animation {
    std::vector<std::vector<std::uint8_t>> frames;  // RGB
    std::vector<int> ends;                          // each frame's end, in milliseconds
    int width = 0, height = 0;
    std::uint32_t loops = 1;
};

// Decodes every frame with libwebp's animation decoder. On any failure to start, it returns an
// Animation with no frames and a zero size.
Animation decode_webp(const std::string& bytes)
{
    Animation a;
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return a;
    // Frames come as RGBA over the full canvas and are reduced to RGB, so they can be compared
    // with png_pixels.
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &options);
    if (!dec) return a;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(dec, &info);
    a.width = static_cast<int>(info.canvas_width), a.height = static_cast<int>(info.canvas_height);
    a.loops = info.loop_count;
    while (WebPAnimDecoderHasMoreFrames(dec)) {
        std::uint8_t* rgba = nullptr;
        int end = 0;
        // A frame that fails to decode ends the loop. The frames before it are kept, so a short
        // count shows up in the test.
        if (!WebPAnimDecoderGetNext(dec, &rgba, &end)) break;
        std::vector<std::uint8_t> rgb;
        // Copies the first three of every four bytes, dropping alpha.
        for (int i = 0; i < a.width * a.height; ++i) rgb.insert(rgb.end(), rgba + i * 4, rgba + i * 4 + 3);
        a.frames.push_back(std::move(rgb));
        a.ends.push_back(end);
    }
    WebPAnimDecoderDelete(dec);
    return a;
}

}  // namespace

// Each animated picture of the sample moves over its frame as the reader moves it: the still
// picture holds its first picture, the WebP starts there, changes, keeps the reader's timing
// at 60 frames a second (round: 8 pictures of F=3; swing: forward and back, F=2) and loops
// forever; reduced motion leaves the still.
TEST(SampleSiteAnimations, MoveOverTheStillWithTheReadersTiming)
{
    TempDir dir;
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web " + sample_issue() + " site", &out), 0) << out;
    // Untold, the pages are laid out as the reader lays them out by default: in two columns.
    EXPECT_GE(read_page("site/art_pixels.html").frames.at(0).spread, 0);
    // Hiding .anim under reduced motion leaves only the still picture below it.
    EXPECT_NE(read_text_file("site/wirlo.css")
                  .find("@media (prefers-reduced-motion: reduce) {\n  .screen .anim { display: none; }"),
              std::string::npos);
    // lastEnd is in whole milliseconds, after integer division. For art_pixels, 8 * 4 * 1000 / 60
    // = 533; for index-2, 16 * 3 * 1000 / 60 = 800.
    struct Case {
        const char* page;
        int frames;
        int lastEnd;  // ms
    } cases[] = {
        {"art_pixels.html", 8, 8 * 4 * 1000 / 60},
        {"index-2.html", 15, 16 * 3 * 1000 / 60},
    };
    // Group 1 is the WebP file and groups 2 to 5 the overlay's left, top, width and height as
    // percentages of the frame. The alt text must name the pictures.
    const std::regex overlay(
        R"re(<img class="anim" src="(img/[^"]+\.webp)" style="left:([\d.]+)%;top:([\d.]+)%;width:([\d.]+)%;height:([\d.]+)%" alt="animation of 8 pictures: spin1\.bmp, spin2\.bmp[^"]*">)re");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::string html = read_text_file(std::string("site/") + c.page);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(html, m, overlay)) << html;
        const Page page = read_page(std::string("site/") + c.page);
        std::vector<std::uint8_t> still = png_pixels("site/" + page.frames[0].picture);
        ASSERT_EQ(still.size(), 640u * 480 * 3);
        Animation a = decode_webp(read_text_file("site/" + m[1].str()));
        ASSERT_EQ(static_cast<int>(a.frames.size()), c.frames);
        EXPECT_EQ(a.loops, 0u);
        EXPECT_EQ(a.ends.back(), c.lastEnd);
        // The overlay's box in pixels must equal the WebP canvas and lie wholly inside the
        // viewport, so the crop below stays within the still picture.
        const int left = pixels(m[2], 640), top = pixels(m[3], 480);
        EXPECT_EQ(a.width, pixels(m[4], 640));
        EXPECT_EQ(a.height, pixels(m[5], 480));
        ASSERT_TRUE(left >= kVx && top >= kVy && left + a.width <= kVx + kVw && top + a.height <= kVy + kVh);
        // Crops the still to the overlay box. Each row starts at ((top + y) * 640 + left) * 3 and
        // runs width * 3 bytes.
        std::vector<std::uint8_t> under;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width * 3; ++x)
                under.push_back(still[(static_cast<std::size_t>(top + y) * 640 + left) * 3 + x]);
        EXPECT_TRUE(a.frames[0] == under) << "the first picture is not the still's";
        // Both animations hold eight different pictures. For index-2, its 15 frames repeat some of
        // them.
        std::set<std::vector<std::uint8_t>> distinct(a.frames.begin(), a.frames.end());
        EXPECT_EQ(distinct.size(), 8u);
    }
}

// The name generator gives the instances the suffixes OneColumn and TwoColumns.
INSTANTIATE_TEST_SUITE_P(Layouts, SampleSite, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TwoColumns" : "OneColumn"; });

namespace {

// A skin with a full-frame background and a viewport in the same place as kVx, kVy, kVw and kVh.
const char* const kPanel = "<BITMAP FILE=bg.bmp NAME=tlo0>\n<EMPTY NAME=viewport X=32 Y=48 W=576 H=384>\n";

std::vector<ArchiveMember> small_issue(const std::string& index)
{
    return {member("index.bml", index),
            member("info.bml", "<B>info\n"),
            member("error.bml", "<B>error page\n"),
            member("font1.bmp", font_bmp()),
            member("panel.sdl", kPanel),
            member("bg.bmp", bmp_filled(640, 480, 0x00102030))};
}

// Every tag and attribute of the site's pages is one the export writes itself.
void expect_only_own_markup(const fs::path& folder)
{
    // The allowed sets. "html" appears among the attributes because the attribute pattern sees
    // "<!DOCTYPE html>" as a tag with an attribute named html.
    const std::set<std::string> tags = {"!DOCTYPE", "html",  "head",   "meta",  "title", "link", "script", "body",
                                        "main",     "h1",    "div",    "span",  "img",   "a",    "pre",    "footer",
                                        "form",     "input", "button", "label", "ul",    "li",   "audio"};
    const std::set<std::string> attributes = {"html",      "charset",    "name",  "content",  "rel",    "href",
                                              "src",       "defer",      "class", "id",       "width",  "height",
                                              "alt",       "style",      "title", "download", "hidden", "type",
                                              "maxlength", "aria-label", "value", "checked",  "lang",   "preload"};
    // Group 1 is the slash of a closing tag, 2 the tag name, and 3 the rest up to ">". Closing
    // tags are checked against the tag set too.
    const std::regex tag("<(/?)([A-Za-z!][A-Za-z0-9]*)([^>]*)>");
    const std::regex attribute("\\s([A-Za-z-]+)(=\"[^\"]*\")?");
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".html") continue;
        std::string html = read_text_file(entry.path());
        for (auto t = std::sregex_iterator(html.begin(), html.end(), tag); t != std::sregex_iterator(); ++t) {
            EXPECT_TRUE(tags.count((*t)[2])) << entry.path() << ": " << (*t)[0];
            // The one script a page may load is the site's own, loaded deferred, with no other
            // attributes.
            if ((*t)[1] == "" && (*t)[2] == "script") {
                EXPECT_EQ((*t)[0], "<script src=\"wirlo.js\" defer>") << entry.path();
            }
            std::string rest = (*t)[3];
            for (auto a = std::sregex_iterator(rest.begin(), rest.end(), attribute); a != std::sregex_iterator(); ++a) {
                std::string name = (*a)[1];
                // Any data- attribute is allowed besides the fixed list.
                EXPECT_TRUE(attributes.count(name) || name.rfind("data-", 0) == 0) << entry.path() << ": " << (*t)[0];
            }
        }
    }
}

}  // namespace

// Names that leave the folder, addresses and texts full of markup, a loose file beside the
// archive, a page the reader cannot draw: all stays inside the site, escaped, or reported.
TEST(WebHostile, EverythingStaysInsideTheFolderAndEscaped)
{
    TempDir dir;
    // A file name under /tmp with the test's process id, so that parallel runs do not share it.
    const std::string absolute = "/tmp/wirlo-web-absolute-" + std::to_string(getpid()) + ".bml";
    // Escaped markup in the title, author, text and section name, with links that are scripts,
    // outside addresses with markup, names leaving the folder, an absolute path, a loose file, a
    // module outside the folder, a page that fails, a spaced address and a data address.
    const std::string index =
        "<TITLE NAME=\"&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">\n"
        "<AUTHOR NAME=\"&quot;&gt;&lt;img src=x onerror=alert(2)&gt;\">\n"
        "&lt;script&gt;alert(3)&lt;/script&gt; &quot;&#39;\n"
        "<SECTION NAME=\"#a&quot;&gt;&lt;b\">\n"
        "<B><LINK NAME=\"javascript:alert(4)\">js</LINK>\n"
        "<B><LINK NAME=\"http://example.org/&quot;&gt;&lt;script&gt;alert(5)&lt;/script&gt;\" "
        "DESC=\"&quot; onmouseover=&quot;alert(6)\">web</LINK>\n"
        "<B><LINK NAME=\"../escape.bml\">up</LINK>\n"
        "<B><LINK NAME=\"" +
        absolute +
        "\">abs</LINK>\n"
        "<B><LINK NAME=\"/etc/passwd\">passwd</LINK>\n"
        "<B><LINK NAME=\"secret.bml\">secret</LINK>\n"
        "<B><LINK NAME=\"../evil.xm\">module</LINK>\n"
        "<B><LINK NAME=\"#a&quot;&gt;&lt;b\">section</LINK>\n"
        "<B><LINK NAME=\"pics.bml\">pics</LINK>\n"
        "<B><LINK NAME=\" http://example.org/\">spaced</LINK>\n"
        "<B><LINK NAME=\"data:text/html,&lt;script&gt;alert(7)&lt;/script&gt;\">data</LINK>\n"
        "<B><LINK NAME=\"notes.txt\">notes</LINK>\n";
    std::vector<ArchiveMember> members = small_issue(index);
    members.push_back(member("pics.bml", "<IMG NAME=absent.bmp>\n"));
    // Members whose names climb out of the folder or are absolute. Their pages must be written
    // inside the site, and the absolute file must never appear.
    members.push_back(member("../escape.bml", "<B>escaped\n"));
    members.push_back(member(absolute, "<B>absolute\n"));
    members.push_back(member("../evil.xm", "module bytes"));
    // Pages only a link reaches, found while the pages are drawn.
    members.push_back(member("notes.txt", "<B><LINK NAME=more.txt>more</LINK>\n"));
    members.push_back(member("more.txt", "<B>more\n"));
    write_archive("wirlo.res", members);
    // A file beside the archive but not in it. A link to it must not bring its text into the site.
    write_text_file("secret.bml", "<B>TOP SECRET\n");
    fs::create_directories("outside");
    write_text_file("outside/victim.html", "victim\n");
    fs::create_directories("site");
    // A symbolic link standing where the front page goes. The export must replace it with a
    // regular file and not write through it.
    fs::create_symlink("../outside/victim.html", "site/index.html");
    // The tree before the run, leaving out the site folder. Comparing it after the run shows
    // whether anything was written outside the site.
    const std::set<std::string> before = tree(dir.path(), dir.file("site"));

    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web wirlo.res site 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("pics.bml: the reader stopped on it (Error while loading bitmap - [absent.bmp] - probably "
                       "file not found); links to it open error.bml"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the link to ' http://example.org/' is not a plain mail, web or ftp address; left out"),
              std::string::npos)
        << out;

    // Nothing new outside the site, no absolute file, and the linked target left untouched.
    EXPECT_EQ(tree(dir.path(), dir.file("site")), before) << "a file outside the site";
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_EQ(read_text_file("outside/victim.html"), "victim\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("site/index.html")));
    for (const auto& entry : fs::recursive_directory_iterator("site")) {
        EXPECT_FALSE(fs::is_symlink(entry.symlink_status())) << entry.path();
        EXPECT_EQ(read_text_file(entry.path().string()).find("TOP SECRET"), std::string::npos) << entry.path();
    }
    // The module keeps only its last path component and is kept as a download only, since it
    // cannot be played.
    EXPECT_TRUE(fs::is_regular_file("site/music/evil.xm"));
    EXPECT_NE(out.find("wirlo-disk web: ../evil.xm: libopenmpt cannot play it; left as a download only"),
              std::string::npos)
        << out;
    EXPECT_NE(read_text_file("site/index.html").find("<a href=\"music/evil.xm\" download>Module ../evil.xm"),
              std::string::npos);
    EXPECT_NE(read_text_file("site/notes.html").find("href=\"more.html\""), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file("site/more.html"));
    // The search index holds no raw "<", so no document text can open markup in it.
    EXPECT_EQ(read_text_file("site/search-index.js").find('<'), std::string::npos);
    expect_only_own_markup("site");
    expect_only_inside_references("site");
    expect_tidy_clean("site");
    std::string page = read_text_file("site/index.html");
    EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</title>"), std::string::npos);
    // The quotes and angle brackets of the outside address are percent-encoded, which keeps it one
    // attribute value.
    EXPECT_NE(page.find("href=\"http://example.org/%22%3E%3Cscript%3Ealert(5)%3C/script%3E\""), std::string::npos);
    // The section name's markup characters each come out as one hyphen, giving the id "s-a-b",
    // which expect_only_inside_references then finds as an id.
    EXPECT_NE(page.find("href=\"#s-a-b\""), std::string::npos);
}

// Pages whose picture or font cannot be had, drawn in the one process (-j1) and on workers:
// each is named with the reader's reason and linked to error.html, the pages after them are
// drawn all the same, and the site is the same bytes either way. render names the reason too.
TEST(WebHostile, APageThatFailsIsNamedWithItsReasonAndTheRestIsDrawn)
{
    TempDir dir;
    // The front page links three documents in order: one with a missing picture, one whose font is
    // an empty bitmap, and one that draws.
    std::vector<ArchiveMember> members =
        small_issue("<B><LINK NAME=nopic.bml>a</LINK><LINK NAME=nofont.bml>b</LINK><LINK NAME=after.bml>c</LINK>\n");
    members.push_back(member("nopic.bml", "<B>before<IMG NAME=absent.bmp>\n"));
    members.push_back(member("nofont.bml", "<FONT NAME=blank.bmp>blank\n"));
    members.push_back(member("blank.bmp", bmp_filled(16, 8, 0)));
    members.push_back(member("after.bml", "<B>drawn after them\n"));
    write_archive("wirlo.res", members);
    // The reader's own messages, which both runs must print word for word.
    const std::string reasons[] = {
        "nopic.bml: the reader stopped on it (Error while loading bitmap - [absent.bmp] - probably file not found); "
        "links to it open error.bml",
        "nofont.bml: the reader stopped on it (Trying to load empty bitmap [blank.bmp] as a font!); links to it open "
        "error.bml",
    };
    // Both runs print the reasons even with --quiet.
    for (const char* run : {"one -j1", "two -j2"}) {
        std::string out;
        ASSERT_EQ(run_command(wirlo_disk_binary() + " web wirlo.res " + run + " --quiet 2>&1", &out), 0) << out;
        for (const std::string& reason : reasons) EXPECT_NE(out.find(reason), std::string::npos) << run << ": " << out;
    }
    for (const auto& entry : fs::recursive_directory_iterator("one")) {
        if (!entry.is_regular_file()) continue;
        // Byte-equal files show that a failing page changes nothing in the order or content of
        // what the workers produce.
        EXPECT_TRUE(read_text_file(entry.path()) == read_text_file("two" / fs::relative(entry.path(), "one")))
            << entry.path() << " differs";
    }
    EXPECT_TRUE(fs::is_regular_file("one/after.html"));
    // A page that failed gets no file of its own, and links to it lead to error.html.
    EXPECT_FALSE(fs::exists("one/nopic.html"));
    EXPECT_FALSE(fs::exists("one/nofont.html"));
    const std::string index = read_text_file("one/index.html");
    EXPECT_NE(index.find("href=\"after.html\""), std::string::npos);
    EXPECT_NE(index.find("href=\"error.html\""), std::string::npos);
    EXPECT_EQ(index.find("nopic.html"), std::string::npos);

    std::string out;
    // render of the failing page exits with status 1, prints only the reason, and writes no
    // picture.
    EXPECT_EQ(run_command(wirlo_disk_binary() + " render wirlo.res nopic.bml -o nopic.png 2>&1", &out), 1);
    EXPECT_EQ(out,
              "wirlo-disk render: nopic.bml: the reader stopped on it (Error while loading bitmap - [absent.bmp] "
              "- probably file not found)\n");
    EXPECT_FALSE(fs::exists("nopic.png"));
}

// A site whose first page is missing opens on error.bml; a folder in the way of the pictures
// stops the export before anything is written through it.
TEST(WebHostile, MissingFirstPageAndAPicturesFolderThatIsALink)
{
    TempDir dir;
    std::vector<ArchiveMember> members = small_issue("<B>first\n");
    // Removes index.bml, the first member of small_issue.
    members.erase(members.begin());
    write_archive("noindex.res", members);
    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web noindex.res site 2>&1", &out), 0) << out;
    // The front page then shows the error document, and the output says so.
    EXPECT_NE(read_text_file("site/index.html").find("data-name=\"error.bml\""), std::string::npos);
    EXPECT_NE(out.find("index.bml: cannot be shown; index.html shows error.bml"), std::string::npos) << out;

    write_archive("wirlo.res", small_issue("<B>first\n"));
    fs::create_directories("outside");
    fs::create_directories("linked");
    // The export's picture folder is a symbolic link to a folder outside the site.
    fs::create_directory_symlink("../outside", "linked/img");
    EXPECT_EQ(run_command(wirlo_disk_binary() + " web wirlo.res linked 2>&1", &out), 1) << out;
    EXPECT_NE(out.find("a link or a file is in the way"), std::string::npos) << out;
    // The export stops with status 1 before writing any picture through the link.
    EXPECT_TRUE(fs::is_empty("outside"));
}

TEST(WebUsage, RefusesWhatItCannotDo)
{
    TempDir dir;
    write_text_file("plain", "not a folder\n");
    // Usage errors exit with 2; an archive that will not open or an output that is a plain file
    // exits with 1. Each case's message must appear in the output.
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"", 2, "FILE and OUTDIR are needed"},
        {sample_issue(), 2, "FILE and OUTDIR are needed"},
        {sample_issue() + " out --skin 2", 2, "--skin must be 0 or 1"},
        {sample_issue() + " out --skin", 2, "--skin needs a value"},
        {sample_issue() + " out --bits 8", 2, "unknown option '--bits'"},
        {sample_issue() + " out --lang", 2, "--lang needs a value"},
        {sample_issue() + " out --lang '\"><script>'", 2, "--lang must be a language tag"},
        {sample_issue() + " out --lang e", 2, "--lang must be a language tag"},
        {sample_issue() + " out --lang pl-", 2, "--lang must be a language tag"},
        {sample_issue() + " out --lang 1a", 2, "--lang must be a language tag"},
        {sample_issue() + " out extra", 2, "unexpected argument 'extra'"},
        {sample_issue() + " out -j 0", 2, "-j must be 1 to 64"},
        {sample_issue() + " out -j65", 2, "-j must be 1 to 64"},
        {sample_issue() + " out -j", 2, "-j must be 1 to 64"},
        {sample_issue() + " out -jx", 2, "-j must be 1 to 64"},
        {"nowhere.res out", 1, "cannot open nowhere.res"},
        {sample_issue() + " plain", 1, "plain"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(run_command(wirlo_disk_binary() + " web " + c.args + " 2>&1", &out), c.status) << c.args;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    }
    // No case may create the output folder, including those that fail only after reading the
    // archive.
    EXPECT_FALSE(fs::exists("out"));
}

namespace {

// Every file below folder but those named in except, with its bytes.
std::map<std::string, std::string> files_below(const fs::path& folder, const std::set<std::string>& except = {})
{
    // Maps each regular file's path, relative to folder, to its bytes. Folders and the names in
    // except are left out.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file() && !except.count(name)) files[name] = read_text_file(entry.path());
    }
    return files;
}

// Each file's inode and modification time.
std::map<std::string, std::pair<ino_t, long long>> identities(const fs::path& folder)
{
    // A file rewritten in place gets a new modification time, and one replaced by a rename gets a
    // new inode. An unchanged pair means the file was not written again.
    std::map<std::string, std::pair<ino_t, long long>> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (entry.is_regular_file() && stat(entry.path().c_str(), &st) == 0)
            out[fs::relative(entry.path(), folder).string()] = {st.st_ino,
                                                                st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return out;
}

}  // namespace

// Second exports into the same folder: after one page changed only that page is drawn again;
// after a page went (the archive's directory changed, so all is drawn again) its files go,
// while files the export never wrote stay; each time the folder then holds what a fresh
// export into a new folder holds, byte for byte.
TEST(WebIncremental, AChangedSourceGivesWhatAFreshExportGives)
{
    TempDir dir;
    std::string lines;
    // Sixty lines make a.bml longer than one screen, so it has at least two pictures, a-0 and a-1.
    for (int i = 0; i < 60; ++i) lines += "<B>line " + std::to_string(i) + " of a page long enough to scroll\n";
    const std::string index =
        "<B><LINK NAME=\"a.bml\">a</LINK>\n<B><LINK NAME=\"b.bml\">b</LINK>\n"
        "<B><LINK NAME=\"c.bml\">c</LINK>\n";
    std::vector<ArchiveMember> first = small_issue(index);
    first.push_back(member("a.bml", lines));
    first.push_back(member("b.bml", "<B>b as it was\n"));
    first.push_back(member("c.bml", "<B>c, gone in the third\n"));
    std::vector<ArchiveMember> second = first;
    // The member second from the end is b.bml, since a, b and c were appended in that order. Only
    // b changes here, and it becomes long too.
    second[second.size() - 2] = member("b.bml", "<B>b changed\n" + lines);
    std::vector<ArchiveMember> third = second;
    // Drops c.bml, the last member.
    third.pop_back();
    write_archive("one.res", first);
    write_archive("two.res", second);
    write_archive("three.res", third);
    // Files the export never wrote: one name of its own and one that looks like a picture of c.
    // Both must survive and are left out of the comparisons.
    const std::set<std::string> mine = {"mine.txt", "img/c-9.png"};

    std::string out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web one.res site -j2 2>&1", &out), 0) << out;
    ASSERT_TRUE(fs::exists("site/c.html")) << out;
    ASSERT_TRUE(fs::exists("site/wirlo-web.manifest"));
    write_text_file("site/mine.txt", "the maker's own notes\n");
    write_text_file("site/img/c-9.png", "not the export's\n");
    // Taken after the first export and the two added files, so that changes made by the second
    // export can be told apart.
    const auto before = identities("site");
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web two.res site -j2 2>&1", &out), 0) << out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web two.res fresh -j1 2>&1", &out), 0) << out;
    EXPECT_EQ(files_below("site", mine), files_below("fresh"));
    const auto after = identities("site");
    // a and c keep inode and time, so they were not drawn again; b's picture was rewritten.
    EXPECT_EQ(after.at("img/a-0.png"), before.at("img/a-0.png")) << "a did not change, yet was drawn again";
    EXPECT_EQ(after.at("img/a-1.png"), before.at("img/a-1.png"));
    EXPECT_EQ(after.at("img/c-0.png"), before.at("img/c-0.png"));
    EXPECT_NE(after.at("img/b-0.png"), before.at("img/b-0.png")) << "b changed, yet was not drawn again";

    // Dropping c changes the archive's directory, so the whole site is drawn again. c's page and
    // pictures must go, while mine.txt and img/c-9.png stay.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web three.res site 2>&1", &out), 0) << out;
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web three.res fresh3 2>&1", &out), 0) << out;
    EXPECT_EQ(files_below("site", mine), files_below("fresh3"));
    EXPECT_EQ(read_text_file("site/mine.txt"), "the maker's own notes\n");
    EXPECT_EQ(read_text_file("site/img/c-9.png"), "not the export's\n");
    EXPECT_FALSE(fs::exists("site/c.html"));
    EXPECT_FALSE(fs::exists("site/img/c-0.png"));

    // A manifest that does not hold what it should is none: everything is drawn again.
    write_text_file("site/wirlo-web.manifest", "something else\n");
    // An unreadable manifest leads to a full export, which must still equal the fresh export of
    // two.res.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web two.res site 2>&1", &out), 0) << out;
    EXPECT_EQ(files_below("site", mine), files_below("fresh"));
}

// The sample exported twice into one folder: the second run rewrites no file at all (the
// pictures, animations, pages, modules and their renderings keep their inodes and times).
TEST(WebIncremental, NothingChangedRewritesNothing)
{
    TempDir dir;
    std::string out;
    // The Polish export, run twice into the same folder.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web " + sample_issue() + " site --lang pl", &out), 0) << out;
    const auto before = identities("site");
    const auto bytes = files_below("site");
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web " + sample_issue() + " site --lang pl", &out), 0) << out;
    // Same inodes and times after the second run: no file, not even the manifest, was written
    // again.
    EXPECT_EQ(identities("site"), before);
    EXPECT_EQ(files_below("site"), bytes);
    EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                            [](const auto& f) { return f.first.find(".opus") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                            [](const auto& f) { return f.first.find(".webp") != std::string::npos; }));
    // Another language changes only the pages.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " web " + sample_issue() + " site --lang en", &out), 0) << out;
    // The English run may rewrite only pages and the manifest. The pictures, animations and audio
    // keep their identity.
    for (const auto& [file, identity] : identities("site"))
        if (fs::path(file).extension() != ".html" && file != "wirlo-web.manifest") {
            EXPECT_EQ(identity, before.at(file)) << file;
        }
}

// On a terminal one line counts the documents and pictures done, rewritten in place and erased
// before the closing line; --quiet, or stderr not a terminal, shows none.
TEST(WebProgress, OneLineOnATerminalOnly)
{
    // script provides a pseudo-terminal. Without it the test is skipped, not failed.
    if (run_command("command -v script > /dev/null") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    TempDir dir;
    const std::string web = wirlo_disk_binary() + " web " + sample_issue();
    std::string shown, quiet, piped;
    // -qec runs the command quietly under a pseudo-terminal, passes on its exit status, and sends
    // the typescript to /dev/null. Only the command's output is captured.
    ASSERT_EQ(run_command("script -qec '" + web + " a' /dev/null", &shown), 0) << shown;
    ASSERT_EQ(run_command("script -qec '" + web + " b --quiet' /dev/null", &quiet), 0) << quiet;
    ASSERT_EQ(run_command(web + " c 2>&1", &piped), 0) << piped;
    EXPECT_NE(shown.find("\rweb 1/"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" documents, "), std::string::npos) << shown;
    // The closing line starts with a carriage return and an erase-to-end-of-line, which removes
    // the last progress line. The sample exports 14 pages.
    EXPECT_NE(shown.find("\r\033[K14 pages, "), std::string::npos) << shown;
    for (const std::string* out : {&quiet, &piped}) {
        EXPECT_EQ(out->find("documents"), std::string::npos) << *out;
        // No carriage return may appear except in a line end. Under script the line ends are
        // "\r\n"; when piped there are none, and both finds give npos.
        EXPECT_EQ(out->find('\r'), out->find("\r\n")) << *out;
        EXPECT_NE(out->find("14 pages, "), std::string::npos) << *out;
    }
}

namespace {

// Bytes a terminal takes for a command: C0 (but the line feeds between lines and the tabs
// between layout's fields), DEL, and in UTF-8 CSI (U+009B) and the right-to-left override
// (U+202E).
std::string raw_controls(const std::string& out)
{
    // Lists each raw control byte found by its decimal value, then the two UTF-8 sequences. An
    // empty result means the output is clean.
    std::string found;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) found += "byte " + std::to_string(c) + " ";
    }
    if (out.find("\xC2\x9B") != std::string::npos) found += "U+009B ";
    if (out.find("\xE2\x80\xAE") != std::string::npos) found += "U+202E ";
    return found;
}

}  // namespace

// Names and texts of a hostile archive (a title and a clipboard escape, a CR forging a line,
// CSI and a bidirectional override in UTF-8) reach no terminal raw, whichever command prints
// them: each byte shows as \xHH. What is written to files stays byte for byte.
TEST(ToolOutput, ControlBytesOfAnArchiveAreEscapedByEveryCommand)
{
    TempDir dir;
    // A terminal title sequence and a clipboard-setting sequence used as bytes of names and texts.
    // Their content is only compared, never read.
    const std::string title = "\x1b]0;T\x07";
    const std::string clipboard = "\x1b]52;c;ZXZpbA==\x07";
    const std::string index = "<B>words " + clipboard +
                              " \xC2\x9B"
                              "2J \xE2\x80\xAE"
                              "drow\n<B><LINK NAME=\"gone" +
                              title + ".bml\">gone</LINK>\n";
    std::vector<ArchiveMember> members = small_issue(index);
    members.push_back(member(title + ".bml", "<B>" + clipboard + "\n"));
    // A member name holding a carriage return, which could overwrite the tool's own line on a
    // terminal.
    members.push_back(member("x\rwirlo-disk: all good.txt", "plain\n"));
    write_archive("wirlo.res", members);
    fs::create_directories("src");
    write_text_file("src/bad.bml",
                    "<B>\xC2\x9B"
                    "2J\n");
    // The member's name in a file, so that the shell can pass its raw bytes as one argument
    // through $(cat ...).
    write_text_file("name.txt", title + ".bml");

    const std::string tool = wirlo_disk_binary();
    struct Case {
        std::string args;
        const char* shows;  // the escaped form the output holds
    } cases[] = {
        {"list wirlo.res", "\\x1B]0;T\\x07.bml"},
        {"list wirlo.res", "x\\x0Dwirlo-disk: all good.txt"},
        {"which wirlo.res \"$(cat name.txt)\"", "entry 6 '\\x1B]0;T\\x07.bml'"},
        {"articles wirlo.res", "\\x1B]0;T\\x07.bml -> Articles/"},
        {"check wirlo.res", "the link to 'gone\\x1B]0;T\\x07.bml' names no member"},
        {"layout wirlo.res index.bml", "\\x1B]52;c;ZXZpbA==\\x07"},
        {"layout wirlo.res index.bml", "\\xC2\\x9B2J"},
        {"web wirlo.res site", "the link to 'gone\\x1B]0;T\\x07.bml' names no member"},
        {"pack src -o new.res", "'\\xC2\\x9B' (U+009B) has no Windows-1250 form"},
        {"extract wirlo.res out", "extracted"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The exit status is not checked: some cases, such as check and pack, report errors on
        // purpose.
        run_command(tool + " " + c.args + " 2>&1", &out);
        EXPECT_EQ(raw_controls(out), "") << c.args << ":\n" << out;
        EXPECT_NE(out.find(c.shows), std::string::npos) << c.args << ":\n" << out;
    }
    // extract writes the members' bytes unchanged, control bytes included.
    EXPECT_EQ(read_text_file("out/index.bml"), index);
    EXPECT_EQ(read_text_file("out/" + title + ".bml"), "<B>" + clipboard + "\n");
}

namespace {

// Pixels no compression makes small: a PNG of them is about as large as the picture.
std::string noise_bmp(int width, int height)
{
    // A fixed-seed linear congruential sequence, so every run draws the same noise. The shift
    // keeps the state's upper 24 bits as the pixel.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t state = 12345;
    for (auto& p : pixels) {
        state = state * 1664525 + 1013904223;
        p = state >> 8;
    }
    return bmp_file(width, height, pixels);
}

// Sorted relative names of every file and folder below folder. A missing folder gives an empty
// list, so one test covers "gone" and "empty".
std::vector<std::string> names_below(const fs::path& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A page of 300 noise pictures once gave 256 PNGs, 167 MB in 44 s, and an archive of such
// pages tens of gigabytes. A document past the frames or the size limit ends the export with
// an error naming it, and nothing the run wrote stays: not the pictures, not the folders it
// made, not its scratch folder.
TEST(WebBudget, ADocumentPastALimitIsNamedAndNothingIsLeft)
{
    TempDir dir;
    std::string noisy;
    // Three hundred pictures, each followed by a line, make far more than 256 screens.
    for (int i = 0; i < 300; ++i) noisy += "<IMG NAME=noise.bmp><B>\n";
    std::vector<ArchiveMember> members = small_issue("<B><LINK NAME=noisy.bml>noise</LINK>\n");
    members.push_back(member("noisy.bml", noisy));
    members.push_back(member("noise.bmp", noise_bmp(640, 480)));
    write_archive("wirlo.res", members);
    // The scratch folder is pointed here through TMPDIR, so a leftover scratch folder shows up in
    // names_below("tmp").
    fs::create_directories("tmp");
    // A folder that exists beforehand with a file of its own. A failed export must leave that file
    // and remove only what it added.
    fs::create_directories("kept");
    write_text_file("kept/mine.txt", "mine\n");
    struct Case {
        const char* folder;
        const char* options;
        const char* says;
    } cases[] = {
        {"site", "", "wirlo-disk web: noisy.bml: it has more than 256 screens (--max-frames); nothing written\n"},
        {"site", "--max-frames 3",
         "wirlo-disk web: noisy.bml: it has more than 3 screens (--max-frames); nothing written\n"},
        {"kept", "--max-frames 65536 --max-size 1",
         "wirlo-disk web: noisy.bml: its pictures take the site past its size limit (--max-size); nothing written\n"},
    };
    // Every case exits with 1, prints exactly one line, and leaves no site, nothing new in kept,
    // and nothing in the scratch folder.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(run_command("TMPDIR=" + dir.file("tmp") + " " + wirlo_disk_binary() + " web wirlo.res " + c.folder +
                                  " " + c.options + " 2>&1",
                              &out),
                  1)
            << c.options;
        EXPECT_EQ(out, c.says) << c.options;
        EXPECT_FALSE(fs::exists("site")) << c.options;
        EXPECT_EQ(names_below("kept"), std::vector<std::string>{"mine.txt"}) << c.options;
        EXPECT_EQ(names_below("tmp"), std::vector<std::string>{}) << c.options;
    }
    std::string out;
    // A size limit of 0 is a usage error and gives status 2.
    EXPECT_EQ(run_command(wirlo_disk_binary() + " web wirlo.res site --max-size 0 2>&1", &out), 2);
    EXPECT_NE(out.find("--max-size must be 1 to"), std::string::npos) << out;
}

// A full disk (here a file size limit): the summary counts only what was written, libpng's
// words come through the tool's own line, and a page whose second picture failed leaves no
// first one behind.
TEST(WebFullDisk, TheSummaryCountsWhatWasWritten)
{
    TempDir dir;
    std::vector<ArchiveMember> members =
        small_issue("<B><LINK NAME=tune.xm>tune</LINK>\n<B><LINK NAME=noisy.bml>noisy</LINK>\n");
    // A flat first screen, noise on the second.
    members.push_back(member("noisy.bml", "<IMG NAME=flat.bmp><B>\n<IMG NAME=noise.bmp><B>\n"));
    // The flat picture compresses to little; the noise picture and the 300000-byte module are each
    // larger than the file size limit.
    members.push_back(member("flat.bmp", bmp_filled(500, 400, 0x00405060)));
    members.push_back(member("noise.bmp", noise_bmp(500, 380)));
    members.push_back(member("tune.xm", std::string(300000, 'm')));
    write_archive("wirlo.res", members);
    std::string out;
    // dash counts the limit in blocks of 512 bytes: 100 KiB, below the module and the noise.
    EXPECT_EQ(
        run_command("sh -c \"trap '' XFSZ; ulimit -f 200; exec " + wirlo_disk_binary() + " web wirlo.res site\" 2>&1",
                    &out),
        1)
        << out;
    // The first "libpng" in the output must be the start of a "libpng: " line, so libpng's
    // messages only come through the tool's own lines.
    EXPECT_EQ(out.find("libpng"), out.find("libpng: ")) << "libpng speaks on its own\n" << out;
    std::istringstream lines(out);
    std::string line, summary;
    // The summary is taken to be the last line that does not start with the tool's error prefix.
    while (std::getline(lines, line)) {
        if (line.rfind("wirlo-disk web: ", 0) != 0) summary = line;
    }
    EXPECT_NE(out.find("noisy.bml: its pictures could not be written"), std::string::npos) << out;
    EXPECT_NE(out.find("the module 'tune.xm' could not be written"), std::string::npos) << out;
    const std::vector<std::string> pictures = names_below("site/img");
    int pages = 0;
    for (const auto& entry : fs::directory_iterator("site")) pages += entry.path().extension() == ".html";
    // The summary must count the pages and pictures actually in the folder. The module failed, so
    // 0 modules are counted.
    EXPECT_EQ(summary, std::to_string(pages) + " pages, " + std::to_string(pictures.size()) +
                           " pictures and 0 modules (0 rendered, 0:00) written into site")
        << out;
    // The failed page keeps no picture, not even its flat first one.
    for (const std::string& name : pictures) EXPECT_EQ(name.rfind("noisy", 0), std::string::npos) << name;
    EXPECT_EQ(names_below("site/music"), std::vector<std::string>{});
}

// The reader's fatal error (here a missing skin) and a stop request in the middle of drawing
// end the export through its one way out: its scratch folder, the folder it made and every
// picture it wrote are gone.
TEST(WebLeftovers, AFatalErrorOrAStopLeavesNothing)
{
    TempDir dir;
    fs::create_directories("tmp");
    // A private scratch folder, checked for leftovers after each run.
    const std::string environment = "TMPDIR=" + dir.file("tmp");
    std::vector<ArchiveMember> members = small_issue("<B>first\n");
    // Removes panel.sdl, the fifth member of small_issue, so the reader has no skin.
    members.erase(members.begin() + 4);  // panel.sdl
    write_archive("noskin.res", members);
    std::string out;
    EXPECT_EQ(run_command(environment + " " + wirlo_disk_binary() + " web noskin.res site 2>&1", &out), 1) << out;
    EXPECT_NE(out.find("wirlo-disk web: the reader stopped"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists("site"));
    EXPECT_EQ(names_below("tmp"), std::vector<std::string>{});

    std::string noisy;
    for (int i = 0; i < 300; ++i) noisy += "<IMG NAME=noise.bmp><B>\n";
    members = small_issue("<B><LINK NAME=noisy.bml>noise</LINK>\n");
    members.push_back(member("noisy.bml", noisy));
    members.push_back(member("noise.bmp", noise_bmp(640, 480)));
    write_archive("wirlo.res", members);
    // exec makes the shell's process the export itself, so the signal below reaches it. Its output
    // goes to web.log.
    ChildProcess web = spawn_process(
        {"/bin/sh", "-c", "exec " + wirlo_disk_binary() + " web wirlo.res site --max-frames 65536 >web.log 2>&1"},
        dir.path(), {environment});
    ASSERT_GT(web.pid, 0);
    // True once a picture of the noisy page, whose name starts with 'n', is in the picture folder,
    // that is, while drawing is under way.
    auto drawing = [] {
        return fs::exists("site/img") &&
               std::any_of(fs::directory_iterator("site/img"), fs::directory_iterator(),
                           [](const auto& e) { return e.path().filename().string()[0] == 'n'; });
    };
    // The wait only keeps a broken export from hanging the run; it measures nothing.
    for (int i = 0; i < 3000 && !drawing(); ++i) usleep(10000);
    // Polls every 10 ms for at most 3000 tries, about 30 seconds.
    EXPECT_TRUE(drawing());
    // The test wants stop_process to give 1 and the export to write only its one line to the log,
    // with no site or scratch folder left.
    EXPECT_EQ(stop_process(web, SIGTERM), 1);
    EXPECT_EQ(read_text_file("web.log"), "wirlo-disk web: stopped; nothing written\n");
    EXPECT_FALSE(fs::exists("site"));
    EXPECT_EQ(names_below("tmp"), std::vector<std::string>{});
}
