// The Direct3D 11 renderer's selection rules and error texts, without a device.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics/core/vertex_format.h"
#include "image/bitmap_packer.h"
#include "renderer/d3d11/d3d11_error_codes.h"
#include "renderer/d3d11/d3d11_rules.h"
#include "support/report_recorder.h"

namespace {

// Each row pins four answers for one level. Size and anisotropy step up separately: 9_2 already
// gives 8 but stays at 2048, and 9_3 moves to 4096. The last row, 0xc000, has no name, yet it
// still gets the limits of the 10_0 to 11_1 rows, so an unlisted higher level must not fall to the
// 9_x values.
TEST(D3D11Rules, LimitsFollowTheFeatureLevel) {
    struct Case {
        uint32_t level;
        int texture_size, profile;
        uint32_t anisotropy;
        const char* name;
    } cases[] = {
        {BXD3D_LEVEL_9_1, 2048, 2, 2, "9_1"},    {BXD3D_LEVEL_9_2, 2048, 2, 8, "9_2"},
        {BXD3D_LEVEL_9_3, 4096, 2, 8, "9_3"},    {BXD3D_LEVEL_10_0, 16384, 1, 8, "10_0"},
        {BXD3D_LEVEL_10_1, 16384, 1, 8, "10_1"}, {BXD3D_LEVEL_11_0, 16384, 1, 8, "11_0"},
        {BXD3D_LEVEL_11_1, 16384, 1, 8, "11_1"}, {0xc000, 16384, 1, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BXD3D_GetMaximumTextureSize(c.level), c.texture_size);
        EXPECT_EQ(BXD3D_GetShaderProfile(c.level), c.profile);
        EXPECT_EQ(BXD3D_GetMaximumAnisotropy(c.level), c.anisotropy);
        EXPECT_STREQ(BXD3D_GetFeatureLevelName(c.level), c.name);
    }
}

TEST(D3D11Rules, DeviceFlagsAndThreading) {
    struct Case {
        // Profile 2 goes with the 9_x levels and 1 with everything from 10_0 up.
        BXD3DCapabilityAnswers answers;
        // A bit sum. The first bool of the answers gives 1, the second 2, the third and fourth
        // together 4. Bit 8 comes with any level from 10_0 up, or on 9_x from the fifth and sixth
        // together. The 9_3 row with 10 is therefore 2 + 8, and the two rows after it get 0
        // because one of the pair is missing.
        uint32_t flags;
        // Depends on bit 4 alone in these rows: 15 contains it and gives 6, while 8, 9, 10 and 0
        // lack it and give 0.
        int threading;
    } cases[] = {
        {{BXD3D_LEVEL_11_0, true, true, true, true, false, false}, 15, 6},
        // The threading answer counts only when its query succeeded.
        {{BXD3D_LEVEL_11_0, false, false, false, true, false, false}, 8, 0},
        {{BXD3D_LEVEL_10_0, true, false, true, false, false, false}, 9, 0},
        // On 9_x non-power-of-two sizes need the D3D9 options answer.
        {{BXD3D_LEVEL_9_3, false, true, false, false, true, true}, 10, 0},
        {{BXD3D_LEVEL_9_3, false, false, false, false, false, true}, 0, 0},
        {{BXD3D_LEVEL_9_1, false, false, false, false, true, false}, 0, 0},
    };
    for (const Case& c : cases) {
        // The threading check below takes this computed value, not the expected one, so a wrong
        // flag can fail both expectations.
        const uint32_t flags = BXD3D_ComputeDeviceFlags(c.answers);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(BXD3D_GetThreadingCapabilities(flags), c.threading);
    }
}

// A sampler index is filter combination * 27 + address index. Filter codes 1 and 2 are point and
// linear, and a 3 in any filter position moves the index to a further block of 27 behind the 8 *
// 27 plain ones.
TEST(D3D11Rules, SamplerSelection) {
    // (min LINEAR, mag POINT, mip LINEAR) is combination 5.
    EXPECT_EQ(BXD3D_GetFilterCombination(2, 1, 2), 5);
    EXPECT_EQ(BXD3D_GetFilter(5), uint32_t(BXD3D_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR));
    // The position's bits are min (4), mag (2) and mip (1), and they map to 0x10, 0x04 and 0x01.
    // Position 6 is min and mag linear: 0x10 + 0x04 = 0x14.
    const uint32_t filters[8] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(BXD3D_GetFilter(j), filters[j]) << j;
    // (WRAP, CLAMP, MIRROR) is address index 11.
    EXPECT_EQ(BXD3D_GetAddressIndex(2, 1, 3), 11);
    // The codes 1, 2, 3 are the engine's own order. The address index is built from them as base-3
    // digits less one: (2, 1, 3) gives 1 * 9 + 0 * 3 + 2 = 11.
    EXPECT_EQ(BXD3D_GetAddressMode(1), uint32_t(BXD3D_ADDRESS_CLAMP));
    EXPECT_EQ(BXD3D_GetAddressMode(2), uint32_t(BXD3D_ADDRESS_WRAP));
    EXPECT_EQ(BXD3D_GetAddressMode(3), uint32_t(BXD3D_ADDRESS_MIRROR));
    // Any anisotropic code selects the anisotropic sampler of the same address modes.
    const int anisotropic = BXD3D_FILTER_COMBINATIONS * BXD3D_ADDRESS_COMBINATIONS + 11;
    EXPECT_EQ(BXD3D_GetSamplerIndex(3, 1, 1, 2, 1, 3), anisotropic);
    EXPECT_EQ(BXD3D_GetSamplerIndex(1, 3, 2, 2, 1, 3), anisotropic);
    EXPECT_EQ(BXD3D_GetSamplerIndex(2, 2, 3, 2, 1, 3), anisotropic);
    // No code is 3 here, so the plain block is used: combination 5 and address index 11 give 146.
    EXPECT_EQ(BXD3D_GetSamplerIndex(2, 1, 2, 2, 1, 3), 5 * 27 + 11);

    // Every combination of valid codes lands on its own sampler, all of them used.
    std::set<int> filter_samplers, anisotropic_samplers;
    // 729 is 3 to the 6th, one number for each way to fill six codes with 1 to 3.
    for (int code = 0; code < 729; ++code) {
        int c[6], rest = code;
        for (int& v : c) {
            // Peels off one base-3 digit and shifts it to the range 1 to 3. Number 5 becomes 3, 2,
            // 1, 1, 1, 1.
            v = rest % 3 + 1;
            rest /= 3;
        }
        const int index = BXD3D_GetSamplerIndex(c[0], c[1], c[2], c[3], c[4], c[5]);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, BXD3D_SAMPLER_COUNT);
        (c[0] == 3 || c[1] == 3 || c[2] == 3 ? anisotropic_samplers : filter_samplers).insert(index);
    }
    // Two choices for each of three filters times 27 address combinations: 8 * 27 = 216. A smaller
    // set would mean that two different requests share a sampler.
    EXPECT_EQ(filter_samplers.size(), 216u);
    // The other 19 of the 27 filter triples contain a 3. Their 19 * 27 = 513 combinations fold
    // onto 27 samplers, one for each address combination.
    EXPECT_EQ(anisotropic_samplers.size(), 27u);
    // Codes the host never sends must still select an existing sampler.
    for (int bad : {0, 4, -1, 1000}) {
        // The bad value goes into all six positions at once. Only the bounds are pinned, not which
        // sampler is chosen, so the fallback may change as long as the index stays inside the
        // sampler table.
        const int index = BXD3D_GetSamplerIndex(bad, bad, bad, bad, bad, bad);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, BXD3D_SAMPLER_COUNT);
    }
}

