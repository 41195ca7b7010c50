// fuzz_bml.cpp -- any bytes as the one member of an archive, parsed by bml_parse (with the
// source line of each item, as check asks for it)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/document.h"
#include "markup/bml.h"
#include "scratch.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

const std::string& archive_path()
{
    static const std::string path = fuzz_scratch_folder("bml") + "/wirlo.res";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    ArchiveMember page{"page.bml", std::vector<std::uint8_t>(data, data + size)};
    if (!archive_write_file(archive_path(), {page}, &error)) return 0;
    if (!disk_open(archive_path().c_str())) return 0;
    Document* doc = doc_create("page.bml");
    std::vector<int> lines;
    bml_parse_lines(doc, &lines);
    // One line per item, from 1 on, never going back.
    std::size_t items = 0;
    for (const Item* item = doc ? doc->firstItem : nullptr; item; item = item->next) ++items;
    if (doc && lines.size() != items) std::abort();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] < 1 || (i > 0 && lines[i] < lines[i - 1])) std::abort();
    doc_destroy(doc);
    disk_close();
    return 0;
}
