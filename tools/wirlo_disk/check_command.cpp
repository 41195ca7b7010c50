// check_command.cpp -- wirlo-disk check: what the reader would do wrong with an issue
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/document.h"
#include "commands.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "images/image.h"
#include "markup/bml.h"
#include "navigation/nav.h"
#include "progress.h"
#include "reader_session.h"
#include "sprites/sprite.h"
#include "terminal_text.h"
#include "vdisk/disk.h"

const char* const kCheckHelp =
    "report what the reader would do wrong with the issue, one line each as\n"
    "      NAME:LINE: error|warning: message (NAME: alone for a picture or a missing\n"
    "      member), sorted by name and line; exit 1 when an error is found. Errors: a\n"
    "      member without a name, a link to a document that is no member, a picture,\n"
    "      animation frame or font no member provides, a member shadowed by an earlier\n"
    "      one, a text member without a final line feed, a member the reader asks for\n"
    "      by name missing. Warnings: a page that cannot be shown in two columns and\n"
    "      why, a page whose text leaves less than 8 pixels between two columns side\n"
    "      by side (its words run into the next column's: give it margins), a section\n"
    "      link without its SECTION, a picture wider than its column (drawn clipped to\n"
    "      it), a BMP or JPEG the reader refuses (over 4096 x 4096 pixels, cut short),\n"
    "      a text member written in UTF-8 (pack converts it), a member no page, skin or\n"
    "      music list names (unused; pages and .txt notes are never unused).\n"
    "      Pages are laid out with the skin panel.sdl (panel1.sdl when that cannot load).";

namespace {

// The names the reader opens by name whatever the pages say.
const char* const kRequiredMembers[] = {"index.bml",   "info.bml",   "error.bml", "font1.bmp",
                                        "dosfont.bmp", "plazma.jpg", "panel.sdl", "panel1.sdl"};
const char* const kSkins[] = {"panel.sdl", "panel1.sdl"};
const char* const kModuleExtensions[] = {".mo3", ".xm"};
constexpr const char* kExitTarget = "wirlo://exit";

// The source line of each item of a parsed text member.
using ItemLines = std::map<const Item*, int>;

struct Finding {
    std::string name;
    int line;  // 0: about the member as a whole
    bool error;
    std::string message;
};

struct Check {
    std::vector<Finding> findings;  // printed at the end, sorted by member and line
    int errors = 0;
    int warnings = 0;
    std::map<std::string, bool> pictureOk;  // by name: loads as the reader loads it
    std::set<int> used;                     // the entries a page, a skin or the reader asks for
};

Check check;

// line 0: a finding about a member that is no text (a picture, a missing member).
void report(const std::string& name, int line, bool error, const std::string& message)
{
    check.findings.push_back(Finding{name, line, error, message});
    if (error) ++check.errors;
    else ++check.warnings;
}

// By member name, then line; findings of one place keep the order they were found in.
void print_findings()
{
    std::stable_sort(check.findings.begin(), check.findings.end(), [](const Finding& a, const Finding& b) {
        return a.name != b.name ? a.name < b.name : a.line < b.line;
    });
    for (const Finding& f : check.findings) {
        const std::string where = f.line > 0 ? f.name + ":" + std::to_string(f.line) : f.name;
        std::printf("%s\n", terminal_text(where + ": " + (f.error ? "error" : "warning") + ": " + f.message).c_str());
    }
}

bool ends_with_nocase(const std::string& s, const char* tail)
{
    std::size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

bool contains_any(const std::string& s, const char* const* words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (s.find(words[i]) != std::string::npos) return true;
    return false;
}

// Parses the member name as the reader does, noting the line of each item; null when it
// cannot be read.
Document* parse_with_lines(const std::string& name, ItemLines* lines)
{
    Document* doc = doc_create(name.c_str());
    std::vector<int> numbers;
    if (!doc || !bml_parse_lines(doc, &numbers)) {
        doc_destroy(doc);
        return nullptr;
    }
    std::size_t i = 0;
    for (const Item* item = doc->firstItem; item && i < numbers.size(); item = item->next)
        (*lines)[item] = numbers[i++];
    return doc;
}

// The line an item came from; 1 for one the layout made itself.
int line_of(const ItemLines& lines, const Item* item)
{
    auto found = lines.find(item);
    return found == lines.end() ? 1 : found->second;
}

bool is_member(const std::string& name)
{
    return !name.empty() && disk_find(name.c_str()) >= 0;
}

// The entry the reader opens for name is used by someone.
void use(const std::string& name)
{
    if (name.empty()) return;
    int index = disk_find(name.c_str());
    if (index >= 0) check.used.insert(index);
}

std::vector<std::string> split_commas(const char* list)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = list; p && *p; ++p) {
        if (*p == ',') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty() || !parts.empty()) parts.push_back(part);
    return parts;
}

