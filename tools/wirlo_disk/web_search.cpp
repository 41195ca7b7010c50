// web_search.cpp -- the words, titles and authors of every article for the site's search box
#include "web_search.h"

#include <cstring>

#include "base/cp1250.h"
#include "base/document.h"
#include "markup/bml.h"
#include "setup/search.h"
#include "web_html.h"

namespace {

bool is_tag(const Item* item, const char* name)
{
    // Only tag items are compared by name; a text item never matches.
    return item->kind == kItemTag && std::strcmp(item->text, name) == 0;
}

// The items the search dialog looks at, as a JSON array.
std::string page_items(const std::string& entry)
{
    // An entry that cannot be created or parsed gives "[]".
    std::string out = "[";
    Document* doc = doc_create(entry.c_str());
    if (doc && bml_parse(doc)) {
        bool first = true;
        auto add = [&](const std::string& json) {
            if (!first) out += ',';
            out += json;
            first = false;
        };
        // Walks the items in document order, the order the search dialog walks them.
        for (const Item* item = doc->firstItem; item; item = item->next) {
            if (item->kind == kItemText) {
                add(json_string(cp1250_to_utf8(item->text)));
            } else if (is_tag(item, "TITLE")) {
                const char* title = nullptr;
                for (const Attribute* a = item_attributes(item); a; a = a->next)
                    if (std::strcmp(a->name, "NAME") == 0 && a->value) title = a->value;
                // A TITLE without NAME adds nothing.
                if (title) add("{\"t\":" + json_string(cp1250_to_utf8(title)) + "}");
            } else if (item->kind == kItemTag && item->tag == TAG_AUTHOR) {
                std::string names;
                for (const Attribute* a = item_attributes(item); a; a = a->next) {
                    if (std::strcmp(a->name, "NAME") != 0 || !a->value) continue;
                    if (!names.empty()) names += ',';
                    names += json_string(cp1250_to_utf8(a->value));
                }
                // An AUTHOR with no NAME values is left out.
                if (!names.empty()) add("{\"a\":[" + names + "]}");
            }
        }
    }
    doc_destroy(doc);
    return out + "]";
}

}  // namespace

std::string web_search_index(const std::vector<WebSearchPage>& pages, const std::string& hiddenHref)
{
    std::string out = "window.wirloSearchIndex = {\"pages\":[\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The entry name is converted with cp1250_to_utf8 before being quoted as JSON.
        out += "{\"name\":" + json_string(cp1250_to_utf8(pages[i].entry.c_str())) +
               ",\"href\":" + json_string(pages[i].href) + ",\"items\":" + page_items(pages[i].entry) + "}";
        // Every page but the last is followed by a comma, so the array stays valid JSON.
        out += i + 1 < pages.size() ? ",\n" : "\n";
    }
    out += "],\n\"hidden\":{\"phrase\":" + json_string(kSearchHiddenPhrase) +
           ",\"line\":" + json_string(kSearchHiddenLine) + ",\"href\":" + json_string(hiddenHref) + "}};\n";
    return out;
}
