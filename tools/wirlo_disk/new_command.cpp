// new_command.cpp -- wirlo-disk new: a new issue's source folder, copied from the template
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"

#ifndef WIRLO_TEMPLATE_DIR
#define WIRLO_TEMPLATE_DIR "/usr/local/share/wirlo/template"
#endif

namespace fs = std::filesystem;

namespace {

// Beside the program in the build tree, under share/ of wherever it was installed (so that a
// moved or staged install still finds its own), and where it was meant to be installed.
std::string find_template()
{
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> places;
    if (!ec) {
        places.push_back(program.parent_path() / "template");
        places.push_back(program.parent_path().parent_path() / "share" / "wirlo" / "template");
    }
    places.push_back(WIRLO_TEMPLATE_DIR);
    for (const fs::path& place : places)
        if (fs::is_regular_file(place / "index.bml", ec)) return place.string();
    return "";
}

// The maker's folder: new, or empty. Nothing of theirs is ever overwritten.
bool folder_is_free(const std::string& dir)
{
    std::error_code ec;
    if (!fs::exists(dir, ec)) return !ec;
    return fs::is_directory(dir, ec) && fs::is_empty(dir, ec);
}

}  // namespace

int cmd_new(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-') {
        std::fprintf(stderr, "usage: wirlo-disk new DIR\n");
        return 2;
    }
    const std::string dir = argv[0];
    const std::string source = find_template();
    if (source.empty()) {
        std::fprintf(stderr,
                     "wirlo-disk: new: the template of a new issue is not installed (looked beside the program "
                     "and in %s)\n",
                     WIRLO_TEMPLATE_DIR);
        return 1;
    }
    if (!folder_is_free(dir)) {
        std::fprintf(stderr, "wirlo-disk: new: %s is not an empty folder; nothing written\n", dir.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    int copied = 0;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::path to = fs::path(dir) / fs::relative(it->path(), source, ec);
        if (it->is_directory(ec)) fs::create_directories(to, ec);
        else if (it->is_regular_file(ec) && fs::copy_file(it->path(), to, ec)) ++copied;
        if (ec) break;
        // Installed data may be read-only; the maker's copy is theirs to edit.
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        if (ec) break;
    }
    if (ec) {
        std::fprintf(stderr, "wirlo-disk: new: cannot write %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf(
        "a new issue in %s (%d files)\n"
        "  wirlo-disk pack --watch %s -o %s/wirlo.res    packs again whenever a file is saved\n"
        "  wirlo %s                                      reads it; F5 shows the change\n"
        "  wirlo-disk check %s/wirlo.res                 what the reader would do wrong\n",
        dir.c_str(), copied, dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
    return 0;
}
