// A renderer restart: shutdown frees every texture of bitmaps, font atlases and fallback
// glyphs; initialisation gives them back, so text and bitmaps draw as before. Binding a
// render target lets go of units that hold its texture.
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/batch/batch_renderer.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/graphics_state.h"
#include "graphics/text/text_draw.h"
#include "text_test_env.h"

namespace text_test {
namespace {

using RendererRestart = TextTest;

// Makes an 8 x 8 RGBA8 bitmap with one mip level. An ordinary bitmap is filled with 0x80 bytes,
// four per pixel, and refreshed so that the new pixels reach its texture; a render target is left
// unfilled. The caller holds a reference and must release it.
BitmapRecord* Create(const char* name, bool render_target) {
    BitmapCreateParameters parameters = {};
    parameters.format = BX_TEXTURE_FORMAT_RGBA8;
    parameters.texture_type = BX_TEXTURE_TYPE_2D;
    parameters.mip_levels = 1;
    parameters.width = 8;
    parameters.height = 8;
    parameters.depth = 1;
    parameters.render_target = render_target ? 1 : 0;
    BitmapRecord* bitmap = BX_Graphics_CreateBitmap(name, &parameters);
    if (bitmap && bitmap->pixels && !render_target) {
        std::memset(bitmap->pixels, 0x80, static_cast<size_t>(bitmap->pixel_width) * bitmap->pixel_height * 4);
        BX_Graphics_RefreshBitmap(bitmap);
    }
    return bitmap;
}

// Builds one of each kind of texture owner, restarts the renderer, then checks the records first
// and the textures used by real draws second.
TEST_F(RendererRestart, TexturesOfBitmapsFontsAndFallbackGlyphsComeBack) {
    FontRecord* latin = Latin();
    FontRecord* utf8 = Utf8();
    // The fallback font must be set before the drawing below, because the test font has no U+4E8C
    // and the glyph has to come from the fallback.
    UseFallbackFont();
    BX_Graphics_DrawText(utf8, 0.0f, 0.0f, "a\xE4\xBA\x8C");  // generates a fallback glyph
    BitmapRecord* picture = Create("picture", false);
    BitmapRecord* target = Create("target", true);
    ASSERT_TRUE(picture && target && picture->hardware.loaded && target->hardware.loaded);
    ASSERT_TRUE(latin->atlas.hardware.loaded);

    Restart();  // checks that nothing was left on the GPU in between
    const FontGlyph* fallback = BXI_FindListedGlobalGlyph(utf8, 0x4E8C);
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->bitmap.hardware.loaded);
    EXPECT_TRUE(picture->hardware.loaded);
    EXPECT_TRUE(target->hardware.loaded);
    for (FontRecord* font : {latin, utf8}) {
        ASSERT_TRUE(font->atlas.hardware.loaded) << font->name;
        // An 8-bit font's glyphs are indexed by character code, a UTF-8 font's by position, hence
        // entry 0. Each glyph keeps its own copy of the texture handle, which must be the new
        // atlas texture and not the one freed at shutdown.
        EXPECT_EQ(font->glyphs[font->utf8 ? 0 : 'a'].bitmap.hardware.texture, font->atlas.hardware.texture);
    }
    renderer_->ClearLog();
    BX_Graphics_DrawText(latin, 0.0f, 0.0f, "ab");
    BX_Graphics_DrawText(utf8, 0.0f, 0.0f, "\xE4\xBA\x8C");
    const std::vector<Quad> quads = Quads();
    // Two quads for "ab" and one for the fallback glyph. They make two draws, as the atlas and the
    // fallback glyph have separate textures.
    ASSERT_EQ(quads.size(), 3u);
    const std::vector<RecordingRenderer::Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].textures[0], latin->atlas.hardware.texture);
    EXPECT_EQ(draws[1].textures[0], fallback->bitmap.hardware.texture);
    BX_Graphics_ReleaseBitmap(picture);
    BX_Graphics_ReleaseBitmap(target);
}

TEST_F(RendererRestart, BitmapsAtCountZeroAreNotRecreated) {
    BitmapRecord* kept = Create("kept", false);
    BitmapRecord* dropped = Create("dropped", false);
    ASSERT_TRUE(kept && dropped);
    // A count of 0 while the record stays: what hibernation leaves of a file-backed bitmap.
    dropped->reference_count = 0;
    Restart();
    EXPECT_TRUE(kept->hardware.loaded);
    EXPECT_FALSE(dropped->hardware.loaded);
    // Gives back the reference taken away above, so that the release below goes from 1 to 0 as it
    // does for the other bitmap.
    dropped->reference_count = 1;
    BX_Graphics_ReleaseBitmap(kept);
    BX_Graphics_ReleaseBitmap(dropped);
}

TEST_F(RendererRestart, BindingARenderTargetLetsGoOfItsTextureOnEveryUnit) {
    BitmapRecord* target = Create("target", true);
    ASSERT_TRUE(target && target->hardware.loaded);
    const float x = 0, y = 0;
    // Drawing the bitmap leaves its texture on unit 0, and the next call puts it on unit 1 as
    // well.
    BX_Graphics_DrawBitmap(target, &x, &y);
    BX_Graphics_SetTexture(1, target);
    renderer_->ClearLog();
    BX_Graphics_PushRenderTarget(target);
    // The two units are released differently: unit 0 gets the white texture, unit 1 gets null.
    // Both are formatted with %p, as the text of a pointer depends on the platform.
    void* white = BXI_GetBatchRendererState().white_texture->hardware.texture;
    char unit0[64], unit1[64];
    std::snprintf(unit0, sizeof unit0, "SetTexture(0, %p)", white);
    std::snprintf(unit1, sizeof unit1, "SetTexture(1, %p)", static_cast<void*>(nullptr));
    const int bind = renderer_->FindCall("SetRenderTargets(target");
    ASSERT_GE(bind, 0);
    const int release0 = renderer_->FindCall(unit0), release1 = renderer_->FindCall(unit1);
    // Both calls must be found before their order counts, because a negative index for a missing
    // call would also be less than bind.
    EXPECT_GE(release0, 0);
    EXPECT_GE(release1, 0);
    EXPECT_LT(release0, bind);
    EXPECT_LT(release1, bind);
    EXPECT_EQ(BXI_GetBatchRendererState().bound_textures[1], nullptr);
    // The target is unbound before it is released, so the renderer is not left drawing into a
    // freed bitmap.
    BX_Graphics_PopRenderTarget();
    BX_Graphics_ReleaseBitmap(target);
}

}  // namespace
}  // namespace text_test
