// user_folders.cpp -- the desktop's folders of the user, through GLib
#include "platform/user_folders.h"

#include <glib.h>

std::string platform_pictures_folder()
{
    const char* home = g_get_home_dir();
    std::string homeFolder = home ? home : "";
    const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    if (pictures && *pictures && homeFolder != pictures && homeFolder + "/" != pictures) return pictures;
    return homeFolder.empty() ? "" : homeFolder + "/Pictures";
}
