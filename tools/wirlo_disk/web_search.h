// web_search.h -- the words, titles and authors of every article for the site's search box
#pragma once

#include <string>
#include <vector>

// An archive entry the search reads, and the page a result opens.
struct WebSearchPage {
    std::string entry;  // the entry name, as the search dialog lists it without a title
    std::string href;   // the page the reader opens for it
};

// The text of search-index.js: one JSON object assigned to window.wirloSearchIndex, with
// "pages" (each entry's name, href and items in the order the search dialog walks them: every
// text run as a string, a TITLE's last NAME as {"t": ...}, an AUTHOR's NAMEs as {"a": [...]})
// and "hidden" (the hidden phrase, its list line and hiddenHref, "" when there is no such page).
// Every text is UTF-8. Entries that cannot be parsed give no items, as in the dialog.
std::string web_search_index(const std::vector<WebSearchPage>& pages, const std::string& hiddenHref);
