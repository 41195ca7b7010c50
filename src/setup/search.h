// search.h -- finding articles by author or by content, and the results kept between searches
#pragma once

#include <string>
#include <vector>

#include "vdisk/disk.h"

constexpr int kSearchMaxResults = 256;
constexpr int kSearchResultTextSize = 128;  // 127 bytes and the terminator
constexpr int kSearchTextSize = 256;        // the search text: up to 255 bytes
constexpr const char* kSearchHiddenPhrase = "plum orbit";
constexpr const char* kSearchHiddenDocument = "index.hdp";
constexpr const char* kSearchHiddenLine = "hidden part =)";

// The results of the last search; they outlive the dialog and fill it again when it reopens.
struct SearchResults {
    int resultCount;
    char resultNames[kSearchMaxResults][kDiskNameSize];          // the document each result opens
    char resultTexts[kSearchMaxResults][kSearchResultTextSize];  // its text in the list
};

// The search options: "by Author" (0/1), "by Content" (0/1), "Whole Words" (0, 1, 2 indeterminate).
struct SearchOptions {
    int bta;
    int btb;
    int btc;
};

SearchResults& search_results();
// No results (start-up values; tests).
void search_reset();

// "Whole Words" follows the other two: indeterminate for an author search, a plain check box
// (unchecked) for a content search. 1 when it changed options.
int search_couple_options(SearchOptions* options);

// One search over every ".bml" entry of the virtual disk in directory order. text is in
// Windows-1250 and cut to 255 bytes; matchable 0 when it held a character without a Windows-1250
// form (it then matches nothing). Fills the results and returns the list's lines (Windows-1250):
// none for an empty text, "hidden part =)" for the hidden phrase, one per result, or the
// "'%s' not found :(" line. At most 256 results; texts cut to 127 bytes.
// progress, when given, is called with the lines found so far after every page the search had to
// parse, so that a caller can show results as they come and keep its windows answering.
using SearchProgress = void (*)(const std::vector<std::string>& lines, void* context);
std::vector<std::string> search_run(const char* text, int matchable, const SearchOptions& options,
                                    SearchProgress progress = nullptr, void* context = nullptr);
// The list of a reopened dialog: the result texts while results have a name.
std::vector<std::string> search_result_lines();
// The document list line `line` opens, or null when it is not a result.
const char* search_result_name(int line);
