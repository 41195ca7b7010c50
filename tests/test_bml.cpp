// test_bml.cpp -- the BML parser on archive members and loose files
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/bml.h"
#include "base/document.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// One item as a short text: "T:word" (+ flags) or "<TAG"/"</TAG" with attributes.
std::string describe(const Item* item)
{
    std::string s;
    if (item->kind == kItemText) {
        s = "T:" + std::string(item->text);
        if (item->spaceAfter) s += "|s";
        if (item->breakAfter) s += "|b";
        return s;
    }
    s = item->state == kTagClosing ? "</" : "<";
    s += item->text;
    if (item->tag == TAG_UNKNOWN) s += "?";
    for (const Attribute* a = item->firstAttribute; a; a = a->next)
        s += " " + std::string(a->name) + "=" + (a->value ? "[" + std::string(a->value) + "]" : "null");
    return s;
}

std::vector<std::string> chain(const Document* doc)
{
    std::vector<std::string> out;
    for (const Item* item = doc->firstItem; item; item = item->next) out.push_back(describe(item));
    return out;
}

// Parses text stored as the only member of an archive.
class BmlTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        doc_destroy(doc);
        disk_close();
    }
    std::vector<std::string> parse_member(const std::string& text)
    {
        write_archive(dir.file("wirlo.res"), {member("page.bml", text)});
        EXPECT_EQ(disk_open(dir.file("wirlo.res").c_str()), 1);
        return parse("page.bml");
    }
    std::vector<std::string> parse_loose(const std::string& text)
    {
        write_text_file(dir.file("loose.bml"), text);
        return parse("loose.bml");
    }
    std::vector<std::string> parse(const char* name)
    {
        doc_destroy(doc);
        doc = doc_create(name);
        EXPECT_EQ(bml_parse(doc), 1);
        return chain(doc);
    }
    TempDir dir;
    Document* doc = nullptr;
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(BmlTest, ExampleTable)
{
    struct Case {
        const char* source;
        V items;
    } cases[] = {
        {"Hello  world\n", {"T:Hello|s", "T:world|s"}},
        {"<B>Next\n", {"<B", "T:Next|s"}},
        {"one<C>two</C>\n", {"T:one", "<C", "T:two", "</C"}},
        {"<IMG NAME=a.bmp ALIGN=left>\n", {"<IMG NAME=[a.bmp] ALIGN=[left]"}},
        {"<LINK NAME=x.bml>read on</LINK>\n", {"<LINK NAME=[x.bml]", "T:read on", "</LINK"}},
        {"fish &amp; chips\n", {"T:fish|s", "T:&|s", "T:chips|s"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_loose(c.source), c.items) << c.source;
}

TEST_F(BmlTest, TagsAttributesAndEntities)
{
    struct Case {
        const char* source;
        V items;
    } cases[] = {
        {"< b >x\n", {"<B", "T:x|s"}},
        {"</ b>x\n", {"</B", "T:x|s"}},
        {"< /B>x\n", {"</B", "T:x|s"}},
        {"<img name=A.bmp>\n", {"<IMG NAME=[A.bmp]"}},
        {"<IMG NAME = a.bmp>\n", {"<IMG NAME =[]"}},
        {"<IMG NAME=\"a b.bmp\" S=4>\n", {"<IMG NAME=[a b.bmp] S=[4]"}},
        {"<IMG NAME=\"a.bmp S=4>\n", {"<IMG NAME=null"}},
        {"<IMG NAME=a.bmp junk S=4>\n", {"<IMG NAME=[a.bmp] JUNK S=[4]"}},
        {"<IMG NAME=a.bmp junk>\n", {"<IMG NAME=[a.bmp]"}},
        {"<FOO BAR=1>\n", {"<FOO? BAR=[1]"}},
        {"<COLOR NAME=&quot;x&amp;lt;>\n", {"<COLOR NAME=[\"x<]"}},
        {"&amp;lt; &amp;nbsp; a&nbsp;b &copy;\n", {"T:<|s", "T:_|s", "T:a_b|s", "T:&copy;|s"}},
        {"a>b\n", {"T:a", "T:b|s"}},
        {"x <B> y\n", {"T:x|s", "<B", "T:y|s"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_loose(c.source), c.items) << c.source;
}

TEST_F(BmlTest, PreAndLinkKeepSpacesAndBreakAtLineFeeds)
{
    // CR LF: each line one item ending in the carriage return's space; an empty line one space.
    EXPECT_EQ(parse_loose("<PRE>a b\r\n\r\n  c\r\n</PRE>\n"),
              (V{"<PRE", "T:a b |s|b", "T: |s|b", "T:  c |s|b", "</PRE"}));
    // With LF-only line ends an empty line gives no item.
    EXPECT_EQ(parse_loose("<PRE>a\n\nb\n</PRE>\n"), (V{"<PRE", "T:a|s|b", "T:b|s|b", "</PRE"}));
    // A link's text is one item; a line feed inside it continues the link in a new item.
    EXPECT_EQ(parse_loose("<LINK NAME=x>two\nlines</LINK> after\n"),
              (V{"<LINK NAME=[x]", "T:two|s|b", "T:lines|s", "</LINK", "T:after|s"}));
    // A closing LINK also ends a surrounding PRE.
    EXPECT_EQ(parse_loose("<PRE><LINK NAME=x>a</LINK>b  c\n"),
              (V{"<PRE", "<LINK NAME=[x]", "T:a", "</LINK", "T:b|s", "T:c|s"}));
}

TEST_F(BmlTest, TabsExpandFromTheColumn)
{
    // After a line feed the column is already 1: a tab gives 8 spaces.
    EXPECT_EQ(parse_loose("<PRE>\n\tx\n</PRE>\n"), (V{"<PRE", "T:" + std::string(8, ' ') + "x|s|b", "</PRE"}));
    // Seven characters into the line the column is 8: 9 spaces.
    EXPECT_EQ(parse_loose("<PRE>\nabcdefg\tx\n</PRE>\n"),
              (V{"<PRE", "T:abcdefg" + std::string(9, ' ') + "x|s|b", "</PRE"}));
    // Outside PRE a tab is white space between words.
    EXPECT_EQ(parse_loose("a\tb\n"), (V{"T:a|s", "T:b|s"}));
}

TEST_F(BmlTest, LongWordSplitsAtTheTokenLimit)
{
    V items = parse_loose(std::string(4100, 'w') + "\n");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], "T:" + std::string(4096, 'w'));
    EXPECT_EQ(items[1], "T:wwww|s");
}

TEST_F(BmlTest, LastByteOfAMemberIsLostButNotOfALooseFile)
{
    EXPECT_EQ(parse_member("a</B>"), (V{"T:a"}));
    EXPECT_EQ(parse_member("a</B>\n"), (V{"T:a", "</B"}));
    // The line feed that should end the last word is itself the lost byte.
    EXPECT_EQ(parse_member("word\n"), V{});
    EXPECT_EQ(parse_member("word\n\n"), (V{"T:word|s"}));
    EXPECT_EQ(parse_loose("a</B>"), (V{"T:a", "</B"}));
    // An unterminated tag at the end is dropped with the end of the data.
    EXPECT_EQ(parse_loose("a <IMG NAME=x"), (V{"T:a|s"}));
}

TEST_F(BmlTest, MissingFileAndItemsAppendedToAnExistingChain)
{
    EXPECT_EQ(bml_parse(nullptr), 0);
    Document* missing = doc_create("missing.bml");
    EXPECT_EQ(bml_parse(missing), 0);
    EXPECT_EQ(missing->firstItem, nullptr);
    doc_destroy(missing);

    parse_loose("one\n");
    ASSERT_EQ(bml_parse(doc), 1);
    EXPECT_EQ(chain(doc), (V{"T:one|s", "T:one|s"}));
}

TEST_F(BmlTest, TagTableIndices)
{
    parse_member("<FONT><LINE><R><C><L><J><B><PRE></PRE><IMG><ANIM><COLOR><LINK></LINK><SECTION><DOTS><PAGE><TITLE><AUTHOR><NP>\n");
    std::vector<int> tags;
    for (const Item* item = doc->firstItem; item; item = item->next)
        if (item->state == kTagOpening) tags.push_back(item->tag);
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

TEST_F(BmlTest, HostileBytesParseWithoutHarm)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += "<" + std::string(5000, 'a') + " X=\"" + std::string(5000, '&') + ">\n";
    bytes += std::string("\0<\0>\xff\xfe\n", 7);
    parse_member(bytes);
    parse_loose(bytes);
    SUCCEED();
}
