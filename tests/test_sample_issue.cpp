// test_sample_issue.cpp -- the built sample issue: archive, names, pictures, fonts, pages, modules
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/document.h"
#include "images/image.h"
#include "images/jpeg.h"
#include "markup/bml.h"
#include "platform/music.h"
#include "test_support.h"
#include "vdisk/disk.h"

namespace {

// The archive the build makes, found through WIRLO_BINARY_DIR; SetUp opens it before each
// SampleIssue test, and the SampleIssueBuild tests compare their own output with it or export from
// it.
const std::string archive = std::string(WIRLO_BINARY_DIR) + "/issue/wirlo.res";

// Lists entry names in index order, so a name's position in the vector is the index disk_find
// should give back for it; the archive must already be open.
std::vector<std::string> member_names()
{
    std::vector<std::string> names;
    for (int i = 0; i < disk_entry_count(); ++i) names.push_back(disk_entry_name(i));
    return names;
}

bool ends_with(const std::string& s, const char* suffix)
{
    // The size check comes first so that compare never gets a start past the string; for "a.bml"
    // and ".bml", size 5 and n 4 compare from offset 1.
    std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Returns an empty string both when the name is missing and when the read fails, so callers treat
// empty as failure; the buffer is sized from the entry before reading into it.
std::string member_bytes(const std::string& name)
{
    int i = disk_find(name.c_str());
    if (i < 0) return {};
    std::string bytes(disk_entry_size(i), '\0');
    if (!disk_read_entry(i, bytes.data())) return {};
    return bytes;
}

// Walks the item's attribute list and returns the first value whose name matches exactly, case
// included; nullptr when no attribute has that name.
const char* attribute(const Item* item, const char* name)
{
    for (const Attribute* a = item_attributes(item); a; a = a->next)
        if (!std::strcmp(a->name, name)) return a->value;
    return nullptr;
}

class SampleIssue : public ::testing::Test {
protected:
    // The assertion stops the test when the archive will not open, and TearDown closes it so the
    // next test opens it afresh.
    void SetUp() override { ASSERT_EQ(disk_open(archive.c_str()), 1) << "build the wirlo-issue target first"; }
    void TearDown() override { disk_close(); }
};

TEST_F(SampleIssue, VerifiesAndEveryNameFindsItsOwnMember)
{
    std::string out;
    EXPECT_EQ(run_command(wirlo_disk_binary() + " verify " + archive, &out), 0) << out;
    std::vector<std::string> names = member_names();
    for (int i = 0; i < int(names.size()); ++i) {
        // The reader's lookup takes the first entry that begins with the name asked for.
        EXPECT_EQ(disk_find(names[std::size_t(i)].c_str()), i) << names[std::size_t(i)] << " is shadowed";
        // Pages, skins and the hidden page must end in a newline; any other last byte fails with
        // the message that it is never read.
        if (ends_with(names[std::size_t(i)], ".bml") || ends_with(names[std::size_t(i)], ".sdl") ||
            ends_with(names[std::size_t(i)], ".hdp")) {
            std::string bytes = member_bytes(names[std::size_t(i)]);
            // member_bytes gives empty on a failed read too, and bytes.back() needs at least one
            // byte, so this stops the check first.
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes.back(), '\n') << names[std::size_t(i)] << ": the last byte is never read";
        }
    }
}

// Every name the reader opens by itself, and every file the skins name, is in the archive.
TEST_F(SampleIssue, HoldsEveryFileTheReaderAndTheSkinsAskFor)
{
    for (const char* name : {"panel.sdl", "panel1.sdl", "index.bml", "info.bml", "help.bml", "music.bml", "error.bml",
                             "index.hdp", "plazma.jpg", "dosfont.bmp", "font1.bmp"})
        EXPECT_GE(disk_find(name), 0) << name;

    // Every skin must use all fifteen keywords; tags outside this set are passed over by the loop
    // below.
    const std::set<std::string> keywords = {"BITMAP",     "BUTTON",     "PROGRESSBAR", "EMPTY",     "CURSORNORMAL",
                                            "CURSORLINK", "CURSORHIDE", "TITLECOLOR",  "TITLEFONT", "REPLACECOLOR",
                                            "STARTCOVER", "ENDCOVER",   "STARTMUSIC",  "STARTDOC",  "LINKBGND"};
    // Names each skin must declare through a NAME attribute on one of its keyword tags.
    const std::set<std::string> names = {"tlo0",    "viewport", "title",   "move",    "page",    "exit",    "menu",
                                         "music",   "help",     "left",    "right",   "up",      "down",    "music01",
                                         "music02", "music03",  "music04", "music05", "music06", "music07", "music08"};
    std::map<std::string, int> viewportWidth;
    for (const char* skin : {"panel.sdl", "panel1.sdl"}) {
        Document* doc = doc_create(skin);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(bml_parse(doc), 1) << skin;
        std::set<std::string> seenKeywords, seenNames;
        // Per skin: musicNone counts BUTTONs with FILE "none" that still name MUSIC, keyed counts
        // BITMAPs with T=1, hidden counts BITMAPs with G=255; each must be at least one.
        int musicNone = 0, keyed = 0, hidden = 0;
        for (const Item* it = doc->firstItem; it; it = it->next) {
            if (it->kind != kItemTag || !keywords.count(it->text)) continue;
            seenKeywords.insert(it->text);
            const char* file = attribute(it, "FILE");
            const char* name = attribute(it, "NAME");
            // A TITLECOLOR's NAME is not counted as a declared name.
            if (name && std::strcmp(it->text, "TITLECOLOR") != 0) seenNames.insert(name);
            if (!std::strcmp(it->text, "TITLEFONT")) {
                // A TITLEFONT's NAME is a file, so it must be a member of the archive.
                EXPECT_GE(disk_find(name), 0) << skin << " title font " << name;
            }
            if (!std::strcmp(it->text, "BUTTON") && file && !std::strcmp(file, "none") && attribute(it, "MUSIC"))
                ++musicNone;
            if (!std::strcmp(it->text, "BITMAP")) {
                const char* t = attribute(it, "T");
                const char* g = attribute(it, "G");
                keyed += t && !std::strcmp(t, "1");
                hidden += g && !std::strcmp(g, "255");
            }
            if (!std::strcmp(it->text, "EMPTY") && name && !std::strcmp(name, "viewport"))
                viewportWidth[skin] = std::atoi(attribute(it, "W"));
            if (const char* music = attribute(it, "MUSIC")) {
                EXPECT_GE(disk_find(music), 0) << skin << " " << music;
            }
            // FILE may list several files separated by commas, each checked on its own; an absent
            // FILE or "none" has nothing to look up.
            if (!file || !std::strcmp(file, "none")) continue;
            std::string list = file;
            // For "a.bmp,b.bmp": the comma is at 5, so "a.bmp" is checked and start becomes 6; no
            // comma follows, so "b.bmp" is taken to the end and the loop breaks.
            for (std::size_t start = 0; start <= list.size();) {
                std::size_t comma = list.find(',', start);
                std::string one = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                EXPECT_GE(disk_find(one.c_str()), 0) << skin << " names " << one;
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        doc_destroy(doc);
        // The seen keywords were copied into std::string sets, so they are compared after the
        // document is gone.
        EXPECT_EQ(seenKeywords, keywords) << skin << " uses every keyword";
        for (const std::string& n : names) EXPECT_TRUE(seenNames.count(n)) << skin << " declares " << n;
        EXPECT_GT(musicNone, 0) << skin;
        EXPECT_GT(keyed, 0) << skin;
        EXPECT_GT(hidden, 0) << skin;
    }
    // panel.sdl's viewport width must be a multiple of 64 and panel1.sdl's must not, so between
    // them the two skins cover both cases; 512 passes the first check and fails the second.
    EXPECT_EQ(viewportWidth["panel.sdl"] % 64, 0);
    EXPECT_NE(viewportWidth["panel1.sdl"] % 64, 0);
}

TEST_F(SampleIssue, FullScreenPicturesAre640By480)
{
    // JPEG pictures load through load_jpeg and BMPs through load_image; each is freed before the
    // next is loaded.
    for (const char* name : {"cover1.jpg", "cover2.jpg", "plazma.jpg", "linkbga.jpg", "linkbgb.jpg"}) {
        Image* image = load_jpeg(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->width, 640) << name;
        EXPECT_EQ(image->height, 480) << name;
        image_free(image);
    }
    for (const char* name : {"tlo0a.bmp", "tlo0b.bmp"}) {
        Image* image = load_image(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->width, 640) << name;
        EXPECT_EQ(image->height, 480) << name;
        image_free(image);
    }
}

// Counts glyphs the way the reader's font cutter does: runs of columns holding ink.
int glyph_runs(const Image* image, bool* closedAtEdge)
{
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < image->width; ++x) {
        bool ink = false;
        // A column has ink when any pixel's low 24 bits, taken as one number, exceed 0x020202;
        // 0x000300 (768) does not, 0x030000 does. The loop stops at the first such pixel.
        for (int y = 0; y < image->height && !ink; ++y)
            ink = (image->pixels[std::size_t(y) * std::size_t(image->width) + std::size_t(x)] & 0xFFFFFF) > 0x020202;
        // A run is counted only on the step from a blank column to an inked one.
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    *closedAtEdge = !inRun;
    return runs;
}

TEST_F(SampleIssue, FontsHoldEveryGlyph)
{
    for (const char* name : {"font1.bmp", "font2.bmp", "font3.bmp"}) {
        Image* image = load_image(name);
        ASSERT_NE(image, nullptr) << name;
        bool closed = false;
        // Each of the three fonts must give exactly 106 runs; font1 must be narrower than 640 and
        // the others wider.
        EXPECT_EQ(glyph_runs(image, &closed), 106) << name;
        EXPECT_TRUE(closed) << name << ": the last glyph needs a blank column after it";
        if (!std::strcmp(name, "font1.bmp")) {
            EXPECT_LT(image->width, 640);
        } else {
            EXPECT_GT(image->width, 640) << name << " is meant to be cut into strips";
        }
        image_free(image);
    }
    Image* dos = load_image("dosfont.bmp");
    ASSERT_NE(dos, nullptr);
    // 8 pixels wide by 4096 rows is 256 cells of 16 rows, one per byte value.
    EXPECT_EQ(dos->width, 8);
    EXPECT_EQ(dos->height, 4096);
    auto cell_has_ink = [&](int byte) {
        // Each cell is 16 rows of 8 pixels, 128 pixels: byte 'A' (65) spans pixels 8320 to 8447.
        for (int i = byte * 16 * 8; i < (byte + 1) * 16 * 8; ++i)
            if (dos->pixels[i]) return true;
        return false;
    };
    // Letters and several bytes above 0x7F must have ink, and the space cell must have none.
    for (int byte : {int('A'), int('z'), 0xB9, 0xA5, 0x9C, 0x8F}) EXPECT_TRUE(cell_has_ink(byte)) << byte;
    EXPECT_FALSE(cell_has_ink(' '));
    image_free(dos);
}

// Every page parses; articles carry a title and an author; together they use every tag.
TEST_F(SampleIssue, PagesParseAndUseEveryTag)
{
    std::set<int> tags;
    int articles = 0;
    bool quotedAuthor = false, mail = false, web = false, exitLink = false, module = false;
    std::vector<std::string> dangling;
    for (const std::string& name : member_names()) {
        // Only pages (.bml) and the hidden page (.hdp) are parsed here; skins were checked by the
        // test above.
        if (!ends_with(name, ".bml") && !ends_with(name, ".hdp")) continue;
        Document* doc = doc_create(name.c_str());
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(bml_parse(doc), 1) << name;
        bool title = false, author = false;
        for (const Item* it = doc->firstItem; it; it = it->next) {
            if (it->kind == kItemText) {
                // A text run containing any of the four characters ` { | } fails.
                EXPECT_EQ(std::strpbrk(it->text, "`{|}"), nullptr) << name << ": no glyph in \"" << it->text << "\"";
                continue;
            }
            EXPECT_NE(it->tag, TAG_UNKNOWN) << name << ": unknown tag " << it->text;
            tags.insert(it->tag);
            title |= it->tag == TAG_TITLE;
            if (it->tag == TAG_AUTHOR) {
                author = true;
                const char* who = attribute(it, "NAME");
                quotedAuthor |= who && who[0] == '"';
            }
            // Every opening SECTION must name an anchor beginning with '#'.
            if (it->tag == TAG_SECTION && it->state == kTagOpening) {
                const char* anchor = attribute(it, "NAME");
                EXPECT_TRUE(anchor && anchor[0] == '#') << name;
            }
            // Only opening LINK tags carry a target; closing ones and every other tag end here.
            if (it->tag != TAG_LINK || it->state != kTagOpening) continue;
            std::string target = attribute(it, "NAME") ? attribute(it, "NAME") : "";
            // rfind with start 0 only matches at the front, so these are prefix tests.
            mail |= target.rfind("mailto:", 0) == 0;
            web |= target.rfind("http://", 0) == 0;
            exitLink |= target == "wirlo://exit";
            module |= ends_with(target, ".xm");
            // The anchor is cut off ("art_a.bml#top" gives "art_a.bml"), and only .bml targets
            // must be members; mail, web, exit and module links are only noted.
            std::string page = target.substr(0, target.find('#'));
            if (ends_with(page, ".bml") && disk_find(page.c_str()) < 0) dangling.push_back(name + " -> " + page);
        }
        // Articles are the members whose names begin with "art_", and each needs both a TITLE and
        // an AUTHOR.
        if (name.rfind("art_", 0) == 0) {
            ++articles;
            EXPECT_TRUE(title && author) << name;
        }
        doc_destroy(doc);
    }
    EXPECT_GE(articles, 6);
    // Every tag id from 0 to kBmlTagCount - 1 must occur on some page.
    for (int tag = 0; tag < kBmlTagCount; ++tag) EXPECT_TRUE(tags.count(tag)) << "no page uses " << kBmlTagNames[tag];
    EXPECT_TRUE(quotedAuthor && mail && web && exitLink && module);
    // The issue ships clean: every page it links to is in it (error.bml is reached by tests
    // that open a missing name themselves).
    EXPECT_TRUE(dangling.empty()) << dangling.front();
}

TEST_F(SampleIssue, ModulesPlayASecondOfSound)
{
    int modules = 0;
    for (const std::string& name : member_names()) {
        if (!ends_with(name, ".xm")) continue;
        ++modules;
        std::string bytes = member_bytes(name);
        std::vector<std::int16_t> out;
        // One second at 22050 Hz must give back 22050 samples.
        EXPECT_EQ(platform_music_render(bytes.data(), bytes.size(), 22050, 1.0, &out), 22050u) << name;
        int loud = 0;
        // A sample counts as loud beyond ±256; more than 1000 such samples are needed.
        for (std::int16_t s : out) loud += s > 256 || s < -256;
        EXPECT_GT(loud, 1000) << name << " is silent";
    }
    EXPECT_GE(modules, 3);
}

// Generating and packing twice gives the same bytes as the build's own archive.
TEST(SampleIssueBuild, TwoBuildsAreByteIdentical)
{
    // A plain TEST: no archive is opened; each build runs the generator into its own members
    // folder and packs it in the order order.txt gives.
    TempDir dir;
    std::string made[2];
    for (int i = 0; i < 2; ++i) {
        std::string members = dir.file("members" + std::to_string(i));
        std::string res = dir.file("wirlo" + std::to_string(i) + ".res");
        std::filesystem::create_directory(members);
        std::string out;
        ASSERT_EQ(
            run_command(std::string(WIRLO_BINARY_DIR) + "/wirlo-make-issue " + WIRLO_SOURCE_DIR + "/issue " + members,
                        &out),
            0)
            << out;
        ASSERT_EQ(run_command(wirlo_disk_binary() + " pack " + members + " -o " + res + " --order " + WIRLO_SOURCE_DIR +
                                  "/issue/order.txt",
                              &out),
                  0)
            << out;
        made[i] = read_text_file(res);
    }
    // Without this, two empty reads would compare equal and pass.
    EXPECT_FALSE(made[0].empty());
    EXPECT_TRUE(made[0] == made[1]);
    // The build's own archive must match too, so it was made from the current sources the same
    // way.
    EXPECT_TRUE(made[0] == read_text_file(archive)) << "the build's archive is stale or not repeatable";
}

// Each article of the issue becomes one readable text file.
TEST(SampleIssueBuild, ArticlesExportAsText)
{
    TempDir dir;
    std::string out;
    // stderr is folded into out, so a failure message shows everything the tool printed.
    ASSERT_EQ(run_command(wirlo_disk_binary() + " articles " + archive + " " + dir.path() + " 2>&1", &out), 0) << out;
    int texts = 0;
    // The export is searched recursively, and only .txt files count; each must hold more than 200
    // bytes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (entry.path().extension() != ".txt") continue;
        ++texts;
        std::string text = read_text_file(entry.path().string());
        EXPECT_GT(text.size(), 200u) << entry.path();
    }
    EXPECT_GE(texts, 6);
}

}  // namespace
