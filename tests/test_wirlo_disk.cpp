// test_wirlo_disk.cpp -- the archive tool: pack, list, verify, which, extract
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"
#include "vdisk/disk.h"

namespace fs = std::filesystem;

namespace {

std::string tool(const std::string& args, int* status)
{
    std::string out;
    *status = run_command(wirlo_disk_binary() + " " + args, &out);
    return out;
}

}  // namespace

TEST(WirloDisk, PacksSortedVerifiesListsAndExtractsTheSameBytes)
{
    TempDir dir;
    fs::create_directories("src/news");
    write_text_file("src/index.bml", "<B>index\n");
    write_text_file("src/news/intro.bml", "intro\n");
    write_text_file("src/font1.bmp", std::string("BM\0\x01\xFF", 5));

    int status = 0;
    std::string out = tool("pack src -o wirlo.res", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;

    ASSERT_EQ(disk_open("wirlo.res"), 1);
    ASSERT_EQ(disk_entry_count(), 3);
    EXPECT_STREQ(disk_entry_name(0), "font1.bmp");
    EXPECT_STREQ(disk_entry_name(1), "index.bml");
    EXPECT_STREQ(disk_entry_name(2), "news/intro.bml");
    disk_close();

    out = tool("verify wirlo.res", &status);
    EXPECT_EQ(status, 0) << out;
    out = tool("list wirlo.res", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("news/intro.bml"), std::string::npos) << out;

    out = tool("extract wirlo.res out", &status);
    ASSERT_EQ(status, 0) << out;
    for (const char* name : {"index.bml", "news/intro.bml", "font1.bmp"})
        EXPECT_EQ(read_text_file(std::string("out/") + name), read_text_file(std::string("src/") + name)) << name;

    std::string again;
    tool("pack src -o again.res", &status);
    EXPECT_EQ(read_text_file("again.res"), read_text_file("wirlo.res")) << "packing is not reproducible";
}

TEST(WirloDisk, OrderListDecidesWhichEntryAPrefixFinds)
{
    TempDir dir;
    fs::create_directories("src");
    write_text_file("src/panel.sdl", "<EMPTY>\n");
    write_text_file("src/panel1.sdl", "<EMPTY>\n");
    write_text_file("order.txt", "# lookups take the first match\npanel1.sdl\n");
    int status = 0;
    ASSERT_EQ((tool("pack src -o wirlo.res --order order.txt", &status), status), 0);

    std::string out = tool("which wirlo.res panel", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("entry 0 'panel1.sdl'"), std::string::npos) << out;
    out = tool("which wirlo.res PANEL.SDL", &status);
    EXPECT_NE(out.find("entry 1 'panel.sdl'"), std::string::npos) << out;
    out = tool("which wirlo.res history.log", &status);
    EXPECT_NE(out.find("loose file"), std::string::npos) << out;
    out = tool("which wirlo.res ../x", &status);
    EXPECT_NE(out.find("not opened"), std::string::npos) << out;
}

TEST(WirloDisk, WarnsAboutTextMembersWithoutALineFeedAndShadowedNames)
{
    TempDir dir;
    fs::create_directories("src");
    write_text_file("src/a.bml", "<B>no line feed");
    write_text_file("src/a.bml.old", "<B>old\n");
    write_text_file("order.txt", "a.bml.old\n");
    int status = 0;
    std::string out = tool("pack src -o wirlo.res --order order.txt", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("a.bml does not end with a line feed"), std::string::npos) << out;
    EXPECT_NE(out.find("a.bml is shadowed"), std::string::npos) << out;
}

TEST(WirloDisk, ReportsBadInputClearly)
{
    TempDir dir;
    write_text_file("junk.res", "this is not an archive at all");
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"verify junk.res", "bad magic"},
        {"verify missing.res", "cannot open"},
        {"list junk.res", "bad magic"},
        {"pack nowhere -o x.res", "not a folder"},
        {"pack", "usage"},
        {"frobnicate", "unknown command"},
        {"extract junk.res out", "bad magic"},
    };
    for (const auto& c : cases) {
        int status = 0;
        std::string out = tool(c.args, &status);
        EXPECT_NE(status, 0) << c.args;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    }
    int status = 1;
    std::string out = tool("--help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("pack DIR -o FILE"), std::string::npos) << out;
}
