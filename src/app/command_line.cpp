// command_line.cpp -- the reader's options, the issue's folder and the state folder
#include "app/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/startup.h"
#include "base/log.h"
#include "platform/presentation.h"
#include "settings/settings.h"

#ifndef WIRLO_VERSION
#define WIRLO_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

// Each option the table can name; apply_option turns each into one field of CommandLine.
enum class Option {
    Help,
    Version,
    Run,
    FirstRunSetup,
    Window,
    FullScreen,
    Scale,
    ScreenshotScale,
    DefaultIssue,
    Verbose
};

// One row of kOptions: name is matched whole, shortName is an alternative spelling, and a non-null
// value both marks an option that takes a value and is the placeholder shown in usage and help.
struct OptionEntry {
    const char* name;
    const char* shortName;
    const char* value;  // the name of the value it takes ("--scale N" or "--scale=N"), or null
    Option option;
    const char* help;
};

// The order here is the order command_line_print_help lists the options in, and find_option
// returns the first row that matches.
const OptionEntry kOptions[] = {
    {"--run", nullptr, nullptr, Option::Run, "start with the stored settings, without the setup dialog"},
    {"--first-run-setup", nullptr, nullptr, Option::FirstRunSetup,
     "with --run: show the setup dialog all the same when no settings are stored yet\n"
     "      (the desktop entry's way: a first run from the menu is set up in the dialog)"},
    {"--window", nullptr, nullptr, Option::Window, "run in a window this time; the stored screen mode is kept"},
    {"--fullscreen", nullptr, nullptr, Option::FullScreen,
     "run full screen this time (the stored depth, or 16 bits where a window is stored);\n"
     "      the stored screen mode is kept"},
    {"--scale", nullptr, "N|fit", Option::Scale,
     "show the window N times as large this time, 1 to 8 (0: the largest that fits\n"
     "      90% of the desktop, the default); fit: that window, and full screen at the\n"
     "      largest size of the screen's shape (drawn sharp); the stored scale is kept"},
    {"--screenshot-scale", nullptr, "raw|shown", Option::ScreenshotScale,
     "screenshots (PrintScreen, F12) this time at 640x480 (raw) or at the size the\n"
     "      screen is shown (shown); the stored screenshotscale is kept"},
    {"--default-issue", nullptr, "ISSUE", Option::DefaultIssue,
     "read ISSUE (a folder or an archive) when no issue is named (the desktop entry\n"
     "      names the installed sample)"},
    {"--verbose", nullptr, nullptr, Option::Verbose,
     "print the link selection and covers traces on stdout (as WIRLO_TRACE=1)"},
    {"--help", "-h", nullptr, Option::Help, "print this help and exit"},
    {"--version", nullptr, nullptr, Option::Version, "print the version and exit"},
};

// The option arg names; *inlineValue points after its "=" when it came as "--name=value".
const OptionEntry* find_option(const char* arg, const char** inlineValue)
{
    *inlineValue = nullptr;
    // An exact name or short name wins first; only options with a value also accept
    // "--name=value". For "--scale=fit", n is 7, arg[7] is '=', and *inlineValue points at "fit".
    // "--run=1" matches no row, since --run takes no value, and is reported as an unknown option.
    for (const OptionEntry& o : kOptions) {
        if (!std::strcmp(arg, o.name) || (o.shortName && !std::strcmp(arg, o.shortName))) return &o;
        std::size_t n = std::strlen(o.name);
        if (o.value && !std::strncmp(arg, o.name, n) && arg[n] == '=') {
            *inlineValue = arg + n + 1;
            return &o;
        }
    }
    return nullptr;
}

// "0" to "8" exactly, or "fit"; -1 for anything else.
int scale_value(const char* text)
{
    // "fit" is checked before the digit test, which only accepts it when it is one character long.
    if (text && !std::strcmp(text, "fit")) return kScaleFit;
    // One character from '0' to '0' + kMaxWindowScale and nothing after it: "3" gives 3, while
    // "08", "10" and "" all give -1.
    if (!text || text[0] < '0' || text[0] > '0' + kMaxWindowScale || text[1]) return -1;
    return text[0] - '0';
}

