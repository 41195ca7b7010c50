// test_package.cpp -- what the Debian package ships beside the programs, checked without building
// it: the AppStream metainfo validates and agrees with the desktop entry and the installed
// files, and debian/changelog's version is the programs' own
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMetainfo = "share/metainfo/io.github.wirlo.wirlo.metainfo.xml";

bool have(const char* program)
{
    return run_command(std::string("command -v ") + program + " >/dev/null") == 0;
}

// Every text of ELEMENT in an XML file this simple (no nesting of the element, no entities).
std::vector<std::string> elements(const std::string& xml, const std::string& element)
{
    std::vector<std::string> found;
    std::regex pattern("<" + element + "(?: [^>]*)?>([^<]*)</" + element + ">");
    for (std::sregex_iterator it(xml.begin(), xml.end(), pattern), end; it != end; ++it) found.push_back((*it)[1]);
    return found;
}

// The value of KEY in the desktop entry's main group, split at ';' when LIST.
std::vector<std::string> desktop_values(const std::string& entry, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::istringstream items(line.substr(key.size() + 1));
        for (std::string item; std::getline(items, item, ';');)
            if (!item.empty()) values.push_back(item);
    }
    return values;
}

std::string first_line(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

class Package : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A tree laid out as the package installs it, so that AppStream's checks of a whole tree apply.
        prefix = dir.file("root/usr");
        std::string out;
        ASSERT_EQ(run_command("cmake --install " + std::string(WIRLO_BINARY_DIR) + " --prefix " + prefix, &out), 0)
            << out;
        metainfo = read_text_file(prefix + "/" + kMetainfo);
        ASSERT_FALSE(metainfo.empty()) << kMetainfo;
    }

    TempDir dir;
    std::string prefix;
    std::string metainfo;
};

}  // namespace

// What a distribution's review runs: the strictest validation of the installed tree, offline,
// with nothing to say; it also finds the desktop entry the metainfo launches and checks it.
TEST_F(Package, MetainfoValidatesPedanticallyWithItsDesktopEntry)
{
    if (!have("appstreamcli")) GTEST_SKIP() << "appstream missing";
    std::string out;
    EXPECT_EQ(
        run_command("appstreamcli validate --no-color --no-net --pedantic " + prefix + "/" + kMetainfo + " 2>&1", &out),
        0)
        << out;
    EXPECT_FALSE(std::regex_search(out, std::regex("(^|\n) *[EWIP]: "))) << out;
    EXPECT_EQ(
        run_command("appstreamcli validate-tree --no-color --no-net --pedantic " + dir.file("root") + " 2>&1", &out), 0)
        << out;
    EXPECT_FALSE(std::regex_search(out, std::regex("(^|\n) *[EWIP]: "))) << out;
    if (have("desktop-file-validate")) {
        EXPECT_EQ(run_command("desktop-file-validate " + prefix + "/share/applications/wirlo.desktop 2>&1", &out), 0);
        EXPECT_EQ(out, "") << out;
    }
}

// The metainfo names the desktop entry it describes, and both say the same of the program: its
// name, the type it opens, its categories; the programs it provides and its icon are installed.
TEST_F(Package, MetainfoAndDesktopEntryNameEachOther)
{
    const std::vector<std::string> launchables = elements(metainfo, "launchable");
    ASSERT_EQ(launchables, std::vector<std::string>{"wirlo.desktop"});
    const std::string entry = read_text_file(prefix + "/share/applications/" + launchables[0]);
    ASSERT_FALSE(entry.empty()) << launchables[0];

    EXPECT_EQ(elements(metainfo, "name"), desktop_values(entry, "Name"));
    EXPECT_EQ(elements(metainfo, "mediatype"), desktop_values(entry, "MimeType"));
    EXPECT_EQ(elements(metainfo, "category"), desktop_values(entry, "Categories"));
    const std::vector<std::string> binaries = elements(metainfo, "binary");
    EXPECT_EQ(std::set<std::string>(binaries.begin(), binaries.end()), (std::set<std::string>{"wirlo", "wirlo-disk"}));
    for (const std::string& binary : binaries) EXPECT_TRUE(fs::is_regular_file(prefix + "/bin/" + binary)) << binary;
    for (const std::string& icon : desktop_values(entry, "Icon"))
        EXPECT_TRUE(fs::is_regular_file(prefix + "/share/icons/hicolor/256x256/apps/" + icon + ".png")) << icon;
    // The type the metainfo names is the one the package's MIME file defines.
    const std::string types = read_text_file(prefix + "/share/mime/packages/wirlo.xml");
    for (const std::string& type : elements(metainfo, "mediatype"))
        EXPECT_NE(types.find("<mime-type type=\"" + type + "\">"), std::string::npos) << type;
}

// debian/changelog's newest entry is the version both programs report and the metainfo's newest
// release, of the day the entry was signed.
TEST_F(Package, ChangelogVersionIsTheProgramsVersionAndTheNewestRelease)
{
    const std::string changelog = read_text_file(std::string(WIRLO_SOURCE_DIR) + "/debian/changelog");
    std::smatch heading;
    ASSERT_TRUE(std::regex_search(changelog, heading, std::regex("^wirlo \\(([^)]+)\\) "))) << changelog;
    const std::string version = heading[1];
    std::smatch signoff;
    ASSERT_TRUE(std::regex_search(changelog, signoff, std::regex("\n -- [^\n]*>  ([^\n]+)\n"))) << changelog;
    std::string day;
    ASSERT_EQ(run_command("date -u -d '" + std::string(signoff[1]) + "' +%F", &day), 0) << signoff[1];

    std::string out;
    ASSERT_EQ(run_command(std::string(WIRLO_BINARY_DIR) + "/wirlo --version", &out), 0) << out;
    EXPECT_EQ(first_line(out), "wirlo " + version);
    ASSERT_EQ(run_command(std::string(WIRLO_BINARY_DIR) + "/wirlo-disk --version", &out), 0) << out;
    EXPECT_EQ(first_line(out), "wirlo-disk " + version);

    std::smatch release;
    ASSERT_TRUE(std::regex_search(metainfo, release, std::regex("<release version=\"([^\"]+)\" date=\"([^\"]+)\"")))
        << metainfo;
    EXPECT_EQ(release[1], version);
    EXPECT_EQ(release[2], first_line(day));
}

// The screenshot the metainfo shows is installed as drawn by this build, at the size it states.
TEST_F(Package, ScreenshotIsInstalledAtTheStatedSize)
{
    std::smatch image;
    ASSERT_TRUE(std::regex_search(metainfo, image,
                                  std::regex("<image type=\"source\" width=\"([0-9]+)\" height=\"([0-9]+)\">"
                                             "https://[^<]*/(screenshots/[a-z-]+\\.png)</image>")))
        << metainfo;
    const std::string file = prefix + "/share/wirlo/" + std::string(image[3]);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, file.c_str())) << file;
    EXPECT_EQ(std::to_string(png.width), image[1]);
    EXPECT_EQ(std::to_string(png.height), image[2]);
    png_image_free(&png);
}
