// articles_command.cpp -- wirlo-disk articles: every article of an archive as a text file
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/document.h"
#include "commands.h"
#include "progress.h"
#include "documents/export.h"
#include "vdisk/disk.h"

int cmd_articles(int argc, char** argv)
{
    if (argc < 1 || argc > 2) {
        std::fprintf(stderr, "usage: wirlo-disk articles FILE [DIR]\n");
        return 2;
    }
    const char* reason = nullptr;
    if (!disk_open_checked(argv[0], &reason)) {
        std::fprintf(stderr, "wirlo-disk: %s: %s\n", argv[0], reason ? reason : "not a valid archive");
        return 1;
    }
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
    for (int i = 0; i < disk_entry_count() && !report.failedArticle[0]; ++i) {
        const char* name = disk_entry_name(i);
        progress.step(i + 1, name);
        if (!name || !std::strstr(name, ".bml")) continue;
        char file[1024];
        Document* doc = doc_create(name);
        if (doc && export_file_name(name, file, sizeof file) && export_article(doc, &report)) {
            progress.clear();
            std::printf("%s -> %s/%s\n", name, kArticlesFolder, file);
        } else if (report.failedArticle[0]) {
            // A file that could not be written (a full disk, a planted link) ends the export.
            progress.clear();
            std::fprintf(stderr, "wirlo-disk: %s\n", report.message);
        } else {
            progress.clear();
            std::fprintf(stderr, "wirlo-disk: %s: not exported\n", name);
            ++skipped;
        }
        doc_destroy(doc);
    }
    progress.clear();
    std::printf("%d article%s written\n", report.written, report.written == 1 ? "" : "s");
    disk_close();
    return skipped || report.failedArticle[0] ? 1 : 0;
}
