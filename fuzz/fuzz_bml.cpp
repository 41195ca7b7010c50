// fuzz_bml.cpp -- any bytes as the one member of an archive, parsed by bml_parse
#include <cstddef>
#include <cstdint>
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
    bml_parse(doc);
    doc_destroy(doc);
    disk_close();
    return 0;
}