const char* attribute(const Item* item, const char* name)
{
    for (const Attribute* a = item_attributes(item); a; a = a->next)
        if (a->name && !std::strcmp(a->name, name)) return a->value;
    return nullptr;
}

// The reason a picture of this size is refused.
std::string size_refusal(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the reader takes (sides up to " + std::to_string(kImageMaxSide) + ", at most " +
           std::to_string(kImageMaxPixels) + " pixels)";
}

// What the reader's loader says about a picture it refuses, for check's report.
std::string refusal(const std::string& name, const ImageLoad& load)
{
    const bool jpeg = name.find(".jpg") != std::string::npos;
    switch (load.failure) {
    case ImageFailure::TooLarge:
        return "the reader refuses this picture: " + size_refusal(load.width, load.height);
    case ImageFailure::NotAPicture:
        if (jpeg) return "not a JPEG file: the reader cannot decode it and ends";
        break;
    case ImageFailure::Damaged:
        return "libjpeg cannot decode it: the reader ends when it loads the picture";
    default:
        break;
    }
    return "the reader refuses this picture: " + load.reason;
}

// Whether the reader's loader takes the member; the reason it refuses one is reported once
// per picture, in the loader's own words.
bool check_picture(int index)
{
    std::string name = disk_entry_name(index);
    auto known = check.pictureOk.find(name);
    if (known != check.pictureOk.end()) return known->second;
    ImageLoad load = load_image_checked(name.c_str());
    const bool ok = load.image != nullptr;
    if (ok) image_free(load.image);
    else report(name, 0, false, refusal(name, load));
    check.pictureOk[name] = ok;
    return ok;
}

// A picture, animation frame or font the reader loads by this name: present and loadable.
bool needed_picture(const std::string& owner, int line, const std::string& name, const char* what)
{
    use(name);
    int index = disk_find(name.c_str());
    if (index < 0) {
        report(owner, line, true, std::string(what) + " '" + name + "' is no member of the archive");
        return false;
    }
    return check_picture(index);
}

void check_members(std::vector<std::string>* pages, std::vector<std::string>* pictures)
{
    for (int i = 0; i < disk_entry_count(); ++i) {
        std::string name = disk_entry_name(i);
        // No lookup can open it: the reader never asks for an empty name.
        if (name.empty()) {
            report("entry " + std::to_string(i), 0, true, "a member has no name");
            continue;
        }
        int found = disk_find(name.c_str());
        const bool text = is_text_file_member(name);
        if (found != i)
            report(name, text ? 1 : 0, true,
                   std::string("shadowed: the reader opens the earlier member '") + disk_entry_name(found) +
                       "' for this name");
        if (text) {
            std::vector<std::uint8_t> bytes(disk_entry_size(i));
            disk_read_entry(i, bytes.data());
            const bool parsed =
                ends_with_nocase(name, ".bml") || ends_with_nocase(name, ".sdl") || ends_with_nocase(name, ".hdp");
            if (parsed && (bytes.empty() || bytes.back() != '\n'))
                report(name, 1 + static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')), true,
                       "does not end with a line feed: the reader never reads the last byte of a member");
            int line = 0;
            if (utf8_has_non_ascii(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &line))
                report(name, line, false, "looks like UTF-8; pack it with wirlo-disk pack to convert");
        }
        // The hidden page is a page too: the search dialog opens it.
        if (found == i && (ends_with_nocase(name, ".bml") || ends_with_nocase(name, ".hdp"))) pages->push_back(name);
        if (found == i && (ends_with_nocase(name, ".bmp") || ends_with_nocase(name, ".jpg"))) pictures->push_back(name);
    }
    for (const char* name : kRequiredMembers) {
        if (!is_member(name)) report(name, 0, true, "missing: the reader asks for it by name");
        use(name);
    }
}

// Pages are read through the search dialog and exported as articles whether linked or not, and
// a .txt is a note the maker keeps with the issue; anything else nothing asks for only makes the
// archive larger (a picture replaced, a tune no longer played, a source file).
void check_unused()
{
    for (int i = 0; i < disk_entry_count(); ++i) {
        std::string name = disk_entry_name(i);
        if (name.empty() || disk_find(name.c_str()) != i || check.used.count(i)) continue;
        if (ends_with_nocase(name, ".bml") || ends_with_nocase(name, ".hdp") || ends_with_nocase(name, ".txt"))
            continue;
        report(name, 0, false, "unused: no page, skin or music list names it");
    }
}

// The skin's pictures, fonts and covers; true when every one of them loads.
bool check_skin(const char* skin)
{
    if (!is_member(skin)) return false;
    ItemLines lines;
    Document* doc = parse_with_lines(skin, &lines);
    if (!doc) return false;
    bool ok = true;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        const int line = line_of(lines, item);
        std::string keyword = item->text;
        const char* file = attribute(item, "FILE");
        // A music button's tune.
        if (const char* music = attribute(item, "MUSIC")) use(music);
        if (keyword == "BITMAP" || keyword == "PROGRESSBAR" ||
            (keyword == "BUTTON" && !(file && !std::strcmp(file, "none")))) {
            if (file) ok = needed_picture(skin, line, file, "the picture") && ok;
        } else if (keyword == "CURSORNORMAL" || keyword == "CURSORLINK" || keyword == "CURSORHIDE") {
            for (const std::string& frame : split_commas(file))
                ok = needed_picture(skin, line, frame, "the cursor frame") && ok;
        } else if (keyword == "STARTCOVER" || keyword == "ENDCOVER") {
            if (file) needed_picture(skin, line, file, "the cover");
        } else if (keyword == "STARTMUSIC") {
            if (file) use(file);
        } else if (keyword == "LINKBGND") {
            if (file) ok = needed_picture(skin, line, file, "the link background") && ok;
        } else if (keyword == "TITLEFONT") {
            const char* font = attribute(item, "NAME");
            if (font) ok = needed_picture(skin, line, font, "the title font") && ok;
        }
    }
    doc_destroy(doc);
    return ok;
}

