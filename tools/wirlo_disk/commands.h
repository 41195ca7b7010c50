// commands.h -- the subcommands of wirlo-disk, one function each
#pragma once

#include <string>

// Each takes the arguments after the subcommand name and returns the process exit status.
int cmd_pack(int argc, char** argv);
// A member of text: pages, skins, the hidden page, text files and the visited list. pack
// converts them from UTF-8 and check reports on them by line.
bool is_text_file_member(const std::string& name);
extern const char* const kPackUsage;
extern const char* const kPackHelp;
int cmd_list(int argc, char** argv);
int cmd_verify(int argc, char** argv);
int cmd_which(int argc, char** argv);
int cmd_extract(int argc, char** argv);
int cmd_articles(int argc, char** argv);
// Lays a page out as the reader does and prints every line, item, link, anchor and column.
int cmd_layout(int argc, char** argv);
// The help text of the layout command, which documents its output format.
extern const char* const kLayoutHelp;
// Draws a page inside the skin with the reader's own code and writes the screen as a PNG.
int cmd_render(int argc, char** argv);
extern const char* const kRenderUsage;
extern const char* const kRenderHelp;
// Reports what the reader would do wrong with an issue; exit status 1 on an error.
int cmd_check(int argc, char** argv);
extern const char* const kCheckHelp;
// A picture of the archive, its centre square scaled, as a PNG (the desktop icons).
int cmd_picture(int argc, char** argv);
// Copies the template of a new issue (pages, skins, fonts, pictures, tunes) into a new or
// empty folder.
int cmd_new(int argc, char** argv);
// Writes the issue as a static site of HTML pages over the reader's own pictures.
int cmd_web(int argc, char** argv);
extern const char* const kWebUsage;
extern const char* const kWebHelp;
