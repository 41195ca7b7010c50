// search.cpp -- the article search: every ".bml" page read afresh, parsed where it can match
#include "setup/search.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "base/document.h"
#include "markup/bml.h"
#include "setup/search_bytes.h"
#include "vdisk/disk.h"

namespace {

// Process-wide: the last search's results, read back by row by the dialog and the tool.
SearchResults results;

bool author_matches(const Item* item, const char* text, std::size_t length)
{
    for (const Attribute* a = item_attributes(item); a; a = a->next) {
        if (std::strcmp(a->name, "NAME") != 0 || !a->value) continue;
        // Names written in quotes ("Zefir" Nowicki) are found by their first letter.
        const char* name = a->value[0] == '"' ? a->value + 1 : a->value;
        if (std::strncmp(name, text, length) == 0) return true;
    }
    return false;
}

bool content_matches(const Item* item, const char* text, const SearchOptions& options)
{
    if (options.btb != 1) return false;
    if (options.btc == 0) return std::strstr(item->text, text) != nullptr;
    if (options.btc == 1) return std::strcmp(item->text, text) == 0;
    return false;  // indeterminate: no content search
}

void add_result(const char* name, const char* text)
{
    std::snprintf(results.resultNames[results.resultCount], kDiskNameSize, "%s", name);
    std::snprintf(results.resultTexts[results.resultCount], kSearchResultTextSize, "%s", text);
    ++results.resultCount;
}

// A document gives at most one result: its title known so far, or its entry name when no
// TITLE came before the match.
struct PageWalk {
    const char* entry;
    const char* text;
    std::size_t length;
    const SearchOptions* options;
    const char* title = nullptr;
    int found = 0;
};

// One item of the page in order; false once the page gave its result (the rest is not parsed).
bool walk_item(const Item* item, void* context)
{
    auto& w = *static_cast<PageWalk*>(context);
    bool match = false;
    if (item->kind == kItemText) {
        match = content_matches(item, w.text, *w.options);
    } else if (item->kind == kItemTag) {
        if (std::strcmp(item->text, "TITLE") == 0)
            for (const Attribute* a = item_attributes(item); a; a = a->next)
                if (std::strcmp(a->name, "NAME") == 0 && a->value) w.title = a->value;
        if (item->tag == TAG_AUTHOR && w.options->bta == 1) match = author_matches(item, w.text, w.length);
    }
    if (!match) return true;
    add_result(w.entry, w.title ? w.title : w.entry);
    w.found = 1;
    return false;
}

// Walks one page up to its first match; 1 when it gave a result.
int scan_page(const char* entry, const char* text, const SearchOptions& options)
{
    Document* doc = doc_create(entry);
    if (!doc) return 0;
    PageWalk walk{entry, text, std::strlen(text), &options};
    bml_parse_visit(doc, walk_item, &walk);
    doc_destroy(doc);
    return walk.found;
}

// What an item must be to match under these options; none for a content search with "Whole
// Words" indeterminate alone.
SearchTargets search_targets(const SearchOptions& o)
{
    return SearchTargets{o.bta == 1, o.btb == 1 && o.btc != 2, o.btc == 1};
}

bool options_can_match(const SearchOptions& o)
{
    const SearchTargets t = search_targets(o);
    return t.authors || t.runs;
}

// The bytes of the member a page's parse would read (the reader's prefix lookup, so the same
// member), in one buffer grown to the largest page and kept for the whole search.
class PageBytes {
public:
    // The bytes of the member directory entry `entry` opens, and their count; null when they
    // cannot be read.
    const char* read(int entry, std::size_t* size)
    {
        int index = disk_entry_lookup(entry);
        if (index < 0) return nullptr;
        std::size_t bytes = disk_entry_size(index);
        if (bytes > capacity_) {
            buffer_.reset(new (std::nothrow) char[bytes]);
            capacity_ = buffer_ ? bytes : 0;
            if (!buffer_) return nullptr;
        }
        if (bytes && !disk_read_entry(index, buffer_.get())) return nullptr;
        *size = bytes;
        return buffer_.get();
    }

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
};

// How a search passes over pages by their bytes: the whole text where it is stored as typed,
// else its longest stored piece; neither when it is made of characters the parser makes.
struct ByteCheck {
    const char* text;
    bool wholeText;
    std::string_view piece;
};

ByteCheck byte_check(const char* text)
{
    if (search_text_in_bytes(text)) return ByteCheck{text, true, {}};
    return ByteCheck{text, false, search_stored_piece(text)};
}

// False only when the page surely gives no result, known from its bytes without parsing it.
bool page_may_match(PageBytes& pages, int entry, const ByteCheck& check, const SearchOptions& options)
{
    if (!check.wholeText && check.piece.empty()) return true;
    std::size_t size = 0;
    const char* bytes = pages.read(entry, &size);
    if (!bytes) return true;  // the parse meets the same failure and decides
    if (check.wholeText) return search_page_may_match(bytes, size, check.text, search_targets(options)) != 0;
    return memmem(bytes, size, check.piece.data(), check.piece.size()) != nullptr;
}

}  // namespace

SearchResults& search_results()
{
    return results;
}

void search_reset()
{
    std::memset(&results, 0, sizeof results);
}

int search_couple_options(SearchOptions* o)
{
    if (o->bta == 1 && o->btb == 0 && o->btc != 2) {
        o->btc = 2;
        return 1;
    }
    if (o->btb == 1 && o->bta == 0 && o->btc == 2) {
        o->btc = 0;
        return 1;
    }
    return 0;
}

std::vector<std::string> search_run(const char* text, int matchable, const SearchOptions& options,
                                    SearchProgress progress, void* context)
{
    std::vector<std::string> lines;
    results.resultCount = 0;
    results.resultNames[0][0] = 0;
    char query[kSearchTextSize];
    std::snprintf(query, sizeof query, "%s", text ? text : "");
    if (!query[0]) return lines;
    if (std::strcmp(query, kSearchHiddenPhrase) == 0) {
        add_result(kSearchHiddenDocument, kSearchHiddenDocument);
        lines.emplace_back(kSearchHiddenLine);
        return lines;
    }
    if (matchable && options_can_match(options)) {
        const ByteCheck check = byte_check(query);
        PageBytes pages;
        int count = disk_entry_count();
        for (int i = 0; i < count && results.resultCount < kSearchMaxResults; ++i) {
            const char* entry = disk_entry_name(i);
            if (!entry || !std::strstr(entry, ".bml")) continue;
            if (!page_may_match(pages, i, check, options)) continue;
            if (scan_page(entry, query, options)) lines.emplace_back(results.resultTexts[results.resultCount - 1]);
            if (progress) progress(lines, context);
        }
    }
    if (results.resultCount == 0) lines.push_back("'" + std::string(query) + "' not found :(");
    return lines;
}

std::vector<std::string> search_result_lines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < results.resultCount && results.resultNames[i][0]; ++i)
        lines.emplace_back(results.resultTexts[i]);
    return lines;
}

const char* search_result_name(int line)
{
    if (line < 0 || line >= results.resultCount) return nullptr;
    return results.resultNames[line];
}