struct PageLink {
    std::string target;
    int line;
};

struct PageFacts {
    std::set<std::string> sections;
    std::vector<PageLink> links;
    bool resourcesOk = true;
};

PageFacts read_page(const std::string& name)
{
    PageFacts facts;
    ItemLines lines;
    Document* doc = parse_with_lines(name, &lines);
    if (!doc) return facts;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind != kItemTag || item->state == kTagClosing) continue;
        const char* value = attribute(item, "NAME");
        if (!value) continue;
        const int line = line_of(lines, item);
        if (item->tag == TAG_SECTION) {
            facts.sections.insert(value);
        } else if (item->tag == TAG_LINK) {
            facts.links.push_back(PageLink{value, line});
        } else if (item->tag == TAG_IMG) {
            facts.resourcesOk = needed_picture(name, line, value, "the picture") && facts.resourcesOk;
        } else if (item->tag == TAG_ANIM) {
            for (const std::string& frame : split_commas(value))
                facts.resourcesOk = needed_picture(name, line, frame, "the animation frame") && facts.resourcesOk;
        } else if (item->tag == TAG_FONT && std::strstr(value, ".bmp")) {
            facts.resourcesOk = needed_picture(name, line, value, "the font") && facts.resourcesOk;
        }
    }
    doc_destroy(doc);
    return facts;
}

