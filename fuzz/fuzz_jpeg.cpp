// fuzz_jpeg.cpp -- arbitrary bytes as a loose JPEG and as an archive member, through load_jpeg
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "images/image.h"
#include "images/jpeg.h"
#include "scratch.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

// A private folder as the current one, so that loose names stay relative.
void enter_scratch_folder()
{
    static bool done = false;
    if (done) return;
    if (chdir(fuzz_scratch_folder("jpeg").c_str()) != 0) std::abort();
    done = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    enter_scratch_folder();
    FILE* f = std::fopen("f.jpg", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    image_free(load_jpeg("f.jpg"));

    std::string error;
    ArchiveMember m{"m.jpg", std::vector<std::uint8_t>(data, data + size)};
    if (archive_write_file("fuzz.res", {m}, &error) && disk_open("fuzz.res")) {
        image_free(load_jpeg("m.jpg"));
        disk_close();
    }
    return 0;
}