// "raw" 0 or "shown" kScreenshotShown; -1 for anything else.
int screenshot_scale_value(const char* text)
{
    // Only the two exact words are accepted; case matters, so "Raw" gives -1.
    if (text && !std::strcmp(text, "raw")) return 0;
    if (text && !std::strcmp(text, "shown")) return kScreenshotShown;
    return -1;
}

// Only the first usage error is kept, so the message names the earliest bad argument and later
// ones are dropped.
void usage_error(CommandLine* line, const std::string& what)
{
    if (line->usageError.empty()) line->usageError = what;
}

// A later option overrides an earlier one: "--window --fullscreen" leaves FullScreen. Flags are
// set to 1 and never cleared.
void apply_option(const OptionEntry& o, const char* value, CommandLine* line)
{
    switch (o.option) {
    case Option::Help:
        line->help = 1;
        break;
    case Option::Version:
        line->version = 1;
        break;
    case Option::Run:
        line->skipSetupDialog = 1;
        break;
    case Option::FirstRunSetup:
        line->firstRunSetup = 1;
        break;
    case Option::Window:
        line->screen = ScreenChoice::Window;
        break;
    case Option::FullScreen:
        line->screen = ScreenChoice::FullScreen;
        break;
    case Option::Scale:
        // A bad value still leaves scale at -1, but command_line_apply stops on the usage error
        // before the value is used.
        line->scale = scale_value(value);
        if (line->scale < 0)
            usage_error(line, std::string("--scale takes a whole number from 0 to 8 or fit, not '") + value + "'");
        break;
    case Option::ScreenshotScale:
        line->screenshotScale = screenshot_scale_value(value);
        if (line->screenshotScale < 0)
            usage_error(line, std::string("--screenshot-scale takes raw or shown, not '") + value + "'");
        break;
    case Option::DefaultIssue:
        line->defaultIssue = value;
        break;
    case Option::Verbose:
        line->verbose = 1;
        break;
    }
}

// The issue named on the command line: a folder holding wirlo.res, or an archive file.
// Empty when it can be read, else what is wrong with it. A device, a FIFO or a folder in the
// archive's place is no issue, and is refused before anything (a log) is written beside it.
std::string check_named_issue(const char* arg, CommandLine* line)
{
    // Status follows symbolic links, so a link to a folder or to an archive is accepted like its
    // target.
    std::error_code ec;
    fs::file_status status = fs::status(arg, ec);
    if (ec || !fs::exists(status)) return std::string(arg) + " does not exist";
    if (fs::is_directory(status)) {
        // The folder is recorded even when the archive check below fails; the caller stops on the
        // returned error anyway.
        line->folder = arg;
        const fs::path archive = fs::path(arg) / kDiskName;
        fs::file_status inside = fs::status(archive, ec);
        if (ec || !fs::exists(inside)) return std::string(arg) + " is not a folder holding " + kDiskName;
        if (!fs::is_regular_file(inside)) return archive.string() + " is not a regular file";
        return "";
    }
    if (!fs::is_regular_file(status)) return std::string(arg) + " is not a regular file";
    // Any file: an issue archive may have another name than wirlo.res (a file manager hands
    // over whichever one was opened).
    line->namedFile = arg;
    // For "wirlo.res" with no folder part, parent_path is empty, so "." is used and the reader
    // stays in the current folder.
    line->folder = fs::path(arg).parent_path().string();
    if (line->folder.empty()) line->folder = ".";
    line->diskName = fs::path(arg).filename().string();
    return "";
}

// An issue's archive that nobody may write is an installed one (or one on a read-only medium).
bool read_only_archive(const char* name)
{
    // stat follows links and a failed stat counts as writable; read-only means no write bit for
    // the owner, the group or others.
    struct stat st {};
    return stat(name, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool writable_folder(const char* folder)
{
    // access checks with the real user's identity; on failure errno is left set, and
    // command_line_make_state_folder reports it.
    return access(folder, W_OK | X_OK) == 0;
}

}  // namespace

// The folder is created if needed, opened without following a final link, checked to belong to the
// effective user, narrowed to 0700, and only then tested for writing. The error from
// create_directories is ignored; the open reports any real failure.
bool command_line_make_state_folder(const std::string& path, std::string* reason)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // O_NOFOLLOW makes a symbolic link fail with ELOOP and O_DIRECTORY makes a plain file fail
    // with ENOTDIR. Both are reported as one reason.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *reason = errno == ELOOP || errno == ENOTDIR ? "it is not a folder but a link or a file" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Ownership is read through the descriptor just opened, so the folder checked is the one that
    // was opened and not whatever the path names later.
    bool own = fstat(fd, &st) == 0 && st.st_uid == geteuid();
    if (own) fchmod(fd, 0700);
    close(fd);
    if (!own) {
        *reason = "it belongs to another user";
        return false;
    }
    if (!writable_folder(path.c_str())) {
        *reason = std::strerror(errno);
        return false;
    }
    return true;
}

