// Constant sets: layout, upload kinds, value changes and the transform refresh.
#include <gtest/gtest.h>

#include <cstring>

#include "base/util/maths.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/shaders/shader_manager.h"
#include "shader_test_env.h"

namespace shader_test {
namespace {

//                                     name     semantic size base vector matrix array
const ShaderConstantSource kSources[] = {{"tint", 1, 16, 1, 4, 0, 0},
                                         {"scale", 1, 16, 1, 1, 0, 0},
                                         {"mvp", 4, 64, 1, 0, 4, 0},
                                         {"ints", 1, 32, 3, 4, 0, 2},
                                         {"m3", 1, 64, 1, 0, 3, 0},
                                         {nullptr, 1, 16, 1, 4, 0, 0}};

// Clearing in the destructor releases the set even when a failing ASSERT leaves the test early.
struct SetFixture {
    ShaderConstantSet set{};
    SetFixture() { EXPECT_TRUE(set.Build(kSources, 6)); }
    ~SetFixture() { set.Clear(); }
};

// Build gives each entry the next free stretch of the block, so an offset is the sum of the sizes
// before it: "ints" starts at 16 + 16 + 64 = 96 and "m3" at 96 + 32 = 128.
TEST(ShaderConstants, ValuesFollowEachOtherInOneZeroedBlock) {
    SetFixture f;
    ShaderConstantSet& set = f.set;
    ASSERT_EQ(set.count, 6);
    EXPECT_EQ(set.values_size, 16 + 16 + 64 + 32 + 64 + 16);
    const int offsets[] = {0, 16, 32, 96, 128, 192};
    // The upload kind depends on base type and shape, not on size: "scale" takes 16 bytes like
    // "tint" but has one component, and "m3" takes 64 bytes like "mvp" but is a matrix of 3, so
    // both fall to OTHER. Base 3 with four components gives INT4.
    const int kinds[] = {SHADER_UPLOAD_FLOAT4, SHADER_UPLOAD_OTHER, SHADER_UPLOAD_MATRIX, SHADER_UPLOAD_INT4,
                         SHADER_UPLOAD_OTHER, SHADER_UPLOAD_FLOAT4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(static_cast<uint8_t*>(set.entries[i].value) - set.values, offsets[i]) << i;
        EXPECT_EQ(set.entries[i].upload_kind, kinds[i]) << i;
        EXPECT_EQ(set.entries[i].in_step, 1) << i;
        EXPECT_EQ(set.entries[i].renderer_location, -1) << i;
    }
    // An array size of 0 in the source means a single value and is stored as a count of 1.
    EXPECT_EQ(set.entries[3].count, 2);
    EXPECT_EQ(set.entries[0].count, 1);
    // A null source name is stored as an empty string.
    EXPECT_STREQ(set.entries[5].name, "");
    for (int i = 0; i < set.values_size; ++i) ASSERT_EQ(set.values[i], 0) << i;

    EXPECT_EQ(set.FindIndex("ints"), 3);
    EXPECT_EQ(set.FindIndex("unknown"), -1);
    EXPECT_EQ(set.FindIndex(nullptr), -1);
    // The valid indices are 0 to 5, so -1 and 6 test the first value outside each end.
    EXPECT_EQ(set.GetValue(-1), nullptr);
    EXPECT_EQ(set.GetValue(6), nullptr);
    EXPECT_EQ(set.GetValue(1), set.values + 16);

    // Both sources hold four floats because the "scale" entry occupies 16 bytes, although it has
    // only one component.
    const float same[4] = {0, 0, 0, 0}, changed[4] = {2, 0, 0, 0};
    // The block starts zeroed, so writing zeros changes nothing: the call answers false and the
    // entry stays in step.
    EXPECT_FALSE(set.SetValue(1, same));
    EXPECT_EQ(set.entries[1].in_step, 1);
    EXPECT_TRUE(set.SetValue(1, changed));
    EXPECT_EQ(set.entries[1].in_step, 0);
    EXPECT_EQ(static_cast<float*>(set.entries[1].value)[0], 2.0f);
    EXPECT_EQ(set.entries[0].in_step, 1);
    EXPECT_FALSE(set.SetValue(6, changed));

    ShaderConstantSet empty{};
    EXPECT_TRUE(empty.Build(nullptr, 0));
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.GetValue(0), nullptr);
}

// A constant with a transform semantic but room for less than a matrix is never written.
TEST(ShaderConstants, TransformsFillOnlyWholeMatricesAndReportChanges) {
    // "small" has the semantic that "mvp" has in kSources, but only 16 bytes, so a matrix written
    // there would run over into "world".
    const ShaderConstantSource sources[] = {{"small", 4, 16, 1, 4, 0, 0},
                                            {"world", 2, 64, 1, 0, 4, 0},
                                            {"view", 5, 64, 1, 0, 4, 0},
                                            {"world_view", 3, 64, 1, 0, 4, 0},
                                            {"view_proj", 6, 64, 1, 0, 4, 0}};
    ShaderConstantSet set{};
    ASSERT_TRUE(set.Build(sources, 5));
    float world[16], view[16], projection[16], view_world[16];
    BXI_SetMatrixIdentity(world);
    BXI_SetMatrixIdentity(view);
    BXI_SetMatrixIdentity(projection);
    // Each matrix departs from identity in a different element, so a value found in the wrong
    // constant shows up.
    world[3] = 1.0f;
    view[7] = 2.0f;
    projection[0] = 3.0f;
    BXI_MultiplyMatrices(view_world, view, world);
    const ShaderTransformMatrices matrices{world, view, view_world, projection};
    // Starts true, so a false afterwards can only come from the update reporting a change.
    bool in_step = true;
    BXI_UpdateShaderTransformConstants(&set, matrices, &in_step);
    EXPECT_FALSE(in_step);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(set.values[i], 0) << "small constant written";
    EXPECT_EQ(set.entries[0].in_step, 1);
    EXPECT_EQ(memcmp(set.entries[1].value, world, 64), 0);
    EXPECT_EQ(memcmp(set.entries[2].value, view, 64), 0);
    EXPECT_EQ(memcmp(set.entries[3].value, view_world, 64), 0);
    // The matrices passed in have no view-projection product, so the update must work it out:
    // element 0 is 3 * 1 = 3 and element 7 is 1 * 2 = 2.
    const float* view_projection = static_cast<const float*>(set.entries[4].value);
    EXPECT_EQ(view_projection[0], 3.0f);
    EXPECT_EQ(view_projection[7], 2.0f);

    // Marks the entries as in step by hand; a second update with the same matrices must then leave
    // every mark alone.
    for (int i = 0; i < 5; ++i) set.entries[i].in_step = 1;
    in_step = true;
    BXI_UpdateShaderTransformConstants(&set, matrices, &in_step);
    EXPECT_TRUE(in_step);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set.entries[i].in_step, 1) << i;
    set.Clear();
    EXPECT_EQ(set.entries, nullptr);
    EXPECT_EQ(set.count, 0);
}

