// progress.cpp -- the updating progress line
#include "progress.h"
#include "terminal_text.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

Progress::Progress(const char* what, int total, bool quiet)
    : what_(what), total_(total), terminal_(!quiet && isatty(STDERR_FILENO) == 1)
{
}

Progress::~Progress()
{
    clear();
}

void Progress::step(int done, const char* name)
{
    if (!terminal_) return;
    // Long names are cut so the line never wraps on an 80-column terminal.
    char shown[48];
    std::snprintf(shown, sizeof shown, "%s", terminal_text(name ? name : "").c_str());
    std::fprintf(stderr, "\r%s %d/%d %s\033[K", what_.c_str(), done, total_, shown);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::show(const std::string& text)
{
    if (!terminal_) return;
    // Cut so the line never wraps on an 80-column terminal.
    std::string line = terminal_text(what_ + " " + text);
    if (line.size() > 79) {
        line.resize(79);
        // Not in the middle of a character.
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
        if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::clear()
{
    if (!terminal_ || !drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}
