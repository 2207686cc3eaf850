// Bitmaps drawn through the batch renderer, with the recording renderer brought up through the
// renderer set-up, so that the bitmap manager and the batch renderer are joined by the hooks
// the set-up installs (as the programs join them). The renderer keeps a copy of the pixels of
// every texture it loads, so a test can ask which colour a draw samples.
#pragma once

#include <cstdint>
#include <cstring>

#include "support/bitmap_test_env.h"
#include "core/engine_state.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/shader_record.h"
#include "graphics/shaders/shader_manager.h"

namespace bitmap_test {

class DrawnBitmapTest : public BitmapTest {
protected:
    void SetUp() override {
        BitmapTest::SetUp();
        BXI_SetBitmapHostHooks(nullptr);  // the set-up below installs the program's own
        BXI_GetEngineState().video.reference_width = 640;
        BXI_GetEngineState().video.reference_height = 480;
        BXI_ResetDisplayState();
        BXI_ResetGraphicsState();
        BXI_InstallBatchRendererHooks();
        started_ = Started() = new RecordingRenderer;  // deleted by the engine
        started_->keep_loaded_pixels = true;
        BXI_SetRendererFactory([]() -> RendererImplementation* { return Started(); });
        ASSERT_TRUE(BXI_LoadRendererImplementation());
        RendererState& state = BXI_GetRendererState();
        state.requested_width = 640;
        state.requested_height = 480;
        state.requested_windowed = true;
        ASSERT_TRUE(BXI_InitializeRenderer());
        BXI_PushBaseRenderTarget();
        BXI_BeginBatchFrame();
    }
    void TearDown() override {
        BXI_EndBatchFrame();
        BXI_ShutdownRenderer();
        EXPECT_EQ(started_->live_textures(), 0);
        ShaderRecord* table = BXI_GetShaderTable();
        for (int i = 0; i < BXI_GetShaderCount(); ++i)
            if (table[i].name) BXI_FreeShaderRecord(&table[i]);
        BXI_DeleteRenderer();
        BXI_GetRendererState() = RendererState{};
        BXI_SetRendererFactory(nullptr);
        Started() = nullptr;
        BXI_SetBatchHooks(nullptr);
        BXI_SetRendererResourceHooks(nullptr);
        BXI_ResetGraphicsState();
        BitmapTest::TearDown();
    }

    // One bitmap drawn at (0, 0): the size of its quad and the colour (stored bytes R, G, B, A
    // as 0xAABBGGRR) of the texel at the middle of its texture area; drawn is false when no
    // draw reached the renderer, sampled false when its texture holds no loaded pixels.
    struct Drawn {
        bool drawn = false;
        bool sampled = false;
        float width = 0, height = 0;
        uint32_t colour = 0;
    };
    Drawn Draw(BitmapRecord* bitmap) {
        started_->ClearLog();
        const float x = 0, y = 0;
        BX_Graphics_DrawBitmap(bitmap, &x, &y);
        BXI_FlushBatchRenderer();
        Drawn result;
        const auto draws = started_->Draws();
        if (draws.size() != 1 || draws[0].vertices.size() < 4 * sizeof(BX_BatchVertex)) return result;
        BX_BatchVertex corners[4];
        std::memcpy(corners, draws[0].vertices.data(), sizeof(corners));
        result.drawn = true;
        float u = 0, v = 0, left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
        for (const BX_BatchVertex& c : corners) {
            u += c.u / 4;
            v += c.v / 4;
            left = c.x < left ? c.x : left;
            right = c.x > right ? c.x : right;
            top = c.y < top ? c.y : top;
            bottom = c.y > bottom ? c.y : bottom;
        }
        result.width = right - left;
        result.height = bottom - top;
        result.sampled = started_->TexelAt(draws[0].textures[0], u, v, &result.colour);
        return result;
    }

    static RecordingRenderer*& Started() {
        static RecordingRenderer* started = nullptr;
        return started;
    }
    RecordingRenderer* started_ = nullptr;
};

}  // namespace bitmap_test
