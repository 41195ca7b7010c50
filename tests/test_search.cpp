// test_search.cpp -- the article search without GTK: matching rules, results, coupling, text forms
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/document.h"
#include "base/log.h"
#include "markup/bml.h"
#include "navigation/reader_core.h"
#include "setup/search.h"
#include "setup/search_dialog.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

using Lines = std::vector<std::string>;

constexpr SearchOptions kAuthor{1, 0, 2};
constexpr SearchOptions kContent{0, 1, 0};
constexpr SearchOptions kWholeWords{0, 1, 1};
constexpr SearchOptions kContentGreyed{0, 1, 2};

// Four pages and a text file: the rules each page shows are in its comment. A tag ends each
// page, as in the magazine: the parser keeps no run that the file's end cuts off.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_reset();
        const std::string longTitle(200, 'x');
        write_archive(
            "wirlo.res",
            {
                // Author by first name; a word with a comma after it.
                member("a_editor.bml",
                       "<TITLE NAME=\"From the editors\">\n<AUTHOR NAME=\"Ola Kwiatkowska\">\n"
                       "The night, the city and a lantern.\n<LINE>\n"),
                // An author written in quotes; the word twice in one page.
                member("b_walk.bml",
                       "<TITLE NAME=\"Night walk\">\n<AUTHOR NAME=\"&quot;Zefir&quot; Nowicki\">\n"
                       "A lantern and another lantern by the Rynek.\n"),
                // The match comes before the TITLE; the title changes twice later.
                member("c_late.bml", "lantern lantern\n<TITLE NAME=\"Late\">\n<TITLE NAME=\"Later\">\nlantern\n"),
                // Not a page: never searched.
                member("notes.txt", "lantern\n"),
                // A Windows-1250 word; a title too long for the list.
                member("d_city.bml", "<TITLE NAME=\"" + longTitle + "\">\nKrak\xf3w by night\n<LINE>\n"),
            });
        ASSERT_EQ(disk_open("wirlo.res"), 1);
    }
    void TearDown() override
    {
        disk_close();
        search_reset();
    }
    Lines names()
    {
        Lines out;
        for (int i = 0; i < search_results().resultCount; ++i) out.emplace_back(search_results().resultNames[i]);
        return out;
    }
    TempDir dir;
};

}  // namespace

TEST_F(SearchTest, MatchesByAuthorAndByContentAsTheOptionsSay)
{
    const std::string longTitle(127, 'x');
    struct Case {
        const char* text;
        SearchOptions options;
        Lines lines;
        Lines names;
    };
    const Case cases[] = {
        // The author's name begins with the text; a later part of it is not found.
        {"Ola", kAuthor, {"From the editors"}, {"a_editor.bml"}},
        {"Kwiat", kAuthor, {"'Kwiat' not found :("}, {}},
        // The leading quote is dropped before comparing, so the quote itself no longer matches.
        {"Zefir", kAuthor, {"Night walk"}, {"b_walk.bml"}},
        {"\"Zefir", kAuthor, {"'\"Zefir' not found :("}, {}},
        // Case matters.
        {"ola", kAuthor, {"'ola' not found :("}, {}},
        // Whole words: a run must equal the text, so "night," is not "night" (only the last page's is).
        {"night", kWholeWords, {longTitle}, {"d_city.bml"}},
        {"night,", kWholeWords, {"From the editors"}, {"a_editor.bml"}},
        {"night", kContent, {"From the editors", longTitle}, {"a_editor.bml", "d_city.bml"}},
        // One result per page; the entry name when the match precedes the TITLE.
        {"lantern",
         kContent,
         {"From the editors", "Night walk", "c_late.bml"},
         {"a_editor.bml", "b_walk.bml", "c_late.bml"}},
        {"antern", kWholeWords, {"'antern' not found :("}, {}},
        // Indeterminate "Whole Words" finds nothing by content; an author search ignores text runs.
        {"lantern", kContentGreyed, {"'lantern' not found :("}, {}},
        {"lantern", kAuthor, {"'lantern' not found :("}, {}},
        {"Krak\xf3w", kWholeWords, {longTitle}, {"d_city.bml"}},
    };
    for (const Case& c : cases) {
        Lines lines = search_run(c.text, 1, c.options);
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(names(), c.names) << c.text;
    }
}

