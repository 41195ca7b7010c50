// fuzz_web_manifest.cpp -- any bytes as the manifest an earlier export left in OUTDIR: read
// whole or refused, and what is read writes back as text that reads to the same manifest
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    WebManifest manifest;
    if (!manifest.read(text)) {
        if (!manifest.drawings.empty() || !manifest.renderings.empty() || !manifest.files.empty()) std::abort();
        return 0;
    }
    const std::string written = manifest.text();
    WebManifest again;
    if (!again.read(written) || again.text() != written) std::abort();
    return 0;
}
