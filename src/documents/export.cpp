// export.cpp -- a character layout of an article's item chain, written as a text file
#include "documents/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/document.h"
#include "base/log.h"
#include "base/memory.h"
#include "base/stop_request.h"
#include "documents/block_tags.h"
#include "markup/bml.h"
#include "vdisk/disk.h"

namespace {

constexpr int kMaxWords = 128;

struct Exporter {
    Document* doc;  // the article, whose arena takes the dots
    FILE* outFile;
    int lineLeft;
    int lineRight;
    int regionLeft;
    int regionRight;
    int remaining;
    Item* words[kMaxWords];
    int wordCount;
    std::int32_t align;
    bool pre;
    Item* lastText;
    int remainingAfter;
};

int text_length(const Item* item)
{
    return static_cast<int>(std::strlen(item->text));
}

void put_spaces(Exporter& e, int count)
{
    for (int i = 0; i < count; ++i) std::fputc(' ', e.outFile);
}

void put_word(Exporter& e, const Item* word)
{
    std::fputs(word->text, e.outFile);
}

void write_justified(Exporter& e, int width)
{
    Item* last = e.words[e.wordCount - 1];
    if (!last->spaceAfter) last->spaceAfter = 1;
    int k = 0, total = 0;
    for (int i = 0; i < e.wordCount; ++i) {
        if (e.words[i]->spaceAfter) ++k;
        total += text_length(e.words[i]);
    }
    int gap = k > 1 ? ((width - total) * 256) / (k - 1) : (width - total) * 256;
    int a = 0, column = 0;
    for (int i = 0; i < e.wordCount; ++i) {
        const Item* word = e.words[i];
        int n = text_length(word);
        // The last word ends at the right edge, also when it is alone on the line.
        int target = i == e.wordCount - 1 ? width - n : e.lineLeft + (a >> 8);
        if (target > column) {
            put_spaces(e, target - column);
            column = target;
        }
        put_word(e, word);
        column += n;
        a += n * 256 + (word->spaceAfter ? gap : 0);
    }
}

void write_line(Exporter& e)
{
    int width = e.lineRight - e.lineLeft;
    int total = 0;
    for (int i = 0; i < e.wordCount; ++i) total += text_length(e.words[i]) + 1;
    if (e.align == kLineAlignJustify) {
        if (e.wordCount > 0) write_justified(e, width);
    } else {
        if (e.align == kLineAlignRight) put_spaces(e, e.regionRight - total);
        if (e.align == kLineAlignCenter) put_spaces(e, ((e.regionRight - e.regionLeft) - total) >> 1);
        for (int i = 0; i < e.wordCount; ++i) {
            put_word(e, e.words[i]);
            std::fputc(' ', e.outFile);
        }
    }
    std::fputc('\n', e.outFile);
    e.wordCount = 0;
    e.lineLeft = e.regionLeft;
    e.lineRight = e.regionRight;
    e.remaining = width;
}

void append_word(Exporter& e, Item* item)
{
    if (e.wordCount == kMaxWords) write_line(e);
    e.words[e.wordCount++] = item;
}

void place_word(Exporter& e, Item* item)
{
    int n = text_length(item);
    e.lastText = item;
    e.remainingAfter = e.remaining - n;
    if (e.remainingAfter >= 0) {
        // Only the word has to fit; its trailing space may hang over the edge.
        append_word(e, item);
        e.remaining -= n + 1;
    } else if (n <= e.lineRight - e.lineLeft) {
        write_line(e);
        place_word(e, item);
    } else {
        // Longer than a whole line: written alone, past the right edge.
        append_word(e, item);
        write_line(e);
    }
}

// Inserts a filler of dots after an opening DOTS so that the text up to the closing DOTS
// ends at the right edge.
void insert_dots(Exporter& e, Item* dots)
{
    int s = 0;
    Item* before = dots;
    for (Item* it = dots->next; it && !(it->kind == kItemTag && it->tag == TAG_DOTS); it = it->next) {
        s += text_length(it);
        before = it;
    }
    before->spaceAfter = true;
    if (e.lastText && !e.lastText->spaceAfter) {
        e.lastText->spaceAfter = true;
        e.remainingAfter += 1;
    }
    int n = (e.remainingAfter - s) - 4;
    if (n < 0) return;
    Item* filler = item_insert_after(e.doc, dots, 0, nullptr, static_cast<std::size_t>(n));
    if (!filler) return;
    std::memset(filler->text, '.', static_cast<std::size_t>(n));
    filler->kind = kItemText;
    filler->state = kItemStateFiller;
    filler->align = kItemAlignFiller;
    filler->spaceAfter = true;
}

void export_tag(Exporter& e, Item* item)
{
    const bool opening = item->state == kTagOpening;
    if (const BlockTagRule* rule = block_tag_rule(item->tag)) {
        block_tag_apply(*rule, opening, BlockWalk::Export, e.align, e.pre, [&e] { write_line(e); });
        return;
    }
    switch (item->tag) {
    case TAG_LINE:
        if (e.align == kLineAlignJustify) e.align = kLineAlignLeft;
        write_line(e);
        break;
    case TAG_DOTS:
        if (opening) insert_dots(e, item);
        else write_line(e);
        break;
    default:
        break;
    }
}

void export_chain(Exporter& e, Document* doc)
{
    for (Item* item = doc->firstItem; item; item = item->next) {
        if (item->kind == kItemText) {
            place_word(e, item);
            if (e.pre && item->breakAfter) write_line(e);
        } else if (item->kind == kItemTag) {
            export_tag(e, item);
        }
    }
    if (e.wordCount > 0) write_line(e);
}

// Why opening name in folder (AT_FDCWD: the current one) failed with error. What stands in the
// way is named when it is a link or the wrong kind of file: "too many links", "not a
// directory" or "no such device" would not tell.
const char* refusal(int folder, const char* name, int error, bool wantFolder)
{
    struct stat st {};
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return wantFolder ? "the folder is a symbolic link" : "the file is a symbolic link";
        if (wantFolder && !S_ISDIR(st.st_mode)) return "not a folder";
        if (!wantFolder && !S_ISREG(st.st_mode)) return "not a regular file";
    }
    return std::strerror(error);
}

