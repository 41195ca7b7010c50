// test_pixel_rows.cpp -- the vector row loops against their scalar forms, and the 16-bit expansion
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "device/pixel_rows.h"

namespace {

// Widths around the 8- and 4-pixel blocks and the 32-byte pairs, and a full screen row.
const std::int64_t kWidths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 100, 161, 640};

// Random pixels of which about a third are the key 0.
template <typename T>
std::vector<T> random_row(std::mt19937& rng, std::size_t n)
{
    std::vector<T> row(n);
    // Setting the low bit means a drawn value is never 0, even after the cast to 16 bits, so the
    // only key pixels are the ones the one-in-three draw picks.
    for (T& p : row) p = rng() % 3 == 0 ? 0 : static_cast<T>(rng() | 1);
    return row;
}

// Runs a keyed copy and its scalar form on identical destinations, for every width and both
// directions. It then checks that the scalar result holds each non-key source pixel at its own
// index. Key pixels are not checked here.
template <typename T, typename Fast, typename Scalar>
void expect_same_copies(Fast fast, Scalar scalar)
{
    std::mt19937 rng(16);
    for (std::int64_t n : kWidths) {
        for (bool backwards : {false, true}) {
            // The source is one pixel longer than the width and is passed from its second element,
            // so it does not start where the vector's storage starts.
            std::vector<T> in = random_row<T>(rng, static_cast<std::size_t>(n) + 1);
            // The destination has one pixel more than is copied, and whole vectors are compared. A
            // write past n by only one of the two forms shows as a mismatch in that last element.
            std::vector<T> a = random_row<T>(rng, static_cast<std::size_t>(n) + 1);
            std::vector<T> b = a;
            // Both forms get the same destination contents and the same source, so any difference
            // comes from the copy alone.
            fast(a.data(), in.data() + 1, n, backwards);
            scalar(b.data(), in.data() + 1, n, backwards);
            EXPECT_EQ(a, b) << "width " << n << (backwards ? " backwards" : "");
            for (std::int64_t i = 0; i < n; ++i) {
                T p = in[static_cast<std::size_t>(i) + 1];
                if (p) {
                    ASSERT_EQ(b[static_cast<std::size_t>(i)], p);
                }
            }
        }
    }
}

// A row copied onto itself shifted by d pixels: the vector form must read before it writes.
template <typename T, typename Fast, typename Scalar>
void expect_same_overlapping(Fast fast, Scalar scalar)
{
    // Each helper seeds its own generator, so a failing width repeats on every run.
    std::mt19937 rng(17);
    for (std::int64_t n : kWidths) {
        for (std::int64_t d : {1, 3, 5, 8, 13}) {
            // A single buffer serves as source and destination. For every d here, the two ranges
            // overlap wherever n is larger than d.
            std::vector<T> a = random_row<T>(rng, static_cast<std::size_t>(n + d));
            std::vector<T> b = a;
            // The destination lies d pixels right of the source, and the copy is asked to run
            // backwards.
            fast(a.data() + d, a.data(), n, true);
            scalar(b.data() + d, b.data(), n, true);
            EXPECT_EQ(a, b) << "width " << n << " moved right by " << d;
            a = random_row<T>(rng, static_cast<std::size_t>(n + d));
            b = a;
            // The leftward move reads from d pixels ahead of where it writes, with backwards
            // false.
            fast(a.data(), a.data() + d, n, false);
            scalar(b.data(), b.data() + d, n, false);
            EXPECT_EQ(a, b) << "width " << n << " moved left by " << d;
        }
    }
}

