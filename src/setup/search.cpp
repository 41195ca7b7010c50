// search.cpp -- the article search: every ".bml" page parsed afresh and walked once
#include "setup/search.h"

#include <cstdio>
#include <cstring>

#include "base/document.h"
#include "markup/bml.h"

namespace {

// Process-wide: the last search's results, read back by row by the dialog and the tool.
SearchResults results;

// A document gives at most one result: its title known so far, or its entry name when no
// TITLE came before the match.
struct PageScan {
    const char* title = nullptr;
    int open = 1;
};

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

// Walks one page; 1 when it gave a result.
int scan_page(const char* entry, const char* text, const SearchOptions& options)
{
    Document* doc = doc_create(entry);
    if (!doc) return 0;
    int found = 0;
    if (bml_parse(doc)) {
        std::size_t length = std::strlen(text);
        PageScan scan;
        for (const Item* item = doc->firstItem; item && scan.open; item = item->next) {
            bool match = false;
            if (item->kind == kItemText) {
                match = content_matches(item, text, options);
            } else if (item->kind == kItemTag) {
                if (std::strcmp(item->text, "TITLE") == 0)
                    for (const Attribute* a = item_attributes(item); a; a = a->next)
                        if (std::strcmp(a->name, "NAME") == 0 && a->value) scan.title = a->value;
                if (item->tag == TAG_AUTHOR && options.bta == 1) match = author_matches(item, text, length);
            }
            if (match) {
                add_result(entry, scan.title ? scan.title : entry);
                scan.open = 0;
                found = 1;
            }
        }
    }
    doc_destroy(doc);
    return found;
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

std::vector<std::string> search_run(const char* text, int matchable, const SearchOptions& options)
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
    if (matchable) {
        int count = disk_entry_count();
        for (int i = 0; i < count && results.resultCount < kSearchMaxResults; ++i) {
            const char* entry = disk_entry_name(i);
            if (!entry || !std::strstr(entry, ".bml")) continue;
            if (scan_page(entry, query, options)) lines.emplace_back(results.resultTexts[results.resultCount - 1]);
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
