// fuzz_history.cpp -- any bytes as "history.log", loaded into the visited list from the loose
// file and from an archive member, looked up, extended and saved again
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "documents/visited.h"
#include "scratch.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

void use_list()
{
    visited_load();
    visited_contains("index.bml");
    visited_contains("");
    visited_add("index.bml");
    visited_contains("index.bml");
    visited_save();
    visited_free();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The list is read and written in the current folder: use a private one for each run and
    // come back, so libFuzzer's own relative paths stay valid.
    const std::string& folder = fuzz_scratch_folder("history");
    char previous[4096];
    if (!getcwd(previous, sizeof previous) || chdir(folder.c_str()) != 0) std::abort();

    // The loose file, with no archive open.
    if (FILE* f = std::fopen(kHistoryName, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    use_list();

    // The same bytes as a member of the archive, with no loose file beside it.
    std::remove(kHistoryName);
    std::string error;
    ArchiveMember member{kHistoryName, std::vector<std::uint8_t>(data, data + size)};
    if (archive_write_file("wirlo.res", {member}, &error) && disk_open("wirlo.res")) {
        use_list();
        disk_close();
    }
    std::remove(kHistoryName);

    if (chdir(previous) != 0) std::abort();
    return 0;
}
