// articles_command.cpp -- wirlo-disk articles: every article of an archive as a text file
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "base/cp1250.h"
#include "base/document.h"
#include "commands.h"
#include "documents/export.h"
#include "progress.h"
#include "terminal_text.h"
#include "vdisk/disk.h"

namespace {

// An exported article rewritten as UTF-8 for the tools of today: each byte of Windows-1250
// becomes its character, so the 79 columns stay 79 characters. 1 when rewritten.
int rewrite_as_utf8(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error other than reaching end of file returns 0 and leaves the file untouched; the
    // file is truncated only after it has been fully read.
    if (!in.good() && !in.eof()) return 0;
    in.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << cp1250_to_utf8(text.c_str());
    out.close();
    // 1 only when the stream is still good after the close, which flushes the write.
    return out ? 1 : 0;
}

}  // namespace

int cmd_articles(int argc, char** argv)
{
    bool utf8 = false;
    // Removes every "--utf8" wherever it appears by shifting the later arguments down and checking
    // the same index again. For example, {"a.dsk", "--utf8", "out"} becomes {"a.dsk", "out"} with
    // argc 2.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--utf8") != 0) continue;
        utf8 = true;
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    if (argc < 1 || argc > 2) {
        std::fprintf(stderr, "usage: wirlo-disk articles FILE [DIR] [--utf8]\n");
        return 2;
    }
    const char* reason = nullptr;
    if (!disk_open_checked(argv[0], &reason)) {
        std::fprintf(stderr, "wirlo-disk: %s: %s\n", argv[0], reason ? reason : "not a valid archive");
        return 1;
    }
    // Exports are written to paths relative to the current folder, so entering DIR puts
    // kArticlesFolder inside it; an error from create_directories shows up only as a failed chdir.
    if (argc == 2) {
        std::error_code ec;
        std::filesystem::create_directories(argv[1], ec);
        if (chdir(argv[1]) != 0) {
            std::fprintf(stderr, "wirlo-disk: cannot enter %s\n", argv[1]);
            disk_close();
            return 1;
        }
    }
    int skipped = 0;
    ExportReport report{};
    Progress progress("exporting", disk_entry_count());
    // The loop ends as soon as report.failedArticle holds a name, so no further article is tried
    // after a write failure.
    for (int i = 0; i < disk_entry_count() && !report.failedArticle[0]; ++i) {
        const char* name = disk_entry_name(i);
        progress.step(i + 1, name);
        // Any entry whose name contains ".bml" anywhere is treated as an article; all others are
        // skipped without a message.
        if (!name || !std::strstr(name, ".bml")) continue;
        char file[1024];
        Document* doc = doc_create(name);
        // Evaluated left to right: the document must be created, its export file name must fit in
        // 1024 bytes, the article must be written and, with --utf8, rewritten. Any false step
        // falls through to the branches below.
        if (doc && export_file_name(name, file, sizeof file) && export_article(doc, &report) &&
            (!utf8 || rewrite_as_utf8(std::string(kArticlesFolder) + "/" + file))) {
            progress.clear();
            std::printf("%s -> %s/%s\n", terminal_text(name).c_str(), kArticlesFolder, terminal_text(file).c_str());
        } else if (report.failedArticle[0]) {
            // A file that could not be written (a full disk, a planted link) ends the export.
            progress.clear();
            std::fprintf(stderr, "wirlo-disk: %s\n", terminal_text(report.message).c_str());
        } else {
            progress.clear();
            std::fprintf(stderr, "wirlo-disk: %s: not exported\n", terminal_text(name).c_str());
            ++skipped;
        }
        doc_destroy(doc);
    }
    progress.clear();
    std::printf("%d article%s written\n", report.written, report.written == 1 ? "" : "s");
    disk_close();
    // Status 1 when any article was skipped or a write failure ended the export, even if other
    // articles were written.
    return skipped || report.failedArticle[0] ? 1 : 0;
}
