// The console through the engine's own graphics sub-table and batch renderer, down to the
// quads the renderer receives.
#include "support/batch_test_env.h"
#include "core/api/api_hooks.h"
#include "core/api/interface_tables.h"
#include "core/engine_state.h"
#include "core/input/input_hooks.h"
#include "core/log/log.h"
#include "devtools/devtools_internal.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/graphics_interface.h"
#include "graphics/core/graphics_state.h"

namespace {

class ConsoleBatchTest : public batch_test::BatchTest {
protected:
    ConsoleBatchTest() : BatchTest(true) {}
    // The base class goes first, and the engine state is filled in before logging starts and the
    // developer tools are installed. The video size matters to the test: the panel and its quads
    // are measured from 1280 by 720.
    void SetUp() override {
        BatchTest::SetUp();
        BraxoState& state = BXI_GetEngineState();
        state.developer_mode = true;
        state.console_enabled = true;
        state.min_log_level = BX_LOG_INFO;
        state.video.width = 1280;
        state.video.height = 720;
        BXI_RegisterGraphicsInterfaces();
        BXI_FillInterfaceTables(BXI_GetInterface());
        ASSERT_TRUE(BXI_StartLogging());
        BXI_InstallDeveloperTools(nullptr);
    }
    // The log, the console, the hooks and the font table live outside the fixture, so they are
    // reset here to keep one test from affecting the next. The base class is torn down last.
    void TearDown() override {
        BXI_CloseLog();
        BXI_ResetConsole();
        BXI_SetApiHooks(nullptr);
        BXI_SetInputHooks(nullptr);
        BXI_ResetFontTable();
        BXI_GetConsole().mutex = nullptr;
        BatchTest::TearDown();
    }
    // Packs a colour by setting it through the graphics call and reading the result back, so the
    // test need not know the byte order. It changes the current colour, which is harmless once the
    // draws have been captured.
    static uint32_t Packed(float r, float g, float b, float a) {
        const float rgba[4] = {r, g, b, a};
        BX_Graphics_SetColorWithAlpha(rgba);
        return BXI_GetGraphicsState().packed_color;
    }
};

TEST_F(ConsoleBatchTest, PanelAndScrollBarReachTheRendererAsQuads) {
    BXI_ToggleConsole();
    // Toggling starts the slide; setting the amount to 1 skips it.
    BXI_SetConsoleOpenAmount(1.0f);
    BXI_DrawConsole();
    Flush();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_GE(draws[0].vertex_count, 16);  // panel, track, lower edge, track edge
    const uint32_t panel = Packed(0.2f, 0.3f, 0.5f, 0.6f);
    const uint32_t edge = Packed(1.0f, 1.0f, 1.0f, 1.0f);
    // A quad takes four vertices, with 0 and 3 at opposite corners. The third quad, the lower
    // edge, is therefore vertices 8 to 11, and it spans 576 to 578, two pixels below the panel.
    const BX_BatchVertex tl = batch_test::VertexOf(draws[0], 0), br = batch_test::VertexOf(draws[0], 3);
    EXPECT_EQ(tl.x, 0.0f);
    EXPECT_EQ(tl.y, 0.0f);
    EXPECT_EQ(br.x, 1280.0f);
    EXPECT_EQ(br.y, 576.0f);
    EXPECT_EQ(tl.color, panel);
    const BX_BatchVertex lower = batch_test::VertexOf(draws[0], 8), lower_end = batch_test::VertexOf(draws[0], 11);
    EXPECT_EQ(lower.y, 576.0f);
    EXPECT_EQ(lower_end.y, 578.0f);
    EXPECT_EQ(lower.color, edge);

    // Closed, the console adds nothing to the frame.
    BXI_ToggleConsole();
    BXI_SetConsoleOpenAmount(0.0f);
    // Without this the draws of the open console would still be in the log.
    renderer_->ClearLog();
    BXI_DrawConsole();
    Flush();
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
