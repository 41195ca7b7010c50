// test_nav.cpp -- following links: quit, external addresses, music, sections, documents, the stack and going back
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/document.h"
#include "base/failure.h"
#include "base/log.h"
#include "display/display.h"
#include "display_fixture.h"
#include "documents/document_load.h"
#include "documents/layout.h"
#include "documents/visited.h"
#include "effects/focus.h"
#include "images/bmp_writer.h"
#include "markup/bml.h"
#include "navigation/nav.h"
#include "navigation/reader_core.h"
#include "navigation/transition.h"
#include "navigation/view.h"
#include "platform/events.h"
#include "platform/music.h"
#include "platform/opener.h"
#include "platform/window.h"
#include "reading_fixture.h"
#include "settings/settings.h"
#include "sprites/sprite.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// The viewport: 200 x 40, so a column is 100 wide and holds four lines of 10.
constexpr int kViewWidth = 200;
constexpr int kViewHeight = 40;

// The glyph strip of font_bmp(): "a" advances 10.
ArchiveMember font_member()
{
    return member("font1.bmp", font_bmp());
}

// A page member; the parser drops a file's last byte, so a line feed is added.
ArchiveMember page(const std::string& name, const std::string& text)
{
    return member(name, text + "<B>\n");
}

// n lines "aa", the k-th of them (from 0) preceded by the SECTIONs named in sections.
std::string lines(int n, const std::vector<std::pair<int, std::string>>& sections = {})
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        for (const auto& s : sections)
            if (s.first == i) text += "<SECTION NAME=" + s.second + ">";
        text += "aa<B>";
    }
    return text;
}

// Where each text run of the page was placed: x, y and width, in chain order.
std::vector<const Item*> text_runs(const Document* doc)
{
    std::vector<const Item*> out;
    for (const Item* i = doc->firstItem; i; i = i->next)
        if (i->kind == kItemText) out.push_back(i);
    return out;
}

std::vector<int> placement(const Document* doc)
{
    std::vector<int> out;
    for (const Item* i : text_runs(doc)) out.insert(out.end(), {i->x, i->y, i->width});
    return out;
}

std::vector<std::string> opened;

int capture_open(const char* target)
{
    opened.emplace_back(target);
    return 1;
}

class NavTest : public ::testing::Test {
protected:
    TempDir dir;
    HeadlessDisplay screen{32};
    Display* d = screen.display;
    // Its storage stays, so reader stays good when a new one is put in its place.
    std::optional<ReaderCore> fresh{std::in_place};
    ReaderCore& reader = *fresh;

    void SetUp() override
    {
        ASSERT_NE(d, nullptr);
        reset_reading_state();
        settings().pagefx = 0;
        settings().format = 1;
        settings().history = 1;
        opened.clear();
        platform_set_external_open_hook(capture_open);
        set_up_viewport(d, 20, 100, kViewWidth, kViewHeight);
        log_open("wirlo.log");
    }
    void TearDown() override
    {
        fresh.reset();
        reset_reading_state();
        disk_close();
        log_close();
        platform_set_external_open_hook(nullptr);
        platform_music_reset();
        while (platform_peek_event(nullptr)) platform_get_event(nullptr);
    }
    // The standard issue: a long one-column-capable index, two more pages and "error.bml".
    void issue(std::vector<ArchiveMember> extra = {}, bool withError = true)
    {
        std::vector<ArchiveMember> members = {
            font_member(),
            page("index.bml",
                 "<LINK NAME=a.bml>aa</LINK><B><LINK NAME=b.bml>bb</LINK><B><LINK NAME=c.bml>cc</LINK><B>" + lines(20)),
            page("a.bml", lines(30, {{9, "#s1"}, {17, "#s2"}, {21, "#s2"}})),
            page("b.bml", lines(5)),
            page("song.xm.bml", lines(2)),
        };
        if (withError) members.push_back(page("error.bml", "oops"));
        for (ArchiveMember& m : extra) members.push_back(std::move(m));
        disk_close();
        write_archive("wirlo.res", members);
        ASSERT_EQ(disk_open("wirlo.res"), 1);
        visited_load();
    }
    // The log so far (closing it flushes; nothing is written after this).
    std::string log_text()
    {
        log_close();
        return read_text_file("wirlo.log");
    }
    NavEntry& entry(int i) { return reader.nav.entries[i]; }
    Document* shown() { return nav_current(reader.nav) ? nav_current(reader.nav)->document : nullptr; }
};

}  // namespace

