// fuzz_settings.cpp -- any bytes as settings.ini, read and rewritten through the settings store
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/settings_file.h"
#include "scratch.h"
#include "settings/settings.h"

namespace {

// A private config folder, set before anything takes the settings path.
void prepare_folder()
{
    static int done = 0;
    if (done) return;
    done = 1;
    const std::string& folder = fuzz_scratch_folder("settings");
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    platform_settings_reset();
    mkdir((folder + "/wirlo5").c_str(), 0700);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepare_folder();
    std::string path = platform_settings_path();
    std::remove((path + ".bad").c_str());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    settings_reset();
    settings_start();
    SettingsStore* store = settings_store();
    settings_load(store);
    char text[100];
    settings_read(store, "bta", text, sizeof text);
    int value = 0;
    settings_read_int(store, "sleep", &value);
    settings_close(store);
    return 0;
}
