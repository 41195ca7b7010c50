// fuzz_search.cpp -- any bytes as a search text and the one page of an archive: the search may
// pass over the page by its bytes (or by its text's stored piece) only where parsing it whole
// finds no match
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/document.h"
#include "markup/bml.h"
#include "scratch.h"
#include "setup/search.h"
#include "setup/search_bytes.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

const std::string& archive_path()
{
    static const std::string path = fuzz_scratch_folder("search") + "/wirlo.res";
    return path;
}

// The search's rules for one item, the plain way.
bool item_matches(const Item* item, const std::string& text, const SearchOptions& o)
{
    if (item->kind == kItemText && o.btb == 1)
        return o.btc == 0 ? std::strstr(item->text, text.c_str()) != nullptr : o.btc == 1 && text == item->text;
    if (item->kind != kItemTag || item->tag != TAG_AUTHOR || o.bta != 1) return false;
    for (const Attribute* a = item_attributes(item); a; a = a->next)
        if (std::strcmp(a->name, "NAME") == 0 && a->value &&
            std::strncmp(a->value + (a->value[0] == '"'), text.c_str(), text.size()) == 0)
            return true;
    return false;
}

}  // namespace

// The first byte says how long the text is (1 to 8 bytes after it); the rest is the page.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::size_t length = 1 + data[0] % 8;
    if (size < 1 + length) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1),
                           strnlen(reinterpret_cast<const char*>(data + 1), length));
    const std::uint8_t* page = data + 1 + length;
    const std::size_t pageSize = size - 1 - length;
    std::string error;
    if (!archive_write_file(archive_path(),
                            {ArchiveMember{"page.bml", std::vector<std::uint8_t>(page, page + pageSize)}}, &error))
        return 0;
    if (!disk_open(archive_path().c_str())) return 0;
    Document* doc = doc_create("page.bml");
    if (doc && bml_parse(doc)) {
        const SearchOptions options[] = {{1, 0, 2}, {0, 1, 0}, {0, 1, 1}};
        for (const SearchOptions& o : options) {
            bool matches = false;
            for (const Item* item = doc->firstItem; item && !matches; item = item->next)
                matches = item_matches(item, text, o);
            const char* bytes = reinterpret_cast<const char*>(page);
            if (!matches) continue;
            const SearchTargets targets{o.bta == 1, o.btb == 1 && o.btc != 2, o.btc == 1};
            if (search_text_in_bytes(text.c_str()) && !search_page_may_match(bytes, pageSize, text.c_str(), targets))
                std::abort();
            const std::string_view piece = search_stored_piece(text.c_str());
            if (!piece.empty() && !memmem(bytes, pageSize, piece.data(), piece.size())) std::abort();
        }
    }
    doc_destroy(doc);
    disk_close();
    return 0;
}
