// main.cpp -- wirlo-disk: pack, inspect and check a magazine issue's archive
#include <cstdio>
#include <cstring>

#ifndef WIRLO_VERSION
// The version that --version prints. A build may define WIRLO_VERSION; without it the text reads
// "unknown".
#define WIRLO_VERSION "unknown"
#endif

#include "commands.h"

namespace {

// One subcommand. main matches name against argv[1] and hands the remaining arguments to run;
// usage prints the two texts.
struct Command {
    const char* name;
    // run receives only the arguments after the command name, and its return value becomes the
    // process exit status.
    int (*run)(int argc, char** argv);
    const char* usage;
    const char* help;
};

// main searches this table in order and stops at the first match, so a repeated name could never
// reach its later entry. usage prints the commands in this same order.
const Command commands[] = {
    {"new", cmd_new, "new DIR",
     "start an issue: write a small working one into DIR (new or empty): the sample\n"
     "      skins, fonts and panel pictures, a contents page, two articles, info.bml,\n"
     "      error.bml, help.bml, music.bml and a README of the markup in brief"},
    {"pack", cmd_pack, kPackUsage, kPackHelp},
    {"list", cmd_list, "list FILE", "print each member: index, size, name"},
    {"verify", cmd_verify, "verify FILE", "check the archive as the reader does; exit 0 when valid"},
    {"which", cmd_which, "which FILE NAME",
     "tell which entry the reader opens for NAME, or that it falls back to a loose file"},
    {"extract", cmd_extract, "extract FILE DIR", "write every member into DIR"},
    {"layout", cmd_layout, "layout FILE PAGE [--width W] [--height H] [--two-columns] [--log LOG]", kLayoutHelp},
    {"articles", cmd_articles, "articles FILE [DIR] [--utf8]",
     "export every article (.bml member) as a text file into DIR/Articles, as the\n"
     "      reader's -x does (DIR defaults to the current folder); --utf8 writes the\n"
     "      files in UTF-8 instead of the reader's Windows-1250"},
    {"render", cmd_render, kRenderUsage, kRenderHelp},
    {"web", cmd_web, kWebUsage, kWebHelp},
    {"check", cmd_check, "check FILE", kCheckHelp},
    {"picture", cmd_picture, "picture FILE NAME -o OUT.png [--size N]",
     "decode the picture NAME (BMP or JPEG) with the reader's loader and write it as\n"
     "      a PNG (-o - writes it to standard output); --size N takes its centre square\n"
     "      scaled to N x N (icons)"},
};

// Prints each entry's usage and help, indented, followed by the --version line and the exit-status
// rules that every command follows.
void usage(FILE* out)
{
    std::fprintf(out, "usage: wirlo-disk COMMAND ARGS...\n\n");
    for (const Command& c : commands) std::fprintf(out, "  %s\n      %s\n", c.usage, c.help);
    std::fprintf(out,
                 "\n  --version\n      print the version and exit\n"
                 "\nExit status: 0 when the command did its work, 1 when it failed (or check found an\n"
                 "error), 2 on a usage error (the command's usage on stderr).\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // A bare invocation is a usage error, so the listing goes to stderr with status 2. An explicit
    // help request prints the same listing to stdout with status 0.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("wirlo-disk %s\n", WIRLO_VERSION);
        return 0;
    }
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        // Any argument equal to --help or -h, wherever it stands, prints only this command's usage
        // and help and exits with 0 without running the command.
        for (int i = 2; i < argc; ++i) {
            if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
                std::printf("usage: wirlo-disk %s\n  %s\n", c.usage, c.help);
                return 0;
            }
        }
        // Skips the program and command names. For "wirlo-disk list a.res", run gets argc 1 and
        // argv pointing at "a.res".
        return c.run(argc - 2, argv + 2);
    }
    // An unmatched name gets the full listing on stderr and status 2, like any other usage error.
    std::fprintf(stderr, "wirlo-disk: unknown command '%s'\n\n", argv[1]);
    usage(stderr);
    return 2;
}
