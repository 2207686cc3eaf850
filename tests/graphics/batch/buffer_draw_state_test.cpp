// Program vertex-buffer draws with the batch renderer as the renderer set-up installs it: what
// was collected is drawn first, and the buffer is drawn with the program's shader, blend mode,
// sampler state and up-to-date transform constants.
#include <cstring>
#include <functional>

#include "base/util/maths.h"
#include "support/batch_test_env.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/graphics_state.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/core/shader_record.h"
#include "graphics/core/vertex_buffers.h"

namespace batch_test {
namespace {

class BufferDraw : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        vertices_ = BX_Graphics_CreateVertexBuffer(7, nullptr, 4, 0);
        const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
        indices_ = BX_Graphics_CreateIndexBuffer(quad, 6, 0);
        renderer_->feature_flags = RENDERER_FEATURE_INSTANCING;
        renderer_->ClearLog();
    }
    void TearDown() override {
        BX_Graphics_FreeVertexBuffer(vertices_);
        BX_Graphics_FreeIndexBuffer(indices_);
        BatchTest::TearDown();
    }
    VertexBufferRecord* vertices_ = nullptr;
    IndexBufferRecord* indices_ = nullptr;
};

void DrawAt(BitmapRecord* bitmap, float x, float y) { BX_Graphics_DrawBitmap(bitmap, &x, &y); }

TEST_F(BufferDraw, EachBufferDrawCarriesTheProgramsShaderBlendAndFilters) {
    bool existed = true;
    ShaderRecord* mesh = BXI_GetShaderRecord("test/mesh.xml", &existed);
    ASSERT_NE(mesh, nullptr);
    mesh->renderer_handle = reinterpret_cast<void*>(0x99);
    mesh->flags = SHADER_FLAG_UPLOADED;
    const ShaderRecord* internal_default = BXI_GetBatchRendererState().default_shader;
    TestBitmap a;

    const struct {
        const char* call;
        const char* kind;
        std::function<void()> draw;
    } cases[] = {
        {"DrawVertexBuffer", "triangles", [&] { BX_Graphics_DrawVertexBuffer(vertices_, indices_); }},
        {"DrawVertexBufferRange", "triangles",
         [&] {
             const int first = 0, count = 6;
             BX_Graphics_DrawVertexBufferRange(vertices_, indices_, &first, &count);
         }},
        {"DrawVertexBufferInstanced", "instanced", [&] { BX_Graphics_DrawVertexBufferInstanced(vertices_, indices_, 3); }},
    };
    for (const auto& c : cases) {
        BXI_EndBatchFrame();
        BXI_BeginBatchFrame();  // every case starts from the frame's defaults
        renderer_->ClearLog();
        DrawAt(&a.record, 0, 0);
        BX_Graphics_SetShader(mesh);
        BX_Graphics_SetBlendMode(BX_BLEND_MODE_ADDITIVE);
        BX_Graphics_SetTextureFilter(0, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT);
        c.draw();
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 2u) << c.call;
        // The quad collected before, drawn first under the state it was collected with.
        EXPECT_EQ(draws[0].kind, "triangles") << c.call;
        EXPECT_EQ(draws[0].shader, internal_default) << c.call;
        EXPECT_EQ(draws[0].blend_mode, BX_BLEND_MODE_ALPHA) << c.call;
        EXPECT_EQ(draws[0].filters[0][0], BX_TEXTURE_FILTER_LINEAR) << c.call;
        // The buffer, under the program's state.
        EXPECT_EQ(draws[1].kind, c.kind) << c.call;
        EXPECT_EQ(draws[1].shader, mesh) << c.call;
        EXPECT_EQ(draws[1].blend_mode, BX_BLEND_MODE_ADDITIVE) << c.call;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(draws[1].filters[0][i], BX_TEXTURE_FILTER_POINT) << c.call << " " << i;
    }
    BX_Graphics_SetShader(nullptr);
    BXI_FreeShaderRecord(mesh);
}

// The world-view-projection constant follows a world transform pushed just before the draw,
// with nothing collected in between to bring it up to date.
TEST_F(BufferDraw, BufferDrawsRefreshTheBoundShadersTransformConstants) {
    ShaderRecord* shader = BXI_GetBatchRendererState().default_shader;
    ASSERT_NE(shader, nullptr);
    ShaderConstantSet& set = shader->constants[SHADER_CONSTANTS_VERTEX];
    ASSERT_EQ(set.count, 1);
    const float* value = static_cast<const float*>(set.entries[0].value);
    float world[16];
    BXI_SetMatrixIdentity(world);
    world[3] = 40.0f;
    BX_Graphics_PushWorldTransform(world);
    set.entries[0].in_step = 1;  // as the renderer leaves it after uploading
    shader->flags |= SHADER_FLAG_CONSTANTS_IN_STEP;
    BX_Graphics_DrawVertexBuffer(vertices_, indices_);
    ASSERT_EQ(Draws().size(), 1u);

    float expected[16];
    WorldViewProjectionOfStacks(expected);
    EXPECT_EQ(memcmp(value, expected, sizeof(expected)), 0);
    EXPECT_EQ(set.entries[0].in_step, 0);
    EXPECT_EQ(shader->flags & SHADER_FLAG_CONSTANTS_IN_STEP, 0);
    BX_Graphics_PopWorldTransform();
}

}  // namespace
}  // namespace batch_test
