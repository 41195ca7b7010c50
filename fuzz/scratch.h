// scratch.h -- a fuzz target's private scratch folder, under $TMPDIR (or /tmp)
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Made once per process. Without it every input would test nothing (or write into a shared
// folder), so the target stops instead.
inline const std::string& fuzz_scratch_folder(const char* tag)
{
    static const std::string folder = [tag] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/wirlo-fuzz-" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        // libFuzzer ends its runs with exit(): the folder goes with the process. The path is
        // kept apart because this string is destroyed before the handler runs.
        static const std::string* kept = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*kept, ignored);
        });
        return pattern;
    }();
    return folder;
}
