// export.h -- articles written as plain text files of 79 columns into the "Articles" folder
#pragma once

#include <cstddef>
#include <string>

#include "vdisk/disk.h"

struct Document;

constexpr const char* kArticlesFolder = "Articles";
constexpr int kExportWidth = 79;

// The text file name for a document name: the part after the last "/" (or "\"), from its
// first "." on replaced by ".txt". 0 (and "") when that leaves no name of its own (".bml",
// "..", "dir/"), so nothing can be written outside the folder or as a hidden ".txt".
int export_file_name(const char* documentName, char* out, std::size_t size);
// What an export wrote, and the article whose text file it could not write.
struct ExportReport {
    int written;                        // text files written whole
    char failedArticle[kDiskNameSize];  // document name of the article that failed; "" when none
    char message[1024];                 // for the user: "Could not write the article 'NAME' to
                                        // Articles/FILE: REASON"; "" when none
};

// The folder the text files go into, as an absolute path for the user ("Articles" when the
// current folder cannot be named).
std::string export_folder_path();

// Reads the document named by doc->name again and writes it into "Articles" below the current
// folder (made when missing), never through a symbolic link: a link named "Articles" or in
// place of the text file is refused, an existing regular file is replaced. 1 when the file was
// written whole. A file that could not be written whole (a full disk, a refused link) is
// removed and logged, and report (when not null) names the article; an article that cannot
// be read is skipped without a word, as is a name that gives no file name. The current
// folder never changes.
int export_article(const Document* doc, ExportReport* report = nullptr);
// Exports every archive entry whose name contains ".bml", in directory order, until a stop
// request (stop_requested) comes between two articles. 1 when no text file failed; 0 at the
// first that could not be written whole (the export stops there), named in report.
int export_all_articles(ExportReport* report = nullptr);
// The text export_article would write for the document name, into *out (Windows-1250, one
// line feed a line). 1 when the document was read; 0 and *out unchanged otherwise.
int export_article_text(const char* name, std::string* out);