// Three cull codes times scissor off and on must give six different indices within the state
// table.
TEST(D3D11Rules, RasterizerSelection) {
    std::set<int> seen;
    for (int cull = 0; cull < 3; ++cull)
        for (bool scissor : {false, true}) {
            const int index = BXD3D_GetRasterizerIndex(cull, scissor);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, BXD3D_RASTERIZER_STATE_COUNT);
            seen.insert(index);
        }
    EXPECT_EQ(seen.size(), 6u);
    // Unlike the sampler lookup, an unknown cull code has no fallback. It returns -1, which a
    // caller has to test for before using the result as an array index.
    EXPECT_EQ(BXD3D_GetRasterizerIndex(3, false), -1);
    EXPECT_EQ(BXD3D_GetRasterizerIndex(-1, true), -1);
    EXPECT_EQ(BXD3D_GetCullMode(0), int(BXD3D_CULL_NONE));
    EXPECT_EQ(BXD3D_GetCullMode(1), int(BXD3D_CULL_FRONT));
    EXPECT_EQ(BXD3D_GetCullMode(2), int(BXD3D_CULL_BACK));
}

TEST(D3D11Rules, BlendModes) {
    // The Direct3D 11 blend factors as plain numbers, so that a changed value in the renderer's
    // own constants shows up as a failure.
    enum : uint32_t { ZERO = 1, ONE = 2, SRC_COLOR = 3, SRC_ALPHA = 5, INV_SRC_ALPHA = 6, DEST_COLOR = 9 };
    enum : uint32_t { ADD = 1, REV_SUBTRACT = 3 };
    // The three colour fields come first, then the three for alpha. Each enabled mode uses the
    // same alpha part, SRC_ALPHA, ONE, ADD, even mode 4, whose colour part subtracts. Mode 3 is
    // the disabled one; its ONE, ZERO, ADD would pass the source through unchanged.
    struct Case {
        int mode;
        // Mode 4 computes destination - source * alpha: 0.8 - 0.4 * 0.5 = 0.6. Mode 6 adds source
        // * destination to itself, so 0.5 over 0.5 stays 0.5, where mode 5 gives 0.25.
        BXD3DBlendDescription expected;
    } cases[] = {
        {1, {true, SRC_ALPHA, INV_SRC_ALPHA, ADD, SRC_ALPHA, ONE, ADD}},
        {2, {true, SRC_ALPHA, ONE, ADD, SRC_ALPHA, ONE, ADD}},
        {3, {false, ONE, ZERO, ADD, ONE, ZERO, ADD}},
        {4, {true, SRC_ALPHA, ONE, REV_SUBTRACT, SRC_ALPHA, ONE, ADD}},
        {5, {true, DEST_COLOR, ZERO, ADD, SRC_ALPHA, ONE, ADD}},
        {6, {true, DEST_COLOR, SRC_COLOR, ADD, SRC_ALPHA, ONE, ADD}},
        {7, {true, DEST_COLOR, ONE, ADD, SRC_ALPHA, ONE, ADD}},
        {8, {true, ONE, INV_SRC_ALPHA, ADD, SRC_ALPHA, ONE, ADD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        BXD3DBlendDescription d = {};
        // Stops the test on a refused mode, since comparing a description that was not filled in
        // would only add misleading failures.
        ASSERT_TRUE(BXD3D_GetBlendDescription(c.mode, &d));
        EXPECT_EQ(d.enable, c.expected.enable);
        EXPECT_EQ(d.source, c.expected.source);
        EXPECT_EQ(d.destination, c.expected.destination);
        EXPECT_EQ(d.operation, c.expected.operation);
        EXPECT_EQ(d.source_alpha, c.expected.source_alpha);
        EXPECT_EQ(d.destination_alpha, c.expected.destination_alpha);
        EXPECT_EQ(d.operation_alpha, c.expected.operation_alpha);
    }
    BXD3DBlendDescription unused;
    // 0 and 9 are the nearest values outside the modes 1 to 8. Just the return value is checked;
    // the description's contents mean nothing after a refusal.
    EXPECT_FALSE(BXD3D_GetBlendDescription(0, &unused));
    EXPECT_FALSE(BXD3D_GetBlendDescription(9, &unused));
}

TEST(D3D11Rules, DepthComparisons) {
    // The eight codes follow Direct3D's order of comparisons, which starts at 1 instead of 0.
    for (int code = 0; code <= 7; ++code) EXPECT_EQ(BXD3D_GetDepthComparison(code), uint32_t(code + 1));
    // A code outside the range falls back to LESS, the same result as code 1, so depth testing
    // keeps working with a bad value.
    EXPECT_EQ(BXD3D_GetDepthComparison(9), uint32_t(BXD3D_COMPARISON_LESS));
    EXPECT_EQ(BXD3D_GetDepthComparison(-1), uint32_t(BXD3D_COMPARISON_LESS));
}

TEST(D3D11Rules, TextureFormats) {
    // Indexed by the engine's format code. The zeros at both ends are the answer for codes 0 and
    // 9, which have no format.
    const uint32_t expected[10] = {0, 55, 45, 40, 54, 10, 41, 87, 88, 0};
    for (int code = 0; code <= 9; ++code) EXPECT_EQ(BXD3D_GetTextureFormat(code), expected[code]) << code;
    for (int code = 0; code <= 9; ++code) {
        // Depth codes are 1 to 3 and readable ones 7 and 8, so no depth code can be read back.
        EXPECT_EQ(BXD3D_IsDepthFormatCode(code), code >= 1 && code <= 3) << code;
        EXPECT_EQ(BXD3D_CanReadBackFormat(code), code == 7 || code == 8) << code;
    }
}

TEST(D3D11Rules, InputElementsFollowTheSharedVertexLayout) {
    // Room for the nine elements of format 511, the largest used here. The call passes no array
    // size, so a caller must provide space for each element its format can produce.
    BXD3DInputElement e[9];
    uint32_t stride = 0;
    // 15 sets the four lowest format bits, one element each. The return value is the number of
    // elements written.
    ASSERT_EQ(BXD3D_BuildInputElements(15, true, e, &stride), 4);
    const struct {
        const char* semantic;
        // Elements are packed without gaps: 12, 4 and 8 bytes lead to the offsets 12, 16 and 24,
        // and a last 12 bytes end the vertex at the stride of 36.
        uint32_t index, format, offset;
    } expected[] = {{"POSITION", 0, 6, 0}, {"COLOR", 0, 87, 12}, {"TEXCOORD", 0, 16, 16}, {"NORMAL", 0, 6, 24}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(e[i].semantic, expected[i].semantic);
        EXPECT_EQ(e[i].semantic_index, expected[i].index);
        EXPECT_EQ(e[i].format, expected[i].format);
        EXPECT_EQ(e[i].offset, expected[i].offset);
    }
    EXPECT_EQ(stride, 36u);
    // Without B, G, R, A vertex colours the device reads R, G, B, A bytes.
    ASSERT_EQ(BXD3D_BuildInputElements(2, false, e, nullptr), 1);
    // Format 2 is the colour alone, so it is element 0. The call also shows that a null stride
    // pointer is accepted.
    EXPECT_EQ(e[0].format, uint32_t(BXD3D_FORMAT_R8G8B8A8_UNORM));
    // The second texture coordinate comes before the normal; every element once.
    ASSERT_EQ(BXD3D_BuildInputElements(511, true, e, &stride), 9);
    const char* order[9] = {"POSITION", "COLOR",    "TEXCOORD",     "TEXCOORD",   "NORMAL",
                            "TANGENT",  "BINORMAL", "BLENDINDICES", "BLENDWEIGHT"};
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(e[i].semantic, order[i]);
    // Both texture coordinates carry the same semantic name, so this index is what tells the
    // second from the first.
    EXPECT_EQ(e[3].semantic_index, 1u);
    // 12 + 4 + 8 + 8 = 32: the second texture coordinate pushes the normal 8 bytes beyond its
    // place in format 15.
    EXPECT_EQ(e[4].offset, 32u);
    // An integer format hands the shader whole numbers. A normalised one would scale index 1 to
    // 1/255.
    EXPECT_EQ(e[7].format, uint32_t(BXD3D_FORMAT_R8G8B8A8_UINT));
    // One vertex buffer fits both renderers: the layout's stride is the engine's for each of
    // the engine's vertex formats.
    for (int32_t format : {1, 7, 15, 47, 111, 385, 399, 495}) {
        ASSERT_GE(BXD3D_BuildInputElements(format, true, e, &stride), 0);
        ASSERT_EQ(int32_t(stride), BXI_GetVertexFormatStride(format)) << format;
        // The condition rebuilds the same elements on each turn, which leaves the array as it was.
        // Formats 1 and 385 lack the colour bit, so for them only the stride is compared.
        for (int i = 0; i < BXD3D_BuildInputElements(format, true, e, nullptr); ++i)
            if (std::strcmp(e[i].semantic, "COLOR") == 0) ASSERT_EQ(int(e[i].offset), BXD3D_GetColorOffset(format));
    }
    // Without a position the colour opens the vertex at 0. The next line has no colour at all and
    // gets -1, so 0 must not be read as missing.
    EXPECT_EQ(BXD3D_GetColorOffset(2 | 4), 0);
    EXPECT_EQ(BXD3D_GetColorOffset(1 | 4), -1);
}

TEST(D3D11Rules, Sizes) {
    struct Mip {
        // A request of 1, or one that fits, is kept. Zero, negative or too large counts give the
        // automatic number: halve the shorter side down to 16, but use at least 2 levels. 1024 to
        // 16 takes 7 levels, 1024 x 64 takes 3 because of the 64, and 8 is raised to 2.
        int requested, width, height, levels;
    } mips[] = {{1, 1024, 1024, 1}, {0, 1024, 1024, 7}, {3, 1024, 1024, 3}, {9, 256, 256, 5}, {-2, 256, 256, 5},
                {0, 32, 32, 2},     {0, 16, 16, 2},     {0, 8, 8, 2},       {0, 1024, 64, 3}};
    for (const Mip& m : mips)
        EXPECT_EQ(BXI_GetMipLevelCount(m.requested, m.width, m.height), m.levels) << m.requested << " " << m.width;

    struct Target {
        int width, height, levels;
        // Lets a target keep its exact size, but only with a single level. With levels 0 the 300 x
        // 200 target is rounded up to 512 x 256 in spite of it; sides that are already powers of
        // two stay.
        bool non_power_of_two;
        int texture_width, texture_height;
    } targets[] = {{300, 200, 1, false, 512, 256}, {300, 200, 1, true, 300, 200}, {300, 200, 0, true, 512, 256},
                   {256, 128, 0, false, 256, 128}};
    for (const Target& t : targets) {
        int w = 0, h = 0;
        BXD3D_GetRenderTargetSize(t.width, t.height, t.levels, t.non_power_of_two, &w, &h);
        EXPECT_EQ(w, t.texture_width);
        EXPECT_EQ(h, t.texture_height);
    }

    // Direct3D 11 wants constant buffer sizes in multiples of 16. A size above zero goes to the
    // next multiple beyond it, so 16 becomes 32 and 100 becomes 112, while 0 stays 0.
    const uint32_t blocks[][2] = {{0, 0}, {1, 16}, {15, 16}, {16, 32}, {64, 80}, {100, 112}};
    for (const auto& b : blocks) EXPECT_EQ(BXD3D_GetConstantBufferSize(b[0]), b[1]) << b[0];

    // Right and bottom come from the unclipped corner: -5 + 20 = 15 and -2 + 10 = 8. Clamping the
    // corner to 0 first would leave the rectangle 5 wider and 2 taller than the visible part.
    const BXD3DRectangle clipped = BXD3D_GetScissorRectangle(-5, -2, 20, 10);
    EXPECT_EQ(clipped.left, 0);
    EXPECT_EQ(clipped.top, 0);
    EXPECT_EQ(clipped.right, 15);
    EXPECT_EQ(clipped.bottom, 8);
    const BXD3DRectangle inside = BXD3D_GetScissorRectangle(4, 6, 20, 10);
    EXPECT_EQ(inside.left, 4);
    EXPECT_EQ(inside.top, 6);
    EXPECT_EQ(inside.right, 24);
    EXPECT_EQ(inside.bottom, 16);
}

TEST(D3D11Rules, ReadBackConvertsRowsOfTheMappedPitch) {
    // Two rows of 2 B, G, R, A pixels in rows of 12 bytes (4 bytes of padding).
    const uint8_t rows[24] = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE,
                              9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    uint8_t out[16];
    // The output is packed at 8 bytes a row, while the source advances by 12. Stepping by the
    // width instead would put the 0xEE padding into the third pixel.
    BXD3D_ConvertReadBackPixels(out, rows, 12, 2, 2, false);
    const uint8_t rgba[16] = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16};
    EXPECT_EQ(std::memcmp(out, rgba, 16), 0);
    // The last argument forces alpha to 255. Red and blue are still swapped, as the 7 at byte 4
    // shows.
    BXD3D_ConvertReadBackPixels(out, rows, 12, 2, 2, true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i * 4 + 3], 255);
    EXPECT_EQ(out[4], 7);
}

