// Texture preparation (borders, power-of-two targets) and the shelf-packed atlas.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/bitmap_packer.h"
#include "image/image_loader.h"
#include "image_test_env.h"

using namespace image_test;

namespace {

class PackerTest : public ::testing::Test {
protected:
    ReportRecorder recorder_;
};

}  // namespace

// In the first case 100x60 with a border of 1 on both sides needs 102x62, which rounds up to
// 128x64; with keep set it stays 102x62. A side that is already a power of two gets no border, and
// neither does 1023, which still grows to 1024. Its height of 512 does get one here, because 514
// rounds up to 1024. Without alpha, PAD_TRANSPARENT turns into PAD_EXPAND, and the "textures/wall"
// case ends with no border at all.
TEST_F(PackerTest, BordersAndTargetSizes) {
    struct Case {
        int width, height, pack_mode;
        bool alpha, keep;
        const char* name;
        int border_x, border_y, target_width, target_height, final_mode;
    } cases[] = {
        {100, 60, PAD_TRANSPARENT, true, false, "hero", 1, 1, 128, 64, PAD_TRANSPARENT},
        {100, 60, PAD_TRANSPARENT, true, true, "hero", 1, 1, 102, 62, PAD_TRANSPARENT},
        {100, 60, PAD_TRANSPARENT, false, false, "hero", 1, 1, 128, 64, PAD_EXPAND},
        {256, 256, PAD_TRANSPARENT, true, false, "tile", 0, 0, 256, 256, NO_PADDING},
        {1023, 512, PAD_EXPAND, true, false, "wide", 0, 1, 1024, 1024, PAD_EXPAND},
        {2048, 30, PAD_EXPAND, true, false, "strip", 0, 1, 2048, 32, PAD_EXPAND},
        {100, 60, PAD_EXPAND, true, false, "textures/wall", 0, 0, 128, 64, NO_PADDING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.name);
        BitmapRecord b = MakeRecord(c.width, c.height, 0xFF336699u, c.alpha, c.name);
        // Set before BeginPacking, which reads the mode and may replace it; the final mode is
        // checked on the same record below.
        b.pack_mode = c.pack_mode;
        BitmapPacker packer;
        packer.BeginPacking(&b, c.keep);
        EXPECT_EQ(packer.border_x, c.border_x);
        EXPECT_EQ(packer.border_y, c.border_y);
        EXPECT_EQ(packer.target_width, c.target_width);
        EXPECT_EQ(packer.target_height, c.target_height);
        EXPECT_EQ(b.pack_mode, c.final_mode);
        packer.CopyPixels();
        EXPECT_EQ(packer.pitch, c.target_width * 4);
        EXPECT_EQ(packer.owns_pixels, packer.target_pixels != b.pixels);
        // When the target has the bitmap's own size, as for the 256x256 tile, no copy is made and
        // both pointers are equal. Freeing target_pixels then would free the bitmap's pixels a
        // second time in FreeRecord, hence the ownership check.
        EXPECT_EQ(packer.target_pixels == b.pixels, c.target_width == c.width && c.target_height == c.height);
        if (packer.owns_pixels) std::free(packer.target_pixels);
        FreeRecord(b);
    }
}

TEST_F(PackerTest, BorderRepeatsTheEdgeTransparentOrNot) {
    for (int mode : {PAD_EXPAND, PAD_TRANSPARENT}) {
        BitmapRecord b = MakeRecord(3, 2, 0xFF000000u, true, "edge");
        const uint32_t corner = 0xFF0000FFu, bottom_right = 0xFFFF0000u;
        SetPixel(b, 0, 0, corner);
        SetPixel(b, 2, 1, bottom_right);
        b.pack_mode = mode;
        BitmapPacker packer;
        // With keep set, 3x2 plus a border of 1 stays 5x4 instead of growing to powers of two. The
        // row length of 5 used by the lookup below depends on that.
        packer.BeginPacking(&b, true);
        packer.CopyPixels();
        ASSERT_TRUE(packer.owns_pixels);
        auto at = [&](int x, int y) {
            uint32_t v;
            std::memcpy(&v, packer.target_pixels + (size_t(y) * 5 + size_t(x)) * 4, 4);
            return v;
        };
        // The mask clears only the alpha byte: the corner 0xFF0000FF is expected as 0x000000FF in
        // a transparent border, so its colour survives. In the other mode the mask changes
        // nothing.
        const uint32_t keep = mode == PAD_TRANSPARENT ? 0x00FFFFFFu : 0xFFFFFFFFu;
        EXPECT_EQ(at(1, 1), corner);               // the image at (border, border)
        EXPECT_EQ(at(0, 0), corner & keep);        // the corner repeats the corner pixel
        EXPECT_EQ(at(1, 0), corner & keep);        // above
        EXPECT_EQ(at(0, 1), corner & keep);        // left
        EXPECT_EQ(at(4, 3), bottom_right & keep);  // below right
        EXPECT_EQ(at(3, 2), bottom_right);
        std::free(packer.target_pixels);
        FreeRecord(b);
    }
}

