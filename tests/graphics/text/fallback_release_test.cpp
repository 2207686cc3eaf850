// Fallback glyphs of a released font: they go with the font, so the font that takes its slot
// (the same record) renders its own at its own height; a release off the main thread leaves
// them to the main thread, which frees them and their textures after the upload queue.
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/text/text_draw.h"
#include "lifecycle/devices.h"
#include "text_test_env.h"

namespace text_test {
namespace {

using FallbackRelease = TextTest;

const char kZhe[] = "\xD0\x96";  // U+0416, which the test fonts lack

FontSpec Sized(int height) {
    FontSpec spec;
    spec.utf8 = true;
    spec.height = height;
    spec.line_height = height + height / 4;
    spec.baseline = height * 3 / 4;
    spec.glyphs = {{'a', 2, 3, 3, 5}};
    return spec;
}

TEST_F(FallbackRelease, AFontInAFreedSlotMakesFallbackGlyphsAtItsOwnHeight) {
    UseFallbackFont();
    FT_Face face = static_cast<FT_Face>(face_);
    FontRecord* small = MakeFont("small.mft", Sized(12));
    ASSERT_NE(small, nullptr);
    BX_Graphics_DrawText(small, 0.0f, 0.0f, kZhe);
    const FontGlyph* twelve = BXI_FindListedGlobalGlyph(small, 0x416);
    ASSERT_NE(twelve, nullptr);
    const int small_height = twelve->bitmap.height;
    const int textures = renderer_->live_textures();

    BX_Graphics_ReleaseFont(small);
    EXPECT_EQ(BXI_GetGlobalGlyphCount(small), 0);
    EXPECT_EQ(renderer_->live_textures(), textures - 2) << "the atlas and the fallback glyph";

    FontRecord* large = MakeFont("large.mft", Sized(48));
    ASSERT_EQ(large, small) << "the freed slot is taken";
    renderer_->ClearLog();
    BX_Graphics_DrawText(large, 0.0f, 0.0f, kZhe);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 48), 0);
    ASSERT_EQ(FT_Load_Char(face, 0x416, FT_LOAD_RENDER), 0);
    const int rows = static_cast<int>(face->glyph->bitmap.rows);
    EXPECT_GT(rows, small_height);
    EXPECT_FLOAT_EQ(quads[0].h, static_cast<float>(rows));
    const FontGlyph* forty_eight = BXI_FindListedGlobalGlyph(large, 0x416);
    ASSERT_NE(forty_eight, nullptr);
    EXPECT_FLOAT_EQ(forty_eight->y_offset, 48.0f - static_cast<float>(face->glyph->bitmap_top));
}

// Off the main thread the glyph's upload is only queued, and the main thread may be uploading
// it while the release runs: the glyph stays until the main thread has drained the queue.
TEST_F(FallbackRelease, AReleaseOffTheMainThreadLeavesTheGlyphsToTheMainThread) {
    UseFallbackFont();
    FontRecord* font = MakeFont("worker.mft", Sized(20));
    ASSERT_NE(font, nullptr);
    const int textures = renderer_->live_textures();
    std::thread worker([font] {
        const FontGlyph* glyph = BXI_FindFontGlyph(font, 0x416);
        EXPECT_NE(glyph, nullptr);
        BX_Graphics_ReleaseFont(font);
    });
    worker.join();
    EXPECT_EQ(BXI_GetGlobalGlyphCount(font), 0);
    EXPECT_EQ(BXI_GetBitmapUploadQueueCount(), 1) << "the glyph's upload waits for the main thread";

    // The frame's queue work, as the programs run it: the atlas's texture is freed, the
    // released font's glyph uploaded (its memory still there), then the glyph freed with its
    // texture.
    BXI_GetEngineGraphicsLink().process_resource_queues();
    EXPECT_EQ(BXI_GetBitmapUploadQueueCount(), 0);
    EXPECT_EQ(BXI_GetBitmapGPUFreeQueueCount(), 0);
    EXPECT_EQ(renderer_->live_textures(), textures - 1) << "the atlas and the uploaded glyph are gone";
}

}  // namespace
}  // namespace text_test
