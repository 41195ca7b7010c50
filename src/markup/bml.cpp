// bml.cpp -- the BML parser: characters, tokens, items, attributes and entities
#include "markup/bml.h"

#include <cstring>

#include "base/document.h"
#include "base/memory.h"
#include "base/text.h"
#include "vdisk/disk.h"

const char* const kBmlTagNames[kBmlTagCount] = {
    "FONT", "LINE",  "R",    "C",       "L",    "J",    "B",     "PRE",    "IMG",
    "ANIM", "COLOR", "LINK", "SECTION", "DOTS", "PAGE", "TITLE", "AUTHOR", "NP",
};

namespace {

constexpr int kModeText = 1;
constexpr int kModeTag = 2;

// Fresh for every parse: nothing (pre, tabs) carries over from one file to the next.
struct BmlParser {
    DiskStream* stream;
    Document* doc;
    int column;
    int tabPending;
    int tabCounter;
    int tabTarget;
    char token[kBmlTokenLimit + 1];
    int length;
    int endFlags;
    int tokenKind;
    int mode;
    int nextMode;
    int leadingSpace;
    int pre;
    bool inLink;  // after an opening LINK, before the closing one: items may belong to a link
    Item* lastText;
    int line;                     // source line of the next byte read
    int charLine;                 // source line of the character just delivered
    int tokenLine;                // source line of the token's first character
    std::vector<int>* itemLines;  // null unless the caller asked for them
};

// The next character with tabs expanded, CR as a space and LF as a space outside PRE.
char next_char(BmlParser& p)
{
    if (p.tabPending) {
        if (p.tabCounter++ == p.tabTarget) p.tabPending = 0;
        ++p.column;
        return ' ';
    }
    char c = static_cast<char>(ds_getc(p.stream));
    p.charLine = p.line;
    if (c == '\n') {
        p.column = 0;
        ++p.line;
    }
    if (c == '\t') {
        p.tabPending = 1;
        p.tabCounter = 1;
        p.tabTarget = 8 - (p.column % 8);
        c = ' ';
    }
    if (!p.pre && c == '\n') c = ' ';
    if (c == '\r') c = ' ';
    ++p.column;
    return c;
}

// Collects one token; 0 at the end of the data, whose token is dropped with it.
int next_token(BmlParser& p)
{
    p.endFlags = 0;
    p.mode = p.nextMode;
    p.tokenKind = p.mode == kModeTag ? kTagOpening : kItemText;
    p.length = 0;
    p.token[0] = 0;
    p.leadingSpace = 0;
    int atStart = 1;
    for (;;) {
        char c = next_char(p);
        // A member reports its end right after its last byte, so that byte is never used.
        if (ds_eof(p.stream)) return 0;
        if (atStart && c == ' ') {
            p.leadingSpace = 1;
            if (!p.pre) continue;
        }
        // The "/" is taken before atStart ends, so "</ b>" still skips the space after it.
        if (p.mode == kModeTag && p.length == 0 && c == '/') {
            p.tokenKind = kTagClosing;
            continue;
        }
        if (c != ' ') atStart = 0;
        int ends = 1;
        if (c == ' ' && p.mode == kModeText && !p.pre) {
            p.endFlags |= 2;
            p.nextMode = kModeText;
        } else if (c == '<') {
            p.endFlags = 0;
            p.nextMode = kModeTag;
        } else if (c == '>') {
            p.endFlags = 0;
            p.nextMode = kModeText;
        } else if (c == '\n') {
            p.endFlags = 3;
            p.nextMode = p.mode;
        } else {
            ends = 0;
        }
        if (ends) return 1;
        if (p.length == 0) p.tokenLine = p.charLine;
        p.token[p.length++] = c;
        p.token[p.length] = 0;
        if (p.length == kBmlTokenLimit) {
            p.nextMode = p.mode;
            return 1;
        }
    }
}

void upper_case(char* s)
{
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

// The five entities, in this order: "&amp;" first, so an escaped entity decodes twice.
void decode_entities(char* s)
{
    if (index_of_char(s, '&') < 0) return;
    replace_all(s, "&amp;", '&');
    replace_all(s, "&nbsp;", '_');
    replace_all(s, "&lt;", '<');
    replace_all(s, "&gt;", '>');
    replace_all(s, "&quot;", '"');
}

void read_attributes(Document* doc, Item* item, const char* rest)
{
    for (;;) {
        int s = skip_spaces(rest);
        if (s < 0) return;
        rest += s;
        // An attribute without "=" ends the list, with everything after it.
        int eq = index_of_char(rest, '=');
        if (eq < 0) return;
        // Spaces before the "=" stay part of the name, as the reader always had it.
        const char* v = rest + eq + 1;
        std::size_t n = 0;
        const char* after;
        bool unterminated = false;
        if (*v == '"') {
            ++v;
            int close = index_of_char(v, '"');
            // An unterminated quote leaves the value null and ends the list.
            unterminated = close < 0;
            if (!unterminated) n = static_cast<std::size_t>(close);
            after = unterminated ? nullptr : v + close + 1;
        } else {
            int space = index_of_char(v, ' ');
            n = space < 0 ? std::strlen(v) : static_cast<std::size_t>(space);
            after = space < 0 ? nullptr : v + space + 1;
        }
        Attribute* a = item_add_attribute(doc, item, rest, static_cast<std::size_t>(eq), unterminated ? nullptr : v, n);
        if (!a) return;
        upper_case(a->name);
        if (a->value) decode_entities(a->value);
        if (!after) return;
        rest = after;
    }
}

void make_item(BmlParser& p)
{
    if (p.length == 0) return;
    if (p.lastText && p.leadingSpace) p.lastText->spaceAfter = true;
    const std::uint8_t link = p.inLink ? kItemPartLink : 0;
    if (p.tokenKind == kItemText) {
        // A run is its head and text alone, unless it may belong to a link.
        Item* item = doc_add_item(p.doc, link, p.token, static_cast<std::size_t>(p.length));
        if (!item) return;
        if (p.itemLines) p.itemLines->push_back(p.tokenLine);
        item->kind = kItemText;
        decode_entities(item->text);
        item->breakAfter = (p.endFlags & 1) != 0;
        item->spaceAfter = (p.endFlags & 2) != 0;
        p.lastText = item;
        return;
    }
    int space = index_of_char(p.token, ' ');
    std::size_t nameLength = space < 0 ? static_cast<std::size_t>(p.length) : static_cast<std::size_t>(space);
    Item* item = doc_add_item(p.doc, kItemPartTag | link, p.token, nameLength);
    if (!item) return;
    if (p.itemLines) p.itemLines->push_back(p.tokenLine);
    item->kind = kItemTag;
    item->state = static_cast<std::uint8_t>(p.tokenKind);
    upper_case(item->text);
    item->tag = static_cast<std::uint8_t>(bml_tag_index(item->text));
    if (space >= 0) read_attributes(p.doc, item, p.token + space);
    // PRE and LINK both switch preformatted reading, so a closing LINK also ends a PRE.
    if (!std::strcmp(item->text, "PRE") || !std::strcmp(item->text, "LINK")) p.pre = item->state == kTagOpening ? 1 : 0;
    if (item->tag == TAG_LINK) p.inLink = item->state == kTagOpening;
}

}  // namespace

int bml_tag_index(const char* upperName)
{
    if (!upperName) return TAG_UNKNOWN;
    for (int i = 0; i < kBmlTagCount; ++i)
        if (!std::strcmp(kBmlTagNames[i], upperName)) return i;
    return TAG_UNKNOWN;
}

int bml_parse(Document* doc)
{
    return bml_parse_lines(doc, nullptr);
}

namespace {

int parse_stream(Document* doc, DiskStream* stream, std::vector<int>* lines, BmlVisit visit, void* context)
{
    if (!doc || !stream) return 0;
    auto* p = static_cast<BmlParser*>(mem_alloc(sizeof(BmlParser)));
    if (!p) return 0;
    p->stream = stream;
    p->doc = doc;
    p->nextMode = kModeText;
    p->line = 1;
    p->itemLines = lines;
    while (next_token(*p)) {
        const Item* last = doc->lastItem;
        make_item(*p);
        if (visit && doc->lastItem != last && !visit(doc->lastItem, context)) break;
    }
    mem_free(p);
    return 1;
}

int parse_file(Document* doc, std::vector<int>* lines, BmlVisit visit, void* context)
{
    if (!doc) return 0;
    DiskStream* stream = ds_open(doc->name, "rb");
    if (!stream) return 0;
    int parsed = parse_stream(doc, stream, lines, visit, context);
    ds_close(stream);
    return parsed;
}

}  // namespace

int bml_parse_stream(Document* doc, DiskStream* stream)
{
    return parse_stream(doc, stream, nullptr, nullptr, nullptr);
}

int bml_parse_lines(Document* doc, std::vector<int>* lines)
{
    return parse_file(doc, lines, nullptr, nullptr);
}

int bml_parse_visit(Document* doc, BmlVisit visit, void* context)
{
    return parse_file(doc, nullptr, visit, context);
}
