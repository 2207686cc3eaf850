// The renderer interface's own behaviour: display-mode lists, built-in shader lookup, the
// default heap buffers and the defaults that implementations inherit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/core/renderer_implementation.h"
#include "graphics/core/vertex_format.h"
#include "support/recording_renderer.h"
#include "support/report_recorder.h"

namespace {

// Modes are ordered by width and then by height, so 800x480 comes before 800x600 whatever order
// the renderer lists them in. An empty list gives a null pointer and not an empty string, which
// callers have to check for.
TEST(RendererInterface, DisplayModesTextIsSortedAndNullWhenEmpty) {
    struct Case {
        std::vector<DisplayMode> modes;
        const char* text;  // null: no text
    } cases[] = {
        {{{1024, 768}, {640, 480}, {800, 600}}, "640x480,800x600,1024x768"},
        {{{800, 600}, {800, 480}, {640, 480}}, "640x480,800x480,800x600"},
        {{{1920, 1080}}, "1920x1080"},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        RecordingRenderer renderer;
        renderer.modes = c.modes;
        const char* text = renderer.GetDisplayModesText();
        if (!c.text) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        // The list is refilled, not appended to, at every call.
        EXPECT_STREQ(renderer.GetDisplayModesText(), c.text);
    }
}

// Width and height must both match one listed mode: 800x601 is refused, and so is 600x800 with the
// values swapped.
TEST(RendererInterface, DisplayModeSupportNeedsTheExactPair) {
    RecordingRenderer renderer;
    renderer.modes = {{800, 600}, {1024, 768}};
    struct Case {
        int w, h;
        bool supported;
    } cases[] = {{800, 600, true}, {800, 601, false}, {600, 800, false}, {1024, 768, true}, {0, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(renderer.IsDisplayModeSupported(c.w, c.h), c.supported) << c.w << "x" << c.h;
    EXPECT_EQ(renderer.display_mode_count(), 2);
    renderer.modes.clear();
    // The same renderer now refuses a mode it accepted before, so the answer follows the current
    // list and not an earlier copy.
    EXPECT_FALSE(renderer.IsDisplayModeSupported(800, 600));
}

// The comparators take pointers and return a negative, zero or positive number, as qsort expects.
// Width decides first, so 800x600 comes before 1024x480 in ascending order despite its greater
// height.
TEST(RendererInterface, DisplayModeOrders) {
    DisplayMode a{800, 600}, b{800, 480}, c{1024, 480};
    EXPECT_LT(BXI_CompareDisplayModesAscending(&b, &a), 0);
    EXPECT_LT(BXI_CompareDisplayModesAscending(&a, &c), 0);
    EXPECT_EQ(BXI_CompareDisplayModesAscending(&a, &a), 0);
    EXPECT_LT(BXI_CompareDisplayModesDescending(&c, &a), 0);
    EXPECT_LT(BXI_CompareDisplayModesDescending(&a, &b), 0);
}

// A built-in source table: (vertex, pixel) pairs, null-ended.
const char* const kSources[] = {
    "GLSL21,NONE,\nvertex glsl21\n", "GLSL21,NONE,\npixel glsl21\n",
    "GLSL21,ALL,\nvertex all\n",     "GLSL21,ALL,\npixel all\n",
    "ESSL20,NONE,\nvertex essl\n",   "ESSL20,NONE,\npixel essl\n",
    "HLSL11,HLSL11_LOW,\nvertex hlsl low\n", "HLSL11,HLSL11_LOW,\npixel hlsl low\n",
    nullptr,
};

// A table whose second pair lacks a matching pixel entry for target 8.
const char* const kVertexOnly[] = {
    "GLSL31,NONE,\nvertex 31\n", "GLSL21,NONE,\npixel 21\n",
    nullptr,
};

// A binary entry starts with three 32-bit fields and is followed directly by its code. size counts
// the code bytes including the closing zero, so "VS1" has 4 and "VS2L" has 5.
struct BinaryEntry {
    uint32_t target, profile, size;
    char code[8];
};
const BinaryEntry kHlslVertex = {32, 1, 4, "VS1"};
const BinaryEntry kHlslPixel = {32, 1, 4, "PS1"};
const BinaryEntry kHlslVertexLow = {32, 2, 5, "VS2L"};
const BinaryEntry kHlslPixelLow = {32, 2, 5, "PS2L"};
// Entries alternate between vertex and pixel code as in the text tables, and the null pointer ends
// the search.
const void* const kBinaries[] = {&kHlslVertex, &kHlslPixel, &kHlslVertexLow, &kHlslPixelLow, nullptr};

// Text entries start with a target name and a profile name, each followed by a comma; the code
// handed out begins right after the second comma, hence the leading newline. Target 32 is looked
// up in the binary table, even though the text table holds HLSL11 entries too. Both stages must be
// found for the result to be true.
TEST(RendererInterface, BuiltInShaderCodeChoosesByTargetAndProfile) {
    struct Case {
        const char* const* sources;
        int target, profile;
        bool found;
        const char* vertex;  // expected code in buffer 0 (text with its zero, or binary bytes)
        const char* pixel;
    } cases[] = {
        {kSources, 4, 0, true, "\nvertex glsl21\n", "\npixel glsl21\n"},
        {kSources, 4, 63, true, "\nvertex all\n", "\npixel all\n"},
        {kSources, 4, 1, false, nullptr, nullptr},          // "ALL" is 63 only, "NONE" 0 only
        {kSources, 1, 0, true, "\nvertex essl\n", "\npixel essl\n"},
        {kSources, 8, 0, false, nullptr, nullptr},
        {kSources, 512, 0, false, nullptr, nullptr},        // searched in sources: no entry
        {kSources, 16, 2, false, nullptr, nullptr},         // HLSL9 is not HLSL11
        {kVertexOnly, 8, 0, false, "\nvertex 31\n", nullptr},  // pixel missing: false, vertex kept
        {kSources, 32, 1, true, "VS1", "PS1"},              // binary table
        {kSources, 32, 2, true, "VS2L", "PS2L"},
        {kSources, 32, 4, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        RecordingRenderer renderer;
        renderer.shader_targets = c.target;
        renderer.shader_profile = c.profile;
        BXByteBuffer code[SHADER_STAGE_COUNT];
        EXPECT_EQ(renderer.GetBuiltInShaderCode(c.sources, kBinaries, code), c.found)
            << "target " << c.target << " profile " << c.profile;
        const char* expected[2] = {c.vertex, c.pixel};
        for (int stage = 0; stage < 2; ++stage) {
            // A null expectation means that the stage is not checked, which is not the same as
            // expecting an empty buffer.
            if (!expected[stage]) continue;
            // The closing zero is part of the stored length for text and binary code alike, so one
            // formula serves both.
            size_t n = strlen(expected[stage]) + 1;
            ASSERT_EQ(code[stage].length, static_cast<int>(n)) << "stage " << stage;
            EXPECT_EQ(memcmp(code[stage].data, expected[stage], n), 0);
        }
        // Stages after vertex and pixel must stay empty, whatever the lookup found.
        for (int stage = 2; stage < SHADER_STAGE_COUNT; ++stage) EXPECT_EQ(code[stage].length, 0);
    }
}

// Targets are bits that a name can combine: "GLSL" gives 12, which is 4 for GLSL21 plus 8. Names
// are case-sensitive, and an unknown or null name gives 0. Variant levels work alike, with "ALL"
// as 63, the six lowest bits together.
TEST(RendererInterface, ShaderNameTables) {
    EXPECT_EQ(BXI_ParseShaderTargetName("GLSL21"), 4);
    EXPECT_EQ(BXI_ParseShaderTargetName("GLSL"), 12);
    EXPECT_EQ(BXI_ParseShaderTargetName("glsl21"), 0);
    EXPECT_EQ(BXI_ParseShaderTargetName(nullptr), 0);
    EXPECT_EQ(BXI_GetShaderVariantLevel("HLSL12_XBOX_SX"), 32);
    EXPECT_EQ(BXI_GetShaderVariantLevel("ALL"), 63);
    EXPECT_EQ(BXI_GetShaderVariantLevel("NONE"), 0);
    EXPECT_EQ(BXI_GetShaderVariantLevel(nullptr), 0);
}

// A format is a sum of attribute flags, but strides come from a list of known formats, and
// anything else gets 24. Format 385 is 1 + 128 + 256, so its stride is 12 + 4 + 16 = 32. Format 3
// would add up to 16, yet it is unlisted and gives 24.
TEST(VertexFormat, StridesAndAttributes) {
    struct Case {
        int format, stride;
    } strides[] = {{1, 12},  {7, 24},  {15, 36}, {47, 48}, {111, 60}, {385, 32}, {399, 56},
                   {495, 80}, {3, 24}, {0, 24},  {2, 24},  {-1, 24},  {511, 24}};
    for (const Case& c : strides) EXPECT_EQ(BXI_GetVertexFormatStride(c.format), c.stride) << c.format;

    // Kind 1 attributes take four bytes per component and kind 2 attributes one. The lookups
    // accept exactly one known flag: the combination 3, zero and the unknown 512 all give 0.
    struct Attribute {
        int flag, size, components, kind;
    } attributes[] = {{1, 12, 3, 1},  {2, 4, 4, 2},  {4, 8, 2, 1},   {8, 12, 3, 1},  {16, 8, 2, 1},
                      {32, 12, 3, 1}, {64, 12, 3, 1}, {128, 4, 4, 2}, {256, 16, 4, 1}, {3, 0, 0, 0},
                      {0, 0, 0, 0},   {512, 0, 0, 0}};
    for (const Attribute& a : attributes) {
        EXPECT_EQ(BXI_GetVertexAttributeSize(a.flag), a.size) << a.flag;
        EXPECT_EQ(BXI_GetVertexAttributeComponentCount(a.flag), a.components) << a.flag;
        EXPECT_EQ(BXI_GetVertexAttributeKind(a.flag), a.kind) << a.flag;
    }
    // The listed formats are exactly their attribute sums.
    for (int format : {1, 15, 47, 111, 385, 399, 495}) {
        // Adding up the sizes of the set flags ties the two tables together, so a changed
        // attribute size that is not carried into the strides fails here.
        int sum = 0;
        for (int flag = 1; flag <= 256; flag <<= 1)
            if (format & flag) sum += BXI_GetVertexAttributeSize(flag);
        EXPECT_EQ(sum, BXI_GetVertexFormatStride(format)) << format;
    }
}

// Follows the buffers from creation to release. An update locks the buffer, copies count times
// stride bytes and unlocks it again, so the source must hold at least that much: 5 * 24 = 120
// bytes here.
TEST(RendererInterface, HeapBuffersHoldExactlyCountTimesStride) {
    RecordingRenderer renderer;
    // Format 3 (position and colour) is unlisted: 24 bytes a vertex, not 16.
    HeapVertexBuffer* vb = renderer.CreateVertexBuffer(3, 5, 0);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->vertex_count, 5);
    EXPECT_EQ(vb->vertex_format, 3);
    EXPECT_EQ(vb->reserved, 0);
    EXPECT_EQ(vb->usage, 1);
    std::vector<uint8_t> source(5 * 24, 0x5A);
    renderer.UpdateVertexBuffer(vb, source.data());  // copies exactly 120 bytes (ASan checks)
    EXPECT_FALSE(vb->locked);
    EXPECT_EQ(memcmp(vb->data, source.data(), source.size()), 0);
    // Locking hands out the buffer's own storage and not a copy, so writes through the pointer
    // take effect at once.
    EXPECT_EQ(renderer.LockVertexBuffer(vb), vb->data);
    EXPECT_TRUE(vb->locked);
    renderer.UnlockVertexBuffer(vb);
    EXPECT_FALSE(vb->locked);
    renderer.UpdateVertexBuffer(vb, nullptr);  // no data: lock and unlock only

    HeapIndexBuffer* ib = renderer.CreateIndexBuffer(7, 4);
    ASSERT_NE(ib, nullptr);
    std::vector<uint16_t> indices(7, 3);
    renderer.UpdateIndexBuffer(ib, indices.data());
    // Indices are 16 bits wide, so seven of them fill 14 bytes.
    EXPECT_EQ(memcmp(ib->data, indices.data(), 14), 0);
    EXPECT_EQ(renderer.live_vertex_buffers(), 1);
    EXPECT_EQ(renderer.live_index_buffers(), 1);
    // Each buffer has to be given back through the renderer that created it, which also lowers its
    // live count.
    renderer.FreeVertexBuffer(vb);
    renderer.FreeIndexBuffer(ib);
    EXPECT_EQ(renderer.live_vertex_buffers(), 0);
    EXPECT_EQ(renderer.live_index_buffers(), 0);
}

// Turns a pixel rectangle given as position and size into fractions of the texture. Left is 64 /
// 256 = 0.25 and right is (64 + 128) / 256 = 0.75; vertically, 32 / 128 and (32 + 64) / 128 give
// the same values.
TEST(RendererInterface, RenderTargetRectangleMapsPixelsToTextureArea) {
    RecordingRenderer renderer;
    BitmapRecord bitmap{};
    bitmap.hardware.texture_width = 256;
    bitmap.hardware.texture_height = 128;
    renderer.SetRenderTargetRectangle(&bitmap, 64, 32, 128, 64);
    EXPECT_FLOAT_EQ(bitmap.hardware.left, 0.25f);
    EXPECT_FLOAT_EQ(bitmap.hardware.top, 0.25f);
    EXPECT_FLOAT_EQ(bitmap.hardware.right, 0.75f);
    EXPECT_FLOAT_EQ(bitmap.hardware.bottom, 0.75f);
    // No texture size: nothing to divide by, the area stays.
    BitmapRecord empty{};
    // A non-zero value is planted first, so that an area reset to zero would be noticed.
    empty.hardware.right = 1.0f;
    renderer.SetRenderTargetRectangle(&empty, 1, 1, 1, 1);
    EXPECT_EQ(empty.hardware.right, 1.0f);
    renderer.SetRenderTargetRectangle(nullptr, 1, 1, 1, 1);
}

// The popup is not limited to the first occurrence, so two calls give two reports. The call ends
// there and no draw is counted.
TEST(RendererInterface, InstancedDrawWithoutTheFeatureShowsItsPopupEachCall) {
    ReportRecorder reports;
    RecordingRenderer renderer;
    for (int i = 0; i < 2; ++i) renderer.DrawIndexedTrianglesInstanced(nullptr, 4, nullptr, 2, 10);
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "Renderer 'Recording' does not support instanced drawing."), 2);
    EXPECT_EQ(renderer.draw_count(), 0);
}

// The defaults an implementation inherits when it supplies only the required operations.
class MinimalRenderer : public RendererImplementation {
public:
    // These overrides are what makes the class concrete. A further pure virtual operation in the
    // base would stop it from compiling until it is supplied here too.
    bool IsAvailable() override { return true; }
    int GetMaximumTextureSize() override { return 1; }
    const char* GetName() override { return "Minimal"; }
    int GetBitmapPixelOrder() override { return 0; }
    bool Initialize(BX_Interface*, BraxoState*, BX_VideoParameters*) override { return true; }
    void Shutdown() override {}
    void SetWindowActive(bool) override {}
    void SetRenderTargets(const RenderTargetSet*) override {}
    bool CreateBitmap(BitmapRecord*) override { return true; }
    bool LoadBitmap(BitmapRecord*) override { return true; }
    void FreeBitmap(BitmapHardwareData*) override {}
    bool UsesCompiledShaders() override { return false; }
    void BeginFrame(int) override {}
    void Present() override {}
    void ClearColor(float, float, float, float) override {}
    bool SetScissorRectangle(int, int, int, int) override { return true; }
    void DisableScissorRectangle() override {}
    void SetBlendMode(int) override {}
    void SetTextureFilter(int, int, int, int) override {}
    void SetTextureAddressMode(int, int, int, int) override {}
    void SetDepthTest(bool) override {}
    void SetDepthFunction(int) override {}
    void SetDepthWrite(bool) override {}
    void SetColorWrite(bool) override {}
    void SetCullMode(int) override {}
    void SetTexture(int, void*) override {}
};

// Optional features report as absent: no flags, no threading, no shader targets, no pixel copy.
// Operations that must not hold up a simple renderer report success instead, such as CreateShader,
// IsShaderSupported and IsReadyToRender.
TEST(RendererInterface, BaseDefaults) {
    MinimalRenderer m;
    RendererImplementation& r = m;
    EXPECT_EQ(r.GetThreadingCapabilities(), 0);
    EXPECT_TRUE(r.IsReadyToRender());
    EXPECT_EQ(r.GetFeatureFlags(), 0);
    // The inherited colour order is 1. An implementation that wants the RGBA colour setters has to
    // override this and return 0.
    EXPECT_EQ(r.GetVertexColorOrder(), 1);
    EXPECT_FALSE(r.SupportsNonPowerOfTwoTextures());
    EXPECT_FALSE(r.NeedsVerticalProjectionFlip());
    EXPECT_FALSE(r.SetDisplayMode(800, 600, true));
    EXPECT_FALSE(r.CopyRenderTargetToPixels(nullptr));
    EXPECT_FALSE(r.IsTextureFormatSupported(nullptr));
    EXPECT_EQ(r.GetShaderProfile(), 0);
    EXPECT_EQ(r.GetShaderTargets(), 0);
    EXPECT_TRUE(r.CreateShader(nullptr, nullptr, nullptr));
    EXPECT_TRUE(r.IsShaderSupported(nullptr));
    EXPECT_EQ(r.CallFunction("Anything", nullptr), nullptr);
    // Starting from 5 proves that the default really writes zeros and does not merely leave the
    // array alone.
    float offset[2] = {5, 5};
    r.GetPixelOffset(offset);
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_EQ(offset[1], 0.0f);
    EXPECT_FALSE(r.HookA());
    EXPECT_EQ(r.HookC(1, 2, 3, 4), 0);
    EXPECT_FALSE(r.HookG(1));
    EXPECT_EQ(r.HookH(nullptr, nullptr, 1), 0);
    EXPECT_FALSE(r.HookM(1));
    EXPECT_EQ(r.GetDisplayModesText(), nullptr);  // lists no mode
}

}  // namespace
