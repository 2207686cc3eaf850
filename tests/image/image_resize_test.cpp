// Resizing: hand-computed pixels for the bilinear and the footprint-average roads, the ratio
// that chooses between them, edges with and without alpha, and the bleed.
#include <vector>

#include "image/image_loader.h"
#include "image/image_resize.h"
#include "image_test_env.h"

using namespace image_test;

namespace {

class ResizeTest : public ::testing::Test {
protected:
    ReportRecorder recorder_;
    BitmapRecord target_{};
    void TearDown() override { FreeRecord(target_); }
};

// One row of grey levels as opaque pixels.
BitmapRecord Row(const std::vector<uint8_t>& levels, bool alpha = false) {
    BitmapRecord r = MakeRecord(int(levels.size()), 1, 0, alpha);
    for (size_t x = 0; x < levels.size(); ++x) SetPixel(r, int(x), 0, 0xFF000000u | levels[x] * 0x010101u);
    return r;
}

std::vector<uint32_t> RowOf(const BitmapRecord& r) {
    std::vector<uint32_t> out;
    for (int x = 0; x < r.pixel_width; ++x) out.push_back(PixelAt(r, x, 0));
    return out;
}

}  // namespace

TEST_F(ResizeTest, GrowingSamplesBilinearlyAndRepeatsTheEdge) {
    BitmapRecord source = Row({0, 255});
    ASSERT_TRUE(BXI_CreateImageResized(&target_, &source, 4, 1));
    // u = 0, 0.25 (half way between the two), 0.5 and 0.75 (the edge repeats).
    EXPECT_EQ(RowOf(target_), (std::vector<uint32_t>{0xFF000000u, 0xFF7F7F7Fu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_EQ(target_.width, 4);
    EXPECT_EQ(target_.pixel_width, 4);
    FreeRecord(source);
}

TEST_F(ResizeTest, WithAlphaTheWorldBeyondTheEdgeIsTransparent) {
    BitmapRecord source = Row({255, 255}, true);
    ASSERT_TRUE(BXI_CreateImageResized(&target_, &source, 4, 1));
    EXPECT_EQ(PixelAt(target_, 0, 0) >> 24, 255u);
    // At u = 0.75 half of the sample lies outside: alpha fades to half, and a little more
    // from the row below, which lies outside too.
    EXPECT_LT(PixelAt(target_, 3, 0) >> 24, 255u);
    EXPECT_EQ(PixelAt(target_, 3, 0) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_NE(target_.flags & BITMAP_FLAG_ALPHA, 0);
    FreeRecord(source);
}

// A ratio up to 1.5 samples (pixel 0 of black/white columns stays black); above it the
// footprint is averaged (pixel 0 becomes grey).
TEST_F(ResizeTest, RatioAbove1_5AveragesTheFootprint) {
    struct Case {
        int source_width;
        uint32_t first_pixel;
    } cases[] = {{64, 0xFF000000u}, {96, 0xFF000000u}, {97, 0xFF7F7F7Fu}};
    for (const Case& c : cases) {
        std::vector<uint8_t> columns;
        for (int x = 0; x < c.source_width; ++x) columns.push_back(x % 2 ? 255 : 0);
        BitmapRecord source = Row(columns);
        ASSERT_TRUE(BXI_CreateImageResized(&target_, &source, 64, 1));
        EXPECT_EQ(PixelAt(target_, 0, 0), c.first_pixel) << c.source_width;
        FreeRecord(source);
    }
    // A hand-computed footprint: 4 -> 2 averages the samples at 0, 1 and 2 of each of two rows.
    BitmapRecord source = Row({0, 0, 255, 255});
    ASSERT_TRUE(BXI_CreateImageResized(&target_, &source, 2, 1));
    EXPECT_EQ(PixelAt(target_, 0, 0), 0xFF555555u);
    FreeRecord(source);
}

TEST_F(ResizeTest, SameSizeCopiesAndBadSizesFailSilently) {
    BitmapRecord source = MakeRecord(3, 2, 0xFF102030u);
    SetPixel(source, 2, 1, 0x80FFFFFFu);
    ASSERT_TRUE(BXI_CreateImageResized(&target_, &source, 3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(target_, x, y), PixelAt(source, x, y));
    for (auto size : {std::pair<int, int>{0, 2}, {65535, 2}, {3, 0}, {3, 65535}})
        EXPECT_FALSE(BXI_CreateImageResized(&target_, &source, size.first, size.second));
    EXPECT_TRUE(recorder_.Entries().empty());
    BitmapRecord empty{};
    EXPECT_FALSE(BXI_CreateImageResized(&target_, &empty, 2, 2));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "BXI_CreateImageResized bm_source '(null)' has no pixels."), 1);
    FreeRecord(source);
}

// A bitmap drawn at another size than its pixels is read within its pixel memory.
TEST_F(ResizeTest, ReadsThePixelSizeNotTheLogicalSize) {
    BitmapRecord source = MakeRecord(4, 4, 0xFF00FF00u);
    source.width = source.height = 64;
    ASSERT_TRUE(BXI_CreateImageResized(&target_, &source, 2, 2));
    EXPECT_EQ(PixelAt(target_, 1, 1), 0xFF00FF00u);
    FreeRecord(source);
}

TEST_F(ResizeTest, BleedTakesTheLastOpaqueNeighbourAndKeepsAlphaZero) {
    // (1,1) is transparent with opaque blue above and opaque red on its left.
    const uint32_t red = 0xFF0000FFu, blue = 0xFFFF0000u, green = 0xFF00FF00u;
    BitmapRecord b = MakeRecord(2, 2, 0, true);
    SetPixel(b, 0, 0, green);
    SetPixel(b, 1, 0, blue);
    SetPixel(b, 0, 1, red);
    SetPixel(b, 1, 1, 0x00000000u);
    EXPECT_EQ(BXI_BleedTransparentPixels(&b), 1);
    EXPECT_EQ(PixelAt(b, 1, 1), red & 0x00FFFFFFu);
    EXPECT_EQ(PixelAt(b, 1, 0), blue);
    // One pass: bled pixels do not feed others, and an unchanged value is not counted.
    BitmapRecord line = Row({200, 0, 0}, true);
    SetPixel(line, 1, 0, 0);
    SetPixel(line, 2, 0, 0);
    EXPECT_EQ(BXI_BleedTransparentPixels(&line), 1);
    EXPECT_EQ(PixelAt(line, 2, 0), 0u);
    b.flags = 0;
    EXPECT_EQ(BXI_BleedTransparentPixels(&b), 0);
    FreeRecord(b);
    FreeRecord(line);
}
