// fuzz_history.cpp -- any bytes as "history.log", loaded into the visited list and saved again
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "navigation/visited.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int entered = 0;
    if (!entered) {
        // The list is read and written in the current folder: use a private one.
        char folder[] = "/tmp/wirlo-fuzz-history-XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
        entered = 1;
    }
    if (FILE* f = std::fopen(kHistoryName, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    visited_load();
    visited_contains("index.bml");
    visited_add("index.bml");
    visited_save();
    visited_free();
    return 0;
}
