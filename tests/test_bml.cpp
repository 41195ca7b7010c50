// test_bml.cpp -- the BML parser on archive members and loose files
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/document.h"
#include "markup/bml.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// One item as a short text: "T:word" (+ flags) or "<TAG"/"</TAG" with attributes.
std::string describe(const Item* item)
{
    // Appends only: GCC 12 at -O3 warns falsely (-Wrestrict) about const char* + std::string.
    std::string s;
    if (item->kind == kItemText) {
        s.append("T:").append(item->text);
        if (item->spaceAfter) s += "|s";
        if (item->breakAfter) s += "|b";
        return s;
    }
    s = item->state == kTagClosing ? "</" : "<";
    s += item->text;
    if (item->tag == TAG_UNKNOWN) s += "?";
    for (const Attribute* a = item_attributes(item); a; a = a->next) {
        s.append(" ").append(a->name).append("=");
        if (a->value) s.append("[").append(a->value).append("]");
        else s.append("null");
    }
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
    EXPECT_EQ(parse_loose("<PRE>\n\tx\n</PRE>\n"),
              (V{"<PRE", std::string("T:").append(8, ' ').append("x|s|b"), "</PRE"}));
    // Seven characters into the line the column is 8: 9 spaces.
    EXPECT_EQ(parse_loose("<PRE>\nabcdefg\tx\n</PRE>\n"),
              (V{"<PRE", std::string("T:abcdefg").append(9, ' ').append("x|s|b"), "</PRE"}));
    // Outside PRE a tab is white space between words.
    EXPECT_EQ(parse_loose("a\tb\n"), (V{"T:a|s", "T:b|s"}));
}

TEST_F(BmlTest, LongWordSplitsAtTheTokenLimit)
{
    V items = parse_loose(std::string(4100, 'w') + "\n");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], std::string("T:").append(4096, 'w'));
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

// A run is its head and text alone; only tags carry a tag part, and only what follows an opening
// LINK up to the closing one, that included (any LINK: the layout decides which are links), a
// link part. Inside a LINK spaces stay in the runs.
TEST_F(BmlTest, ItemsCarryOnlyThePartsTheyCanUse)
{
    parse_member("a <B>b <LINK DESC=d>c <IMG NAME=p.bmp> <LINK NAME=x>d</LINK>e <link>f</link>\n");
    std::string parts;
    for (const Item* item = doc->firstItem; item; item = item->next) {
        parts += item->text;
        parts += item_tag_part(item) ? "t" : "";
        parts += item_link_part(item) ? "l" : "";
        parts += " ";
    }
    EXPECT_EQ(parts, "a Bt b LINKt c l IMGtl  l LINKtl dl LINKtl e LINKt fl LINKtl ");
}

TEST_F(BmlTest, EachItemKnowsTheLineItBeganOn)
{
    // CR LF line ends, a tag over two lines, leading blank lines, a PRE block with a tab and
    // an empty line, and a link whose text goes on after a line feed.
    write_archive(dir.file("wirlo.res"),
                  {member("page.bml",
                          "\r\n\r\n  first word\r\n<IMG\r\n NAME=a.bmp>\r\n<PRE>\tx\n\ny\n</PRE>\n"
                          "<LINK NAME=b.bml>one\ntwo</LINK>\n")});
    ASSERT_EQ(disk_open(dir.file("wirlo.res").c_str()), 1);
    doc = doc_create("page.bml");
    std::vector<int> lines;
    ASSERT_EQ(bml_parse_lines(doc, &lines), 1);
    const V items = chain(doc);
    const V expected = {"T:first|s", "T:word|s",           "<IMG NAME=[a.bmp]", "<PRE",  "T:   x|s|b", "T:y|s|b",
                        "</PRE",     "<LINK NAME=[b.bml]", "T:one|s|b",         "T:two", "</LINK"};
    const std::vector<int> expectedLines = {3, 3, 4, 6, 6, 8, 9, 10, 10, 11, 11};
    ASSERT_EQ(items, expected);
    EXPECT_EQ(lines, expectedLines);
    EXPECT_EQ(bml_parse_lines(nullptr, &lines), 0);
}

