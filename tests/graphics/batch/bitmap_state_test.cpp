// The bitmap calls that act on the graphics state, with the batch renderer and the bitmap
// manager as the renderer set-up installs them: the bitmap filter is texture unit 0's, and a
// render target released while bound is reported and let go of.
#include <string>

#include "support/batch_test_env.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/graphics_state.h"

namespace batch_test {
namespace {

using BitmapState = BatchTest;

TEST_F(BitmapState, TheBitmapFilterIsUnitZerosFilterForTheNextDraws) {
    EXPECT_EQ(BX_Graphics_GetBitmapFilter(), BX_TEXTURE_FILTER_LINEAR);
    TestBitmap a;
    const struct {
        int filter, mip;
    } cases[] = {
        {BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT},
        {BX_TEXTURE_FILTER_ANISOTROPIC, BX_TEXTURE_FILTER_LINEAR},
        {BX_TEXTURE_FILTER_LINEAR, BX_TEXTURE_FILTER_LINEAR},
    };
    for (const auto& c : cases) {
        renderer_->ClearLog();
        BX_Graphics_SetBitmapFilter(c.filter);
        EXPECT_EQ(BX_Graphics_GetBitmapFilter(), c.filter);
        const float x = 0, y = 0;
        BX_Graphics_DrawBitmap(&a.record, &x, &y);
        Flush();
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << c.filter;
        // Minification, magnification, mip as the renderer received them.
        EXPECT_EQ(draws[0].filters[0][0], c.filter);
        EXPECT_EQ(draws[0].filters[0][1], c.filter);
        EXPECT_EQ(draws[0].filters[0][2], c.mip);
    }
}

BitmapRecord* CreateTarget(const char* name, int format, int width, int height) {
    // Format, type, mip levels, width, height, depth, render target.
    const BitmapCreateParameters p = {format, BX_TEXTURE_TYPE_2D, 1, width, height, 1, 1};
    return BX_Graphics_CreateBitmap(name, &p);
}

// The released target is freed (its count drops to 0), so nothing may keep pointing at it: the
// back buffer is bound and the pushed set reads as the back buffer until it is popped.
TEST_F(BitmapState, ReleasingABoundTargetBindsTheBackBufferAndForgetsTheTarget) {
    int back_width = 0, back_height = 0;
    BXI_GetBackBufferSize(&back_width, &back_height);
    ASSERT_GT(back_width, 0);
    for (const bool release_depth : {false, true}) {
        BitmapRecord* color = CreateTarget("rt_color", BX_TEXTURE_FORMAT_RGBA8, 64, 32);
        BitmapRecord* depth = CreateTarget("rt_depth", BX_TEXTURE_FORMAT_D24_FLOAT, 64, 32);
        ASSERT_TRUE(color && depth && color->hardware.loaded && depth->hardware.loaded);
        BX_Graphics_PushRenderTargetWithDepth(color, depth);
        int width = 0, height = 0;
        BX_Graphics_GetRenderTargetSize(&width, &height);
        ASSERT_EQ(width, 64);
        recorder_->Clear();
        renderer_->ClearLog();

        BitmapRecord* released = release_depth ? depth : color;
        BitmapRecord* kept = release_depth ? color : depth;
        const std::string name = released->name;
        BX_Graphics_ReleaseBitmap(released);
        EXPECT_EQ(recorder_->Count(ReportRecorder::kPopup, "releasing current render target bitmap '" + name +
                                                               "' is not allowed, set the render target to NULL"),
                  1)
            << name;
        EXPECT_EQ(renderer_->CountCalls("SetRenderTargets(-, -, side 0)"), 1) << name;
        EXPECT_EQ(released->name, nullptr) << name;
        const RenderTargetSet& bound = BXI_GetGraphicsState().bound_targets;
        EXPECT_TRUE(bound.color[0] == nullptr && bound.depth == nullptr) << name;
        BX_Graphics_GetRenderTargetSize(&width, &height);
        EXPECT_EQ(width, back_width) << name;
        EXPECT_EQ(height, back_height) << name;

        // Popping and releasing the other target: no more complaints, nothing bound again.
        renderer_->ClearLog();
        recorder_->Clear();
        BX_Graphics_PopRenderTarget();
        BX_Graphics_ReleaseBitmap(kept);
        EXPECT_EQ(recorder_->Count(ReportRecorder::kPopup, ""), 0) << name;
        EXPECT_EQ(renderer_->CountCalls("SetRenderTargets("), 0) << name;
        EXPECT_EQ(kept->name, nullptr) << name;
    }
}

}  // namespace
}  // namespace batch_test
