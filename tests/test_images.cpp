// test_images.cpp -- BMP and JPEG loading: the padding rules, a JPEG round trip, the third-party pictures
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "base/log.h"
#include "images/image.h"
#include "images/jpeg.h"
#include "test_support.h"

namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A BMP of the one layout with the given header values; rows of pixel bytes follow as given.
std::vector<std::uint8_t> bmp(int width, int height, std::uint32_t dataSize, const std::vector<std::uint8_t>& data,
                              int bitCount = 24, std::uint32_t offset = 54, std::uint32_t compression = 0)
{
    std::vector<std::uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(54 + data.size()));
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(height));
    put32(b, 26, 1u | (static_cast<std::uint32_t>(bitCount) << 16));
    put32(b, 30, compression);
    put32(b, 34, dataSize);
    b.resize(54 + data.size());
    for (std::size_t i = 0; i < data.size(); ++i) b[54 + i] = data[i];
    return b;
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes a width x height JPEG of one colour (or greyscale) with libjpeg.
void write_jpeg(const std::string& path, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                bool grey = false, int quality = 95, bool progressive = false)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (c.next_scanline < c.image_height) {
        // Noise when asked (r == 0 and g == 1): enough entropy data that a cut lands in it.
        for (int x = 0; x < width; ++x) {
            bool noise = r == 0 && g == 1;
            std::uint8_t n = static_cast<std::uint8_t>((x * 7919 + c.next_scanline * 104729) % 251);
            row[x * 3] = noise ? n : r;
            row[x * 3 + 1] = noise ? static_cast<std::uint8_t>(n * 3) : g;
            row[x * 3 + 2] = noise ? static_cast<std::uint8_t>(n * 5) : b;
            if (grey) row[x] = r;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

std::uint32_t at(const Image* im, int x, int y)
{
    return im->pixels[y * im->width + x];
}

struct ImageFixture : ::testing::Test {
    TempDir dir;
    void SetUp() override { ASSERT_TRUE(log_open("wirlo.log")); }
    void TearDown() override { log_close(); }
    std::string log_text()
    {
        log_close();
        return std::regex_replace(read_text_file("wirlo.log"), std::regex(R"(\[\d\d:\d\d:\d\d\])"), "[t]");
    }
};

}  // namespace

TEST_F(ImageFixture, BmpRowsBottomUpWithPadding)
{
    // 3 x 2, data size 24: two rows of 9 bytes padded to 12; the first stored row is the bottom one.
    std::vector<std::uint8_t> data = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,
                                      10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE};
    write_bytes("a.bmp", bmp(3, 2, 24, data));
    Image* im = load_image("a.bmp");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 3);
    EXPECT_EQ(im->height, 2);
    EXPECT_EQ(at(im, 0, 1), 0x00030201u);
    EXPECT_EQ(at(im, 2, 1), 0x00090807u);
    EXPECT_EQ(at(im, 0, 0), 0x000C0B0Au);
    EXPECT_EQ(at(im, 2, 0), 0x00121110u);
    image_free(im);
    EXPECT_EQ(log_text(), "[t] loading bitmap 'a.bmp' 3x2\n");
}

TEST_F(ImageFixture, BmpDataSizeZeroSkipsNoPadding)
{
    // Width 4: rows of 12 bytes need no padding, so a size of 0 reads them right.
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 24; ++i) data.push_back(static_cast<std::uint8_t>(i));
    write_bytes("z.bmp", bmp(4, 2, 0, data));
    Image* im = load_image("z.bmp");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(at(im, 0, 1), 0x00020100u);
    EXPECT_EQ(at(im, 0, 0), 0x000E0D0Cu);
    image_free(im);
}

TEST_F(ImageFixture, BmpShortDataIsPaddedWithBlack)
{
    // 2 x 2 with only the bottom row and half of the next: the rest stays 0.
    write_bytes("s.bmp", bmp(2, 2, 16, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9}));
    Image* im = load_image("s.bmp");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(at(im, 1, 1), 0x00060504u);
    EXPECT_EQ(at(im, 0, 0), 0x00090807u);
    EXPECT_EQ(at(im, 1, 0), 0u);
    image_free(im);
}