TEST_F(BmlTest, TagTableIndices)
{
    parse_member(
        "<FONT><LINE><R><C><L><J><B><PRE></PRE><IMG><ANIM><COLOR><LINK></"
        "LINK><SECTION><DOTS><PAGE><TITLE><AUTHOR><NP>\n");
    std::vector<int> tags;
    for (const Item* item = doc->firstItem; item; item = item->next)
        if (item->state == kTagOpening) tags.push_back(item->tag);
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

namespace {

// What the parser guarantees whatever the bytes: a well-linked chain of text runs and tags no
// longer than a token, upper-case tag names that agree with the tag table, attribute lists that
// end where they say, and no more items than there were bytes.
void expect_well_formed(const Document* doc, std::size_t byteCount)
{
    ASSERT_NE(doc, nullptr);
    const Item* last = nullptr;
    std::size_t count = 0;
    for (const Item* item = doc->firstItem; item; last = item, item = item->next) {
        ASSERT_LE(++count, byteCount) << "more items than bytes";
        EXPECT_LE(std::strlen(item->text), static_cast<std::size_t>(kBmlTokenLimit)) << count;
        if (item->kind == kItemText) {
            EXPECT_EQ(item->state, 0) << count;
            EXPECT_EQ(item_tag_part(item), nullptr) << count << ": a run is never given a tag part";
            EXPECT_EQ(item_attributes(item), nullptr) << count;
            continue;
        }
        ASSERT_EQ(item->kind, kItemTag) << count;
        EXPECT_TRUE(item->state == kTagOpening || item->state == kTagClosing) << count;
        EXPECT_EQ(std::strpbrk(item->text, "abcdefghijklmnopqrstuvwxyz"), nullptr) << count;
        EXPECT_EQ(item->tag, bml_tag_index(item->text)) << count;
        const Attribute* lastAttribute = nullptr;
        for (const Attribute* a = item_attributes(item); a; lastAttribute = a, a = a->next) {
            ASSERT_NE(a->name, nullptr) << count;
            EXPECT_EQ(std::strpbrk(a->name, "abcdefghijklmnopqrstuvwxyz"), nullptr) << count;
        }
        ASSERT_NE(item_tag_part(item), nullptr) << count;
        EXPECT_EQ(item_tag_part(item)->lastAttribute, lastAttribute) << count;
    }
    EXPECT_EQ(doc->lastItem, last);
}

const Item* find_tag(const Document* doc, const std::string& name)
{
    for (const Item* item = doc->firstItem; item; item = item->next)
        if (item->kind == kItemTag && name == item->text) return item;
    return nullptr;
}

}  // namespace

TEST_F(BmlTest, HostileBytesParseWithoutHarm)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes.append("<").append(5000, 'a').append(" X=\"").append(5000, '&').append(">\n");
    bytes.append("\0<\0>\xff\xfe\n", 7);
    for (bool loose : {false, true}) {
        SCOPED_TRACE(loose ? "loose file" : "archive member");
        if (loose) parse_loose(bytes);
        else parse_member(bytes);
        expect_well_formed(doc, bytes.size());
        if (HasFatalFailure()) return;
        // The over-long tag is cut at the token limit; the rest reads on as a second tag whose
        // attribute lost its closing quote and so its value.
        EXPECT_NE(find_tag(doc, std::string(kBmlTokenLimit, 'A')), nullptr);
        const Item* rest = find_tag(doc, std::string(5000 - kBmlTokenLimit, 'A'));
        ASSERT_NE(rest, nullptr);
        ASSERT_NE(item_attributes(rest), nullptr);
        EXPECT_STREQ(item_attributes(rest)->name, "X");
        EXPECT_EQ(item_attributes(rest)->value, nullptr);
    }
}
