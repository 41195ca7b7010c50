// test_install.cpp -- cmake --install into a fresh prefix: programs, manual pages, desktop entry,
// issue type, icons and the sample issue, each usable from there
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "test_support.h"
#include "xvfb_support.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* program)
{
    return run_command(std::string("command -v ") + program + " >/dev/null") == 0;
}

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

std::string icon_path(const std::string& prefix, int size)
{
    return prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/wirlo.png";
}

// The type the desktop's own lookup (GIO over the shared-mime-info database of prefix) gives a file.
std::string content_type(const std::string& prefix, const std::string& file)
{
    std::string out;
    run_command("XDG_DATA_DIRS=" + prefix + "/share:/usr/share XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype " +
                    file + " 2>/dev/null",
                &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace

TEST(Install, PutsEveryFileUnderThePrefixAndEachOneWorks)
{
    TempDir dir;
    std::string prefix = dir.file("prefix");
    std::string out;
    ASSERT_EQ(run_command("cmake --install " + std::string(WIRLO_BINARY_DIR) + " --prefix " + prefix, &out), 0) << out;
    std::vector<std::string> files = {
        "bin/wirlo",
        "bin/wirlo-disk",
        "share/applications/wirlo.desktop",
        "share/mime/packages/wirlo.xml",
        "share/metainfo/io.github.wirlo.wirlo.metainfo.xml",
        "share/man/man1/wirlo.1",
        "share/man/man1/wirlo-disk.1",
        "share/wirlo/issue/wirlo.res",
        "share/wirlo/template/index.bml",
        "share/wirlo/template/panel.sdl",
        "share/wirlo/screenshots/contents.png",
    };
    for (int size : kIconSizes) files.push_back(icon_path("", size).substr(1));
    for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(prefix + "/" + f)) << f;
    // The dialog module lies where the installed reader looks first, relative to itself.
    const std::string module = platform_dialog_module_paths(prefix + "/bin").front();
    EXPECT_TRUE(fs::is_regular_file(module)) << module;
    EXPECT_EQ(module.rfind(prefix + "/bin/../", 0), 0u) << module;
    EXPECT_FALSE(fs::exists(prefix + "/bin/wirlo-make-issue"));
    // The installed issue is read-only like all shared data, in a folder its owner may write, so
    // that a prefix of one's own can be removed; a second install over it still succeeds.
    const fs::path issueFolder = prefix + "/share/wirlo/issue";
    EXPECT_EQ(fs::status(issueFolder).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
    EXPECT_EQ(fs::status(issueFolder / "wirlo.res").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(run_command("cmake --install " + std::string(WIRLO_BINARY_DIR) + " --prefix " + prefix, &out), 0) << out;

    // Every size, with transparent corners around an opaque mark.
    for (int size : kIconSizes) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::string icon = icon_path(prefix, size);
        ASSERT_TRUE(png_image_begin_read_from_file(&image, icon.c_str())) << icon;
        EXPECT_EQ(image.width, static_cast<png_uint_32>(size));
        EXPECT_EQ(image.height, static_cast<png_uint_32>(size));
        image.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << icon;
        auto alpha = [&](int x, int y) { return rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0) << icon;
        EXPECT_EQ(alpha(size - 1, size - 1), 0) << icon;
        EXPECT_EQ(alpha(size / 2, size / 2), 255) << icon;
    }

    // Run from elsewhere, the installed programs find nothing through the source or build tree.
    EXPECT_EQ(run_command("cd / && " + prefix + "/bin/wirlo --version", &out), 0) << out;
    EXPECT_EQ(
        run_command("cd / && " + prefix + "/bin/wirlo-disk verify " + prefix + "/share/wirlo/issue/wirlo.res", &out), 0)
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
    // Opened from the menu it reads the sample; given a file, that file.
    std::string entry = read_text_file(prefix + "/share/applications/wirlo.desktop");
    EXPECT_NE(entry.find(" --default-issue \""), std::string::npos) << entry;
    EXPECT_NE(entry.find("/share/wirlo/issue\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-wirlo-issue;\n"), std::string::npos) << entry;
}

// A file manager knows an issue by its magic bytes whatever its name, and a wirlo.res by its
// name, once the package's type is in the shared-mime-info database.
TEST(Install, TheIssueTypeIsKnownByItsMagicAndItsName)
{
    if (!have("update-mime-database") || !have("xdg-mime") || !have("gio"))
        GTEST_SKIP() << "shared-mime-info, xdg-utils or gio missing";
    TempDir dir;
    std::string prefix = dir.file("prefix");
    std::string out;
    ASSERT_EQ(run_command("cmake --install " + std::string(WIRLO_BINARY_DIR) + " --prefix " + prefix, &out), 0) << out;
    // Godot's resources claim every *.res in shared-mime-info; the one type that does, so the
    // lookup has no reason of its own to sniff.
    write_text_file(prefix + "/share/mime/packages/other-res.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                    "  <mime-type type=\"application/x-godot-resource\">\n"
                    "    <comment>Godot resource</comment>\n"
                    "    <glob pattern=\"*.res\"/>\n"
                    "  </mime-type>\n"
                    "</mime-info>\n");
    ASSERT_EQ(run_command("update-mime-database " + prefix + "/share/mime", &out), 0) << out;
    fs::copy_file(prefix + "/share/wirlo/issue/wirlo.res", dir.file("issue 5.bin"));
    fs::copy_file(prefix + "/share/wirlo/issue/wirlo.res", dir.file("issue5.res"));
    write_text_file(dir.file("wirlo.res"), "whatever it holds");
    write_text_file(dir.file("notes.res"), "|QVXfs1.0| an older archive");
    EXPECT_EQ(content_type(prefix, "'" + dir.file("issue 5.bin") + "'"), "application/x-wirlo-issue");
    EXPECT_EQ(content_type(prefix, dir.file("issue5.res")), "application/x-wirlo-issue") << "the magic wins";
    EXPECT_EQ(content_type(prefix, dir.file("wirlo.res")), "application/x-wirlo-issue");
    EXPECT_EQ(content_type(prefix, dir.file("notes.res")), "application/x-godot-resource") << "theirs stay theirs";
    EXPECT_NE(content_type(prefix, dir.file("issue 5.bin")), "") << "the lookup itself works";
}

// Even run by root, who may write anywhere, the reader writes nothing beside the installed
// issue: the log and the history go to the state folder.
TEST(Install, TheInstalledIssueKeepsTheLogInTheStateFolder)
{
    TempDir dir;
    std::string prefix = dir.file("prefix");
    std::string out;
    ASSERT_EQ(run_command("cmake --install " + std::string(WIRLO_BINARY_DIR) + " --prefix " + prefix, &out), 0) << out;
    const std::string issue = prefix + "/share/wirlo/issue";
    ChildProcess reader = spawn_process({prefix + "/bin/wirlo", "--run", "--window", issue}, dir.path(),
                                        {"XDG_CONFIG_HOME=" + dir.file("config"), "XDG_STATE_HOME=" + dir.file("state"),
                                         "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_GT(reader.pid, 0);
    // The start cover is the last picture start-up loads: the reader is then in its main loop.
    bool running = poll(30, [&] {
        return read_text_file(dir.file("state/wirlo5/wirlo.log")).find("] loading bitmap 'cover1.jpg'") !=
               std::string::npos;
    });
    if (!running) stop_process(reader, SIGKILL);
    ASSERT_TRUE(running) << "no log in the state folder";
    EXPECT_EQ(stop_process(reader, SIGTERM), 0);
    EXPECT_NE(read_text_file(dir.file("state/wirlo5/wirlo.log")).find("shutting down directdraw"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.file("state/wirlo5/history.log")));
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(issue)) beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"wirlo.res"});
}

namespace {

// The tags of a manual page's lists as man shows them, each key of "Alt+Enter, F11" apart. A
// tag narrower than the indent has its text after one blank: such a line gives its first word
// too ("Escape Go back ..." gives "Escape").
std::vector<std::string> list_tags(const std::string& text)
{
    std::vector<std::string> tags;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t start = line.find_first_not_of(' ');
        if (start != 7) continue;  // the tags stand at the first indent of a section
        std::string tag = line.substr(start, line.find("  ", start) - start);
        tags.push_back(line.substr(start, line.find(' ', start) - start));
        for (std::size_t comma; (comma = tag.find(", ")) != std::string::npos; tag.erase(0, comma + 2))
            tags.push_back(tag.substr(0, comma));
        tags.push_back(tag);
    }
    return tags;
}

}  // namespace