// A caller shown the lines after every page it parsed sees the results grow as they are found.
TEST_F(SearchTest, ProgressShowsTheResultsAsTheyAreFound)
{
    std::vector<Lines> seen;
    auto record = [](const Lines& lines, void* context) {
        static_cast<std::vector<Lines>*>(context)->push_back(lines);
    };
    Lines lines = search_run("lantern", 1, kContent, record, &seen);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), Lines{"From the editors"}) << "the first page's result, before the others are read";
    EXPECT_EQ(seen.back(), lines);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].size(), seen[i - 1].size());
}

TEST_F(SearchTest, NotFoundEmptyAndUnmatchableTextsLeaveNoResults)
{
    Lines lines = search_run("zzz", 1, kContent);
    EXPECT_EQ(lines, Lines{"'zzz' not found :("});
    EXPECT_EQ(search_results().resultCount, 0);
    EXPECT_EQ(search_result_name(0), nullptr) << "choosing the not-found line opens nothing";

    search_run("lantern", 1, kContent);
    ASSERT_EQ(search_results().resultCount, 3);
    EXPECT_TRUE(search_run("", 1, kContent).empty()) << "an empty text empties the list";
    EXPECT_EQ(search_results().resultCount, 0);
    EXPECT_TRUE(search_result_lines().empty());

    // A typed character without a Windows-1250 form: the text matches nothing.
    EXPECT_EQ(search_run("lantern", 0, kContent), Lines{"'lantern' not found :("});
    EXPECT_EQ(search_results().resultCount, 0);
}

TEST_F(SearchTest, TheHiddenPhraseListsTheHiddenDocumentAndItsReopenedLine)
{
    EXPECT_EQ(search_run("plum orbit", 1, kAuthor), Lines{"hidden part =)"});
    EXPECT_EQ(search_results().resultCount, 1);
    EXPECT_STREQ(search_result_name(0), "index.hdp");
    EXPECT_EQ(search_result_lines(), Lines{"index.hdp"}) << "the reopened dialog shows the stored text";
    EXPECT_EQ(search_run("Plum orbit", 1, kAuthor), Lines{"'Plum orbit' not found :("}) << "case-sensitive";
    EXPECT_EQ(search_run("plum orbit ", 1, kAuthor), Lines{"'plum orbit ' not found :("}) << "the whole text";
}

TEST_F(SearchTest, ResultsStopAt256)
{
    std::vector<ArchiveMember> pages;
    for (int i = 0; i < 300; ++i) pages.push_back(member("p" + std::to_string(i) + ".bml", "word\n<LINE>\n"));
    disk_close();
    write_archive("many.res", pages);
    ASSERT_EQ(disk_open("many.res"), 1);
    Lines lines = search_run("word", 1, kContent);
    EXPECT_EQ(search_results().resultCount, kSearchMaxResults);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kSearchMaxResults));
    EXPECT_STREQ(search_result_name(255), "p255.bml");
    EXPECT_EQ(search_result_name(256), nullptr);
}

namespace {

// The rules the plain way: every page parsed whole, then its items walked in order. The search
// skips pages by their bytes and stops parsing at a page's first match; it must find the same.
Lines reference_search(const std::string& text, const SearchOptions& o, Lines* names)
{
    Lines lines;
    for (int i = 0; i < disk_entry_count(); ++i) {
        const char* entry = disk_entry_name(i);
        if (!std::strstr(entry, ".bml")) continue;
        Document* doc = doc_create(entry);
        bml_parse(doc);
        const char* title = nullptr;
        for (const Item* item = doc->firstItem; item; item = item->next) {
            bool match = false;
            if (item->kind == kItemText && o.btb == 1)
                match =
                    o.btc == 0 ? std::strstr(item->text, text.c_str()) != nullptr : o.btc == 1 && text == item->text;
            if (item->kind == kItemTag && std::strcmp(item->text, "TITLE") == 0)
                for (const Attribute* a = item_attributes(item); a; a = a->next)
                    if (std::strcmp(a->name, "NAME") == 0 && a->value) title = a->value;
            if (item->kind == kItemTag && item->tag == TAG_AUTHOR && o.bta == 1)
                for (const Attribute* a = item_attributes(item); a; a = a->next)
                    if (std::strcmp(a->name, "NAME") == 0 && a->value)
                        match = match || std::string(a->value + (a->value[0] == '"')).starts_with(text);
            if (match) {
                lines.emplace_back(title ? title : entry);
                names->emplace_back(entry);
                break;
            }
        }
        doc_destroy(doc);
    }
    if (lines.empty()) lines.push_back("'" + text + "' not found :(");
    return lines;
}

}  // namespace

