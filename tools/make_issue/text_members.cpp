// text_members.cpp -- pages converted from UTF-8 to Windows-1250, skins copied, both checked
#include <dirent.h>
#include <algorithm>
#include <cstdio>

#include "base/cp1250.h"
#include "make_issue.h"

namespace {

// Appends the whole file to *out in 8 KiB chunks, without clearing it first; false when the file
// cannot be opened or a read fails.
bool read_file(const std::string& path, std::string* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[8192];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
    // fread returns 0 both at end of file and on an error, so ferror is what tells the two apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// File names of dir ending in one of the suffixes, sorted so the output is repeatable.
std::vector<std::string> list_files(const std::string& dir, const std::vector<std::string>& suffixes)
{
    // An empty list when the folder cannot be opened, which the caller then reports as having no
    // pages or no skins.
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        for (const std::string& s : suffixes)
            if (n.size() > s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// UTF-8 text as Windows-1250; false with the line and reason in *error.
bool page_to_cp1250(const std::string& text, std::string* out, std::string* error)
{
    Utf8Stop stop{};
    if (utf8_text_to_cp1250(text.data(), text.size(), out, &stop)) return true;
    char code[16];
    // %04X pads to at least four hex digits: 0x263A gives "U+263A" and 0x1F600 gives "U+1F600".
    std::snprintf(code, sizeof code, "U+%04X", unsigned(stop.codePoint));
    *error = "line " + std::to_string(stop.line) + ": " +
             (stop.codePoint == 0xFFFFFFFFu ? std::string("malformed UTF-8")
                                            : code + std::string(" has no Windows-1250 byte"));
    return false;
}

}  // namespace

std::uint32_t cp1250_to_unicode(std::uint8_t byte)
{
    return cp1250_code_point(byte);
}

bool issue_text_members(IssueOutput* out, const std::string& pagesDir, const std::string& skinsDir)
{
    std::vector<std::string> pages = list_files(pagesDir, {".bml", ".hdp"});
    std::vector<std::string> skins = list_files(skinsDir, {".sdl"});
    // Both lists must be non-empty; if either is empty, nothing is added.
    if (pages.empty() || skins.empty()) {
        out->error = "no pages in " + pagesDir + " or no skins in " + skinsDir;
        return false;
    }
    // Pass 0 handles the pages and pass 1 the skins, so every page reaches issue_add before any
    // skin, each group in sorted order; the first failure stops everything.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<std::string>& names = pass == 0 ? pages : skins;
        const std::string& dir = pass == 0 ? pagesDir : skinsDir;
        for (const std::string& name : names) {
            std::string source, converted, why;
            if (!read_file(dir + "/" + name, &source)) {
                out->error = "cannot read " + dir + "/" + name;
                return false;
            }
            // An empty file fails here too, because it has no last byte to be a line feed.
            if (source.empty() || source.back() != '\n') {
                out->error = name + " must end with a line feed: the reader never reads a member's last byte";
                return false;
            }
            if (!page_to_cp1250(source, &converted, &why)) {
                out->error = name + ", " + why;
                return false;
            }
            if (!issue_add(out, name, std::vector<std::uint8_t>(converted.begin(), converted.end()))) return false;
        }
    }
    return true;
}