// Compares the keyed stretch, where each destination pixel i is taken from source index xs[i],
// with its scalar form.
template <typename T, typename Fast, typename Scalar>
void expect_same_stretches(Fast fast, Scalar scalar)
{
    std::mt19937 rng(18);
    for (std::int64_t n : kWidths) {
        std::vector<T> in = random_row<T>(rng, 700);
        std::vector<std::int32_t> xs(static_cast<std::size_t>(n));
        // Random indexes over the 700-pixel source may repeat and come in any order, unlike the
        // rising indexes of a squeeze.
        for (std::int32_t& x : xs) x = static_cast<std::int32_t>(rng() % 700);
        std::vector<T> a = random_row<T>(rng, static_cast<std::size_t>(n));
        std::vector<T> b = a;
        fast(a.data(), in.data(), xs.data(), n);
        scalar(b.data(), in.data(), xs.data(), n);
        EXPECT_EQ(a, b) << "width " << n;
    }
}

}  // namespace

TEST(PixelRows, KeyedCopiesMatchTheScalarForm)
{
    // T is given explicitly because it appears only in the helper's body and cannot be deduced
    // from the two function arguments.
    expect_same_copies<std::uint16_t>(rows_copy_keyed16, rows_copy_keyed16_scalar);
    expect_same_copies<std::uint32_t>(rows_copy_keyed32, rows_copy_keyed32_scalar);
}

TEST(PixelRows, OverlappingKeyedCopiesMatchTheScalarForm)
{
    expect_same_overlapping<std::uint16_t>(rows_copy_keyed16, rows_copy_keyed16_scalar);
    expect_same_overlapping<std::uint32_t>(rows_copy_keyed32, rows_copy_keyed32_scalar);
}

TEST(PixelRows, KeyedStretchesMatchTheScalarForm)
{
    expect_same_stretches<std::uint16_t>(rows_stretch_keyed16, rows_stretch_keyed16_scalar);
    expect_same_stretches<std::uint32_t>(rows_stretch_keyed32, rows_stretch_keyed32_scalar);
}

// The planned 16-bit stretch on the tables a squeeze makes (source width over destination
// width from 1 to 40, blocks shuffled or gathered), on random tables, and with the source
// row ending right after the last pixel a block may read; also from a row without key pixels,
// whose blocks are stored without reading what they cover.
TEST(PixelRows, PlannedKeyedStretchMatchesTheScalarForm)
{
    std::mt19937 rng(19);
    struct Case {
        std::int64_t sourceWidth, n;
    } cases[] = {{576, 576}, {576, 575}, {576, 433}, {576, 289}, {576, 288}, {576, 200}, {576, 73},
                 {576, 14},  {576, 3},   {40, 1},    {17, 9},    {16, 16},   {640, 640}};
    for (const Case& c : cases) {
        // Tables 0 and 2 are the squeeze table x * sourceWidth / n, and table 1 is random. For
        // example, 576 into 433 gives the last index 432 * 576 / 433, which floors to 574. The
        // largest index stays below sourceWidth, because (n - 1) * W / n < W.
        for (int table = 0; table < 3; ++table) {
            std::vector<std::int32_t> xs(static_cast<std::size_t>(c.n));
            for (std::int64_t x = 0; x < c.n; ++x)
                xs[static_cast<std::size_t>(x)] =
                    table != 1 ? static_cast<std::int32_t>(x * c.sourceWidth / c.n)
                               : static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(c.sourceWidth));
            // The row is exactly sourceWidth pixels: a read past it shows under a sanitizer.
            std::vector<std::uint16_t> in = random_row<std::uint16_t>(rng, static_cast<std::size_t>(c.sourceWidth));
            // In table 2 every source pixel gets its low bit set, so none is the key 0. This is
            // the row without key pixels described above.
            if (table == 2)
                for (std::uint16_t& p : in) p |= 1;
            std::vector<std::uint16_t> a = random_row<std::uint16_t>(rng, static_cast<std::size_t>(c.n));
            std::vector<std::uint16_t> b = a;
            StretchPlan16 plan;
            // The plan is built from the same index table, count and source width that the stretch
            // then uses. The pair call below reuses it unchanged.
            rows_plan_stretch16(&plan, xs.data(), c.n, c.sourceWidth);
            rows_stretch_keyed16_planned(a.data(), in.data(), xs.data(), &plan, c.n);
            rows_stretch_keyed16_scalar(b.data(), in.data(), xs.data(), c.n);
            EXPECT_EQ(a, b) << c.sourceWidth << " into " << c.n << (table == 1 ? " at random" : "");
            // Two rows at once: each as if alone, from a source row of its own.
            std::vector<std::uint16_t> in1 = random_row<std::uint16_t>(rng, static_cast<std::size_t>(c.sourceWidth));
            if (table == 2)
                for (std::uint16_t& p : in1) p |= 1;
            std::vector<std::uint16_t> a1 = random_row<std::uint16_t>(rng, static_cast<std::size_t>(c.n)), b1 = a1;
            std::vector<std::uint16_t> a0 = random_row<std::uint16_t>(rng, static_cast<std::size_t>(c.n)), b0 = a0;
            // One plan and one index table drive both rows. Each result is checked against a
            // scalar stretch of its own source.
            rows_stretch_keyed16_planned_pair(a0.data(), a1.data(), in.data(), in1.data(), xs.data(), &plan, c.n);
            rows_stretch_keyed16_scalar(b0.data(), in.data(), xs.data(), c.n);
            rows_stretch_keyed16_scalar(b1.data(), in1.data(), xs.data(), c.n);
            EXPECT_EQ(a0, b0) << "pair, first row: " << c.sourceWidth << " into " << c.n;
            EXPECT_EQ(a1, b1) << "pair, second row: " << c.sourceWidth << " into " << c.n;
        }
    }
}

