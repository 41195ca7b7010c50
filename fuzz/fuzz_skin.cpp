// fuzz_skin.cpp -- any bytes as the skin file "panel.sdl" beside generated pictures, loaded
// into a Display at 16 and at 32 bits per pixel
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "fuzz_support.h"
#include "sprites/skin.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

// The pictures a skin may name, made once (small, so that each input stays quick).
const std::vector<ArchiveMember>& generated_members()
{
    static const std::vector<ArchiveMember> members = {
        {"bg.bmp", fuzz_bmp(64, 48, [](int x, int y) { return static_cast<std::uint32_t>(x << 16 | y); })},
        {"btn.bmp", fuzz_bmp(40, 20, [](int, int y) { return y < 10 ? 0xC00000u : 0x0000C0u; })},
        {"bar.bmp", fuzz_bmp(100, 30, [](int, int) { return 0x808080u; })},
        {"c1.bmp", fuzz_bmp(8, 8, [](int, int) { return 0xFFFF00u; })},
        {"c2.bmp", fuzz_bmp(8, 8, [](int x, int) { return x ? 0x00FFFFu : 0u; })},
        {"link.bmp", fuzz_bmp(4, 2, [](int, int) { return 0xFFFFFFu; })},
        {"font1.bmp", fuzz_font_bmp(9, 10)},
    };
    return members;
}

// One load of panel.sdl from a fresh archive and Display. A fatal error has already released
// both (its teardown steps), as it does in the reader.
void load_skin(const std::vector<ArchiveMember>& members, int bits, bool lenient, bool* fatal)
{
    *fatal = false;
    std::string error;
    if (!archive_write_file("wirlo.res", members, &error) || !disk_open("wirlo.res")) return;
    Display* display = display_create_offscreen(640, 480, bits);
    display_set_current(display);
    skin_reset();
    *fatal = fuzz_meets_fatal_error([&] { skin_load(display, "panel.sdl"); }, lenient);
    for (int n = 0; n <= 9; ++n) skin_music_file(n);
    if (!*fatal) display_destroy(display);
    display_set_current(nullptr);
    disk_close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_enter_scratch_folder("skin");
    std::vector<ArchiveMember> members = generated_members();
    members.insert(members.begin(), ArchiveMember{"panel.sdl", std::vector<std::uint8_t>(data, data + size)});
    for (int bits : {16, 32}) {
        bool fatal = false;
        load_skin(members, bits, true, &fatal);
        // Only a skin that ends in no fatal error is held to freeing all it took.
        if (!fatal) load_skin(members, bits, false, &fatal);
    }
    return 0;
}
