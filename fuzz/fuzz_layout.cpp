// fuzz_layout.cpp -- any bytes as a page beside generated fonts and pictures: loaded, laid out
// in two columns and in one as the reader does, then exported as an article
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/document.h"
#include "display/display.h"
#include "documents/document_load.h"
#include "documents/export.h"
#include "documents/layout.h"
#include "fuzz_support.h"
#include "vdisk/archive_writer.h"
#include "vdisk/disk.h"

namespace {

// The pictures a page may name, made once: the default font, a second smaller font, the
// regular font of 256 cells of 8 x 16, a still picture and an animation strip.
const std::vector<ArchiveMember>& generated_members()
{
    static const std::vector<ArchiveMember> members = {
        {"font1.bmp", fuzz_font_bmp(9, 10)},
        {"font2.bmp", fuzz_font_bmp(4, 7)},
        {"dosfont.bmp", fuzz_bmp(256 * 8, 16, [](int x, int y) { return (x + y) % 3 ? 0xFFFFFFu : 0u; })},
        {"pic.bmp", fuzz_bmp(24, 16, [](int x, int y) { return static_cast<std::uint32_t>(x * 10 << 16 | y * 15); })},
        {"anim.bmp", fuzz_bmp(64, 16, [](int x, int) { return x % 16 < 8 ? 0xFF8000u : 0x0080FFu; })},
    };
    return members;
}

// One load, layout and export of page.bml from a fresh archive and Display. A fatal error has
// already released both (its teardown steps), as it does in the reader, with the page's sprites.
void lay_out_and_export(const std::vector<ArchiveMember>& members, bool lenient, bool* fatal)
{
    *fatal = false;
    std::string error;
    if (!archive_write_file("wirlo.res", members, &error) || !disk_open("wirlo.res")) return;
    Display* display = display_create_offscreen(640, 480, 32);
    display_set_current(display);
    Document* doc = nullptr;
    *fatal = fuzz_meets_fatal_error(
        [&] {
            doc = doc_load("page.bml");
            if (!doc) return;
            // The reader's sequence: two columns at half the viewport, else one column.
            doc_lay_out_view(doc, 32, 48, 576, 384, 1);
            doc_lay_out_view(doc, 0, 0, 200, 100, 0);
            export_article(doc);
        },
        lenient);
    if (*fatal) {
        display_set_current(nullptr);
        if (doc) doc->spriteCount = 0;
    }
    doc_free(doc);
    if (!*fatal) display_destroy(display);
    display_set_current(nullptr);
    disk_close();
    layout_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_enter_scratch_folder("layout");
    std::vector<ArchiveMember> members = generated_members();
    members.insert(members.begin(), ArchiveMember{"page.bml", std::vector<std::uint8_t>(data, data + size)});
    bool fatal = false;
    lay_out_and_export(members, true, &fatal);
    // Only a page that ends in no fatal error is held to freeing all it took.
    if (!fatal) lay_out_and_export(members, false, &fatal);
    return 0;
}