TEST_F(ImageFixture, BmpRefusals)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        ImageFailure failure;
        const char* reason;  // as the reader's fatal message and `check` give it
    };
    std::vector<std::uint8_t> px(12, 0x40);
    using F = ImageFailure;
    std::vector<Case> cases = {
        {"8-bit with a colour table", bmp(2, 2, 0, px, 8, 1078), F::Unsupported,
         "pixel data at offset 1078, not 54 (a colour table or a longer header)"},
        {"16-bit at offset 54", bmp(2, 2, 0, px, 16), F::Unsupported, "16 bits per pixel, not 24"},
        {"32-bit at offset 54", bmp(2, 2, 0, px, 32), F::Unsupported, "32 bits per pixel, not 24"},
        {"compressed", bmp(2, 2, 0, px, 24, 54, 1), F::Unsupported, "compressed"},
        {"width 0", bmp(0, 2, 0, px), F::NotAPicture, "no pixels (0x2)"},
        {"negative width", bmp(-2, 2, 0, px), F::NotAPicture, "no pixels (-2x2)"},
        {"height 0", bmp(2, 0, 0, px), F::NotAPicture, "no pixels (2x0)"},
        {"top-down", bmp(2, -2, 0, px), F::Unsupported, "rows stored top-down"},
        {"too wide", bmp(16385, 1, 0, px), F::TooLarge, "too large (16385x1)"},
        {"huge", bmp(3000000, 2000000, 0, px), F::TooLarge, "too large (3000000x2000000)"},
        {"rows missing", bmp(2, 2, 0, {1, 2, 3}), F::Truncated, "its data ends before its last row"},
        {"header cut", bmp(2, 2, 0, {}), F::Truncated, "its header is cut short"},
        {"not BM", {'B', 'A', 0, 0}, F::NotAPicture, "not a BMP"},
    };
    cases.back().bytes.resize(4);
    cases[cases.size() - 2].bytes.resize(40);
    for (const Case& c : cases) {
        write_bytes("r.bmp", c.bytes);
        ImageLoad load = load_image_checked("r.bmp");
        EXPECT_EQ(load.image, nullptr) << c.what;
        EXPECT_EQ(load.failure, c.failure) << c.what;
        EXPECT_EQ(load.reason, c.reason) << c.what;
    }
    ImageLoad missing = load_image_checked("missing.bmp");
    EXPECT_EQ(missing.failure, ImageFailure::Missing);
    EXPECT_EQ(missing.reason, "probably file not found");
    write_bytes("upper.JPG", bmp(2, 2, 0, px));
    Image* upper = load_image("upper.JPG");  // read as a BMP: the test is case-sensitive
    EXPECT_NE(upper, nullptr);
    image_free(upper);
    write_jpeg("pic.JPG", 4, 4, 255, 0, 0);
    EXPECT_EQ(load_image("pic.JPG"), nullptr);
    EXPECT_EQ(load_image("missing.bmp"), nullptr);
    std::string text = log_text();
    // A checked load that fails leaves its line open for its caller (the reader's fatal line
    // ends it); load_image, whose callers go on without the picture, ends it.
    EXPECT_NE(text.find("[t] loading bitmap 'missing.bmp' [t] loading bitmap 'upper.JPG' 2x2\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[t] loading bitmap 'pic.JPG' \n[t] loading bitmap 'missing.bmp' \n"), std::string::npos)
        << text;
}

TEST_F(ImageFixture, JpegRoundTrip)
{
    write_jpeg("red.jpg", 4, 4, 255, 0, 0);
    Image* im = load_image("red.jpg");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 4);
    EXPECT_EQ(im->height, 4);
    for (int i = 0; i < 16; ++i) {
        std::uint32_t p = im->pixels[i];
        EXPECT_GE((p >> 16) & 0xFF, 240u);
        EXPECT_LE((p >> 8) & 0xFF, 16u);
        EXPECT_LE(p & 0xFF, 16u);
    }
    image_free(im);
    write_jpeg("grey.jpg", 9, 5, 100, 0, 0, true);
    im = load_jpeg("grey.jpg");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 9);
    std::uint32_t p = at(im, 8, 4);
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 100, 3);
    image_free(im);
    // Larger than the first block of rows the decoder holds: the rows are kept as it grows.
    write_jpeg("large.jpg", 700, 600, 10, 200, 30);
    im = load_jpeg("large.jpg");
    ASSERT_NE(im, nullptr);
    for (int y : {0, 373, 374, 599}) {
        std::uint32_t q = at(im, 699, y);
        EXPECT_NEAR(static_cast<int>((q >> 16) & 0xFF), 10, 3) << y;
        EXPECT_NEAR(static_cast<int>((q >> 8) & 0xFF), 200, 3) << y;
        EXPECT_NEAR(static_cast<int>(q & 0xFF), 30, 3) << y;
        EXPECT_EQ(q >> 24, 0u) << y;
    }
    image_free(im);
    EXPECT_EQ(log_text(), "[t] loading bitmap 'red.jpg' 4x4\n9x5\n700x600\n");
}

