// search_bytes.cpp -- passing over pages by their bytes: where the parser could make a match
#include "setup/search_bytes.h"

#include <algorithm>
#include <cstring>

#include "markup/bml.h"

namespace {

constexpr std::size_t kTabWidth = 8;

// Bytes after which the parser may begin a run: tabs, CR and line ends read as spaces, and
// '<' and '>' begin and end tags.
bool ends_run(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '<' || c == '>';
}

const char* last_of(const char* from, std::size_t length, char c)
{
    return static_cast<const char*>(memrchr(from, c, length));
}

// The later of two places, either of which may be none.
const char* later(const char* a, const char* b)
{
    if (!a) return b;
    if (!b) return a;
    return a > b ? a : b;
}

// Walks a page forward from occurrence to occurrence, knowing for each what the parser makes
// of the bytes before it. The parser's mode is exact: every '<' starts a tag and every '>'
// ends one, quotes or not. A run never spans '<', '>' or a line end, but may be cut where
// it reaches the token limit, counting a tab as up to 8 characters.
class PageCursor {
public:
    // lines: also follow where runs may begin (whole-word searches need it).
    PageCursor(const char* bytes, bool lines) : bytes_(bytes), lines_(lines) {}

    void advance(std::size_t to)
    {
        const char* from = bytes_ + at_;
        const std::size_t length = to - at_;
        const char* open = last_of(from, length, '<');
        const char* close = last_of(from, length, '>');
        if (open || close) inTag_ = later(open, close) == open;
        if (lines_) {
            const char* hard = later(later(open, close), last_of(from, length, '\n'));
            if (hard) {
                lineStart_ = static_cast<std::size_t>(hard - bytes_) + 1;
                tabs_ = static_cast<std::size_t>(std::count(bytes_ + lineStart_, bytes_ + to, '\t'));
            } else {
                tabs_ += static_cast<std::size_t>(std::count(from, from + length, '\t'));
            }
        }
        at_ = to;
    }
    // Where the cursor stands is read inside a tag.
    bool in_tag() const { return inTag_; }
    // A run may have reached the token limit right where the cursor stands (lines only).
    bool run_may_be_cut() const { return at_ - lineStart_ + tabs_ * (kTabWidth - 1) >= kBmlTokenLimit; }

private:
    const char* bytes_;
    bool lines_;
    std::size_t at_ = 0;
    bool inTag_ = false;
    std::size_t lineStart_ = 0;
    std::size_t tabs_ = 0;
};

// A run may end where an occurrence ends (a NUL ends the run's text early)...
bool may_end_run(const char* bytes, std::size_t size, std::size_t end)
{
    return end >= size || ends_run(bytes[end]) || bytes[end] == 0;
}

// ...and begin where it begins: an occurrence the parser may read as a whole run has both.
bool may_begin_run(const char* bytes, std::size_t at, const PageCursor& cursor)
{
    return at == 0 || ends_run(bytes[at - 1]) || cursor.run_may_be_cut();
}

// An occurrence an attribute value may begin with: right after "=", an opening quote, or an
// entity (the value's leading "&quot;" decodes to the quote the author search drops).
bool may_begin_value(const char* bytes, std::size_t at)
{
    if (at == 0) return false;
    const char before = bytes[at - 1];
    return before == '=' || before == '"' || before == ';';
}

}  // namespace

namespace {

constexpr const char* kParserMade = " &_<>\"";

}  // namespace

int search_text_in_bytes(const char* text)
{
    return text && *text && !std::strpbrk(text, kParserMade);
}

std::string_view search_stored_piece(const char* text)
{
    std::string_view longest;
    while (text && *text) {
        const std::size_t length = std::strcspn(text, kParserMade);
        if (length > longest.size()) longest = std::string_view(text, length);
        text += length;
        if (*text) ++text;
    }
    return longest;
}

int search_page_may_match(const char* bytes, std::size_t size, const char* text, const SearchTargets& targets)
{
    const std::size_t length = std::strlen(text);
    PageCursor cursor(bytes, targets.runs && targets.wholeRuns);
    const char* from = bytes;
    while (const void* found = memmem(from, size - static_cast<std::size_t>(from - bytes), text, length)) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        from = bytes + at + 1;
        // What the bytes around the occurrence tell first; the walk only for what they allow.
        const bool value = targets.authors && may_begin_value(bytes, at);
        const bool run = targets.runs && (!targets.wholeRuns || may_end_run(bytes, size, at + length));
        if (!value && !run) continue;
        cursor.advance(at);
        if (cursor.in_tag() ? value : run && (!targets.wholeRuns || may_begin_run(bytes, at, cursor))) return 1;
    }
    return 0;
}
