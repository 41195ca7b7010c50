// fuzz_history.cpp -- any bytes as "history.log", loaded into the visited list and saved again
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "documents/visited.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The list is read and written in the current folder: use a private one for each run and
    // come back, so libFuzzer's own relative paths stay valid.
    const std::string& folder = fuzz_scratch_folder("history");
    char previous[4096];
    if (!getcwd(previous, sizeof previous) || chdir(folder.c_str()) != 0) std::abort();
    if (FILE* f = std::fopen(kHistoryName, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    visited_load();
    visited_contains("index.bml");
    visited_add("index.bml");
    visited_save();
    visited_free();
    if (chdir(previous) != 0) std::abort();
    return 0;
}