TEST(PixelRows, ExpansionOfEvery16BitPixel)
{
    // There are 65541 entries: every 16-bit value once, then 0 to 4 again as the cast wraps. This
    // leaves 5 pixels over after the whole blocks of eight.
    std::vector<std::uint16_t> all(65536 + 5);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint16_t>(i);
    // The green argument is the format's green mask. 0x07E0 is six bits and 0x03E0 is five bits,
    // both starting at bit 5.
    for (int green : {0x07E0, 0x03E0}) {
        std::vector<std::uint32_t> fast(all.size()), scalar(all.size());
        rows_expand16(fast.data(), all.data(), static_cast<std::int64_t>(all.size()), green);
        rows_expand16_scalar(scalar.data(), all.data(), static_cast<std::int64_t>(all.size()), green);
        EXPECT_EQ(fast, scalar) << std::hex << green;
    }
    struct Case {
        std::uint16_t pixel;
        int green;
        std::uint32_t xrgb;
    };
    // Low-bit cases check the widening. The lowest 565 green bit (0x0020) gives green 4, and the
    // lowest red bit (0x0800) gives red 8. 0x0421 in 555 sets the lowest bit of each field, giving
    // 8 in each. 0x8000 lies outside every 555 field, so it gives black.
    const Case cases[] = {
        {0x0000, 0x07E0, 0x000000}, {0xFFFF, 0x07E0, 0xFFFFFF}, {0xF800, 0x07E0, 0xFF0000}, {0x07E0, 0x07E0, 0x00FF00},
        {0x001F, 0x07E0, 0x0000FF}, {0x0020, 0x07E0, 0x000400}, {0x0800, 0x07E0, 0x080000}, {0x7FFF, 0x03E0, 0xFFFFFF},
        {0x7C00, 0x03E0, 0xFF0000}, {0x03E0, 0x03E0, 0x00FF00}, {0x0421, 0x03E0, 0x080808}, {0x8000, 0x03E0, 0x000000},
    };
    for (const Case& c : cases) {
        // The pixel checked is the only one when there is 1, and the ninth, left after eight, when
        // there are 9.
        for (std::int64_t n : {std::int64_t{1}, std::int64_t{9}}) {
            std::vector<std::uint16_t> in(static_cast<std::size_t>(n), c.pixel);
            std::vector<std::uint32_t> out(static_cast<std::size_t>(n));
            rows_expand16(out.data(), in.data(), n, c.green);
            EXPECT_EQ(out.back(), c.xrgb) << std::hex << c.pixel << " with green " << c.green;
        }
    }
}
