// fuzz_disk.cpp -- any bytes as "wirlo.res": opening, lookups and every stream read
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vdisk/disk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "fuzz-disk-" + std::to_string(getpid()) + ".res";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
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
    return 0;
}
