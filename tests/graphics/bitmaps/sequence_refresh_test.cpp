// Refreshing a bitmap sequence, with the renderer brought up through the renderer set-up so
// that the bitmap manager and the batch renderer are joined by the hooks the set-up installs:
// the atlas's shared texture is freed once, and nothing keeps claiming a freed texture.
#include <cstdio>
#include <set>
#include <string>

#include "base/threading/mutex.h"
#include "support/bitmap_test_env.h"
#include "core/engine_state.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/core/display.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/core/shader_record.h"

using bitmap_test::BitmapTest;

namespace {

RecordingRenderer* g_started = nullptr;
RendererImplementation* StartedRenderer() { return g_started; }

class SequenceRefreshTest : public BitmapTest {
protected:
    void SetUp() override {
        BitmapTest::SetUp();
        BXI_SetBitmapHostHooks(nullptr);  // the set-up below installs the program's own
        BXI_GetEngineState().video.reference_width = 640;
        BXI_GetEngineState().video.reference_height = 480;
        BXI_ResetDisplayState();
        BXI_ResetGraphicsState();
        BXI_InstallBatchRendererHooks();
        started_ = g_started = new RecordingRenderer;  // deleted by the engine
        BXI_SetRendererFactory(StartedRenderer);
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
        g_started = nullptr;
        BXI_SetBatchHooks(nullptr);
        BXI_SetRendererResourceHooks(nullptr);
        BXI_ResetGraphicsState();
        BitmapTest::TearDown();
    }

    // Every texture handle the renderer was asked to free, with the number of times.
    std::multiset<std::string> Frees() const {
        std::multiset<std::string> frees;
        for (const std::string& call : started_->Calls())
            if (call.rfind("FreeBitmap(", 0) == 0) frees.insert(call);
        return frees;
    }
    static std::string FreeOf(const void* texture) {
        char text[64];
        std::snprintf(text, sizeof text, "FreeBitmap(%p)", texture);
        return text;
    }
    // A record that says loaded with a texture the renderer has freed.
    bool ClaimsFreedTexture(const BitmapRecord* record) const {
        return record->hardware.loaded && Frees().count(FreeOf(record->hardware.texture)) > 0;
    }

    RecordingRenderer* started_ = nullptr;
};

TEST_F(SequenceRefreshTest, RefreshFreesTheSharedTextureOnceAndLeavesNoClaimOnIt) {
    fs_test::MakeNativeFolders(Root(SCHEME_RES) + "/data");
    BX_FileSystem_AddSearchPath("res://data/", true);
    const struct {
        const char* name;
        int mode;
        bool drawn;  // pixels kept in system memory go to the GPU again
    } cases[] = {{"keep", CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY, true}, {"gpu", CACHE_GPU_MEMORY, false}};
    for (const auto& c : cases) {
        const std::string name = c.name;
        for (int i = 0; i < 3; ++i) PutImage(name + "-000" + std::to_string(i) + ".png", 6, 4, 0xFF0000FFu + i);
        BitmapRecord* sequence = BX_Graphics_GetBitmapWithCacheMode((name + ".bms").c_str(), c.mode);
        ASSERT_NE(sequence, nullptr) << name;
        ASSERT_EQ(sequence->frame_count, 3) << name;
        ASSERT_NE(sequence->atlas, nullptr) << name;
        ASSERT_TRUE(sequence->hardware.loaded) << name;
        const void* shared = sequence->atlas->hardware.texture;
        ASSERT_EQ(sequence->hardware.texture, shared) << name;
        started_->ClearLog();
        recorder_.Clear();

        BX_Graphics_RefreshBitmap(sequence);
        EXPECT_EQ(Frees().count(FreeOf(shared)), 1u) << name;
        const float x = 0, y = 0;
        BX_Graphics_DrawBitmap(sequence, &x, &y);
        BXI_FlushBatchRenderer();

        const auto frees = Frees();
        for (const std::string& freed : frees) EXPECT_EQ(frees.count(freed), 1u) << name << " " << freed;
        EXPECT_FALSE(ClaimsFreedTexture(sequence)) << name;
        EXPECT_FALSE(ClaimsFreedTexture(sequence->atlas)) << name;
        for (int i = 0; i < sequence->frame_count; ++i) EXPECT_FALSE(ClaimsFreedTexture(&sequence->frames[i])) << name << i;
        for (const auto& draw : started_->Draws())
            EXPECT_EQ(frees.count(FreeOf(draw.textures[0])), 0u) << name << ": a draw used a freed texture";
        EXPECT_EQ(sequence->hardware.loaded != 0, c.drawn) << name;
        EXPECT_EQ(started_->Draws().size(), c.drawn ? 1u : 0u) << name;
        if (c.drawn) {
            EXPECT_EQ(started_->Draws()[0].textures[0], sequence->atlas->hardware.texture) << name;
        } else {
            EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "missing pixels"), 1) << name;
        }
    }
}

}  // namespace