// Options and the issue are used up here. Only the program name and any "-x" go on to the tail. A
// null argv entry is read as an empty string and then taken as an issue name.
CommandLine command_line_parse(int argc, char** argv)
{
    CommandLine line;
    // The program name stays first so the tail is cut from the rest exactly as before.
    std::vector<char*> rest;
    if (argc > 0) rest.push_back(argv[0]);
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        const char* value = nullptr;
        if (const OptionEntry* o = find_option(arg, &value)) {
            // A value that did not come after "=" is taken from the next argument, whatever it
            // looks like: "--scale --run" reads "--run" as the scale and records a usage error.
            if (o->value && !value) {
                if (i + 1 >= argc || !argv[i + 1]) {
                    usage_error(&line, std::string(o->name) + " needs a value: " + o->name + " " + o->value);
                    continue;
                }
                value = argv[++i];
            }
            apply_option(*o, value, &line);
            continue;
        }
        // "-x" is the export switch even if a file of that name lies in the folder.
        if (!std::strcmp(arg, "-x")) {
            rest.push_back(argv[i]);
            continue;
        }
        // Any other argument starting with '-', including a lone "-", is refused. An issue whose
        // name begins with '-' has to be given with a path, as "./-name".
        if (arg[0] == '-') {
            usage_error(&line, std::string("unknown option '") + arg + "'");
            continue;
        }
        // Only the first issue is checked; a second one is a usage error and leaves the first
        // one's folder and archive in place.
        if (named) {
            usage_error(&line, "one issue at a time: '" + std::string(arg) + "' is one too many");
            continue;
        }
        named = true;
        line.issueError = check_named_issue(arg, &line);
    }
    // --default-issue is used only when no issue was named, and its problems are reported as a
    // named issue's would be.
    if (!named && !line.defaultIssue.empty()) line.issueError = check_named_issue(line.defaultIssue.c_str(), &line);
    std::string whole = command_line_from_args(static_cast<int>(rest.size()), rest.data());
    line.tail = command_tail(whole.c_str());
    return line;
}

void command_line_print_usage(FILE* out)
{
    std::fprintf(out,
                 "usage: wirlo [DIR | FILE.res] [--run] [--first-run-setup] [--window | --fullscreen] [--scale N|fit]\n"
                 "             [--screenshot-scale raw|shown] [--default-issue ISSUE] [--verbose] [-x]\n");
}

// Each table row prints as "  -h, --help" or "  --scale N|fit", followed by its help indented
// below; the text about DIR and -x comes first because neither has a row.
void command_line_print_help(FILE* out)
{
    command_line_print_usage(out);
    std::fprintf(out,
                 "\n"
                 "Reads an issue of the Wirlo disk magazine: the archive wirlo.res in DIR, or in\n"
                 "the current folder when no issue is named, or the archive FILE.res named.\n"
                 "\n"
                 "  DIR, FILE.res\n"
                 "      the issue's folder, or its archive (wirlo.res or any other name): the\n"
                 "      reader works in that folder and keeps its log (wirlo.log) and history.log\n"
                 "      there; when the folder cannot be written or the archive is read-only (an\n"
                 "      installed issue) they go to $XDG_STATE_HOME/wirlo5/ (default\n"
                 "      ~/.local/state/wirlo5/)\n"
                 "  -x  export every article as a text file into the folder Articles first\n");
    for (const OptionEntry& o : kOptions) {
        std::string name = o.shortName ? std::string(o.shortName) + ", " + o.name : o.name;
        if (o.value) name += std::string(" ") + o.value;
        std::fprintf(out, "  %s\n      %s\n", name.c_str(), o.help);
    }
    std::fprintf(out,
                 "\n"
                 "Alt+Enter or F11 switch between the window and full screen at any time;\n"
                 "PrintScreen or F12 saves the screen as a PNG into $XDG_PICTURES_DIR/Wirlo/.\n"
                 "\n"
                 "Settings are kept in $XDG_CONFIG_HOME/wirlo5/settings.ini (default\n"
                 "~/.config/wirlo5/settings.ini).\n"
                 "\n"
                 "Exit status: 0 after a normal run, 1 when the issue cannot be read or the reader\n"
                 "fails (one line on stderr says why and where the log is), 2 on a usage error.\n");
}

