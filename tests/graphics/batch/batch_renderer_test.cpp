// The batch renderer against the recording renderer: when it draws, what each draw carries,
// and the state it sends.
#include <cstring>
#include <functional>

#include "support/batch_test_env.h"
#include "base/util/maths.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_manager.h"

namespace batch_test {
namespace {

using Batch = BatchTest;

void DrawAt(BitmapRecord* bitmap, float x, float y) { BX_Graphics_DrawBitmap(bitmap, &x, &y); }

TEST_F(Batch, FullBuffersAndTextureChangesDecideTheDraws) {
    TestBitmap a, b;
    for (int i = 0; i < 97; ++i) DrawAt(&a.record, static_cast<float>(i), 0.0f);
    Flush();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitive_count, 192);
    EXPECT_EQ(draws[0].vertex_count, 384);
    EXPECT_EQ(draws[1].primitive_count, 2);
    EXPECT_EQ(draws[1].textures[0], a.record.hardware.texture);
    // The 97th quad went to the next buffer, at its start.
    EXPECT_EQ(VertexOf(draws[1], 0).x, 96.0f);
    EXPECT_EQ(VertexOf(draws[1], 3).x, 96.0f + 32.0f);
    EXPECT_EQ(VertexOf(draws[1], 3).y, 16.0f);

    renderer_->ClearLog();
    for (int i = 0; i < 5; ++i) DrawAt(i % 2 ? &b.record : &a.record, 0.0f, 0.0f);
    Flush();
    draws = Draws();
    ASSERT_EQ(draws.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(draws[i].textures[0], (i % 2 ? b : a).record.hardware.texture) << i;
        EXPECT_EQ(draws[i].primitive_count, 2);
    }
}

// A run of rects (a text's glyphs) breaks into draws exactly as single quads do: at a texture
// change, at a full buffer and at a state change before the run.
TEST_F(Batch, RunsOfRectsDrawAsTheirQuadsWould) {
    TestBitmap a, b;
    DrawAt(&a.record, 0, 0);
    BX_Graphics_SetBlendMode(BX_BLEND_MODE_ADDITIVE);
    std::vector<BatchBitmapRect> run;
    for (int i = 0; i < 150; ++i) {
        BitmapRecord* bitmap = i == 10 ? &b.record : &a.record;
        const float x = static_cast<float>(i);
        run.push_back({bitmap, x, 1.0f, x + 8.0f, 13.0f});
    }
    BXI_BatchAppendBitmapRects(run.data(), static_cast<int>(run.size()));
    Flush();
    const auto draws = Draws();
    // The quad before the blend change; then 10 quads of a, 1 of b, a full buffer of a, the rest.
    ASSERT_EQ(draws.size(), 5u);
    const int quads[] = {1, 10, 1, 96, 43};
    const BitmapRecord* textures[] = {&a.record, &a.record, &b.record, &a.record, &a.record};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(draws[i].primitive_count, 2 * quads[i]) << i;
        EXPECT_EQ(draws[i].textures[0], textures[i]->hardware.texture) << i;
        EXPECT_EQ(draws[i].blend_mode, i == 0 ? BX_BLEND_MODE_ALPHA : BX_BLEND_MODE_ADDITIVE) << i;
    }
    // Corners, texture coordinates, depth and colour of the first quad after the full buffer.
    const BX_BatchVertex* t = BXI_GetGraphicsState().quad_template;
    const BitmapHardwareData& h = a.record.hardware;
    const BX_BatchVertex expected[4] = {{107, 1, t[0].z, t[0].color, h.left, h.top},
                                        {115, 1, t[1].z, t[1].color, h.right, h.top},
                                        {107, 13, t[2].z, t[2].color, h.left, h.bottom},
                                        {115, 13, t[3].z, t[3].color, h.right, h.bottom}};
    for (int v = 0; v < 4; ++v) {
        const BX_BatchVertex got = VertexOf(draws[4], v);
        EXPECT_EQ(std::memcmp(&got, &expected[v], sizeof got), 0) << v;
    }
}