// Pages whose runs and values are not their bytes as stored: entities, tabs and line ends, a
// NUL, a run the token limit cuts, text inside tags, a last run the file's end drops, and a
// name the reader's prefix lookup reads from another member.
TEST_F(SearchTest, FindsWhatParsingEveryPageWholeFinds)
{
    disk_close();
    write_archive("odd.res",
                  {
                      member("e_entities.bml",
                             "<TITLE NAME=\"Entities\">\n<AUTHOR NAME=&quot;Ida&amp;Co>\n"
                             "x&amp;lt;y a&nbsp;b &quot;quoted&quot; R&amp;D\n<LINE>\n"),
                      member("f_spaces.bml",
                             "<TITLE NAME=Spaces>\nnight\tcity\r\nlantern\n<PRE>\n  two  words\n</PRE>\n"
                             "<LINK NAME=x.bml>back to the contents</LINK>\n"),
                      member("g_nul.bml", std::string("word\0rest lantern\n<LINE>\n", 23)),
                      member("h_long.bml", std::string(4100, 'a') + "lantern\n<LINE>\n"),
                      // Tabs in preformatted text count up to 8 characters: the limit cuts before "lantern".
                      member("k_pre.bml", "<PRE>\n" + std::string(511, '\t') + "xxxxxxxxlantern\n</PRE>\n"),
                      member("i_tags.bml", "<IMG SRC=lantern.png>\n<TITLE NAME=\"lantern\">\nnothing\n<LINE>\nlost"),
                      member("j_dup.bml.txt", "<TITLE NAME=Shadow>\nshadow\n<LINE>\n"),
                      member("j_dup.bml", "<TITLE NAME=Own>\nown\n<LINE>\n"),
                  });
    ASSERT_EQ(disk_open("odd.res"), 1);
    const char* texts[] = {"lantern", "lant",        "x<y",   "x&lt;y", "a_b",   "\"quoted\"", "R&D",
                           "Ida&Co",  "Ida",         "night", "city",   "  two", "to the",     "word",
                           "rest",    "aaaalantern", "IMG",   "NAME",   "lost",  "shadow",     "own",
                           "Shadow",  "&",           "<",     "_",      "\"",    " "};
    const SearchOptions options[] = {kAuthor, kContent, kWholeWords, kContentGreyed, {1, 1, 0}, {1, 1, 1}, {0, 0, 0}};
    for (const char* text : texts)
        for (const SearchOptions& o : options) {
            Lines expectedNames;
            Lines expected = reference_search(text, o, &expectedNames);
            EXPECT_EQ(search_run(text, 1, o), expected) << text << " " << o.bta << o.btb << o.btc;
            EXPECT_EQ(names(), expectedNames) << text;
        }
}

// Pages made at random of the pieces the parser treats specially, searched for pieces of
// themselves: passing over pages by their bytes must never lose a result.
TEST_F(SearchTest, PassingOverPagesNeverLosesAResult)
{
    const std::string pieces[] = {"a",
                                  "b",
                                  "ab",
                                  " ",
                                  "\t",
                                  "\r",
                                  "\n",
                                  "<",
                                  ">",
                                  "&",
                                  "\"",
                                  ";",
                                  "=",
                                  "/",
                                  std::string(1, '\0'),
                                  "<AUTHOR NAME=",
                                  "<AUTHOR NAME=\"",
                                  "<PRE>",
                                  "</PRE>",
                                  "<LINK NAME=x>",
                                  "</LINK>",
                                  "&quot;",
                                  "&amp;",
                                  "<TITLE NAME=t>",
                                  " ab",
                                  "\t\t\t\t",
                                  std::string(4093, 'a'),
                                  std::string(520, '\t')};
    std::mt19937 random(41);
    const SearchOptions options[] = {kAuthor, kContent, kWholeWords, {1, 1, 1}};
    disk_close();
    for (int round = 0; round < 40; ++round) {
        std::vector<ArchiveMember> pages;
        std::vector<std::string> bytes;
        for (int p = 0; p < 6; ++p) {
            std::string page;
            const int count = 5 + static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i) {
                const std::size_t piece = random() % std::size(pieces);
                // The long pieces are rare, or every page would be all of them.
                if (pieces[piece].size() > 100 && random() % 8) continue;
                page += pieces[piece];
            }
            bytes.push_back(page);
            pages.push_back(member("r" + std::to_string(p) + ".bml", page));
        }
        write_archive("random.res", pages);
        ASSERT_EQ(disk_open("random.res"), 1);
        const char* words[] = {"a", "b", "ab", "ba", "aab", "t", "=a", ";a", "NAME", "PRE", "x"};
        for (int q = 0; q < 16; ++q) {
            const std::string& page = bytes[random() % bytes.size()];
            if (page.empty()) continue;
            const std::size_t at = random() % page.size();
            // Half the texts are words the bytes can rule out, half any piece of a page.
            const std::string text =
                q % 2 ? words[random() % std::size(words)] : page.substr(at, 1 + random() % 5).c_str();
            if (text.empty()) continue;
            for (const SearchOptions& o : options) {
                Lines expectedNames;
                Lines expected = reference_search(text, o, &expectedNames);
                EXPECT_EQ(search_run(text.c_str(), 1, o), expected) << "round " << round << " text '" << text << "'";
                EXPECT_EQ(names(), expectedNames);
            }
        }
        disk_close();
    }
}

