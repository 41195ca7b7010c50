// export.h -- articles written as plain text files of 79 columns into the "Articles" folder
#pragma once

#include <cstddef>
#include <string>

struct Document;

constexpr const char* kArticlesFolder = "Articles";
constexpr int kExportWidth = 79;

// The text file name for a document name: the part after the last "/" (or "\"), from its
// first "." on replaced by ".txt". 0 (and "") when that leaves no name of its own (".bml",
// "..", "dir/"), so nothing can be written outside the folder or as a hidden ".txt".
int export_file_name(const char* documentName, char* out, std::size_t size);
// Reads the document named by doc->name again and writes it into "Articles" below the
// current folder, which is current again afterwards on every path. 1 when the file was written.
int export_article(const Document* doc);
// Exports every archive entry whose name contains ".bml", in directory order, until a stop
// request (stop_requested) comes between two articles. Returns how many files were written.
int export_all_articles();
// The text export_article would write for the document name, into *out (Windows-1250, one
// line feed a line). 1 when the document was read; 0 and *out unchanged otherwise.
int export_article_text(const char* name, std::string* out);
