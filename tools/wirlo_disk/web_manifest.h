// web_manifest.h -- what each file of an exported site was made from, so a second export into
// the same folder redraws only what changed and removes only what it once wrote
#pragma once

#include <cstddef>
#include <map>
#include <string>

// SHA-256 of bytes, as 64 hex digits.
class WebHash {
public:
    WebHash();
    void add(const void* data, std::size_t size);
    void add(const std::string& bytes) { add(bytes.data(), bytes.size()); }
    // A field of a key: its length first, so that no two lists of fields hash alike.
    void field(const std::string& bytes);
    std::string hex();

private:
    void block(const unsigned char* p);
    unsigned h_[8];
    unsigned char buffer_[64];
    std::size_t used_ = 0;
    unsigned long long length_ = 0;
};

std::string web_hash(const std::string& bytes);
// The SHA-256 of the regular file name in folderFd (through a link only with follow); "" when
// it is none or unreadable.
std::string web_hash_file(int folderFd, const std::string& name, bool follow = false);

// The name of the manifest in the site's folder.
constexpr const char* kWebManifestFile = "wirlo-web.manifest";

struct WebManifest {
    // A document drawn: the key of its inputs and the drawing's report.
    struct Drawing {
        std::string key, report;
    };
    // A module rendered: the key of its inputs, its file and what became of it.
    struct Rendering {
        std::string key, file;
        double seconds = 0;
        bool faded = false, cut = false;
    };
    std::map<std::string, Drawing> drawings;      // by the document's file stem
    std::map<std::string, Rendering> renderings;  // by the module's file
    // Every file the export wrote: "img/NAME", "music/NAME" or "NAME" -> its SHA-256.
    std::map<std::string, std::string> files;

    std::string text() const;
    // false (and the manifest left empty) when text is not one this program wrote.
    bool read(const std::string& text);
};
