// main.cpp -- wirlo-make-issue: builds the binary members of the sample issue and its text members
#include <sys/stat.h>
#include <cstdio>
#include <cstring>

#include "make_issue.h"

// Scans every member written so far, so a second member of the same name fails rather than
// overwriting the first. The name joins written only after write_file succeeds, so written lists
// just the members that reached the disk.
bool issue_add(IssueOutput* out, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    for (const std::string& n : out->written)
        if (n == name) {
            out->error = "two members named " + name;
            return false;
        }
    if (!write_file(out->dir + "/" + name, bytes, &out->error)) return false;
    out->written.push_back(name);
    return true;
}

bool issue_add_bmp(IssueOutput* out, const std::string& name, const Canvas& picture)
{
    return issue_add(out, name, canvas_bmp(picture));
}

bool issue_add_jpeg(IssueOutput* out, const std::string& name, const Canvas& picture)
{
    // Every picture member is encoded at JPEG quality 90; callers cannot choose another.
    return issue_add(out, name, jpeg_encode(picture, 90));
}

int main(int argc, char** argv)
{
    std::string fontDir = "/usr/share/consolefonts";
    std::string iconDir;
    std::vector<std::string> positional;
    // --fonts and --icons take the next argument only when one remains. A trailing "--fonts"
    // matches no branch and becomes a positional argument.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--fonts") && i + 1 < argc) fontDir = argv[++i];
        else if (!std::strcmp(argv[i], "--icons") && i + 1 < argc) iconDir = argv[++i];
        else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf(
                "usage: wirlo-make-issue [--fonts DIR] SOURCES OUT\n"
                "       wirlo-make-issue --icons DIR\n"
                "  writes the sample issue's members into OUT: pages of SOURCES/pages converted\n"
                "  from UTF-8 to Windows-1250, skins of SOURCES/skins, and the generated fonts\n"
                "  (from the Terminus console fonts in DIR), pictures and modules;\n"
                "  or the reader's icons, drawn from the issue's cover, as DIR/NxN/wirlo.png\n");
            return 0;
        } else positional.push_back(argv[i]);
    }
    if (!iconDir.empty()) {
        std::string error;
        // With positional arguments present, issue_icons is never called and error stays empty.
        // That case gets the usage message and exit status 2, while a failed icon write reports
        // its own reason with status 1.
        if (!positional.empty() || !issue_icons(iconDir, &error)) {
            std::fprintf(stderr, "wirlo-make-issue: %s\n",
                         error.empty() ? "--icons takes no other arguments" : error.c_str());
            return error.empty() ? 2 : 1;
        }
        return 0;
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: wirlo-make-issue [--fonts DIR] SOURCES OUT\n");
        return 2;
    }
    IssueOutput out;
    out.dir = positional[1];
    // The result is not checked: an existing directory is fine, and any other failure shows up as
    // the first write_file error.
    mkdir(out.dir.c_str(), 0755);
    PsfFont label, big;
    // The && chain stops at the first failing step, leaving that step's message in out.error. Both
    // fonts are loaded first because issue_pictures takes them as arguments.
    bool ok = psf_load(fontDir + "/Uni2-TerminusBold16.psf.gz", &label, &out.error) &&
              psf_load(fontDir + "/Uni2-TerminusBold32x16.psf.gz", &big, &out.error) &&
              issue_text_members(&out, positional[0] + "/pages", positional[0] + "/skins") &&
              issue_fonts(&out, fontDir) && issue_pictures(&out, label, big) && issue_modules(&out);
    if (!ok) {
        std::fprintf(stderr, "wirlo-make-issue: %s\n", out.error.c_str());
        return 1;
    }
    std::printf("wirlo-make-issue: %zu members in %s\n", out.written.size(), out.dir.c_str());
    return 0;
}
