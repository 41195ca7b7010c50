// log.cpp -- diagnostic log and fatal errors
#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct LogFile {
    FILE* file = nullptr;
    char line[1024] = {};
    char time[9] = {};
};

struct FatalExit {
    void (*teardown[static_cast<int>(FatalTeardown::Count)])(Display*) = {};
    void (*finish)(const char*) = nullptr;
};

LogFile logFile;
FatalExit fatalExit;

}  // namespace

int log_open(const char* path)
{
    log_close();
    logFile.file = std::fopen(path, "wb");
    return logFile.file != nullptr;
}

void log_write(const char* format, ...)
{
    if (!logFile.file) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(logFile.line, sizeof logFile.line, format, args);
    va_end(args);
    std::fwrite(logFile.line, 1, std::strlen(logFile.line), logFile.file);
}

const char* log_time_stamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(logFile.time, sizeof logFile.time, "%H:%M:%S", &local) == 0) logFile.time[0] = '\0';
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

void fatal_on_teardown(FatalTeardown owner, void (*step)(Display* display))
{
    int index = static_cast<int>(owner);
    if (index < 0 || index >= static_cast<int>(FatalTeardown::Count)) return;
    fatalExit.teardown[index] = step;
}

void fatal_on_exit(void (*finish)(const char* message))
{
    fatalExit.finish = finish;
}

void fatal_error(Display* display, const char* format, ...)
{
    // Its own buffer: the log's line buffer is about to receive the ERROR line.
    char message[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    log_write("\n[%s] ERROR: %s\n", log_time_stamp(), message);
    for (auto* step : fatalExit.teardown)
        if (step) step(display);
    log_close();
    if (fatalExit.finish) fatalExit.finish(message);
    std::exit(0);
}
