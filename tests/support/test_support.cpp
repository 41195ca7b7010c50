// test_support.cpp -- helpers shared by the tests
#include "test_support.h"

#include "images/bmp_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/wirlo-test-XXXXXX";
    // mkdtemp replaces the six X's inside the string in place; an unset or empty TMPDIR falls back
    // to /tmp.
    if (!mkdtemp(pattern.data())) {
        // errno is copied at once, since building the message could change it.
        int error = errno;
        throw std::runtime_error("cannot make a temporary folder from " + pattern + ": " + std::strerror(error));
    }
    made_ = true;
    // Absolute, so that file() still names it once it is the current folder.
    std::error_code ec;
    path_ = fs::absolute(pattern, ec).string();
    // Each step runs only if the one before had no error.
    if (!ec) previous_ = fs::current_path(ec).string();
    if (!ec) fs::current_path(path_, ec);
    if (ec) {
        std::string reason = ec.message();
        // A constructor that throws leaves no object to destroy, so the empty folder is removed
        // here.
        fs::remove(pattern, ec);
        made_ = false;
        throw std::runtime_error("cannot enter the temporary folder " + pattern + ": " + reason);
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Leaves the folder before removing it, so the process is not left in a deleted folder; errors
    // are ignored.
    if (!previous_.empty()) fs::current_path(previous_, ec);
    // Only the folder this object made, never whatever path_ might name otherwise.
    if (made_) fs::remove_all(path_, ec);
}

ArchiveMember member(const std::string& name, const std::string& text)
{
    // The text's bytes as they are, with no terminator.
    return ArchiveMember{name, std::vector<std::uint8_t>(text.begin(), text.end())};
}

std::string bmp_file(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    std::vector<std::uint8_t> bytes = bmp_encode(width, height, pixels.data());
    return std::string(bytes.begin(), bytes.end());
}

std::string bmp_filled(int width, int height, std::uint32_t color)
{
    return bmp_file(width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, color));
}

std::string font_bmp()
{
    const int width = 540, height = 10;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = x % 10 == 9 ? 0 : 0xFFFFFF;
    return bmp_file(width, height, pixels);
}

void write_archive(const std::string& path, const std::vector<ArchiveMember>& members)
{
    std::string error;
    // A failed ASSERT returns only from this helper; the calling test goes on unless it checks for
    // a fatal failure.
    ASSERT_TRUE(archive_write_file(path, members, &error)) << error;
}

std::string read_text_file(const std::string& path)
{
    // Binary mode keeps the bytes unchanged; a missing file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string shared_testdata()
{
    std::error_code ec;
    // The error_code form reports a missing or unreadable folder as "" instead of throwing.
    return fs::is_directory(WIRLO_SHARED_TESTDATA, ec) ? std::string(WIRLO_SHARED_TESTDATA) : std::string();
}

std::string wirlo_binary()
{
    return std::string(WIRLO_BINARY_DIR) + "/wirlo";
}

std::string wirlo_disk_binary()
{
    return std::string(WIRLO_BINARY_DIR) + "/wirlo-disk";
}

int run_command(const std::string& command, std::string* output)
{
    // Standard error is merged into the output. Everything is read before pclose so that a chatty
    // command cannot block on a full pipe; a command ended by a signal also gives -1.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildProcess spawn_process(const std::vector<std::string>& argv, const std::string& folder,
                           const std::vector<std::string>& environment)
{
    ChildProcess child;
    pid_t pid = fork();
    if (pid < 0) return child;
    if (pid == 0) {
        // In the child, 126 means the folder could not be entered and 127 that execv failed. execv
        // does no PATH search, so argv[0] must be a path. putenv keeps the pointer it is given,
        // hence the copy.
        if (chdir(folder.c_str()) != 0) _exit(126);
        for (const auto& entry : environment) putenv(strdup(entry.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    child.pid = pid;
    return child;
}

namespace {

int decode_status(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A signal ending the child maps to 128 plus its number: SIGTERM (15) gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int wait_process(ChildProcess& child, double seconds)
{
    if (child.pid <= 0) return -1;
    // Polls every 10 ms, seconds * 100 + 1 times: 15 seconds makes 1501 checks. A reaped child's
    // pid is cleared, so later calls return -1.
    for (int i = 0; i <= static_cast<int>(seconds * 100); ++i) {
        int status = 0;
        pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            child.pid = -1;
            return decode_status(status);
        }
        timespec pause{0, 10000000};
        nanosleep(&pause, nullptr);
    }
    return -2;
}

int stop_process(ChildProcess& child, int signal)
{
    if (child.pid <= 0) return -1;
    kill(child.pid, signal);
    // Waits up to 15 seconds after the signal before forcing SIGKILL.
    int result = wait_process(child, 15.0);
    if (result != -2) return result;
    // A reader that ignores the signal must not hang the test run.
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    child.pid = -1;
    return -1;
}

SmallMount::SmallMount(const std::string& path, Kind kind) : path_(path)
{
    std::filesystem::create_directories(path);
    // Mounting needs privilege; on failure mounted_ stays false and the destructor unmounts
    // nothing.
    if (mount("tmpfs", path.c_str(), "tmpfs", kind == kReadOnly ? MS_RDONLY : 0, "size=64k") != 0) return;
    mounted_ = true;
    if (kind != kFull) return;
    int fd = open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    char block[512] = {};
    // Writes 512-byte blocks until a write fails, which leaves the 64k filesystem full.
    while (fd >= 0 && write(fd, block, sizeof block) > 0) {}
    if (fd >= 0) close(fd);
}

SmallMount::~SmallMount()
{
    // MNT_DETACH detaches the mount even while something still uses it.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}
