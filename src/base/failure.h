// failure.h -- why a page could not be opened, laid out or drawn, carried back to the caller
#pragma once

#include <string>
#include <utility>

// The reason in the words the reader's fatal line gives it ("Error while loading bitmap -
// [x.bmp] - probably file not found"), so that the reader's top ends the run with the very line
// it always did, while a tool reports the page and goes on. Empty while nothing failed; the
// first failure met is kept.
struct Failure {
    std::string message;

    explicit operator bool() const { return !message.empty(); }
    // Records message unless a failure is kept already.
    void set(std::string text)
    {
        if (message.empty()) message = std::move(text);
    }
};
