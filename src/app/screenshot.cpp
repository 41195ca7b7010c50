// screenshot.cpp -- the frame on screen as a PNG in $XDG_PICTURES_DIR/Wirlo/
#include "app/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/reader.h"
#include "base/log.h"
#include "display/display.h"
#include "display/png_file.h"
#include "navigation/nav.h"
#include "navigation/view.h"
#include "platform/user_folders.h"
#include "platform/window.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

// The highest copy number create_file tries for one page in one second; past it the shot is not
// saved.
constexpr int kMaxCopies = 100;

// Works byte by byte, so a multibyte character becomes one '_' per byte, e.g. "a b.c" gives
// "a_b_c". Empty text gives "_", so no part of a file name is ever empty.
std::string safe_name(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return out.empty() ? "_" : out;
}

// The frame as the user sees it: the back buffer after the last present, at 640x480 or sharp
// at the size the window shows it. Locking the back buffer makes every write kept for the frame done.
RgbPicture shown_frame(const Reader& r)
{
    Display* d = display_current();
    if (!d || !d->backBuffer) return RgbPicture{};
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    // A lock that fails yields an empty picture, and screenshot_save then returns "" without a
    // notice.
    if (!device_lock(d->backBuffer, &pixels, &pitch)) return RgbPicture{};
    RgbPicture picture = surface_to_rgb(d, d->backBuffer);
    device_unlock(d->backBuffer);
    // The command line's choice, when one was made (not -1), outranks the stored setting for this
    // run.
    int scale = r.options.screenshotScale >= 0 ? r.options.screenshotScale : settings().screenshotScale;
    int width = 0, height = 0;
    platform_shown_size(&width, &height);
    // Only a size the platform reports as positive is used; otherwise the raw 640x480 frame is
    // saved.
    if (scale == kScreenshotShown && width > 0 && height > 0) return picture_scaled_sharp(picture, width, height);
    return picture;
}

// Opens a new file in folder for the shot, never one already there nor through a link; the
// path, or "" with the reason.
std::string create_file(const std::string& folder, const std::string& issue, const std::string& page, std::time_t when,
                        int* fd, std::string* why)
{
    // Copy 1 has no suffix; each existing name (EEXIST) moves on to "-2", "-3" and so on. O_EXCL
    // keeps an existing file from being overwritten, and O_NOFOLLOW refuses a link at the final
    // path.
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        std::string path = folder + "/" + screenshot_file_name(issue, page, when, copy);
        *fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (*fd >= 0) return path;
        // Any other error, such as a full disk or no permission, ends the search at once with that
        // reason.
        if (errno != EEXIST) {
            *why = path + ": " + std::strerror(errno);
            return "";
        }
    }
    *why = "too many screenshots of this page in one second";
    return "";
}

// The path for the title line: the home folder as "~".
std::string short_path(const std::string& path)
{
    const char* home = std::getenv("HOME");
    std::size_t n = home ? std::strlen(home) : 0;
    // n > 1 keeps a HOME of "/" from turning every path into "~". path[n] == '/' requires a folder
    // boundary, so with HOME "/home/u", "/home/u/P/a.png" gives "~/P/a.png" but "/home/u2/a.png"
    // is kept.
    if (n > 1 && path.compare(0, n, home) == 0 && path[n] == '/') return "~" + path.substr(n);
    return path;
}

void say(Reader& r, const std::string& text)
{
    view_set_notice(r.view, text.c_str());
}

}  // namespace

std::string screenshot_file_name(const std::string& issue, const std::string& page, std::time_t when, int copy)
{
    std::string stem = page;
    // "x.bml" gives "x", but a bare ".bml" is kept, since its size is not above 4.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".bml") == 0) stem.resize(stem.size() - 4);
    char stamp[32] = "";
    std::tm local{};
    // When localtime_r fails, the stamp stays empty and the name still gets its '-' before it.
    if (localtime_r(&when, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = safe_name(issue) + "-" + safe_name(stem) + "-" + stamp;
    if (copy > 1) name += "-" + std::to_string(copy);
    return name + ".png";
}

std::string screenshot_issue_name(const std::string& folder, const std::string& diskName)
{
    if (diskName != kDiskName) {
        // "../issues/spring.res" gives "spring"; safe_name is applied later by
        // screenshot_file_name.
        std::string stem = fs::path(diskName).filename().string();
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".res") == 0) stem.resize(stem.size() - 4);
        return stem;
    }
    std::string name = fs::path(folder).lexically_normal().filename().string();
    // A folder given with a trailing '/' normalises to an empty file name, so the parent's name is
    // taken. For "/", both are empty and "wirlo" is used.
    if (name.empty()) name = fs::path(folder).lexically_normal().parent_path().filename().string();
    return name.empty() ? "wirlo" : name;
}

std::string screenshot_save(Reader& r)
{
    const NavEntry* entry = nav_current(r.nav);
    RgbPicture picture = shown_frame(r);
    // With no current page or no picture, nothing is logged or shown.
    if (!entry || picture.width <= 0) return "";
    std::string pictures = platform_pictures_folder();
    if (pictures.empty()) {
        say(r, "Screenshot not saved: no pictures folder");
        return "";
    }
    std::string folder = pictures + "/Wirlo";
    std::error_code ec;
    // The error_code form does not throw, and a folder that already exists is not an error.
    fs::create_directories(folder, ec);
    std::string why;
    int fd = -1;
    std::string path;
    if (ec) why = folder + ": " + ec.message();
    else
        path = create_file(folder, screenshot_issue_name(fs::current_path(ec).string(), r.options.diskName),
                           entry->path, std::time(nullptr), &fd, &why);
    if (!path.empty()) {
        FILE* f = fdopen(fd, "wb");
        if (!f) close(fd);
        // When fdopen fails, fd is closed here; why stays empty, so the message below reads
        // "cannot be written".
        bool written = f && write_png_stream(f, picture, -1, &why);
        // fclose flushes buffered data and can fail. That failure is recorded only when writing
        // succeeded, so an earlier reason is kept.
        if (f && std::fclose(f) != 0 && written) {
            written = false;
            why = std::strerror(errno);
        }
        if (!written) {
            // A half-written file is removed, so no broken PNG is left behind.
            std::remove(path.c_str());
            why = path + ": " + (why.empty() ? std::string("cannot be written") : why);
            path.clear();
        }
    }
    if (path.empty()) {
        log_write("[%s] screenshot not saved: %s\n", log_time_stamp(), why.c_str());
        say(r, "Screenshot not saved: " + why);
        return "";
    }
    log_write("[%s] screenshot saved to '%s' (%dx%d)\n", log_time_stamp(), path.c_str(), picture.width, picture.height);
    say(r, "Screenshot saved: " + short_path(path));
    return path;
}