TEST(D3D11Rules, ColorSwapLeavesTheSourceAsWritten) {
    // Two vertices of position + colour + texture coordinate (24 bytes).
    std::vector<uint8_t> source(48);
    // Each byte holds its own position, so a misplaced byte can be told from its value.
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i);
    const std::vector<uint8_t> original = source;
    std::vector<uint8_t> upload(48);
    // Two vertices, 24 bytes apart, with the colour at byte 12. Bytes 12 to 15 arrive as 14, 13,
    // 12, 15.
    BXD3D_CopySwappingColors(upload.data(), source.data(), 2, 24, 12);
    EXPECT_EQ(source, original);
    for (size_t v = 0; v < 2; ++v) {
        const size_t c = v * 24 + 12;
        EXPECT_EQ(upload[c], original[c + 2]);
        EXPECT_EQ(upload[c + 1], original[c + 1]);
        EXPECT_EQ(upload[c + 2], original[c]);
        EXPECT_EQ(upload[c + 3], original[c + 3]);
    }
    // The position before the colour and the texture coordinate after it must be copied as they
    // are.
    EXPECT_EQ(std::memcmp(upload.data(), original.data(), 12), 0);
    EXPECT_EQ(std::memcmp(upload.data() + 16, original.data() + 16, 8), 0);
}