// The reader's manual: every key and mouse action of the README, the settings, the environment
// and the files; man has nothing to warn about in either page.
TEST(Manual, ListsEveryKeySettingAndVariableAndManWarnsOfNothing)
{
    if (!have("man")) GTEST_SKIP() << "no man";
    const std::string folder = std::string(WIRLO_SOURCE_DIR) + "/data/man/";
    for (const char* page : {"wirlo.1", "wirlo-disk.1"}) {
        std::string warnings;
        EXPECT_EQ(run_command("MANWIDTH=80 man --warnings -l " + folder + page + " 2>&1 >/dev/null", &warnings), 0);
        EXPECT_EQ(warnings, "") << page;
    }
    std::string text;
    ASSERT_EQ(run_command("MANWIDTH=100 man -l " + folder + "wirlo.1 2>/dev/null", &text), 0);
    std::vector<std::string> tags = list_tags(text);
    const char* expected[] = {
        "Page Down",
        "Right",
        "Page Up",
        "Left",
        "Down",
        "Up",
        "End",
        "Home",
        "Enter",
        "Escape",
        "H",
        "M",
        "F1",
        "F2",
        "F7",
        "Alt+Enter",
        "F11",
        "Q",
        "Left button",
        "Right button",
        "Wheel",
        "--scale N",
        "--default-issue ISSUE",
        "mode",
        "scale",
        "panel",
        "cursor",
        "sleep",
        "format",
        "music",
        "pagefx",
        "covers",
        "history",
        "bta",
        "btb",
        "btc",
        "XDG_CONFIG_HOME",
        "XDG_STATE_HOME",
        "SDL_VIDEODRIVER",
        "WIRLO_TRACE",
        "wirlo.res",
        "wirlo.log",
        "history.log",
        "$XDG_CONFIG_HOME/wirlo5/settings.ini",
    };
    for (const char* tag : expected)
        EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag << " is not listed in\n" << text;
}
