// log.cpp -- diagnostic log and fatal errors
#include "base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/exit_path.h"

namespace {

struct LogFile {
    FILE* file = nullptr;
    char line[1024] = {};
    char time[9] = {};
    bool lineOpen = false;  // the last text written did not end a line
};

LogFile logFile;
void (*fatalFinish)(const char*) = nullptr;
int consoleTraces = 0;

// "wb" without following a symbolic link: a link planted where the log goes would make the
// reader truncate whatever file it points at. The link itself is removed and a regular file
// made in its place.
FILE* open_without_following(const char* path)
{
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(path, flags, 0666);
    if (fd < 0 && errno == ELOOP && unlink(path) == 0) fd = open(path, flags | O_EXCL, 0666);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

}  // namespace

int log_open(const char* path)
{
    log_close();
    logFile.file = path ? open_without_following(path) : nullptr;
    if (logFile.file) exit_path_push(log_close);
    return logFile.file != nullptr;
}

void log_write(const char* format, ...)
{
    if (!logFile.file) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(logFile.line, sizeof logFile.line, format, args);
    va_end(args);
    const std::size_t length = std::strlen(logFile.line);
    std::fwrite(logFile.line, 1, length, logFile.file);
    if (length > 0) logFile.lineOpen = logFile.line[length - 1] != '\n';
    // The log exists to explain a run that died: what was written must not wait in a buffer.
    std::fflush(logFile.file);
}

void log_end_line()
{
    if (logFile.file && logFile.lineOpen) log_write("\n");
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
    exit_path_drop(log_close);
    if (!logFile.file) return;
    std::fflush(logFile.file);
    std::fclose(logFile.file);
    logFile.file = nullptr;
    logFile.lineOpen = false;
}

int log_is_open()
{
    return logFile.file != nullptr;
}

void console_trace(const char* format, ...)
{
    if (!consoleTraces) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void console_trace_enable(int on)
{
    consoleTraces = on != 0;
}

int console_trace_enabled()
{
    return consoleTraces;
}

void fatal_on_exit(void (*finish)(const char* message))
{
    fatalFinish = finish;
}

void fatal_error(Display*, const char* format, ...)
{
    // Its own buffer: the log's line buffer is about to receive the ERROR line.
    char message[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    log_write("\n[%s] ERROR: %s\n", log_time_stamp(), message);
    exit_path_run();
    log_close();
    if (fatalFinish) fatalFinish(message);
    std::exit(1);
}
