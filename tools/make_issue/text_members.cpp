// text_members.cpp -- pages converted from UTF-8 to Windows-1250, skins copied, both checked
#include <dirent.h>
#include <algorithm>
#include <cstdio>

#include "make_issue.h"

namespace {

const std::uint16_t highHalf[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

bool read_file(const std::string& path, std::string* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[8192];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// File names of dir ending in one of the suffixes, sorted so the output is repeatable.
std::vector<std::string> list_files(const std::string& dir, const std::vector<std::string>& suffixes)
{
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

}  // namespace

std::uint32_t cp1250_to_unicode(std::uint8_t byte)
{
    return byte < 0x80 ? byte : highHalf[byte - 0x80];
}

bool utf8_to_cp1250(const std::string& text, std::string* out, std::string* error)
{
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            *error = "line " + std::to_string(line) + ": malformed UTF-8";
            return false;
        }
        cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= extra; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((c & 0xC0) != 0x80) {
                *error = "line " + std::to_string(line) + ": malformed UTF-8";
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        i += std::size_t(extra) + 1;
        if (cp == '\n') ++line;
        if (cp < 0x80) {
            out->push_back(char(cp));
            continue;
        }
        int found = -1;
        for (int k = 0; k < 128 && found < 0; ++k)
            if (highHalf[k] == cp) found = k;
        if (found < 0) {
            char text_cp[16];
            std::snprintf(text_cp, sizeof text_cp, "U+%04X", unsigned(cp));
            *error = "line " + std::to_string(line) + ": " + text_cp + " has no Windows-1250 byte";
            return false;
        }
        out->push_back(char(0x80 + found));
    }
    return true;
}

bool issue_text_members(IssueOutput* out, const std::string& pagesDir, const std::string& skinsDir)
{
    std::vector<std::string> pages = list_files(pagesDir, {".bml", ".hdp"});
    std::vector<std::string> skins = list_files(skinsDir, {".sdl"});
    if (pages.empty() || skins.empty()) {
        out->error = "no pages in " + pagesDir + " or no skins in " + skinsDir;
        return false;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<std::string>& names = pass == 0 ? pages : skins;
        const std::string& dir = pass == 0 ? pagesDir : skinsDir;
        for (const std::string& name : names) {
            std::string source, converted, why;
            if (!read_file(dir + "/" + name, &source)) {
                out->error = "cannot read " + dir + "/" + name;
                return false;
            }
            if (source.empty() || source.back() != '\n') {
                out->error = name + " must end with a line feed: the reader never reads a member's last byte";
                return false;
            }
            if (!utf8_to_cp1250(source, &converted, &why)) {
                out->error = name + ", " + why;
                return false;
            }
            if (!issue_add(out, name, std::vector<std::uint8_t>(converted.begin(), converted.end()))) return false;
        }
    }
    return true;
}