using ShaderConstantEntries = ShaderTest;

// The constant sets are built by hand on a bare record, so the uploaded flag alone decides whether
// a set call takes effect.
TEST_F(ShaderConstantEntries, SettingNeedsAnUploadedShader) {
    ShaderRecord* shader = BXI_GetShaderRecord("constants.xml", nullptr);
    ASSERT_NE(shader, nullptr);
    // The three sets differ on purpose: pixel holds "tint" and "scale", general only "tint", and
    // vertex only "mvp", which is therefore index 0 there.
    ASSERT_TRUE(shader->constants[SHADER_CONSTANTS_PIXEL].Build(kSources, 2));
    ASSERT_TRUE(shader->constants[SHADER_CONSTANTS_GENERAL].Build(kSources, 1));
    ASSERT_TRUE(shader->constants[SHADER_CONSTANTS_VERTEX].Build(kSources + 2, 1));
    shader->flags = SHADER_FLAG_CONSTANTS_IN_STEP;
    const float value[4] = {1, 2, 3, 4};

    // Without the uploaded flag the call is ignored: the value stays zero and the record's flags
    // do not change.
    BX_Graphics_SetShaderPixelConstant(shader, 1, 0, value);
    EXPECT_EQ(static_cast<float*>(BX_Graphics_GetShaderPixelConstant(shader, 1))[0], 0.0f);
    EXPECT_EQ(shader->flags, SHADER_FLAG_CONSTANTS_IN_STEP);

    shader->flags |= SHADER_FLAG_UPLOADED;
    BX_Graphics_SetShaderPixelConstant(shader, 1, 0, value);
    EXPECT_EQ(static_cast<float*>(BX_Graphics_GetShaderPixelConstant(shader, 1))[0], 1.0f);
    EXPECT_EQ(shader->flags & SHADER_FLAG_CONSTANTS_IN_STEP, 0);

    // The change above cleared this flag; it is set again to show that writing equal bytes leaves
    // it set.
    shader->flags |= SHADER_FLAG_CONSTANTS_IN_STEP;
    BX_Graphics_SetShaderPixelConstant(shader, 1, 0, value);  // same bytes
    EXPECT_NE(shader->flags & SHADER_FLAG_CONSTANTS_IN_STEP, 0);

    // Each family reaches its own set.
    EXPECT_EQ(BX_Graphics_GetShaderConstantIndex(shader, "tint"), 0);
    EXPECT_EQ(BX_Graphics_GetShaderConstantIndex(shader, "scale"), -1);
    EXPECT_EQ(BX_Graphics_GetShaderPixelConstantIndex(shader, "scale"), 1);
    EXPECT_EQ(BX_Graphics_GetShaderVertexConstantIndex(shader, "mvp"), 0);
    // The remaining twelve floats are zero; the array has all 16 because "mvp" is a 64-byte entry.
    const float matrix[16] = {1, 2, 3, 4};
    BX_Graphics_SetShaderVertexConstant(shader, 0, 0, matrix);
    EXPECT_EQ(static_cast<float*>(BX_Graphics_GetShaderVertexConstant(shader, 0))[3], 4.0f);
    BX_Graphics_SetShaderConstant(shader, 0, 0, value);
    EXPECT_EQ(static_cast<float*>(BX_Graphics_GetShaderConstant(shader, 0))[2], 3.0f);
    EXPECT_EQ(BX_Graphics_GetShaderConstant(shader, -1), nullptr);
    // The general set has one entry, so index 1 is already past its end.
    EXPECT_EQ(BX_Graphics_GetShaderConstant(shader, 1), nullptr);
    EXPECT_EQ(BX_Graphics_GetShaderConstant(nullptr, 0), nullptr);
    EXPECT_EQ(BX_Graphics_GetShaderConstantIndex(nullptr, "tint"), -1);
    // A null shader is accepted here too; the check is simply that the call returns.
    BX_Graphics_SetShaderConstant(nullptr, 0, 0, value);
}

}  // namespace
}  // namespace shader_test