// The upper 16 bits of a code select the category and the lower 16 the text within it. 0x10015 is
// one past the last renderer text, so its category is known but its text is not. 0x5 has category
// 0, where only code 0 itself has a text.
TEST(D3D11ErrorCodes, Texts) {
    struct Case {
        uint32_t code;
        const char* category;
        const char* text;
    } cases[] = {
        {0, "No category", "no error"},
        {0x10000, "D3D11 Renderer", "failed to create the D3D device"},
        {0x1000A, "D3D11 Renderer", "failed to create the SDR swap chain"},
        {0x10014, "D3D11 Renderer", "failed to create a blend state"},
        {0x10015, "D3D11 Renderer", "unknown error"},
        {0x40000, "XInput", "failed to load library"},
        {0x40001, "XInput", "failed to load functions"},
        {0x40002, "XInput", "unknown error"},
        {0x20000, "Unknown category", "unknown error"},
        {0x5, "No category", "unknown error"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(BXI_GetErrorCategoryText(c.code), c.category) << c.code;
        EXPECT_STREQ(BXI_GetErrorCodeText(c.code), c.text) << c.code;
    }
}

// Stands in for the system's error texts. The members are static because the provider takes plain
// function pointers, which carry no object, so tests share this state and must set what they rely
// on.
struct FakeSystemText {
    static const char* answer;
    static uint32_t asked;
    static int released;
    // Returns a heap copy that the caller owns and must give back through Release. A null answer
    // plays a system that has no text for the error.
    static char* Describe(uint32_t error) {
        asked = error;
        if (!answer) return nullptr;
        char* copy = static_cast<char*>(std::malloc(std::strlen(answer) + 1));
        std::strcpy(copy, answer);
        return copy;
    }
    static void Release(char* text) {
        ++released;
        std::free(text);
    }
};
const char* FakeSystemText::answer = nullptr;
uint32_t FakeSystemText::asked = 0;
int FakeSystemText::released = 0;

// Turns variadic arguments into the va_list that the formatter takes, and copies the local buffer
// into the returned string. A null format gives an empty string.
std::string Detail(const char* format, ...) {
    char detail[4096];
    va_list arguments;
    va_start(arguments, format);
    BXI_FormatErrorDetail(detail, format, arguments);
    va_end(arguments);
    return detail;
}

std::string Report(uint32_t code, uint32_t windows_error, const std::string& detail) {
    const BXSystemTextProvider provider = {FakeSystemText::Describe, FakeSystemText::Release};
    char out[8192];
    // The provider is consulted only for a nonzero Windows error. The detail is appended
    // unchanged, so the blank line before it comes from the detail itself.
    BXI_FormatErrorReport(out, sizeof(out), code, windows_error, &provider, detail.c_str());
    return out;
}

TEST(D3D11ErrorCodes, LongReport) {
    FakeSystemText::answer = "The parameter is incorrect.\r\n";
    FakeSystemText::released = 0;
    // The system text's closing line break is removed first. The two line breaks after
    // "incorrect." are those that the detail starts with.
    EXPECT_EQ(Report(0x1000A, 0x80070057u, Detail("dxgiFactory2 %s nullptr", "==")),
              "D3D11 Renderer error: failed to create the SDR swap chain (0x0001000A)\n\n"
              "Windows error 0x80070057: The parameter is incorrect.\n\ndxgiFactory2 == nullptr");
    EXPECT_EQ(FakeSystemText::asked, 0x80070057u);
    // Exactly one release for the one text handed out: none would leak it, two would free it
    // twice.
    EXPECT_EQ(FakeSystemText::released, 1);

    // Without a Windows error the system is not asked and nothing follows the code.
    FakeSystemText::asked = 0;
    EXPECT_EQ(Report(0x40001, 0, Detail(nullptr)), "XInput error: failed to load functions (0x00040001)");
    EXPECT_EQ(FakeSystemText::asked, 0u);
    EXPECT_EQ(Report(0x20000, 0, ""), "Unknown category error: unknown error (0x00020000)");

    // An error the system cannot describe leaves the text empty; a text without a final line
    // break is kept whole.
    FakeSystemText::answer = nullptr;
    EXPECT_EQ(Report(0x10000, 5, ""), "D3D11 Renderer error: failed to create the D3D device (0x00010000)\n\n"
                                      "Windows error 0x00000005: ");
    FakeSystemText::answer = "x";
    // A one-character text would be lost if the last two characters were dropped without checking
    // that they are a line break.
    EXPECT_EQ(Report(0x10000, 5, ""), "D3D11 Renderer error: failed to create the D3D device (0x00010000)\n\n"
                                      "Windows error 0x00000005: x");
}

TEST(D3D11ErrorCodes, DetailIsCutToItsBuffer) {
    const std::string long_text(5000, 'a');
    const std::string detail = Detail("%s", long_text.c_str());
    // The two leading line breaks, 4093 letters and the terminator fill the 4096-byte buffer
    // exactly.
    EXPECT_EQ(detail.size(), 2u + 4093u);
    EXPECT_EQ(detail.substr(0, 3), "\n\na");
    EXPECT_EQ(Detail(nullptr), "");
}

TEST(D3D11ErrorCodes, ShortReportIsAnErrorPopup) {
    // Has to exist before the report is made, as it collects what is reported from here on.
    ReportRecorder reports;
    BXI_ReportErrorCodeShort(0x10004, -2005270526);
    const auto entries = reports.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, ReportRecorder::kPopup);
    EXPECT_EQ(entries[0].level, BX_LOG_ERROR);
    // The short form prints the platform error as a signed decimal, where the long report uses
    // hexadecimal.
    EXPECT_EQ(entries[0].text,
              "D3D11 Renderer error: failed to enumerate adapters (0x00010004, platform error -2005270526).");
}

}  // namespace
