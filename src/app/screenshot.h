// screenshot.h -- PrintScreen and F12: the frame on screen saved as a PNG among the user's pictures
#pragma once

#include <ctime>
#include <string>

struct Reader;

// A screenshot's file name: "ISSUE-PAGE-YYYYMMDD-HHMMSS.png" in local time, the page without
// its ".bml", every character but ASCII letters, digits, '-' and '_' written as '_'; a second
// shot in the same second adds "-2" and so on (copy 1 adds nothing).
std::string screenshot_file_name(const std::string& issue, const std::string& page, std::time_t when, int copy);
// The issue a screenshot is named after: the archive's name without ".res", or for
// "wirlo.res" the name of the folder it lies in.
std::string screenshot_issue_name(const std::string& folder, const std::string& diskName);
// Saves the frame on screen, 640x480 or at the size it is shown (--screenshot-scale, else the
// "screenshotscale" setting), into the folder "Wirlo" of the user's pictures (made when
// missing), never over a file already there; the title line and the log say where it went or
// why it did not. The path, or "" when nothing was saved.
std::string screenshot_save(Reader& r);
