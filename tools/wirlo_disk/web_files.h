// web_files.h -- the site's files, written only inside its folder and never through a link
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// The folder path (made when missing) opened for writing into; -1 with the reason in *error.
int web_open_folder(const char* path, std::string* error);
// The folder name inside the open folder parentFd (made when missing), refusing a link;
// -1 with the reason in *error.
int web_open_subfolder(int parentFd, const char* name, std::string* error);
// Writes the file name (one plain name, no "/") inside folderFd through fill: a new temporary
// file renamed over name when fill and the close succeed, so a link or a file in the way is
// replaced, never written through. false with the reason in *error.
bool web_write_file(int folderFd, const std::string& name, const std::function<bool(FILE*, std::string*)>& fill,
                    std::string* error);
// The same for bytes held in memory.
bool web_write_text(int folderFd, const std::string& name, const std::string& bytes, std::string* error);
