// user_folders.h -- the desktop's folders of the user (XDG user directories)
#pragma once

#include <string>

// The user's pictures folder: XDG_PICTURES_DIR as GLib reads it (user-dirs.dirs), else
// ~/Pictures; a pictures folder set to the home folder itself counts as unset (xdg-user-dirs
// does that for a folder switched off). "" without a home.
std::string platform_pictures_folder();
