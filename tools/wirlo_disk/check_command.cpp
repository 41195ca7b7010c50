// check_command.cpp -- wirlo-disk check: what the reader would do wrong with an issue
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "images/jpeg.h"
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
    "      member); exit 1 when an error is found. Errors: a member without a name, a\n"
    "      link to a document that is no member, a picture, animation frame or font no\n"
    "      member provides, a member shadowed by an earlier one, a text member without a\n"
    "      final line feed, a member the reader asks for by name missing. Warnings: a\n"
    "      page that cannot be shown in two columns and why, a section link without its\n"
    "      SECTION, a picture wider than its column (drawn clipped to it), a BMP or JPEG\n"
    "      the reader refuses (over 4096 x 4096 pixels, cut short), a text member\n"
    "      written in UTF-8 (pack converts it).\n"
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

struct Check {
    int errors = 0;
    int warnings = 0;
    Progress* progress = nullptr;
    std::map<std::string, bool> pictureOk;  // by name: loads as the reader loads it
};

Check check;

// line 0: a finding about a member that is no text (a picture, a missing member).
void report(const std::string& name, int line, bool error, const std::string& message)
{
    if (check.progress) check.progress->clear();
    const std::string where = line > 0 ? name + ":" + std::to_string(line) : name;
    std::printf("%s\n", terminal_text(where + ": " + (error ? "error" : "warning") + ": " + message).c_str());
    if (error) ++check.errors;
    else ++check.warnings;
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

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// What a JPEG's frame header says.
struct JpegFrame {
    int components = 0;  // 0 when no frame header is found
    int width = 0;
    int height = 0;
};

JpegFrame jpeg_frame(const std::vector<std::uint8_t>& b)
{
    JpegFrame frame;
    std::size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) return frame;
        std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        std::size_t length = (b[i + 2] << 8) | b[i + 3];
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            frame.height = (b[i + 5] << 8) | b[i + 6];
            frame.width = (b[i + 7] << 8) | b[i + 8];
            frame.components = b[i + 9];
            return frame;
        }
        i += 2 + length;
    }
    return frame;
}

// The reason a picture of this size is refused, or "" when its size is taken.
std::string size_refusal(std::int64_t width, std::int64_t height)
{
    if (image_size_allowed(width, height)) return "";
    return std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the reader takes (sides up to " + std::to_string(kImageMaxSide) + ", at most " +
           std::to_string(kImageMaxPixels) + " pixels)";
}

// libjpeg's error exit ends the process, as it does in the reader: the decoder runs in a child.
bool jpeg_decodes(const char* name)
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) return true;
    if (child == 0) {
        Image* image = load_jpeg(name);
        _exit(image ? 0 : 3);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the reader's loader takes the member; the reasons it refuses or misreads one are
// reported once per picture.
bool check_picture(int index)
{
    std::string name = disk_entry_name(index);
    auto known = check.pictureOk.find(name);
    if (known != check.pictureOk.end()) return known->second;
    std::vector<std::uint8_t> bytes(disk_entry_size(index));
    disk_read_entry(index, bytes.data());
    bool ok = true;
    if (name.find(".jpg") != std::string::npos) {
        JpegFrame frame = jpeg_frame(bytes);
        int components = frame.components;
        std::string tooLarge = frame.components ? size_refusal(frame.width, frame.height) : "";
        if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
            report(name, 0, false, "not a JPEG file: the reader cannot decode it and ends");
            ok = false;
        } else if (!tooLarge.empty()) {
            report(name, 0, false, "the reader refuses this picture: " + tooLarge);
            ok = false;
        } else if (!jpeg_decodes(name.c_str())) {
            report(name, 0, false, "libjpeg cannot decode it: the reader ends when it loads the picture");
            ok = false;
        } else if (components != 3) {
            report(
                name, 0, false,
                std::to_string(components) + " colour components: the reader reads three a pixel and shows it garbled");
        }
    } else {
        Image* image = load_image(name.c_str());
        if (!image) {
            std::string why = "not a BMP";
            if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M' && le32(bytes, 10) != 54)
                why = "pixel data at offset " + std::to_string(le32(bytes, 10)) +
                      ", not 54 (a colour table or a longer header)";
            else if (bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M')
                why = size_refusal(static_cast<std::int32_t>(le32(bytes, 18)),
                                   static_cast<std::int32_t>(le32(bytes, 22)));
            if (why.empty()) why = "not a 24-bit picture, or its rows are missing";
            report(name, 0, false, "the reader refuses this picture: " + why);
            ok = false;
        } else {
            image_free(image);
            if (bytes.size() >= 30) {
                int bits = bytes[28] | (bytes[29] << 8);
                std::int32_t height = static_cast<std::int32_t>(le32(bytes, 22));
                if (bits != 24)
                    report(name, 0, false,
                           std::to_string(bits) + " bits per pixel: the reader reads every BMP as 24-bit");
                else if (height < 0) report(name, 0, false, "rows stored top-down: the reader shows it upside down");
            }
        }
    }
    check.pictureOk[name] = ok;
    return ok;
}

// A picture, animation frame or font the reader loads by this name: present and loadable.
bool needed_picture(const std::string& owner, int line, const std::string& name, const char* what)
{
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
        if (found == i && name.find(".bml") != std::string::npos && ends_with_nocase(name, ".bml"))
            pages->push_back(name);
        if (found == i && (ends_with_nocase(name, ".bmp") || ends_with_nocase(name, ".jpg"))) pictures->push_back(name);
    }
    for (const char* name : kRequiredMembers)
        if (!is_member(name)) report(name, 0, true, "missing: the reader asks for it by name");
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
        if (keyword == "BITMAP" || keyword == "PROGRESSBAR" ||
            (keyword == "BUTTON" && !(file && !std::strcmp(file, "none")))) {
            if (file) ok = needed_picture(skin, line, file, "the picture") && ok;
        } else if (keyword == "CURSORNORMAL" || keyword == "CURSORLINK" || keyword == "CURSORHIDE") {
            for (const std::string& frame : split_commas(file))
                ok = needed_picture(skin, line, frame, "the cursor frame") && ok;
        } else if (keyword == "STARTCOVER" || keyword == "ENDCOVER") {
            if (file) needed_picture(skin, line, file, "the cover");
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
        if (target == kExitTarget || nav_is_external(target.c_str()) ||
            contains_any(target, kModuleExtensions, std::size(kModuleExtensions)))
            continue;
        std::size_t hash = target.find('#');
        std::string document = target.substr(0, hash);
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
    check.progress = &progress;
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
            if (facts[page].resourcesOk) lay_out_page(page, d);
            progress.step(++done, page.c_str());
        }
    }
    check.progress = nullptr;
    progress.clear();
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %d error%s, %d warning%s\n", argv[0], check.errors, check.errors == 1 ? "" : "s",
                 check.warnings, check.warnings == 1 ? "" : "s");
    return check.errors ? 1 : 0;
}