TEST_F(NavTest, ExitPostsTheQuitMessageAndNothingElse)
{
    issue();
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    Document* before = shown();
    EXPECT_EQ(nav_open(reader, kNavExitTarget, NavMode::Push), 1);
    Event e;
    ASSERT_EQ(platform_peek_event(&e), 1);
    EXPECT_EQ(e.kind, EventKind::Quit);
    EXPECT_EQ(platform_get_event(&e), 0);
    EXPECT_EQ(reader.nav.depth, 1);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(nav_open(reader, nullptr, NavMode::Push), 0);
    EXPECT_EQ(nav_open(reader, "", NavMode::Push), 0);
}

TEST_F(NavTest, ExternalTargetsGoToTheOpenerOnlyWhenPlainAddresses)
{
    issue();
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    Document* before = shown();
    struct Case {
        std::string target;
        bool handedOver;
    };
    const Case cases[] = {
        {"mailto:editor@wirlo.example", true},
        {"http://wirlo.example/issue5", true},
        {"https://wirlo.example/issue5", true},
        {"ftp://ftp.wirlo.example/pub", true},
        {"see https://wirlo.example", false},
        {"see http://wirlo.example", false},            // text before the scheme
        {"-http://wirlo.example", false},               // would read as an option
        {"file:///etc/passwd#http://x", false},         // "file:" behind a web address
        {"http://wirlo.example/\nforged line", false},  // control characters
        {"http://wirlo.example/\x7F", false},
        {"http://" + std::string(2041, 'x'), true},   // 2048 bytes
        {"http://" + std::string(2042, 'x'), false},  // 2049 bytes
        // Mail programs may attach the file a mail link names.
        {"mailto:editor@wirlo.example?subject=Hi&attach=/home/reader/.ssh/id_rsa", false},
        {"mailto:editor@wirlo.example?ATTACHMENT=%2Fetc%2Fpasswd", false},
        {"mailto:editor@wirlo.example?subject=Hi&%61ttach=/etc/passwd", false},  // percent-encoded name
        {"mailto:editor@wirlo.example%3Fattach=/etc/passwd", false},             // percent-encoded "?"
        {"mailto:editor@wirlo.example?subject=the attachment&body=attach it", true},
        {"http://wirlo.example/?attach=1", true},  // only mail links attach
        // A mail link fills in a message's fields and nothing else: other fields name files
        // too ("insert=" in some programs), and a program may decode the query twice.
        {"mailto:editor@wirlo.example?subject=Hi&insert=/etc/passwd", false},
        {"mailto:editor@wirlo.example?%2561ttach=/etc/passwd", false},
        {"mailto:editor@wirlo.example?subject=Hi%2526attach%253D/etc/passwd", false},
        {"mailto:editor@wirlo.example?X-Mailer=wirlo", false},
        {"mailto:editor@wirlo.example?subject", true},
        {"mailto:editor@wirlo.example?SUBJECT=Hi&Body=Text%20here&cc=a@b&bcc=c@d&to=e@f&", true},
        {"mailto:editor@wirlo.example?%73ubject=Hi", true},  // "subject", encoded
        {"mailto:?to=editor@wirlo.example", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.substr(0, 40));
        opened.clear();
        EXPECT_EQ(nav_open(reader, c.target.c_str(), NavMode::Push), 1);
        if (c.handedOver) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.target);
        } else {
            EXPECT_TRUE(opened.empty());
        }
        EXPECT_EQ(reader.nav.depth, 1) << "the page shown stays";
        EXPECT_EQ(shown(), before);
    }
    EXPECT_EQ(platform_external_allowed(nullptr), 0);
    EXPECT_EQ(platform_external_allowed("HTTP://wirlo.example"), 0);

    std::string log = log_text();
    EXPECT_NE(log.find("] not opening 'see http://wirlo.example': not a plain mail, web or ftp address\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] not opening 'mailto:editor@wirlo.example?subject=Hi&attach=/home/reader/.ssh/id_rsa': not a "
                       "plain mail, web or ftp address\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] not opening 'mailto:editor@wirlo.example?%2561ttach=/etc/passwd': not a plain mail, web or "
                       "ftp address\n"),
              std::string::npos)
        << log;
    // The refused target's control characters never reach the log as such.
    EXPECT_NE(log.find("'http://wirlo.example/?forged line'"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nforged line"), std::string::npos);
}

TEST_F(NavTest, ModuleNamesAreMusicAndNeedTheMusicSetting)
{
    issue();
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    Document* before = shown();
    settings().music = 0;
    // ".xm" in the middle of a document's name makes it music, not a document.
    EXPECT_EQ(nav_open(reader, "song.xm.bml", NavMode::Push), 0);
    EXPECT_EQ(nav_open(reader, "theme.mo3", NavMode::Push), 0);
    EXPECT_EQ(reader.nav.depth, 1);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(visited_contains("song.xm.bml"), 0);
}

TEST_F(NavTest, ModuleThatCannotPlayIsLoggedAndAMissingOneIgnored)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string xm;
    if (!shared_testdata().empty()) xm = read_text_file(shared_testdata() + "/modules/openmpt/test.xm");
    std::vector<ArchiveMember> extra = {member("junk.xm", "these are words, not a module\n")};
    if (!xm.empty()) {
        extra.push_back(member("tune.xm", xm));
        write_text_file("loose.mo3", xm);
    }
    issue(std::move(extra));
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    Document* before = shown();
    settings().music = 2;
    if (!platform_music_init(22050)) GTEST_SKIP() << "no audio device can be opened";
    ASSERT_EQ(platform_music_start(), 1);

    EXPECT_EQ(nav_open(reader, "junk.xm", NavMode::Push), 0);
    EXPECT_EQ(reader.nav.music, 0u);
    EXPECT_EQ(nav_open(reader, "nowhere.xm", NavMode::Push), 1) << "a module that cannot be found changes nothing";
    if (!xm.empty()) {
        EXPECT_EQ(nav_open(reader, "tune.xm", NavMode::Push), 1) << platform_music_last_log();
        MusicHandle first = reader.nav.music;
        EXPECT_NE(first, 0u);
        EXPECT_EQ(nav_open(reader, "loose.mo3", NavMode::Push), 1) << platform_music_last_log();
        EXPECT_NE(reader.nav.music, 0u);
        EXPECT_NE(reader.nav.music, first);
    }
    EXPECT_EQ(reader.nav.depth, 1);
    EXPECT_EQ(shown(), before);
    std::string log = log_text();
    EXPECT_NE(log.find("] cant't play module 'junk.xm'\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("nowhere.xm"), std::string::npos) << log;
}

TEST_F(NavTest, SectionsOfTheDocumentShownScrollWithoutReloading)
{
    issue();
    settings().pagefx = 1;
    settings().format = 0;
    ASSERT_EQ(nav_open(reader, "a.bml", NavMode::Push), 1);
    Document* doc = shown();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(nav_current(reader.nav)->twoColumns, 0);
    reader.transition.transitionRunning = 0;
    struct Case {
        const char* target;
        int scrollOffset;  // expected afterwards; each case starts from 5
    };
    const Case cases[] = {
        {"a.bml#s1", 90},      // line 9
        {"#s1", 90},           // a bare section: the document shown
        {"a.bml#s2", 170},     // the first SECTION of that name: the anchor list keeps only it
        {"a.bml#nothing", 5},  // no such SECTION: nothing changes
        {"a.bml", 5},          // the document shown, no section
        {"#", 5},              // a section without a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        nav_current(reader.nav)->scrollOffset = 5;
        nav_current(reader.nav)->columnOffset = 5;
        EXPECT_EQ(nav_open(reader, c.target, NavMode::Push), 1);
        EXPECT_EQ(shown(), doc) << "not reloaded";
        EXPECT_EQ(reader.nav.depth, 1);
        EXPECT_EQ(nav_current(reader.nav)->scrollOffset, c.scrollOffset);
        // The two-column position of the same y: whole viewport heights, in columns of 100.
        EXPECT_EQ(nav_current(reader.nav)->columnOffset,
                  c.scrollOffset == 5 ? 5 : (c.scrollOffset / kViewHeight) * 100);
        EXPECT_EQ(reader.transition.transitionRunning, 0) << "no page turn for a section";
    }
    EXPECT_EQ(visited_contains(""), 0) << "a bare section never loads a document named \"\"";
}

TEST_F(NavTest, BareSectionWithNothingShownOpensNothing)
{
    issue();
    EXPECT_EQ(nav_open(reader, "#s1", NavMode::Push), 0);
    EXPECT_EQ(reader.nav.depth, 0);
    EXPECT_EQ(visited_contains(""), 0);
    EXPECT_EQ(log_text().find("file not found"), std::string::npos);
}

TEST_F(NavTest, PushedSectionOpensThereOrAtTheTop)
{
    issue();
    settings().format = 1;
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    ASSERT_EQ(nav_open(reader, "b.bml", NavMode::Push), 1);
    ASSERT_EQ(nav_open(reader, "a.bml#s2", NavMode::Push), 1);
    ASSERT_EQ(reader.nav.depth, 3);
    EXPECT_EQ(nav_current(reader.nav)->twoColumns, 1);
    EXPECT_STREQ(nav_current(reader.nav)->path, "a.bml") << "the section is not part of the path";
    // Two columns of four lines: the section's line 17 is in column 4.
    EXPECT_EQ(nav_current(reader.nav)->scrollOffset, 170);
    EXPECT_EQ(nav_current(reader.nav)->columnOffset, 4 * 100);

    // Back to depth 2 and on again with a section that matches nothing: the top, not the
    // positions left at depth 3 before.
    ASSERT_EQ(nav_back(reader), 1);
    ASSERT_EQ(reader.nav.depth, 2);
    ASSERT_EQ(nav_open(reader, "a.bml#missing", NavMode::Push), 1);
    EXPECT_EQ(reader.nav.depth, 3);
    EXPECT_EQ(nav_current(reader.nav)->scrollOffset, 0);
    EXPECT_EQ(nav_current(reader.nav)->columnOffset, 0);
}

TEST_F(NavTest, FailedLoadIsVisitedAndShowsTheErrorPage)
{
    issue();
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    EXPECT_EQ(nav_open(reader, "missing.bml#part", NavMode::Push), 1);
    EXPECT_EQ(reader.nav.depth, 2);
    EXPECT_STREQ(nav_current(reader.nav)->path, kNavErrorDocument);
    ASSERT_NE(shown(), nullptr);
    EXPECT_STREQ(shown()->name, kNavErrorDocument);
    EXPECT_EQ(reader.view.document, shown());
    EXPECT_EQ(reader.nav.navReady, 1);
    EXPECT_EQ(visited_contains("missing.bml"), 1);
    EXPECT_EQ(visited_contains("index.bml"), 1);
    EXPECT_EQ(visited_contains("error.bml"), 0) << "the name asked for is recorded, not the stand-in";
    EXPECT_EQ(entry(1).document, nullptr) << "the page left was freed";
    EXPECT_NE(log_text().find("ERROR: file not found"), std::string::npos);
}

TEST_F(NavTest, ErrorPageMissingTooLeavesNothingShown)
{
    issue({}, false);
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    EXPECT_EQ(nav_open(reader, "missing.bml", NavMode::Push), 0);
    EXPECT_EQ(reader.nav.navReady, 0);
    EXPECT_EQ(reader.nav.depth, 1) << "nothing was pushed";
    EXPECT_EQ(shown(), nullptr) << "the page left has been freed";
    EXPECT_EQ(reader.view.document, nullptr);
    EXPECT_EQ(visited_contains("missing.bml"), 1);
    EXPECT_EQ(nav_back(reader), 1) << "depth 1: nothing to go back to";
    // A good page makes the stack usable again.
    ASSERT_EQ(nav_open(reader, "a.bml", NavMode::Push), 1);
    EXPECT_EQ(reader.nav.navReady, 1);
    EXPECT_EQ(reader.nav.depth, 2);
    // nav_back refuses while the last load has not completed.
    EXPECT_EQ(nav_open(reader, "missing.bml", NavMode::Push), 0);
    EXPECT_EQ(nav_back(reader), 0);
}

TEST_F(NavTest, FullStackGivesTheTopEntryToTheNewPage)
{
    issue();
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(nav_open(reader, i % 2 ? "a.bml" : "b.bml", NavMode::Push), 1) << i;
    EXPECT_EQ(reader.nav.depth, kNavStackSize - 1);
    EXPECT_STREQ(entry(1).path, "index.bml") << "the first page stays at the bottom";
    EXPECT_STREQ(nav_current(reader.nav)->path, "a.bml") << "the last push is shown";
    EXPECT_EQ(shown(), reader.view.document);
    int loaded = 0;
    for (int i = 0; i < kNavStackSize; ++i) loaded += entry(i).document != nullptr;
    EXPECT_EQ(loaded, 1) << "only the entry shown holds a document";
    // Entries below the top are the pages pushed before the stack was full.
    EXPECT_STREQ(entry(kNavStackSize - 2).path, "b.bml");
    ASSERT_EQ(nav_back(reader), 1);
    EXPECT_EQ(reader.nav.depth, kNavStackSize - 2);
    ASSERT_NE(shown(), nullptr);
    EXPECT_STREQ(shown()->name, "b.bml");
}

TEST_F(NavTest, BackRestoresPositionAndSelection)
{
    issue();
    settings().format = 0;
    EXPECT_EQ(nav_back(reader), 1) << "nothing open: nothing to do";
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    EXPECT_EQ(nav_back(reader), 1);
    EXPECT_EQ(reader.nav.depth, 1) << "the first page stays";
    ASSERT_EQ(nav_current(reader.nav)->twoColumns, 0);
    nav_current(reader.nav)->scrollOffset = 30;
    reader.view.selectedLink = 2;
    reader.view.selectedColumn = 0;

    ASSERT_EQ(nav_open(reader, "a.bml", NavMode::Push), 1);
    EXPECT_EQ(reader.view.selectedLink, 0);
    EXPECT_EQ(entry(1).document, nullptr);
    EXPECT_EQ(entry(1).savedLink, 2);

    ASSERT_EQ(nav_back(reader), 1);
    EXPECT_EQ(reader.nav.depth, 1);
    EXPECT_EQ(entry(2).document, nullptr) << "the page left was freed";
    ASSERT_NE(shown(), nullptr);
    EXPECT_STREQ(shown()->name, "index.bml");
    EXPECT_EQ(reader.view.document, shown());
    EXPECT_EQ(nav_current(reader.nav)->scrollOffset, 30);
    EXPECT_EQ(reader.view.selectedLink, 2);
    EXPECT_EQ(reader.view.selectedColumn, 0);
    EXPECT_EQ(reader.view.currentColumn, 30);
    // The ranges are those of the window at 30 of the page come back.
    EXPECT_EQ(reader.view.firstLink[0], doc_first_link_in_window(shown(), 30));
    EXPECT_EQ(reader.view.lastLink[0], doc_last_link_in_window(shown(), 30));
}

TEST_F(NavTest, TwoColumnPageComesBackInTwoColumnsWhateverTheSetting)
{
    issue();
    settings().format = 1;
    ASSERT_EQ(nav_open(reader, "a.bml", NavMode::Push), 1);
    ASSERT_EQ(nav_current(reader.nav)->twoColumns, 1);
    ASSERT_EQ(shown()->twoColumns, 1);
    nav_current(reader.nav)->columnOffset = 200;
    settings().format = 0;
    ASSERT_EQ(nav_open(reader, "b.bml", NavMode::Push), 1);
    EXPECT_EQ(nav_current(reader.nav)->twoColumns, 0) << "a new page follows the setting";
    ASSERT_EQ(nav_back(reader), 1);
    EXPECT_EQ(nav_current(reader.nav)->twoColumns, 1);
    EXPECT_EQ(shown()->twoColumns, 1);
    EXPECT_GT(shown()->columnCount, 2);
    EXPECT_EQ(nav_current(reader.nav)->columnOffset, 200);
    EXPECT_EQ(reader.view.currentColumn, 2) << "the ranges are taken where the page rests";
}

TEST_F(NavTest, TwoColumnsOnlyWhereThePageAllowsThem)
{
    struct Case {
        const char* text;
        int format;
        int twoColumns;
    };
    // The first line's two words (70 + 9 + 70) share a line only at the full width.
    const Case cases[] = {
        {"aaaaaaa aaaaaaa<B>aa<B>aa<B>aa<B>aa<B>aa", 1, 1},
        {"aaaaaaa aaaaaaa<B>aa<B>aa<B>aa<B>aa<B>aa", 0, 0},
        {"<NP>aaaaaaa aaaaaaa<B>aa<B>aa<B>aa<B>aa<B>aa", 1, 0},                  // the page forbids columns
        {"aaaaaaa aaaaaaa<B><PAGE STAY=1>aa</PAGE><B>aa<B>aa<B>aa<B>aa", 1, 0},  // a STAY region keeps one column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fresh.emplace();
        issue({page("p.bml", c.text)});
        settings().format = c.format;
        ASSERT_EQ(nav_open(reader, "p.bml", NavMode::Push), 1);
        EXPECT_EQ(nav_current(reader.nav)->twoColumns, c.twoColumns);
        EXPECT_EQ(shown()->twoColumns, c.twoColumns);
        std::vector<const Item*> runs = text_runs(shown());
        ASSERT_GE(runs.size(), 2u);
        EXPECT_EQ(runs[1]->y, c.twoColumns ? 10 : 0);
    }
}

TEST_F(NavTest, PageThatCannotHaveColumnsIsLaidOutOnlyAtFullWidth)
{
    // Dots measured at half the width would stay in the page; a page with NP never tries.
    const std::string text = "<NP>aaaa<DOTS>aaaaaaa</DOTS>bb";
    issue({page("p.bml", text)});
    Document* asked = doc_load("p.bml");
    Document* plain = doc_load("p.bml");
    ASSERT_NE(asked, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(doc_lay_out_view(asked, 0, 0, kViewWidth, kViewHeight, 1), 0);
    EXPECT_EQ(doc_lay_out_view(plain, 0, 0, kViewWidth, kViewHeight, 0), 0);
    EXPECT_EQ(placement(asked), placement(plain));
    settings().format = 1;
    ASSERT_EQ(nav_open(reader, "p.bml", NavMode::Push), 1);
    EXPECT_EQ(placement(shown()), placement(plain));
    doc_free(asked);
    doc_free(plain);
}

TEST_F(NavTest, PageTurnIsStartedForPushesAndReturnsOnly)
{
    issue();
    settings().pagefx = 1;
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    EXPECT_EQ(reader.transition.transitionRunning, 1);
    EXPECT_EQ(reader.transition.transitionBack, 0);
    for (int frame = 0; frame < 32; ++frame) transition_frame(reader.transition, reader.view);
    EXPECT_EQ(reader.transition.transitionRunning, 0) << "a turn lasts 32 frames";
    ASSERT_EQ(nav_open(reader, "a.bml", NavMode::Push), 1);
    EXPECT_EQ(reader.transition.transitionRunning, 1);
    for (int frame = 0; frame < 32; ++frame) transition_frame(reader.transition, reader.view);
    ASSERT_EQ(nav_back(reader), 1);
    EXPECT_EQ(reader.transition.transitionRunning, 1);
    EXPECT_EQ(reader.transition.transitionBack, 1);
    ASSERT_EQ(nav_open(reader, "b.bml", NavMode::Push), 1);
    EXPECT_EQ(reader.transition.transitionBack, 0);

    for (int frame = 0; frame < 32; ++frame) transition_frame(reader.transition, reader.view);
    settings().pagefx = 0;
    ASSERT_EQ(nav_open(reader, "a.bml", NavMode::Push), 1);
    EXPECT_EQ(reader.transition.transitionRunning, 0) << "no page turn with pagefx 0";
}

TEST_F(NavTest, NewPageSelectsItsFirstVisibleLink)
{
    // Two columns of four lines: the left column of the page has no link, the right one has.
    issue({page("p.bml", "aa<B>aa<B>aa<B>aa<B><LINK NAME=b.bml>bb</LINK><B>aa")});
    settings().format = 1;
    ASSERT_EQ(nav_open(reader, "index.bml", NavMode::Push), 1);
    // Leave the first page resting on a far column: the new page's ranges must not come from it.
    nav_current(reader.nav)->columnOffset = 0;
    reader.view.currentColumn = 7;
    ASSERT_EQ(nav_open(reader, "p.bml", NavMode::Push), 1);
    ASSERT_EQ(nav_current(reader.nav)->twoColumns, 1);
    EXPECT_EQ(reader.view.currentColumn, 0);
    EXPECT_EQ(reader.view.firstLink[0], -1);
    EXPECT_EQ(reader.view.firstLink[1], 0);
    EXPECT_EQ(reader.view.selectedColumn, 1);
    EXPECT_EQ(reader.view.selectedLink, 0);
}

TEST_F(NavTest, PageTooLongForTheColumnTableStaysInOneColumn)
{
    // 1100 lines would need 275 columns of four lines: more than the column table holds.
    issue({page("long.bml", lines(1100))});
    settings().format = 1;
    ASSERT_EQ(nav_open(reader, "long.bml", NavMode::Push), 1);
    EXPECT_EQ(nav_current(reader.nav)->twoColumns, 0);
    EXPECT_EQ(shown()->twoColumns, 0);
    EXPECT_EQ(shown()->documentHeight, 11000);
}

TEST_F(NavTest, PageThatNoLongerFitsItsColumnsComesBackInOne)
{
    issue();
    settings().format = 1;
    ASSERT_EQ(nav_open(reader, "a.bml", NavMode::Push), 1);
    ASSERT_EQ(nav_current(reader.nav)->twoColumns, 1);
    ASSERT_EQ(nav_open(reader, "b.bml", NavMode::Push), 1);
    // The page changed on the disk meanwhile and now forbids columns.
    disk_close();
    write_archive("wirlo.res", {font_member(), page("a.bml", "<NP>" + lines(30)), page("error.bml", "oops")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    ASSERT_EQ(nav_back(reader), 1);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->twoColumns, 0);
    EXPECT_EQ(nav_current(reader.nav)->twoColumns, 0) << "the view draws by the entry: it must match the page";
}

// A page whose picture or font cannot be had is not shown: the caller gets the reason in the
// words the run ends with, the log stops at the line of what failed (so the reader's end reads
// as it always did), and the next page opens as ever. Going back to a page that fails says so
// the same way.
TEST_F(NavTest, APageThatFailsSaysWhyAndTheNextOneOpens)
{
    struct Case {
        const char* page;
        const char* logTail;
        const char* message;
    } cases[] = {
        {"pic.bml", "loading bitmap 'missing.bmp' ",
         "Error while loading bitmap - [missing.bmp] - probably file not found"},
        {"anim.bml", "loading bitmap 'gone.bmp' ", "Error while loading bitmap - [gone.bmp] - probably file not found"},
        {"font.bml", "loading bitmap 'blank.bmp' 16x8\n", "Trying to load empty bitmap [blank.bmp] as a font!"},
    };
    issue({page("pic.bml", "aa<IMG NAME=missing.bmp>"), page("anim.bml", "<ANIM NAME=\"pic.bmp,gone.bmp\">"),
           page("font.bml", "<FONT NAME=blank.bmp>aa"), member("pic.bmp", bmp_filled(4, 4, 0x00FF0000)),
           member("blank.bmp", bmp_filled(16, 8, 0))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(nav_open(reader, "index.bml", NavMode::Push));
        Failure failure;
        EXPECT_FALSE(nav_open(reader, c.page, NavMode::Push, &failure));
        EXPECT_EQ(failure.message, c.message);
        EXPECT_NE(reader.failedPage, nullptr) << "kept until the reader goes";
        EXPECT_EQ(shown(), nullptr);
        log_close();
        const std::string log = read_text_file("wirlo.log");
        EXPECT_TRUE(log.size() >= std::strlen(c.logTail) &&
                    log.compare(log.size() - std::strlen(c.logTail), std::string::npos, c.logTail) == 0)
            << log;
        log_open("wirlo.log");
        Failure none;
        ASSERT_TRUE(nav_open(reader, "b.bml", NavMode::Push, &none));
        EXPECT_FALSE(none);
        ASSERT_NE(shown(), nullptr);
        EXPECT_STREQ(nav_current(reader.nav)->path, "b.bml");
    }

    ASSERT_TRUE(nav_open(reader, "a.bml", NavMode::Push));
    ASSERT_TRUE(nav_open(reader, "b.bml", NavMode::Push));
    disk_close();
    write_archive("wirlo.res", {font_member(), page("a.bml", "<IMG NAME=missing.bmp>"), page("b.bml", lines(5)),
                                page("error.bml", "oops")});
    ASSERT_EQ(disk_open("wirlo.res"), 1);
    Failure failure;
    EXPECT_FALSE(nav_back(reader, &failure));
    EXPECT_EQ(failure.message, "Error while loading bitmap - [missing.bmp] - probably file not found");
}