TEST_F(Batch, StateChangesFlushWhatWasCollectedUnderTheOldState) {
    TestBitmap a;
    DrawAt(&a.record, 0, 0);
    BX_Graphics_SetBlendMode(BX_BLEND_MODE_ADDITIVE);
    BX_Graphics_SetBlendMode(BX_BLEND_MODE_ADDITIVE);
    DrawAt(&a.record, 0, 0);
    Flush();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].blend_mode, BX_BLEND_MODE_ALPHA);
    EXPECT_EQ(draws[1].blend_mode, BX_BLEND_MODE_ADDITIVE);
    EXPECT_EQ(renderer_->CountCalls("SetBlendMode("), 1);

    // Lines, then a quad: the lines are drawn first, as lines.
    renderer_->ClearLog();
    float x0 = 0, y0 = 0, x1 = 10, y1 = 10;
    BX_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    BX_Graphics_DrawLine(&x1, &y1, &x0, &y0);
    DrawAt(&a.record, 0, 0);
    Flush();
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].kind, "lines");
    EXPECT_EQ(draws[0].primitive_count, 2);
    EXPECT_EQ(draws[1].kind, "triangles");
    // Untextured lines with the default shader use the white texture.
    EXPECT_NE(draws[0].textures[0], nullptr);
    EXPECT_EQ(draws[0].textures[0], BXI_GetBatchRendererState().white_texture->hardware.texture);
}