TEST_F(PackerTest, TwentyFramesPackFourToAShelfIntoTheLaterTie) {
    std::vector<BitmapRecord> frames;
    std::vector<BitmapRecord*> list;
    // Each frame gets its own colour, i + 1, so a frame packed into the wrong place is noticed.
    // Pointers are taken in a second loop because push_back can move the records while the vector
    // grows.
    for (int i = 0; i < 20; ++i) frames.push_back(MakeRecord(50, 50, 0xFF000000u | uint32_t(i + 1)));
    for (BitmapRecord& f : frames) list.push_back(&f);
    BitmapRecord atlas{};
    ASSERT_TRUE(BXI_PackBitmaps(&atlas, list.data(), 20, 2048, 2048));
    // A fifth frame on a shelf would start at 210 and end at 260, past 256, so four fit. Five
    // shelves also end at 260, which pushes the height to 512. A 512x256 atlas has the same area
    // and would hold nine to a shelf, but the narrow one is expected.
    EXPECT_EQ(atlas.width, 256);
    EXPECT_EQ(atlas.height, 512);
    EXPECT_STREQ(atlas.name, "atlas");
    EXPECT_EQ(atlas.pack_mode, NO_PADDING);
    for (int i = 0; i < 20; ++i) {
        // The step of 52 is a 50 pixel frame plus a gutter of 2. Frame 7 is the fourth on the
        // second shelf, at x 158 and y 54, so its bottom edge is 104 / 512.
        const int x = 2 + 52 * (i % 4), y = 2 + 52 * (i / 4);
        EXPECT_FLOAT_EQ(frames[size_t(i)].hardware.left, x / 256.0f);
        EXPECT_FLOAT_EQ(frames[size_t(i)].hardware.bottom, (y + 50) / 512.0f);
        EXPECT_EQ(PixelAt(atlas, x, y), 0xFF000000u | uint32_t(i + 1));
        EXPECT_EQ(PixelAt(atlas, x + 50, y), 0u);  // the gutter stays clear
    }
    for (BitmapRecord& f : frames) FreeRecord(f);
    std::free(atlas.pixels);
    std::free(atlas.name);
}

TEST_F(PackerTest, TooLargeOrEmptyFails) {
    BitmapRecord big = MakeRecord(3000, 3000);
    BitmapRecord* list[] = {&big};
    BitmapRecord atlas{};
    EXPECT_FALSE(BXI_PackBitmaps(&atlas, list, 1, 2048, 2048));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "(first bm size 3000x3000). All bitmaps need to fit into 2048x2048"), 1);
    EXPECT_FALSE(BXI_PackBitmaps(&atlas, list, 0, 2048, 2048));
    // Maxima above 8192 are clamped, and no atlas is larger than 4096.
    BitmapRecord tall = MakeRecord(10, 5000);
    // A height of 5000 lies between the two limits: the clamped maximum of 8192 would admit it, so
    // the failure has to come from the 4096 limit.
    list[0] = &tall;
    EXPECT_FALSE(BXI_PackBitmaps(&atlas, list, 1, 100000, 100000));
    FreeRecord(big);
    FreeRecord(tall);
    std::free(atlas.name);
    std::free(atlas.pixels);
}

TEST_F(PackerTest, PixelsMatchWithinThreeUnits) {
    BitmapRecord a = MakeRecord(4, 4, 0xFF808080u), b = MakeRecord(4, 4, 0xFF808080u);
    // Byte 5 belongs to the second pixel. 0x83 is three above 0x80 and still matches, while 0x84
    // below is four above and does not.
    b.pixels[5] = 0x83;
    EXPECT_TRUE(BitmapPixelsMatch(&a, &b));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Total difference is 2 units"), 1);
    b.pixels[5] = 0x84;
    EXPECT_FALSE(BitmapPixelsMatch(&a, &b));
    BitmapRecord c = MakeRecord(4, 2, 0xFF808080u);
    EXPECT_FALSE(BitmapPixelsMatch(&a, &c));
    EXPECT_FALSE(BitmapPixelsMatch(&a, nullptr));
    // A count of one after both calls means that just one of the two mismatches is reported as bad
    // parameters.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "BitmapPixelsMatch got bad parameters."), 1);
    FreeRecord(a);
    FreeRecord(b);
    FreeRecord(c);
}