TEST(SearchOptionsCoupling, WholeWordsFollowsTheOtherTwoInBothDirections)
{
    struct Case {
        SearchOptions in;
        int wholeWords;
        int changed;
    };
    const Case cases[] = {
        // "by Author" alone greys "Whole Words".
        {{1, 0, 0}, 2, 1},
        {{1, 0, 1}, 2, 1},
        {{1, 0, 2}, 2, 0},
        // "by Content" alone makes it a plain box again, unchecked.
        {{0, 1, 2}, 0, 1},
        {{0, 1, 1}, 1, 0},
        {{0, 1, 0}, 0, 0},
        // Neither or both: left alone.
        {{0, 0, 2}, 2, 0},
        {{1, 1, 0}, 0, 0},
        {{0, 0, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        SearchOptions o = c.in;
        EXPECT_EQ(search_couple_options(&o), c.changed) << c.in.bta << c.in.btb << c.in.btc;
        EXPECT_EQ(o.btc, c.wholeWords) << c.in.bta << c.in.btb << c.in.btc;
        EXPECT_EQ(o.bta, c.in.bta);
        EXPECT_EQ(o.btb, c.in.btb);
    }
}

TEST(Cp1250, ConvertsBothWaysAndMarksWhatHasNoForm)
{
    struct Case {
        const char* cp1250;
        const char* utf8;
    };
    const Case both[] = {
        {"Krak\xf3w", "Krak\xc3\xb3w"},
        {"\xa3\xf3\x64\x9f",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba"},
        {"\x80", "\xe2\x82\xac"},
        {"\x8a\x9a", "\xc5\xa0\xc5\xa1"},
        {"\xff", "\xcb\x99"},
        {"plain", "plain"},
    };
    for (const Case& c : both) {
        EXPECT_EQ(cp1250_to_utf8(c.cp1250), c.utf8);
        std::string back;
        EXPECT_EQ(utf8_to_cp1250(c.utf8, &back), 1) << c.utf8;
        EXPECT_EQ(back, c.cp1250);
    }
    // The five bytes without a character show as U+FFFD.
    EXPECT_EQ(cp1250_to_utf8("a\x81z"), "a\xef\xbf\xbdz");
    const char* noForm[] = {"\xe6\x97\xa5", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf0\x9f\x98\x80", "\xc3\xa5"};
    for (const char* text : noForm) {
        std::string out;
        EXPECT_EQ(utf8_to_cp1250(text, &out), 0) << text;
        EXPECT_NE(out.find('?'), std::string::npos) << text;
    }
}

TEST(SearchDialogHeadless, DoesNotOpenAndSaysSoOnce)
{
    TempDir dir;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    log_open(dir.file("wirlo.log").c_str());
    EXPECT_EQ(search_dialog_show(nullptr), 0);
    EXPECT_EQ(search_dialog_open(), 0);
    ReaderCore reader;
    search_dialog_turn(reader);
    log_close();
    EXPECT_EQ(read_text_file(dir.file("wirlo.log")).find("] no display for the search dialog\n") != std::string::npos,
              true);
}