// "Articles" below the current folder, made when missing and opened without following a
// link: a planted link would send the articles (and their truncation) anywhere. -1 with *why
// set when it cannot be had.
int open_articles_folder(const char** why)
{
    if (mkdir(kArticlesFolder, 0777) != 0 && errno != EEXIST) {
        *why = std::strerror(errno);
        return -1;
    }
    int folder = open(kArticlesFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) *why = refusal(AT_FDCWD, kArticlesFolder, errno, true);
    return folder;
}

// The article's text file in folder, created or emptied. Never opened through a link, and
// only a regular file is emptied (a FIFO or a device in its place is refused without waiting).
// -1 with *why set when it cannot be had.
int open_article_file(int folder, const char* name, const char** why)
{
    int fd = openat(folder, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *why = refusal(folder, name, errno, false);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "not a regular file";
    } else if (ftruncate(fd, 0) != 0) {
        *why = std::strerror(errno);
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

// The character layout of a parsed article into out.
void export_into(FILE* out, Document* article)
{
    Exporter e{};
    e.doc = article;
    e.outFile = out;
    e.lineRight = e.regionRight = kExportWidth;
    e.remaining = kExportWidth;
    e.remainingAfter = kExportWidth;
    export_chain(e, article);
}

// Writes the chain into the open file fd (taken over and closed). 0 with *why set when any
// write or the close failed: a full disk must not pass for a written article.
int write_article(int fd, Document* article, const char** why)
{
    FILE* out = fdopen(fd, "wb");
    if (!out) {
        *why = std::strerror(errno);
        close(fd);
        return 0;
    }
    export_into(out, article);
    errno = 0;
    int ok = std::fflush(out) == 0 && !std::ferror(out);
    int failure = errno;
    if (std::fclose(out) != 0 && ok) {
        ok = 0;
        failure = errno;
    }
    if (!ok) *why = failure ? std::strerror(failure) : "a write failed";
    return ok;
}

void report_failure(ExportReport* report, const char* article, const char* file, const char* why)
{
    log_write("[%s] cannot write article '%s' to '%s/%s': %s\n", log_time_stamp(), article, kArticlesFolder, file, why);
    if (!report) return;
    std::snprintf(report->failedArticle, sizeof report->failedArticle, "%s", article);
    // A long name is cut: the message is for the eye.
    if (std::snprintf(report->message, sizeof report->message, "Could not write the article '%s' to %s/%s: %s", article,
                      kArticlesFolder, file, why) < 0)
        report->message[0] = '\0';
}

}  // namespace

int export_file_name(const char* documentName, char* out, std::size_t size)
{
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!documentName) return 0;
    // Only the last component counts, so no name can reach outside the folder; "\" counts as
    // well, for archives packed on Windows.
    const char* base = documentName;
    for (const char* p = documentName; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    const char* dot = std::strchr(base, '.');
    std::size_t stem = dot ? static_cast<std::size_t>(dot - base) : std::strlen(base);
    if (stem == 0) return 0;
    int n =
        dot ? std::snprintf(out, size, "%.*s.txt", static_cast<int>(stem), base) : std::snprintf(out, size, "%s", base);
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

namespace {

// The result of one article: written, skipped (it cannot be read or gives no file name) or
// failed (its text file could not be written whole).
enum class Exported { Written, Skipped, Failed };

// Parses the named document and writes it out; the one parse of each exported article.
Exported export_named(const char* name, ExportReport* report)
{
    char fileName[1024];
    if (!export_file_name(name, fileName, sizeof fileName)) return Exported::Skipped;
    // Parsed from the current folder, so a loose file is found where the reader finds it.
    Document* article = doc_create(name);
    if (!article) return Exported::Skipped;
    if (!bml_parse(article)) {
        doc_destroy(article);
        return Exported::Skipped;
    }
    const char* why = nullptr;
    int written = 0;
    // Written through the folder's descriptor: the current folder never changes.
    int folder = open_articles_folder(&why);
    if (folder >= 0) {
        int fd = open_article_file(folder, fileName, &why);
        if (fd >= 0) {
            written = write_article(fd, article, &why);
            // What a failed write left is not the article: no empty or cut file stays behind.
            if (!written) unlinkat(folder, fileName, 0);
        }
        close(folder);
    }
    doc_destroy(article);
    if (written) {
        if (report) ++report->written;
        return Exported::Written;
    }
    report_failure(report, name, fileName, why ? why : "unknown error");
    return Exported::Failed;
}

}  // namespace

int export_article(const Document* doc, ExportReport* report)
{
    if (!doc || !doc->name) return 0;
    return export_named(doc->name, report) == Exported::Written ? 1 : 0;
}

int export_all_articles(ExportReport* report)
{
    int count = disk_entry_count();
    // A stop request (SIGTERM, SIGINT) ends the export between two articles.
    for (int i = 0; i < count && !stop_requested(); ++i) {
        const char* name = disk_entry_name(i);
        if (!name || !std::strstr(name, ".bml")) continue;
        // A disk that is full for one article is full for the next: the first failure ends it.
        if (export_named(name, report) == Exported::Failed) return 0;
    }
    return 1;
}

int export_article_text(const char* name, std::string* out)
{
    if (!name || !out) return 0;
    Document* article = doc_create(name);
    if (!article) return 0;
    int done = 0;
    if (bml_parse(article)) {
        char* buffer = nullptr;
        std::size_t size = 0;
        FILE* memory = open_memstream(&buffer, &size);
        if (memory) {
            export_into(memory, article);
            done = !std::ferror(memory);
            if (std::fclose(memory) != 0) done = 0;
            if (done) out->assign(buffer, size);
            std::free(buffer);
        }
    }
    doc_destroy(article);
    return done;
}

std::string export_folder_path()
{
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return kArticlesFolder;
    std::string path = folder;
    if (path != "/") path += '/';
    return path + kArticlesFolder;
}
