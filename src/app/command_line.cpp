// command_line.cpp -- the reader's options, the folder and the state folder
#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/startup.h"

#ifndef WIRLO_VERSION
#define WIRLO_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

enum class Option { Help, Version, Run };

struct OptionEntry {
    const char* name;
    Option option;
    const char* help;
};

const OptionEntry kOptions[] = {
    {"--run", Option::Run, "start with the stored settings, without the setup dialog"},
    {"--help", Option::Help, "print this help and exit"},
    {"--version", Option::Version, "print the version and exit"},
};

const OptionEntry* find_option(const char* arg)
{
    for (const OptionEntry& o : kOptions)
        if (!std::strcmp(arg, o.name)) return &o;
    return nullptr;
}

bool writable_folder(const char* folder)
{
    return access(folder, W_OK | X_OK) == 0;
}

// Makes every missing folder of path, private to the user as the XDG folders are meant to be.
bool make_private_folders(const std::string& path, std::string* reason)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        *reason = ec.message();
        return false;
    }
    chmod(path.c_str(), 0700);
    if (!writable_folder(path.c_str())) {
        *reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

CommandLine command_line_parse(int argc, char** argv)
{
    CommandLine line;
    // The program name stays first so the tail is cut from the rest exactly as before.
    std::vector<char*> rest;
    if (argc > 0) rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (const OptionEntry* o = find_option(arg)) {
            if (o->option == Option::Help) line.help = 1;
            if (o->option == Option::Version) line.version = 1;
            if (o->option == Option::Run) line.skipSetupDialog = 1;
            continue;
        }
        std::error_code ec;
        // "-x" is the export switch even if a file of that name lies in the folder.
        if (line.folder.empty() && *arg && std::strcmp(arg, "-x") != 0 && fs::exists(arg, ec)) {
            if (fs::is_directory(arg, ec)) {
                line.folder = arg;
            } else {
                line.namedFile = arg;
                line.folder = fs::path(arg).parent_path().string();
                if (line.folder.empty()) line.folder = ".";
            }
            continue;
        }
        rest.push_back(argv[i]);
    }
    std::string whole = command_line_from_args(static_cast<int>(rest.size()), rest.data());
    line.tail = command_tail(whole.c_str());
    return line;
}

void command_line_print_help(FILE* out)
{
    std::fprintf(out,
                 "usage: wirlo [DIR | DIR/wirlo.res] [--run] [-x]\n"
                 "\n"
                 "Reads an issue of the Wirlo disk magazine: the archive wirlo.res in DIR, or in\n"
                 "the current folder when no folder is named.\n"
                 "\n"
                 "  DIR, DIR/wirlo.res\n"
                 "      the issue's folder, or its wirlo.res: the reader works in that folder and\n"
                 "      keeps its log (wirlo.log) and history.log there; when the folder cannot be\n"
                 "      written they go to $XDG_STATE_HOME/wirlo5/ (default ~/.local/state/wirlo5/)\n"
                 "  -x  export every article as a text file into the folder Articles first\n");
    for (const OptionEntry& o : kOptions) std::fprintf(out, "  %s\n      %s\n", o.name, o.help);
    std::fprintf(out,
                 "\n"
                 "Settings are kept in $XDG_CONFIG_HOME/wirlo5/settings.ini (default\n"
                 "~/.config/wirlo5/settings.ini). Any other argument is ignored.\n");
}

void command_line_print_version(FILE* out)
{
    std::fprintf(out, "wirlo %s\nreads issues made for %s\n", WIRLO_VERSION, kVersionText);
}

std::string command_line_state_folder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/wirlo5";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/wirlo5";
    return "";
}

int command_line_apply(int argc, char** argv, std::string* tail, int* status)
{
    *status = 0;
    CommandLine line = command_line_parse(argc, argv);
    if (line.help || line.version) {
        if (line.help) command_line_print_help(stdout);
        else command_line_print_version(stdout);
        return 0;
    }
    StartupOptions options;
    options.skipSetupDialog = line.skipSetupDialog;
    if (!line.folder.empty()) {
        if (!line.namedFile.empty() && fs::path(line.namedFile).filename() != kDiskName)
            std::fprintf(stderr, "wirlo: %s is not %s; reading the %s in %s\n", line.namedFile.c_str(), kDiskName,
                         kDiskName, line.folder.c_str());
        if (chdir(line.folder.c_str()) != 0) {
            std::fprintf(stderr, "wirlo: cannot enter %s: %s\n", line.folder.c_str(), std::strerror(errno));
            *status = 2;
            return 0;
        }
        // An installed issue or a read-only medium: the log and the history go elsewhere.
        if (!writable_folder(".")) {
            std::string state = command_line_state_folder();
            std::string reason = "no XDG_STATE_HOME or HOME";
            if (!state.empty() && make_private_folders(state, &reason)) {
                options.stateFolder = state;
                std::fprintf(stderr, "wirlo: %s cannot be written; the log and history.log go to %s\n",
                             line.folder.c_str(), state.c_str());
            } else {
                std::fprintf(stderr, "wirlo: %s cannot be written, nor the state folder %s (%s); running without a log\n",
                             line.folder.c_str(), state.c_str(), reason.c_str());
            }
        }
    }
    reader_set_options(options);
    *tail = line.tail;
    return 1;
}
