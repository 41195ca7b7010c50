// test_install.cpp -- cmake --install into a fresh prefix: programs, manual pages, desktop entry,
// icons and the sample issue, each usable from there
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* program)
{
    return run_command(std::string("command -v ") + program + " >/dev/null") == 0;
}

}  // namespace

TEST(Install, PutsEveryFileUnderThePrefixAndEachOneWorks)
{
    TempDir dir;
    std::string prefix = dir.file("prefix");
    std::string out;
    ASSERT_EQ(run_command("cmake --install " + std::string(WIRLO_BINARY_DIR) + " --prefix " + prefix, &out), 0) << out;
    const char* files[] = {
        "bin/wirlo",
        "bin/wirlo-disk",
        "share/applications/wirlo.desktop",
        "share/icons/hicolor/48x48/apps/wirlo.png",
        "share/icons/hicolor/256x256/apps/wirlo.png",
        "share/man/man1/wirlo.1",
        "share/man/man1/wirlo-disk.1",
        "share/wirlo/issue/wirlo.res",
        "share/wirlo/template/index.bml",
        "share/wirlo/template/panel.sdl",
    };
    for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(prefix + "/" + f)) << f;
    EXPECT_FALSE(fs::exists(prefix + "/bin/wirlo-make-issue"));
    // Read-only like all shared data, so the reader sends its log to the user's state folder;
    // a second install over it still succeeds.
    const fs::path issueFolder = prefix + "/share/wirlo/issue";
    EXPECT_EQ(fs::status(issueFolder).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(run_command("cmake --install " + std::string(WIRLO_BINARY_DIR) + " --prefix " + prefix, &out), 0) << out;
    fs::permissions(issueFolder, fs::perms::owner_write, std::filesystem::perm_options::add);

    for (int size : {48, 256}) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::string icon = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                           "/apps/wirlo.png";
        ASSERT_TRUE(png_image_begin_read_from_file(&image, icon.c_str())) << icon;
        EXPECT_EQ(image.width, static_cast<png_uint_32>(size));
        EXPECT_EQ(image.height, static_cast<png_uint_32>(size));
        png_image_free(&image);
    }

    // Run from elsewhere, the installed programs find nothing through the source or build tree.
    EXPECT_EQ(run_command("cd / && " + prefix + "/bin/wirlo --version", &out), 0) << out;
    EXPECT_EQ(run_command("cd / && " + prefix + "/bin/wirlo-disk verify " + prefix + "/share/wirlo/issue/wirlo.res", &out),
              0)
        << out;
    EXPECT_EQ(run_command("cd / && " + prefix + "/bin/wirlo-disk new " + dir.file("made"), &out), 0) << out;
    EXPECT_EQ(read_text_file(dir.file("made/index.bml")), read_text_file(prefix + "/share/wirlo/template/index.bml"));

    if (have("man")) {
        for (const char* page : {"wirlo.1", "wirlo-disk.1"}) {
            std::string text;
            EXPECT_EQ(run_command("MANWIDTH=80 man -l " + prefix + "/share/man/man1/" + page + " | cat", &text), 0)
                << page;
            EXPECT_NE(text.find("SYNOPSIS"), std::string::npos) << page << "\n" << text;
            EXPECT_EQ(text.find("<standard input>"), std::string::npos) << page << "\n" << text;
        }
    }
    if (have("desktop-file-validate")) {
        EXPECT_EQ(run_command("desktop-file-validate " + prefix + "/share/applications/wirlo.desktop", &out), 0) << out;
        EXPECT_EQ(out, "") << out;
    }
    std::string entry = read_text_file(prefix + "/share/applications/wirlo.desktop");
    EXPECT_NE(entry.find("/share/wirlo/issue\""), std::string::npos) << entry;
}
