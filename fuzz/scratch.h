// scratch.h -- a fuzz target's private scratch folder, under $TMPDIR (or /dev/shm, or /tmp)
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
        // In memory where it can be: every input writes an archive over the last one, which a
        // disk's file system would write out each time (most of a small input's cost).
        const char* base = std::getenv("TMPDIR");
        if (!base || !*base) base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/wirlo-fuzz-" + tag + "-XXXXXX";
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
