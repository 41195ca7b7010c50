// log.cpp -- diagnostic log and fatal errors
#include "app/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "platform/system.h"
#include "vdisk/disk.h"

namespace {

struct LogFile {
    FILE* file = nullptr;
    char line[1024] = {};
    char time[9] = {};
};

LogFile logFile;

}  // namespace

int log_open(const char* path)
{
    // Closes any log already open first, so opening again does not leave the earlier file open.
    log_close();
    logFile.file = std::fopen(path, "wb");
    return logFile.file != nullptr;
}

void log_write(const char* format, ...)
{
    if (!logFile.file) return;
    va_list args;
    va_start(args, format);
    // A message longer than the buffer is cut to 1023 bytes plus the terminator; strlen then
    // writes only what fit.
    std::vsnprintf(logFile.line, sizeof logFile.line, format, args);
    va_end(args);
    std::fwrite(logFile.line, 1, std::strlen(logFile.line), logFile.file);
}

const char* log_time_stamp()
{
    // Nine bytes hold "HH:MM:SS" and its terminator.
    platform_local_time_text(logFile.time, sizeof logFile.time);
    return logFile.time;
}

void log_close()
{
    if (!logFile.file) return;
    std::fflush(logFile.file);
    std::fclose(logFile.file);
    logFile.file = nullptr;
}

int log_is_open()
{
    return logFile.file != nullptr;
}

void fatal_error(Display* display, const char* message)
{
    // The message goes in as a %s argument, so any '%' in it is written as it stands.
    log_write("\n[%s] ERROR: %s\n", log_time_stamp(), message);
    display_destroy(display);
    disk_close();
    // The log closes last, so the error line above is flushed before the process ends.
    log_close();
    std::exit(0);
}
