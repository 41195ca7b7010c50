// web_manifest.cpp -- the site's manifest and the hashes it keeps
#include "web_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// text() begins every manifest with this line, and read() refuses any text that does not start
// with it byte for byte.
constexpr const char* kHeader = "wirlo-web manifest 1\n";

// One constant per compression round, added in round i of block's second loop.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Rotates right by n; every call here passes n between 2 and 25, so neither shift reaches 32.
std::uint32_t rotate(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// A length-prefixed field of a line: "LEN:BYTES".
void put(std::string& out, const std::string& bytes)
{
    // For example, "abc" becomes "3:abc". The bytes may hold ':' or '\n' because the prefix alone
    // marks their end.
    out += std::to_string(bytes.size()) + ":" + bytes;
}

// Reads one "LEN:BYTES" field starting at *at. On success it moves *at just past the bytes, so
// "3:abc" read at 0 gives "abc" and leaves *at at 5. On failure it changes neither *at nor *bytes.
bool take(const std::string& text, std::size_t* at, std::string* bytes)
{
    std::size_t colon = text.find(':', *at);
    // Rejects a missing colon, an empty length and more than 12 digits; the digit cap keeps length
    // from overflowing.
    if (colon == std::string::npos || colon == *at || colon - *at > 12) return false;
    std::size_t length = 0;
    for (std::size_t i = *at; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        length = length * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    // Compares against what is left after the colon rather than adding to colon, so a huge length
    // cannot wrap around.
    if (length > text.size() - colon - 1) return false;
    *bytes = text.substr(colon + 1, length);
    *at = colon + 1 + length;
    return true;
}

}  // namespace

// The starting state that every hash begins from. buffer_ needs no start value because add fills
// it before block reads it.
WebHash::WebHash() : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{
}

// Compresses one 64-byte block into h_. It reads 16 big-endian words, extends them to 64, runs 64
// rounds and adds the result back into the state; all sums wrap modulo 2^32.
void WebHash::block(const unsigned char* p)
{
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t{p[i * 4]} << 24 | std::uint32_t{p[i * 4 + 1]} << 16 | std::uint32_t{p[i * 4 + 2]} << 8 |
               p[i * 4 + 3];
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        std::uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t t1 = h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        std::uint32_t t2 = (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e, h_[5] += f, h_[6] += g, h_[7] += h;
}

// Buffers the bytes and compresses each full 64-byte block as it fills, so used_ stays below 64
// between calls. For example, 100 bytes into an empty hash give one block and leave used_ at 36.
void WebHash::add(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    length_ += size;
    while (size > 0) {
        std::size_t n = std::min(size, sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, p, n);
        used_ += n, p += n, size -= n;
        if (used_ == sizeof buffer_) {
            block(buffer_);
            used_ = 0;
        }
    }
}

// field("ab") then field("c") hashes "2:ab1:c", while field("a") then field("bc") hashes
// "1:a2:bc", so the two lists differ.
void WebHash::field(const std::string& bytes)
{
    std::string length = std::to_string(bytes.size()) + ":";
    add(length);
    add(bytes);
}

// Finishes the hash with padding and returns 64 hex digits. The padding goes into the state
// itself, so call it once per object.
std::string WebHash::hex()
{
    // The bit length is taken before padding, because the add calls below also raise length_.
    const unsigned long long bits = length_ * 8;
    const unsigned char one = 0x80, zero = 0;
    add(&one, 1);
    while (used_ != 56) add(&zero, 1);
    unsigned char tail[8];
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    add(tail, 8);
    std::string out;
    char digits[9];
    for (std::uint32_t v : h_) {
        std::snprintf(digits, sizeof digits, "%08x", v);
        out += digits;
    }
    return out;
}

std::string web_hash(const std::string& bytes)
{
    WebHash h;
    h.add(bytes);
    return h.hex();
}

std::string web_hash_file(int folderFd, const std::string& name, bool follow)
{
    int fd = openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return "";
    struct stat st {};
    WebHash h;
    // A directory, device or other non-regular file gives "" without being read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; any other error makes the result "".
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        h.add(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok ? h.hex() : "";
}

// One record a line: a letter, then length-prefixed fields.
std::string WebManifest::text() const
{
    // Records come in map key order, so the same manifest always gives the same text.
    std::string out = kHeader;
    for (const auto& [stem, d] : drawings) {
        out += "D";
        put(out, stem);
        put(out, d.key);
        put(out, d.report);
        out += "\n";
    }
    for (const auto& [module, r] : renderings) {
        out += "R";
        put(out, module);
        put(out, r.key);
        put(out, r.file);
        char seconds[32];
        // %.17g prints enough digits for strtod in read to restore the same double.
        std::snprintf(seconds, sizeof seconds, "%.17g", r.seconds);
        put(out, seconds);
        // The flags are "fc", "f", "c" or "".
        put(out, std::string(r.faded ? "f" : "") + (r.cut ? "c" : ""));
        out += "\n";
    }
    for (const auto& [file, hash] : files) {
        out += "F";
        put(out, file);
        put(out, hash);
        out += "\n";
    }
    return out;
}

// Starts from an empty manifest. A later record with the same key replaces an earlier one.
bool WebManifest::read(const std::string& text)
{
    *this = WebManifest{};
    const std::string header = kHeader;
    if (text.compare(0, header.size(), header) != 0) return false;
    std::size_t at = header.size();
    while (at < text.size()) {
        char kind = text[at++];
        std::string a, b, c, d, e;
        bool ok = false;
        if (kind == 'D' && take(text, &at, &a) && take(text, &at, &b) && take(text, &at, &c)) {
            drawings[a] = Drawing{b, c};
            ok = true;
        } else if (kind == 'R' && take(text, &at, &a) && take(text, &at, &b) && take(text, &at, &c) &&
                   take(text, &at, &d) && take(text, &at, &e)) {
            Rendering r;
            r.key = b, r.file = c;
            char* end = nullptr;
            r.seconds = std::strtod(d.c_str(), &end);
            r.faded = e.find('f') != std::string::npos;
            r.cut = e.find('c') != std::string::npos;
            renderings[a] = r;
            // Characters left after the number make the record fail.
            ok = end && !*end;
        } else if (kind == 'F' && take(text, &at, &a) && take(text, &at, &b)) {
            files[a] = b;
            ok = true;
        }
        // Each record must end in '\n', so text cut short at the end fails the whole manifest.
        if (!ok || at >= text.size() || text[at++] != '\n') {
            *this = WebManifest{};
            return false;
        }
    }
    return true;
}
