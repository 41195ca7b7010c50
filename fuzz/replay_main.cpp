// replay_main.cpp -- runs a fuzz target's entry point once on each given file, without libFuzzer,
// so that every seed and every input that once crashed a target is replayed by the test suite.
//
//   replay_fuzz_NAME PATH... [--if-present PATH...]
//
// A PATH is a file or a folder (its files, sorted, in every subfolder). Paths after
// --if-present are skipped when absent (third-party data); any other missing path, an unreadable
// file or no input at all is an error. The targets make their scratch folders under $TMPDIR:
// the replay points it at a private folder of its own and removes that folder at the end.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target; null when it does not define one.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Adds path (a file, or every file beneath a folder in sorted order); false when it is absent.
bool collect(const fs::path& path, std::vector<fs::path>& files)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec || !fs::exists(absolute, ec)) return false;
    if (!fs::is_directory(absolute, ec)) {
        files.push_back(absolute);
        return true;
    }
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(absolute, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return !ec;
}

bool read_file(const fs::path& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> files;
    bool optional = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--if-present") {
            optional = true;
            continue;
        }
        if (collect(arg, files)) continue;
        if (optional) {
            std::printf("skipped (absent): %s\n", arg.c_str());
            continue;
        }
        std::fprintf(stderr, "%s: no such file or folder: %s\n", argv[0], arg.c_str());
        return 2;
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s: no input to replay\n", argv[0]);
        return 2;
    }

    // The targets may change the current folder; every path above is already absolute.
    const char* base = std::getenv("TMPDIR");
    std::string scratch = std::string(base && *base ? base : "/tmp") + "/wirlo-replay-XXXXXX";
    if (!mkdtemp(scratch.data())) {
        std::perror("replay: cannot make a scratch folder");
        return 2;
    }
    std::error_code ec;
    fs::path previous = fs::current_path(ec);
    setenv("TMPDIR", scratch.c_str(), 1);
    if (chdir(scratch.c_str()) != 0) {
        std::perror("replay: cannot enter the scratch folder");
        fs::remove_all(scratch, ec);
        return 2;
    }

    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int status = 0;
    for (const fs::path& file : files) {
        std::vector<std::uint8_t> bytes;
        if (!read_file(file, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            status = 1;
            continue;
        }
        // A block of exactly the input's size, so that the sanitizers see any read past its end.
        std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        std::printf("replay %s (%zu bytes)\n", file.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());

    if (!previous.empty()) fs::current_path(previous, ec);
    fs::remove_all(scratch, ec);
    return status;
}
