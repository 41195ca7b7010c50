// progress.h -- one updating line on a terminal for the tools' long work
#pragma once

#include <string>

// Draws "what done/total name" on stderr, rewritten in place, only when stderr is a terminal;
// nothing at all otherwise, so logs and pipes stay clean. The line is erased when it ends.
class Progress {
public:
    // quiet: never drawn.
    Progress(const char* what, int total, bool quiet = false);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Shows that done items of the total are finished, the last one named name.
    void step(int done, const char* name);
    // Shows "what text", cut to the terminal's usual width.
    void show(const std::string& text);
    // Erases the line (before other output; the next step draws it again).
    void clear();
    bool shown() const { return terminal_; }

private:
    std::string what_;
    int total_;
    bool terminal_;
    bool drawn_ = false;
};