void command_line_print_version(FILE* out)
{
    std::fprintf(out, "wirlo %s\nreads issues made for %s\n", WIRLO_VERSION, kVersionText);
}

// XDG_STATE_HOME counts only when it is an absolute path; a relative one falls back to HOME. When
// neither can be used the result is empty and the caller reports "no XDG_STATE_HOME or HOME".
std::string command_line_state_folder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/wirlo5";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/wirlo5";
    return "";
}

// Returns 1 to run, with *chosen and *tail filled in. It returns 0 to stop, with *status 2 on a
// usage error, 0 after help or version, or 1 for an unreadable issue. Usage errors are checked
// first, so "--help --bogus" fails with status 2, and --help wins over --version.
int command_line_apply(int argc, char** argv, StartupOptions* chosen, std::string* tail, int* status)
{
    *status = 0;
    CommandLine line = command_line_parse(argc, argv);
    if (!line.usageError.empty()) {
        std::fprintf(stderr, "wirlo: %s\n", line.usageError.c_str());
        command_line_print_usage(stderr);
        std::fprintf(stderr, "Try 'wirlo --help' for more.\n");
        *status = 2;
        return 0;
    }
    if (line.help || line.version) {
        if (line.help) command_line_print_help(stdout);
        else command_line_print_version(stdout);
        return 0;
    }
    if (!line.issueError.empty()) {
        std::fprintf(stderr, "wirlo: %s (log: none written)\n", line.issueError.c_str());
        *status = 1;
        return 0;
    }
    // Tracing is on with --verbose or when WIRLO_TRACE is exactly "1"; any other value leaves it
    // off.
    const char* trace = std::getenv("WIRLO_TRACE");
    console_trace_enable(line.verbose || (trace && !std::strcmp(trace, "1")));
    StartupOptions options;
    options.skipSetupDialog = line.skipSetupDialog;
    options.firstRunSetup = line.firstRunSetup;
    options.screen = line.screen;
    options.scale = line.scale;
    options.screenshotScale = line.screenshotScale;
    options.diskName = line.diskName;
    // With no issue named and no default issue, the folder is empty: the reader stays in the
    // current folder and no state-folder check is made.
    if (!line.folder.empty()) {
        // After this chdir, diskName and the log are relative to the issue's folder. This is why
        // the writability test below uses ".".
        if (chdir(line.folder.c_str()) != 0) {
            std::fprintf(stderr, "wirlo: cannot enter %s: %s (log: none written)\n", line.folder.c_str(),
                         std::strerror(errno));
            *status = 1;
            return 0;
        }
        // An installed issue or a read-only medium: the log and the history go elsewhere. An
        // installed archive is read-only even where its folder is writable (root, or a prefix
        // of the user's own), and nothing is written beside it then either.
        const char* why = !writable_folder(".")                         ? "cannot be written"
                          : read_only_archive(options.diskName.c_str()) ? "holds a read-only issue"
                                                                        : nullptr;
        // When the state folder cannot be used either, stateFolder stays empty, the reader runs
        // without a log, and the run still goes on.
        if (why) {
            std::string state = command_line_state_folder();
            std::string reason = "no XDG_STATE_HOME or HOME";
            if (!state.empty() && command_line_make_state_folder(state, &reason)) {
                options.stateFolder = state;
                std::fprintf(stderr, "wirlo: %s %s; the log and history.log go to %s\n", line.folder.c_str(), why,
                             state.c_str());
            } else {
                std::fprintf(stderr, "wirlo: %s %s, nor can the state folder %s be used (%s); running without a log\n",
                             line.folder.c_str(), why, state.c_str(), reason.c_str());
            }
        }
    }
    *chosen = options;
    *tail = line.tail;
    // Reached only after every check passed, with the current folder already set to the issue's
    // folder.
    return 1;
}