void check_links(const std::string& page, const PageFacts& facts, const std::map<std::string, PageFacts>& all)
{
    for (const auto& [target, line] : facts.links) {
        if (target == kExitTarget || nav_is_external(target.c_str())) continue;
        if (contains_any(target, kModuleExtensions, std::size(kModuleExtensions))) {
            use(target);
            continue;
        }
        std::size_t hash = target.find('#');
        std::string document = target.substr(0, hash);
        use(document);
        if (!document.empty() && !is_member(document)) {
            report(page, line, true, "the link to '" + target + "' names no member: the reader shows error.bml");
            continue;
        }
        if (hash == std::string::npos) continue;
        // The reader opens the first member whose name begins with the one asked for.
        std::string opened = document.empty() ? page : disk_entry_name(disk_find(document.c_str()));
        auto facts_of = all.find(opened);
        std::string anchor = target.substr(hash);
        if (facts_of != all.end() && !facts_of->second.sections.count(anchor))
            report(page, line, false,
                   "the link to '" + target + "' has no SECTION NAME=\"" + anchor + "\" in " + opened);
    }
}

// The layout narrows a picture to its column; the picture itself keeps its width.
int picture_width(const Item* item)
{
    const Sprite* picture = item_picture(item);
    return picture ? picture->width : item->width;
}

// Why the reader keeps a page in one column, from what the layout left behind, and the item
// that says so (null when none does).
std::string why_one_column(const Document* doc, const Item** at)
{
    int half = doc->viewWidth >> 1;
    *at = nullptr;
    for (const Item* item = doc->firstItem; item; item = item->next)
        if (item->kind == kItemTag && item->tag == TAG_NP) {
            *at = item;
            return "it has an NP tag";
        }
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (picture_width(item) <= half || item->state == kItemStateFiller) continue;
        *at = item;
        if (item->kind == kItemText)
            return "the text \"" + std::string(item->text) + "\" is " + std::to_string(item->width) +
                   " pixels wide, a column " + std::to_string(half);
        if (item->kind == kItemTag && (item->tag == TAG_IMG || item->tag == TAG_ANIM)) {
            const char* name = attribute(item, "NAME");
            return std::string("the picture ") + (name ? name : "") + " is " + std::to_string(picture_width(item)) +
                   " pixels wide, a column " + std::to_string(half);
        }
        *at = nullptr;
    }
    if (doc->stay == 1) {
        for (const Item* item = doc->firstItem; item; item = item->next) {
            const char* stay = item->kind == kItemTag && item->tag == TAG_PAGE ? attribute(item, "STAY") : nullptr;
            if (stay && !std::strcmp(stay, "1")) *at = item;
        }
        return "a PAGE region with STAY=1 keeps it in one column";
    }
    for (const Item* item = doc->firstItem; item; item = item->next)
        if (item->kind == kItemTag && item->tag == TAG_DOTS) {
            *at = item;
            return "a DOTS line does not fit in a column";
        }
    return "it has more lines or columns than the reader's tables hold";
}

// Less room than this between the text of two columns side by side and their words read as one.
constexpr int kMinGutter = 8;

