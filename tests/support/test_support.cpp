// test_support.cpp -- helpers shared by the tests
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    char pattern[] = "/tmp/wirlo-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

ArchiveMember member(const std::string& name, const std::string& text)
{
    return ArchiveMember{name, std::vector<std::uint8_t>(text.begin(), text.end())};
}

void write_archive(const std::string& path, const std::vector<ArchiveMember>& members)
{
    std::string error;
    ASSERT_TRUE(archive_write_file(path, members, &error)) << error;
}

std::string read_text_file(const std::string& path)
{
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
