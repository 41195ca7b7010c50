// commands.h -- the subcommands of wirlo-disk, one function each
#pragma once

// Each takes the arguments after the subcommand name and returns the process exit status.
int cmd_pack(int argc, char** argv);
int cmd_list(int argc, char** argv);
int cmd_verify(int argc, char** argv);
int cmd_which(int argc, char** argv);
int cmd_extract(int argc, char** argv);
int cmd_articles(int argc, char** argv);