// Turning a page moves the columns by one, so any column may stand left of any other: the
// room between them is what the rightmost text leaves at a column's right edge plus what the
// leftmost leaves at its left edge.
void check_gutter(const std::string& name, const Document* doc, const ItemLines& lines)
{
    const int half = doc->viewWidth >> 1;
    const Item* leftmost = nullptr;
    const Item* rightmost = nullptr;
    std::int64_t left = INT64_MAX, right = INT64_MIN;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind != kItemText || item->stay || item->width <= 0) continue;
        // The filler of an empty line draws nothing.
        if (item->state == kItemStateFiller && item->text[0] == '_') continue;
        if (item->x < left) {
            left = item->x;
            leftmost = item;
        }
        if (std::int64_t{item->x} + item->width > right) {
            right = std::int64_t{item->x} + item->width;
            rightmost = item;
        }
    }
    if (!rightmost || (half - right) + left >= kMinGutter) return;
    const Item* at = half - right <= left ? rightmost : leftmost;
    report(name, line_of(lines, at), false,
           "in two columns its text runs from x " + std::to_string(left) + " to " + std::to_string(right) + " of a " +
               std::to_string(half) +
               "-pixel column, so the words of two columns side by side run together; give "
               "the page margins, e.g. <PAGE START=3 END=97> before its text");
}

void lay_out_page(const std::string& name, const Display* d)
{
    ItemLines lines;
    Document* doc = parse_with_lines(name, &lines);
    if (!doc) return;
    doc_lay_out_view(doc, d->viewportX, d->viewportY, d->viewportWidth, d->viewportHeight, 1);
    if (!doc->twoColumns) {
        const Item* at = nullptr;
        std::string why = why_one_column(doc, &at);
        report(name, line_of(lines, at), false, "cannot be shown in two columns: " + why);
    } else {
        check_gutter(name, doc, lines);
    }
    doc_lay_out_view(doc, d->viewportX, d->viewportY, d->viewportWidth, d->viewportHeight, 0);
    for (const Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind != kItemTag || (item->tag != TAG_IMG && item->tag != TAG_ANIM)) continue;
        // Cut by the layout: wider than its column, and drawn only within it.
        if (picture_width(item) > item->width) {
            const char* picture = attribute(item, "NAME");
            report(name, line_of(lines, item), false,
                   std::string("the picture ") + (picture ? picture : "") + " is " +
                       std::to_string(picture_width(item)) + " pixels wide, drawn clipped to its column (" +
                       std::to_string(item->width) + " pixels show)");
        }
    }
    doc_free(doc);
}

}  // namespace

int cmd_check(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: wirlo-disk check FILE\n");
        return 2;
    }
    check = Check{};
    ReaderSession session("wirlo-disk check");
    if (!session.open_archive(argv[0])) return 1;

    std::vector<std::string> pages, pictures;
    check_members(&pages, &pictures);
    Progress progress("checking", static_cast<int>(pictures.size() + 2 * pages.size()));
    int done = 0;
    for (const std::string& picture : pictures) {
        check_picture(disk_find(picture.c_str()));
        progress.step(++done, picture.c_str());
    }
    int usableSkin = -1;
    for (int skin = 1; skin >= 0; --skin)
        if (check_skin(kSkins[skin])) usableSkin = skin;

    std::map<std::string, PageFacts> facts;
    for (const std::string& page : pages) {
        facts[page] = read_page(page);
        progress.step(++done, page.c_str());
    }
    for (const std::string& page : pages) check_links(page, facts[page], facts);

    if (usableSkin < 0) {
        progress.clear();
        std::fprintf(stderr, "wirlo-disk check: no skin loads; pages were not laid out\n");
    } else {
        Display* d = session.open_display(32);
        auto info = facts.find("info.bml");
        session.load_skin_and_page_buffers(usableSkin, info != facts.end() && info->second.resourcesOk);
        for (const std::string& page : pages) {
            // The hidden page is shown as it comes, one column or two, and warns of neither.
            if (facts[page].resourcesOk && !ends_with_nocase(page, ".hdp")) lay_out_page(page, d);
            progress.step(++done, page.c_str());
        }
    }
    check_unused();
    progress.clear();
    print_findings();
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %d error%s, %d warning%s\n", argv[0], check.errors, check.errors == 1 ? "" : "s",
                 check.warnings, check.warnings == 1 ? "" : "s");
    return check.errors ? 1 : 0;
}
