// export.cpp -- a character layout of an article's item chain, written as a text file
#include "documents/export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/document.h"
#include "base/memory.h"
#include "base/stop_request.h"
#include "markup/bml.h"
#include "vdisk/disk.h"

namespace {

constexpr int kMaxWords = 128;

struct Exporter {
    FILE* outFile;
    int lineLeft;
    int lineRight;
    int regionLeft;
    int regionRight;
    int remaining;
    Item* words[kMaxWords];
    int wordCount;
    int align;
    int pre;
    Item* lastText;
    int remainingAfter;
};

int text_length(const Item* item)
{
    return item->text ? static_cast<int>(std::strlen(item->text)) : 0;
}

void put_spaces(Exporter& e, int count)
{
    for (int i = 0; i < count; ++i) std::fputc(' ', e.outFile);
}

void put_word(Exporter& e, const Item* word)
{
    if (word->text) std::fputs(word->text, e.outFile);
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
    before->spaceAfter = 1;
    if (e.lastText && !e.lastText->spaceAfter) {
        e.lastText->spaceAfter = 1;
        e.remainingAfter += 1;
    }
    int n = (e.remainingAfter - s) - 4;
    if (n < 0) return;
    Item* filler = item_insert_after(dots);
    if (!filler) return;
    filler->text = static_cast<char*>(arena_alloc(dots->owner->arena, static_cast<std::size_t>(n)));
    if (filler->text) std::memset(filler->text, '.', static_cast<std::size_t>(n));
    filler->kind = kItemText;
    filler->state = kItemStateFiller;
    filler->align = kItemAlignFiller;
    filler->spaceAfter = 1;
}

void export_tag(Exporter& e, Item* item)
{
    int opening = item->state == kTagOpening;
    switch (item->tag) {
    case TAG_LINE:
        if (e.align == kLineAlignJustify) e.align = kLineAlignLeft;
        write_line(e);
        break;
    case TAG_R:
        write_line(e);
        e.align = opening ? kLineAlignRight : kLineAlignLeft;
        break;
    case TAG_C:
        write_line(e);
        e.align = opening ? kLineAlignCenter : kLineAlignLeft;
        break;
    case TAG_L:
        if (opening) {
            write_line(e);
            e.align = kLineAlignLeft;
        } else {
            e.align = kLineAlignLeft;
            write_line(e);
        }
        break;
    case TAG_J:
        if (opening) {
            write_line(e);
            e.align = kLineAlignJustify;
        } else {
            // The last line of a justified paragraph is left-aligned.
            e.align = kLineAlignLeft;
            write_line(e);
        }
        break;
    case TAG_B:
        write_line(e);
        break;
    case TAG_PRE:
        write_line(e);
        e.pre = opening;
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

// Makes "Articles" current; 0 when it cannot be created or entered.
int enter_articles_folder()
{
    if (mkdir(kArticlesFolder, 0777) != 0 && errno != EEXIST) return 0;
    return chdir(kArticlesFolder) == 0 ? 1 : 0;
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

// The character layout of a parsed article into out; 1 when no write failed.
int write_article(Document* article, FILE* out)
{
    Exporter e{};
    e.outFile = out;
    e.lineRight = e.regionRight = kExportWidth;
    e.remaining = kExportWidth;
    e.remainingAfter = kExportWidth;
    export_chain(e, article);
    return std::ferror(out) ? 0 : 1;
}

// Parses the named document and writes it out; the one parse of each exported article.
int export_named(const char* name)
{
    char fileName[1024];
    if (!export_file_name(name, fileName, sizeof fileName)) return 0;
    char previous[4096];
    if (!getcwd(previous, sizeof previous)) return 0;
    // Parsed before the folder changes, so a loose file is found where the reader finds it.
    Document* article = doc_create(name);
    if (!article) return 0;
    if (!bml_parse(article)) {
        doc_destroy(article);
        return 0;
    }
    int written = 0;
    if (enter_articles_folder()) {
        FILE* out = std::fopen(fileName, "wb");
        if (out) {
            written = write_article(article, out);
            if (std::fclose(out) != 0) written = 0;
        }
        // Back where we started, so the next export does not nest a second "Articles".
        if (chdir(previous) != 0) written = 0;
    }
    doc_destroy(article);
    return written;
}

}  // namespace

int export_article(const Document* doc)
{
    if (!doc || !doc->name) return 0;
    return export_named(doc->name);
}

int export_all_articles()
{
    int written = 0;
    int count = disk_entry_count();
    // A stop request (SIGTERM, SIGINT) ends the export between two articles.
    for (int i = 0; i < count && !stop_requested(); ++i) {
        const char* name = disk_entry_name(i);
        if (!name || !std::strstr(name, ".bml")) continue;
        written += export_named(name);
    }
    return written;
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
            done = write_article(article, memory);
            if (std::fclose(memory) != 0) done = 0;
            if (done) out->assign(buffer, size);
            std::free(buffer);
        }
    }
    doc_destroy(article);
    return done;
}
