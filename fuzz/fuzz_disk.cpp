// fuzz_disk.cpp -- any bytes as "wirlo.res": opening, lookups and every stream read; then the
// same bytes with their last four replaced by the right CRC-32, so the directory checks and
// the member reads behind the CRC check are reached too
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vdisk/disk.h"

namespace {

void open_and_read(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    if (disk_open(path.c_str())) {
        std::vector<char> buffer(4096);
        for (int i = 0; i < disk_entry_count(); ++i) {
            DiskStream* s = ds_open(disk_entry_name(i), "rb");
            if (!s) continue;
            while (!ds_eof(s)) ds_getc(s);
            ds_getc(s);
            ds_seek(s, 0, 2);
            ds_seek(s, -3, 1);
            ds_seek(s, 0, 0);
            while (ds_read(buffer.data(), 1, static_cast<int>(buffer.size()), s) > 0) {}
            ds_close(s);
        }
        // A short name probes the prefix lookup against every entry.
        std::string probe(reinterpret_cast<const char*>(data), size < 3 ? size : 3);
        ds_close(ds_open(probe.c_str(), "rb"));
    }
    disk_close();
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "fuzz-disk-" + std::to_string(getpid()) + ".res";
    open_and_read(path, data, size);

    if (size >= kDiskHeaderSize + 4) {
        std::vector<std::uint8_t> sealed(data, data + size);
        std::uint32_t crc = disk_crc32(sealed.data(), size - 4);
        for (int i = 0; i < 4; ++i) sealed[size - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        open_and_read(path, sealed.data(), size);
    }
    return 0;
}