// A sequential picture cut short is refused where its data ends rather than finished with
// rows libjpeg makes up; a progressive one keeps what its scans give.
TEST_F(ImageFixture, JpegCutShortDecodesOnlyWhenProgressiveAndGarbageGivesNull)
{
    for (bool progressive : {false, true}) {
        write_jpeg("full.jpg", 64, 64, 0, 1, 0, false, 90, progressive);
        std::string bytes = read_text_file("full.jpg");
        write_text_file("cut.jpg", bytes.substr(0, bytes.size() / 2));
        Image* im = load_jpeg("cut.jpg");
        if (progressive) {
            ASSERT_NE(im, nullptr);
            EXPECT_EQ(im->width, 64);
        } else {
            EXPECT_EQ(im, nullptr);
        }
        image_free(im);
    }
    write_text_file("junk.jpg", "\xFF\xD8\xFF\xC0 this is not a picture at all");
    EXPECT_EQ(load_jpeg("junk.jpg"), nullptr);
    write_text_file("empty.jpg", "");
    EXPECT_EQ(load_jpeg("empty.jpg"), nullptr);
}

// Each refusal says why, so that the reader's message and `check` need not guess.
TEST_F(ImageFixture, JpegRefusalsCarryTheirReason)
{
    write_jpeg("full.jpg", 64, 64, 0, 1, 0, false, 90, false);
    std::string bytes = read_text_file("full.jpg");
    write_text_file("cut.jpg", bytes.substr(0, bytes.size() / 2));
    write_text_file("junk.jpg", "\xFF\xD8\xFF\xC0 this is not a picture at all");
    write_text_file("png.jpg", "\x89PNG\r\n\x1A\n");
    // The frame header of full.jpg made to claim 20000 x 20000.
    std::string claiming = bytes;
    std::size_t sof = claiming.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    claiming[sof + 5] = claiming[sof + 7] = '\x4E';
    claiming[sof + 6] = claiming[sof + 8] = '\x20';
    write_text_file("claiming.jpg", claiming);
    struct Case {
        const char* name;
        ImageFailure failure;
        const char* reason;  // its beginning
    } cases[] = {
        {"cut.jpg", ImageFailure::Truncated, "its data ends before its last row"},
        {"junk.jpg", ImageFailure::Damaged, "damaged (libjpeg: "},
        {"png.jpg", ImageFailure::NotAPicture, "not a JPEG"},
        {"claiming.jpg", ImageFailure::TooLarge, "too large (20000x20000)"},
        {"missing.jpg", ImageFailure::Missing, "probably file not found"},
    };
    for (const Case& c : cases) {
        ImageLoad load = load_image_checked(c.name);
        EXPECT_EQ(load.image, nullptr) << c.name;
        EXPECT_EQ(load.failure, c.failure) << c.name;
        EXPECT_EQ(load.reason.rfind(c.reason, 0), 0u) << c.name << ": " << load.reason;
    }
    ImageLoad claimed = load_jpeg_checked("claiming.jpg");
    EXPECT_EQ(claimed.width, 20000);
    EXPECT_EQ(claimed.height, 20000);
}

TEST_F(ImageFixture, EmptyImage)
{
    Image* im = make_empty_image("empty", 640, 480);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 640);
    EXPECT_EQ(im->pixels[640 * 480 - 1], 0u);
    image_free(im);
    EXPECT_EQ(make_empty_image("empty", 0, 10), nullptr);
}

// Every third-party picture loads or is refused as SOURCES.md says for it, and none crashes.
TEST(ImageTestData, EveryPictureAsItsSourceSays)
{
    std::string root = shared_testdata();
    if (root.empty()) GTEST_SKIP() << "no shared test data";
    std::istringstream sources(read_text_file(root + "/SOURCES.md"));
    std::regex row(R"(^\| `((?:bmp|jpeg)/[^`]+)` \|.*\| ([A-Z]+)[^|]* \|$)");
    std::regex size(R"((\d+)x(\d+))");
    std::string line;
    int checked = 0;
    log_open("/dev/null");
    while (std::getline(sources, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        std::string file = m[1], verdict = m[2];
        std::string path = root + "/" + file;
        SCOPED_TRACE(file + " " + verdict);
        // Loose files with absolute names are not opened: read from inside the folder.
        std::string folder = path.substr(0, path.rfind('/')), name = path.substr(path.rfind('/') + 1);
        std::string previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        Image* im = file.rfind("jpeg/", 0) == 0 ? load_jpeg(name.c_str()) : load_image(name.c_str());
        std::filesystem::current_path(previous);
        ++checked;
        if (verdict.rfind("LOAD", 0) == 0) {
            ASSERT_NE(im, nullptr);
            // The size given first in the row's notes, where it names one.
            std::string notes = line.substr(line.rfind("| ") + 2);
            std::smatch s;
            if (std::regex_search(notes, s, size)) {
                EXPECT_EQ(im->width, std::stoi(s[1]));
                EXPECT_EQ(im->height, std::stoi(s[2]));
            }
        } else if (verdict.rfind("REFUSE", 0) == 0 || verdict.rfind("ERROR", 0) == 0) {
            EXPECT_EQ(im, nullptr);
        }
        image_free(im);
    }
    log_close();
    EXPECT_GE(checked, 99);
}