TEST_F(Batch, ShaderTextureInputsOverrideRequestedSamplerComponents) {
    bool existed = true;
    ShaderRecord* shader = BXI_GetShaderRecord("test/wrap_u_v.xml", &existed);
    ASSERT_NE(shader, nullptr);
    ASSERT_FALSE(existed);
    shader->renderer_handle = reinterpret_cast<void*>(0x99);
    shader->flags = SHADER_FLAG_UPLOADED;
    shader->texture_inputs[0].name = strdup("diffuse");
    shader->texture_inputs[0].address[0] = BX_TEXTURE_ADDRESS_WRAP;
    shader->texture_inputs[0].address[1] = BX_TEXTURE_ADDRESS_WRAP;
    shader->texture_input_count = 1;

    TestBitmap a;
    BX_Graphics_SetTextureAddressMode(0, BX_TEXTURE_ADDRESS_CLAMP, BX_TEXTURE_ADDRESS_CLAMP, BX_TEXTURE_ADDRESS_CLAMP);
    BX_Graphics_SetTextureFilter(0, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_LINEAR, BX_TEXTURE_FILTER_LINEAR);
    BX_Graphics_SetShader(shader);
    DrawAt(&a.record, 0, 0);
    Flush();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].shader, shader);
    EXPECT_EQ(draws[0].address[0][0], BX_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(draws[0].address[0][1], BX_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(draws[0].address[0][2], BX_TEXTURE_ADDRESS_CLAMP);
    // The renderer takes minification first.
    EXPECT_EQ(draws[0].filters[0][0], BX_TEXTURE_FILTER_LINEAR);
    EXPECT_EQ(draws[0].filters[0][1], BX_TEXTURE_FILTER_POINT);

    // A null shader means the default shader; a record without a program too.
    BX_Graphics_SetShader(nullptr);
    EXPECT_EQ(BXI_GetBatchRendererState().pending_shader, BXI_GetBatchRendererState().default_shader);
    shader->renderer_handle = nullptr;
    BXI_SetBatchShader(shader);
    EXPECT_EQ(BXI_GetBatchRendererState().pending_shader, BXI_GetBatchRendererState().default_shader);
    BXI_FreeShaderRecord(shader);
}

TEST_F(Batch, TheFrameEndDrawsAndUnlocksAndTheNextStartLocksAgain) {
    TestBitmap a;
    DrawAt(&a.record, 0, 0);
    BXI_EndBatchFrame();
    EXPECT_EQ(Draws().size(), 1u);
    for (HeapVertexBuffer* buffer : BXI_GetBatchRendererState().batch_buffers) EXPECT_FALSE(buffer->locked);
    DrawAt(&a.record, 0, 0);  // between frames: nothing is collected
    BXI_BeginBatchFrame();
    Flush();
    EXPECT_EQ(Draws().size(), 1u);
    DrawAt(&a.record, 0, 0);
    Flush();
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(Batch, DrawQuadTakesOnlyTheFourQuadFormats) {
    float vertices[4 * 15];
    for (int i = 0; i < 4 * 15; ++i) vertices[i] = static_cast<float>(i);
    BX_Draw_DrawQuad(7, vertices);
    BX_Draw_DrawQuad(3, vertices);
    EXPECT_EQ(Draws().size(), 0u);
    BX_Draw_DrawQuad(15, vertices);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertex_count, 4);
    EXPECT_EQ(draws[0].primitive_count, 2);
    ASSERT_GE(draws[0].vertices.size(), 4u * 36u);
    EXPECT_EQ(memcmp(draws[0].vertices.data(), vertices, 4 * 36), 0);

    BX_Draw_DrawQuad(111, nullptr);
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(recorder_->Count(ReportRecorder::kPrint, "BX_Draw_DrawQuad: no vertices"), 1);

    BX_DrawInterface table{};
    BXI_FillDrawInterface(&table);
    EXPECT_EQ(table.BX_Draw_DrawQuad, &BX_Draw_DrawQuad);
}

TEST_F(Batch, DrawsAreSkippedWhileTheTargetsAreUnbound) {
    TestBitmap a;
    BXI_GetGraphicsState().targets_unbound = true;  // a render target without a texture was refused
    DrawAt(&a.record, 0, 0);
    Flush();
    BX_BatchVertex v[3] = {};
    const uint16_t indices[3] = {0, 1, 2};
    const int pair = BXI_GetBatchRendererState().streaming_pair;
    BX_Graphics_DrawTriangles(nullptr, v, 3, indices, 3);
    EXPECT_EQ(Draws().size(), 0u);
    // The streaming buffers are still consumed.
    EXPECT_NE(BXI_GetBatchRendererState().streaming_pair, pair);
    BXI_GetGraphicsState().targets_unbound = false;
    DrawAt(&a.record, 0, 0);
    Flush();
    EXPECT_EQ(Draws().size(), 1u);
}

// The world-view-projection constant of the bound shader is projection x view x world at the
// next draw after every push and pop, and is marked for upload only when it changed.
TEST_F(Batch, TransformConstantsFollowTheStacksAndChangeOnlyWhenTheyDo) {
    BatchRendererState& batch = BXI_GetBatchRendererState();
    ShaderRecord* shader = batch.default_shader;
    ASSERT_NE(shader, nullptr);
    ShaderConstantSet& set = shader->constants[SHADER_CONSTANTS_VERTEX];
    ASSERT_EQ(set.count, 1);
    ASSERT_EQ(set.entries[0].transform_semantic, SHADER_TRANSFORM_WORLD_VIEW_PROJECTION);
    const float* value = static_cast<const float*>(set.entries[0].value);
    auto expected = WorldViewProjectionOfStacks;
    TestBitmap a;
    float world[16], view[16], product[16];
    BXI_SetMatrixIdentity(world);
    BXI_SetMatrixIdentity(view);
    world[3] = 5.0f;
    view[7] = 7.0f;
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"push world", [&] { BX_Graphics_PushWorldTransform(world); }},
        {"push view", [&] { BX_Graphics_PushViewTransform(view); }},
        {"push projection", [&] { BX_Graphics_PushProjectionTransform(world); }},
        {"pop projection", [] { BX_Graphics_PopProjectionTransform(); }},
        {"pop view", [] { BX_Graphics_PopViewTransform(); }},
        {"pop world", [] { BX_Graphics_PopWorldTransform(); }},
    };
    for (const auto& step : steps) {
        step.change();
        set.entries[0].in_step = 1;  // as the renderer leaves it after uploading
        shader->flags |= SHADER_FLAG_CONSTANTS_IN_STEP;
        DrawAt(&a.record, 0, 0);
        Flush();
        expected(product);
        EXPECT_EQ(memcmp(value, product, sizeof(product)), 0) << step.step;
        EXPECT_EQ(set.entries[0].in_step, 0) << step.step;
        EXPECT_EQ(shader->flags & SHADER_FLAG_CONSTANTS_IN_STEP, 0) << step.step;
    }
    // Nothing changed since the last draw: the constant stays in step.
    set.entries[0].in_step = 1;
    shader->flags |= SHADER_FLAG_CONSTANTS_IN_STEP;
    DrawAt(&a.record, 0, 0);
    Flush();
    EXPECT_EQ(set.entries[0].in_step, 1);
    EXPECT_NE(shader->flags & SHADER_FLAG_CONSTANTS_IN_STEP, 0);

    // A vertical flip negates the projection's second row (y and w terms), in a copy.
    renderer_->vertical_flip = true;
    DrawAt(&a.record, 0, 0);
    Flush();
    expected(product);
    EXPECT_EQ(value[5], -product[5]);
    EXPECT_EQ(value[7], -product[7]);
    EXPECT_EQ(value[0], product[0]);
}

