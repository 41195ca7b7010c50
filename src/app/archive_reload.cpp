// archive_reload.cpp -- the reader reloads its archive by itself when a new one replaces it
#include "app/archive_reload.h"

#include <string>

#include "app/reader.h"
#include "app/startup.h"
#include "base/log.h"
#include "platform/file_watch.h"

namespace {

const char* archive_of(const Reader& r)
{
    return r.options.diskName.empty() ? kDiskName : r.options.diskName.c_str();
}

// Reloading under a moving picture would cut it short; the new archive waits for its end.
bool busy(const Reader& r)
{
    return r.transition.transitionRunning != 0 || r.view.scrollFramesLeft != 0 || covers_showing(r.covers);
}

}  // namespace

void archive_reload_start(Reader& r)
{
    std::string error;
    r.archiveWatch = platform_file_watch_start(archive_of(r), &error);
    if (!r.archiveWatch)
        log_write("[%s] '%s' is not watched, F5 reloads it: %s\n", log_time_stamp(), archive_of(r), error.c_str());
}

bool archive_reload_turn(Reader& r)
{
    if (platform_file_watch_poll(r.archiveWatch)) r.archiveReplaced = true;
    if (!r.archiveReplaced || busy(r)) return false;
    r.archiveReplaced = false;
    log_write("[%s] '%s' was replaced: reloading it as F5 does\n", log_time_stamp(), archive_of(r));
    reader_reload(r);
    return true;
}

void archive_reload_stop(Reader& r)
{
    platform_file_watch_stop(r.archiveWatch);
    r.archiveWatch = nullptr;
    r.archiveReplaced = false;
}