TEST_F(Batch, InitializationCreatesTheWhiteTextureAndBuiltInShaders) {
    BatchRendererState& batch = BXI_GetBatchRendererState();
    ASSERT_NE(batch.white_texture, nullptr);
    EXPECT_STREQ(batch.white_texture->name, "WHITE_TEXTURE");
    EXPECT_EQ(batch.white_texture->pixel_width, 16);
    EXPECT_EQ(batch.white_texture->pixel_height, 16);
    if (batch.white_texture->pixels) {
        for (int i = 0; i < 16 * 16 * 4; ++i) ASSERT_EQ(batch.white_texture->pixels[i], 0xFF) << i;
    }
    EXPECT_TRUE(batch.white_texture->hardware.loaded);
    const char* lines[] = {"Created default white texture.", "Setting white texture pixels (size 16x16).",
                           "Refreshing default white texture...", "Initialized default white texture.",
                           "Batch renderer initializing buffers.", "Batch renderer initializing done."};
    int last = -1;
    const auto entries = recorder_->Entries();
    for (const char* line : lines) {
        int at = -1;
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            if (entries[i].text == line) at = i;
        }
        EXPECT_GT(at, last) << line;
        last = at;
    }
    ASSERT_NE(batch.default_shader, nullptr);
    EXPECT_STREQ(batch.default_shader->name, "internal_default");
    EXPECT_EQ(batch.default_shader->vertex_format, 7);
    EXPECT_NE(batch.default_shader->flags & SHADER_FLAG_UPLOADED, 0);
    ASSERT_NE(batch.distance_field_shader, nullptr);
    EXPECT_STREQ(batch.distance_field_shader->tags, "DISTANCE_FIELD");
    EXPECT_EQ(BX_Graphics_GetShaderPixelConstantIndex(batch.distance_field_shader, "smoothing"), 0);
    EXPECT_EQ(batch.text_shader, batch.default_shader);
    EXPECT_EQ(batch.pending_shader, batch.default_shader);
}

// A renderer restart frees everything; the fresh device has nothing bound, so the first draw
// binds its texture and the shader again.
TEST_F(Batch, RestartRebindsTexturesAndShader) {
    TestBitmap a;
    DrawAt(&a.record, 0, 0);
    Flush();
    renderer_->ClearLog();
    Restart();
    DrawAt(&a.record, 0, 0);
    Flush();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].shader, BXI_GetBatchRendererState().default_shader);
    EXPECT_EQ(Draws()[0].textures[0], a.record.hardware.texture);
    EXPECT_EQ(renderer_->CountCalls("SetShader(internal_default)"), 1);
}

// A Direct3D 11 style renderer takes the compiled built-ins of its level.
TEST_F(Batch, CompiledBuiltInShadersServeTheHlsl11Levels) {
    for (int level : {1, 2}) {
        renderer_->shader_targets = SHADER_TARGET_HLSL11;
        renderer_->shader_profile = level;
        renderer_->uses_compiled_shaders = true;
        Restart();
        ASSERT_NE(BXI_GetBatchRendererState().default_shader, nullptr) << level;
        EXPECT_NE(BXI_GetBatchRendererState().default_shader->renderer_handle, nullptr);
        EXPECT_NE(BXI_GetBatchRendererState().distance_field_shader, nullptr);
    }
}

// Without code for the built-in shaders nothing is pending, and draws run without a shader.
TEST_F(Batch, ARendererWithoutBuiltInCodeLeavesTheShadersMissing) {
    renderer_->shader_targets = SHADER_TARGET_PSSL;
    Restart();
    EXPECT_EQ(BXI_GetBatchRendererState().default_shader, nullptr);
    EXPECT_EQ(BXI_GetBatchRendererState().pending_shader, nullptr);
    TestBitmap a;
    renderer_->ClearLog();
    DrawAt(&a.record, 0, 0);
    Flush();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].shader, nullptr);
}

}  // namespace
}  // namespace batch_test
