// The renderer on a real OpenGL context (Wine's WGL over Mesa on the test display): what it
// draws is read back with glReadPixels and compared with what the GL equations give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gl_fake_fixture.h"
#include "gl_test_shader.h"
#include "gl_test_shaders.h"
#include "renderer/opengl/context_wgl.h"
#include "renderer/window_link/window_link.h"
#include "test_window.h"

namespace {

// The window and its viewport are square, so one clip unit is 128 pixels on both axes. The quads
// that cover part of the window use sizes such as 2 * 64 / 256 = 0.5, which land exactly on pixel
// borders.
constexpr int kSize = 256;

// Global because the window link takes plain function pointers, which cannot carry state. It has
// to be set before the renderer is started and stay valid until it is shut down.
HWND test_window = nullptr;
HWND TestWindow() { return test_window; }
// Grants the requested size unchanged at the origin with a borderless popup style, so the drawing
// area stays kSize by kSize and the tests can compute pixel positions from it.
void Place(int32_t width, int32_t height, bool, BXRendererWindowPlacement* out) { *out = BXRendererWindowPlacement{0, 0, width, height, WS_POPUP | WS_VISIBLE, 0}; }

// Plain ints rather than bytes, so that ExpectPixel can subtract two channels and get a negative
// difference. DrawQuad narrows the values to bytes, so colours passed to it must lie in 0..255.
struct Pixel {
    int r, g, b, a;
};

// A quad of the batch vertex format: position, colour (B,G,R,A bytes), texture coordinate.
struct Vertex {
    // The array of these goes to UpdateVertexBuffer as raw memory. Its 12 + 4 + 8 = 24 bytes per
    // vertex, without padding, must keep matching the format that DrawQuad passes to
    // CreateVertexBuffer.
    float x, y, z;
    uint8_t bgra[4];
    float u, v;
};

// One renderer serves the whole suite and keeps its state from test to test. A test therefore has
// to set the targets, blend mode, shader and texture state it depends on, and should put back what
// others take for granted, such as blending, depth testing and culling being off.
class MesaRendererTest : public testing::Test {
protected:
    // Prepares what Start needs but does not start the renderer; the first SetUp does that. The
    // window link and the parameter hook must be in place before Initialize runs.
    static void SetUpTestSuite() {
        test_window = CreateTestWindow(kSize, kSize);
        BXI_SetRendererWindowLink(BXRendererWindowLink{TestWindow, Place});
        RendImpOpenGLMulti::read_parameter = ReadFakeParameter;
        fake_opengl_version = nullptr;
    }
    // The renderer goes first and the window last, because the GL context belongs to that window.
    // The null check covers a suite in which no start was reached.
    static void TearDownTestSuite() {
        if (renderer && renderer->IsReadyToRender()) renderer->Shutdown();
        BRAXO_RendImp_Unload();
        renderer = nullptr;
        DestroyWindow(test_window);
    }

    // Starts the renderer if no earlier test left one ready, so a test that shut it down does not
    // break the next. The version test also calls this directly after a restart, where it just
    // looks up glReadPixels again.
    void SetUp() override {
        if (!renderer || !renderer->IsReadyToRender()) Start();
        ASSERT_TRUE(renderer && renderer->IsReadyToRender());
        // Looked up through the renderer's own context, so the read goes to the same driver and
        // context as the drawing.
        read_pixels = reinterpret_cast<void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(
            renderer->context->GetProcAddress("glReadPixels"));
        ASSERT_NE(read_pixels, nullptr);
    }

    // Fetches the interface anew, since an unload may have come before, and initialises it in a
    // small window. The outcome is kept in start_ok instead of being asserted, so callers decide
    // what a failed start means.
    static void Start() {
        ReportRecorder reports;
        renderer = static_cast<RendImpOpenGLMulti*>(BRAXO_RendImp_GetInterface());
        // The parameters live in a static member, so the pointer given to Initialize stays valid
        // after this function returns.
        video = BX_VideoParameters{};
        video.width = kSize;
        video.height = kSize;
        video.windowed = 1;
        start_ok = renderer->Initialize(nullptr, nullptr, &video);
        start_log.clear();
        // The recorder ends with this function, so its texts are copied out for tests that look at
        // the start-up log later.
        for (const auto& e : reports.Entries()) start_log.push_back(e.text);
    }

    // Coordinates are those of GL, with y counted from the bottom: row r from the top is at y =
    // kSize - 1 - r. The read comes from the framebuffer bound at that moment, so tests return to
    // the window with SetRenderTargets(nullptr) first.
    Pixel Read(int x, int y) {
        uint8_t p[4] = {};
        read_pixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    // The shader of the context's family, its constants set for a plain draw.
    std::unique_ptr<TestShader> MakeShader() {
        // The shader source must suit the context: target 8 takes the modern pair, and the older
        // contexts, which report 4, take the legacy pair.
        const TestShaderCode& code = renderer->GetShaderTargets() == 8 ? kTexturedModern : kTexturedLegacy;
        // The order within a set gives the index used with Value: Transform is vertex constant 0
        // and Offset is vertex constant 1, while Tint and Mode are each number 0 of their own set.
        // Reordering the table would silently redirect those writes.
        auto shader = std::make_unique<TestShader>(
            code.vertex, code.pixel,
            std::vector<TestConstant>{{"Transform", SHADER_CONSTANTS_VERTEX, SHADER_UPLOAD_MATRIX, 1},
                                      {"Offset", SHADER_CONSTANTS_VERTEX, SHADER_UPLOAD_FLOAT4, 2},
                                      {"Tint", SHADER_CONSTANTS_PIXEL, SHADER_UPLOAD_FLOAT4, 1},
                                      {"Mode", SHADER_CONSTANTS_GENERAL, SHADER_UPLOAD_INT4, 1}},
            std::vector<const char*>{"Base", "Second"},
            std::vector<std::pair<const char*, int>>{{"Position", BX_VERTEX_FORMAT_POSITION},
                                                      {"Color", BX_VERTEX_FORMAT_COLOR},
                                                      {"UV", BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0}});
        float* transform = shader->Value(SHADER_CONSTANTS_VERTEX, 0);
        // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of the 4 x 4 matrix, so positions
        // pass through as clip coordinates.
        for (int i = 0; i < 4; ++i) transform[i * 5] = 1.0f;
        float* tint = shader->Value(SHADER_CONSTANTS_PIXEL, 0);
        for (int i = 0; i < 4; ++i) tint[i] = 1.0f;
        // Returns null when creation fails, which callers check with ASSERT_TRUE. After success
        // the caller must call FreeShader while the returned object still exists, since it owns
        // the record.
        if (!renderer->CreateShader(&shader->record, &shader->description, shader->code)) return nullptr;
        return shader;
    }

    // Selects what the pixel shader outputs: the tests use 0 for the first texture input, 1 for
    // the second and 2 for the vertex colour.
    void SetMode(TestShader& shader, int mode) {
        shader.Value(SHADER_CONSTANTS_GENERAL, 0)[0] = 0;
        // The constant is uploaded as integers although its storage is reached as floats, so the
        // bits are copied. Assigning 1 as a float would store 0x3F800000, which the shader would
        // read as a huge integer.
        std::memcpy(shader.Value(SHADER_CONSTANTS_GENERAL, 0), &mode, 4);
        MarkChanged(shader);
    }
    // Has to follow a direct write to constant values and precede the next draw. It clears the
    // in-step mark at both levels, on the single constants of the three sets and on the shader as
    // a whole, so that neither check can skip the upload.
    static void MarkChanged(TestShader& shader) {
        for (int set = 0; set < 3; ++set)
            for (int i = 0; i < shader.record.constants[set].count; ++i) shader.record.constants[set].entries[i].in_step = 0;
        // The complement is computed as an int; the cast cuts it back to the eight bits of the
        // flags field.
        shader.record.flags &= uint8_t(~SHADER_FLAG_CONSTANTS_IN_STEP);
    }

    // Draws the quad (x0, y0)-(x1, y1) in clip space with one colour (R, G, B, A) and the
    // texture area u0, v0 (top left) to u1, v1 (bottom right).
    void DrawQuad(float x0, float y0, float x1, float y1, Pixel color, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1, int instances = 0, bool clockwise = true) {
        // Callers give R, G, B, A, but the vertex format stores blue first.
        const uint8_t bgra[4] = {uint8_t(color.b), uint8_t(color.g), uint8_t(color.r), uint8_t(color.a)};
        // The corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3
        // bottom left. The top edge y1 gets v0, so an image whose first row is at v0 appears
        // upright.
        Vertex quad[4] = {{x0, y1, 0, {}, u0, v0}, {x1, y1, 0, {}, u1, v0}, {x1, y0, 0, {}, u1, v1}, {x0, y0, 0, {}, u0, v1}};
        for (Vertex& v : quad) std::memcpy(v.bgra, bgra, 4);
        // Clockwise on screen is the front face.
        const uint16_t cw[6] = {0, 1, 2, 0, 2, 3}, ccw[6] = {0, 2, 1, 0, 3, 2};
        HeapVertexBuffer* vertices = renderer->CreateVertexBuffer(7, 4, 0);
        HeapIndexBuffer* indices = renderer->CreateIndexBuffer(6, 0);
        // An assertion in a void helper leaves just this helper. The calling test goes on and
        // would then fail at its pixel comparison.
        ASSERT_NE(vertices, nullptr);
        renderer->UpdateVertexBuffer(vertices, quad);
        // The second list swaps the last two corners of both triangles, which covers the same area
        // with the opposite winding: 0, 1, 2 becomes 0, 2, 1.
        renderer->UpdateIndexBuffer(indices, clockwise ? cw : ccw);
        // Zero instances means the ordinary draw call, so the instanced path is exercised just by
        // callers that ask for it. The 2 in both calls is the triangle count.
        if (instances) renderer->DrawIndexedTrianglesInstanced(vertices, 4, indices, 2, instances);
        else renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
        renderer->FreeVertexBuffer(vertices);
        renderer->FreeIndexBuffer(indices);
    }

    // Static because GoogleTest creates a new fixture object for each test, while the renderer,
    // its parameters and the start results must outlive it.
    static RendImpOpenGLMulti* renderer;
    static BX_VideoParameters video;
    static bool start_ok;
    static std::vector<std::string> start_log;
    void(APIENTRY* read_pixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
};

RendImpOpenGLMulti* MesaRendererTest::renderer = nullptr;
BX_VideoParameters MesaRendererTest::video = {};
bool MesaRendererTest::start_ok = false;
std::vector<std::string> MesaRendererTest::start_log;

// Alpha is not compared, so the fourth value of the wanted pixel has no effect; a test that cares
// checks it separately. A tolerance of 0 demands exact bytes.
void ExpectPixel(Pixel got, Pixel want, int tolerance, const std::string& what) {
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << what << " red " << got.r << " want " << want.r;
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << what << " green " << got.g << " want " << want.g;
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << what << " blue " << got.b << " want " << want.b;
}

TEST_F(MesaRendererTest, InitialisesOnMesaWithEveryFeature) {
    EXPECT_EQ(BRAXO_RendImp_GetInterface(), renderer);
    // The exports carry their plain names.
    HMODULE self = GetModuleHandleA(nullptr);
    // The lookup is by exact name in the test program's own export table, so it returns null if an
    // export carries a decorated or mangled name.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(self, "BRAXO_RendImp_GetInterface")),
              reinterpret_cast<void*>(&BRAXO_RendImp_GetInterface));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(self, "BRAXO_RendImp_Unload")),
              reinterpret_cast<void*>(&BRAXO_RendImp_Unload));
    EXPECT_STREQ(renderer->GetName(), "OpenGL");
    EXPECT_GE(renderer->GetMaximumTextureSize(), 8192);
    EXPECT_EQ(renderer->GetFeatureFlags(), 3);
    EXPECT_EQ(renderer->GetShaderTargets(), 8);
    EXPECT_FALSE(renderer->UsesCompiledShaders());
    EXPECT_EQ(renderer->maximum_anisotropy, 8);  // llvmpipe offers 16
    EXPECT_STREQ(renderer->shader_version_line, "#version 440");
    std::vector<std::string> expected = {"OpenGL renderer supports the following features:",
                                         "Anisotropic Texture Filtering",
                                         "Buffer Memory Mapping",
                                         "Immutable Buffers",
                                         "Immutable Textures",
                                         "Instanced Drawing",
                                         "Max Mipmap Level Specification",
                                         "Multiple Render Target Outputs",
                                         "Non-Power-of-Two Texture Addressing",
                                         "Vertex Array Objects",
                                         "BGRA Vertex Attribute Format"};
    auto heading = std::find(start_log.begin(), start_log.end(), expected[0]);
    ASSERT_NE(heading, start_log.end());
    // Compares the heading and the ten entries after it as one block, so a missing, additional or
    // reordered feature line within it fails.
    EXPECT_EQ(std::vector<std::string>(heading, heading + long(expected.size())), expected);
    EXPECT_NE(std::find(start_log.begin(), start_log.end(), "Using OpenGL Shading Language version 4.40."), start_log.end());
    bool version_line = false;
    // A match found at position 0 makes this a prefix test. The minor version is left open because
    // it depends on the installed Mesa.
    for (const std::string& line : start_log) version_line |= line.rfind("Using OpenGL renderer version 4.", 0) == 0;
    EXPECT_TRUE(version_line);
}

TEST_F(MesaRendererTest, ClearColourReadsBack) {
    renderer->SetRenderTargets(nullptr);
    renderer->ClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    Pixel p = Read(10, 10);
    // A byte cannot hold 0.5 exactly: 0.5 * 255 = 127.5 may become 127 or 128, hence the tolerance
    // of 1.
    ExpectPixel(p, Pixel{255, 128, 64, 255}, 1, "clear");
    EXPECT_EQ(p.a, 255);
}

TEST_F(MesaRendererTest, DisplayModesOfTheTestScreen) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // The whole text is one "width x height" entry, so this also expects the test display to offer
    // a single mode. For the same reason 800 x 600 must be refused below.
    EXPECT_EQ(std::string(renderer->GetDisplayModesText()), std::to_string(width) + "x" + std::to_string(height));
    EXPECT_TRUE(renderer->IsDisplayModeSupported(width, height));
    EXPECT_FALSE(renderer->IsDisplayModeSupported(800, 600));
}

TEST_F(MesaRendererTest, LoadedBitmapSamplesOneToOne) {
    auto shader = MakeShader();
    ASSERT_TRUE(shader);
    TestBitmap image(64, 64, 1, BX_TEXTURE_TYPE_2D, true);
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    ASSERT_TRUE(renderer->LoadBitmap(&image.record));
    renderer->SetRenderTargets(nullptr);
    renderer->SetViewport(0, 0, kSize, kSize, 0, 1);
    renderer->ClearColor(0, 0, 0, 1);
    renderer->SetBlendMode(BX_BLEND_MODE_NONE);
    renderer->SetShader(&shader->record);
    SetMode(*shader, 0);
    renderer->SetTexture(0, image.record.hardware.texture);
    // Point sampling takes one texel per pixel; with linear filtering a small coordinate error
    // would blend neighbours and spoil the exact comparison.
    renderer->SetTextureFilter(0, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT);
    // The 64 x 64 pixels of the screen's top-left corner.
    const float right = -1.0f + 2.0f * 64 / kSize, bottom = 1.0f - 2.0f * 64 / kSize;
    // The image's texture coordinates come from the hardware record rather than being taken as 0
    // to 1, because a texture can be larger than its image.
    const BitmapHardwareData& hw = image.record.hardware;
    DrawQuad(-1, bottom, right, 1, Pixel{255, 255, 255, 255}, hw.left, hw.top, hw.right, hw.bottom);
    int wrong = 0;
    std::vector<uint8_t> rows(64 * 64 * 4);
    // y = 192 is the start of the top 64 rows, as GL counts from the bottom. A row is 256 bytes, a
    // multiple of GL's default pack alignment of 4, so the rows follow each other without gaps.
    read_pixels(0, kSize - 64, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)  // read back bottom-up
                wrong += rows[size_t(((63 - y) * 64 + x) * 4 + c)] != image.pixels[size_t((y * 64 + x) * 4 + c)];
    // Counting the differences gives one failure with a total instead of up to 64 * 64 * 3 = 12288
    // separate messages.
    EXPECT_EQ(wrong, 0);
    renderer->FreeBitmap(&image.record.hardware);
    renderer->FreeShader(&shader->record);
}

TEST_F(MesaRendererTest, RenderTargetsAreAddressedUpsideDown) {
    auto shader = MakeShader();
    ASSERT_TRUE(shader);
    renderer->SetShader(&shader->record);
    renderer->SetBlendMode(BX_BLEND_MODE_NONE);
    for (int mips : {1, 0}) {
        TestBitmap target(96, 64, mips);  // 96 x 64 stays, or becomes 128 x 64 with mipmaps
        ASSERT_TRUE(renderer->CreateBitmap(&target.record));
        RenderTargetSet set = {};
        set.color[0] = &target.record;
        renderer->SetRenderTargets(&set);
        renderer->SetViewport(0, 0, 96, 64, 0, 1);
        renderer->ClearColor(0, 0, 1, 1);
        SetMode(*shader, 2);
        // Red above green in the target's own picture.
        DrawQuad(-1, 0, 1, 1, Pixel{255, 0, 0, 255});
        DrawQuad(-1, -1, 1, 0, Pixel{0, 255, 0, 255});
        // The target must be unbound before it is sampled, because reading a texture while
        // rendering into it is undefined in GL. The viewport then has to grow back from 96 x 64 to
        // the window.
        renderer->SetRenderTargets(nullptr);
        renderer->SetViewport(0, 0, kSize, kSize, 0, 1);
        renderer->ClearColor(0, 0, 0, 1);
        SetMode(*shader, 0);
        renderer->SetTexture(0, target.record.hardware.texture);
        renderer->SetTextureFilter(0, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT);
        const BitmapHardwareData& hw = target.record.hardware;
        // GL puts the bottom row of a rendered picture at v = 0, so its top edge is at v = 1.
        // Passing hw.top for the upper corners turns the picture upright again.
        EXPECT_FLOAT_EQ(hw.top, 1.0f);
        DrawQuad(-1, -1, 1, 1, Pixel{255, 255, 255, 255}, hw.left, hw.top, hw.right, hw.bottom);
        // y = 236 is near the top of the window and y = 20 near the bottom. If the target were
        // addressed like a loaded bitmap, the two colours would change places.
        ExpectPixel(Read(kSize / 2, kSize - 20), Pixel{255, 0, 0, 255}, 2, "top, mips " + std::to_string(mips));
        ExpectPixel(Read(kSize / 2, 20), Pixel{0, 255, 0, 255}, 2, "bottom, mips " + std::to_string(mips));
        renderer->FreeBitmap(&target.record.hardware);
    }
    renderer->FreeShader(&shader->record);
}

TEST_F(MesaRendererTest, BlendModesFollowTheirEquations) {
    auto shader = MakeShader();
    ASSERT_TRUE(shader);
    renderer->SetShader(&shader->record);
    SetMode(*shader, 2);
    const float dst[4] = {0.4f, 0.6f, 0.2f, 1.0f};
    const float src[4] = {0.8f, 0.2f, 0.5f, 0.5f};
    // Works out the blend result on the CPU. For mode 1 the red channel is 0.8 * 0.5 + 0.4 * 0.5 =
    // 0.6, which becomes 153.
    auto expected = [&](int mode) {
        float out[3];
        for (int c = 0; c < 3; ++c) {
            float s = src[c], d = dst[c], a = src[3], v = 0;
            switch (mode) {
                case 1: v = s * a + d * (1 - a); break;
                case 2: v = s * a + d; break;
                case 3: v = s; break;
                case 4: v = d - s * a; break;
                case 5: v = s * d; break;
                case 6: v = s * d + d * s; break;
                case 7: v = s * d + d; break;
            }
            // The framebuffer stores values from 0 to 1. Mode 4 needs the lower limit: its blue is
            // 0.2 - 0.5 * 0.5 = -0.05, which reads back as 0.
            out[c] = std::fmin(1.0f, std::fmax(0.0f, v));
        }
        return Pixel{int(std::lround(out[0] * 255)), int(std::lround(out[1] * 255)), int(std::lround(out[2] * 255)), 0};
    };
    for (int mode = 1; mode <= 7; ++mode) {
        renderer->SetRenderTargets(nullptr);
        // Blending reads what is already there, so the destination is laid down afresh for each
        // mode.
        renderer->ClearColor(dst[0], dst[1], dst[2], dst[3]);
        renderer->SetBlendMode(mode);
        DrawQuad(-1, -1, 1, 1, Pixel{int(src[0] * 255 + 0.5f), int(src[1] * 255 + 0.5f), int(src[2] * 255 + 0.5f),
                                     int(src[3] * 255 + 0.5f)});
        // Source and destination are rounded to bytes before they are blended, for example alpha
        // 0.5 becomes 128 / 255 = 0.502, so the result may differ slightly from the exact
        // equation.
        ExpectPixel(Read(100, 100), expected(mode), 2, "blend mode " + std::to_string(mode));
    }
    renderer->SetBlendMode(BX_BLEND_MODE_NONE);
    renderer->FreeShader(&shader->record);
}

TEST_F(MesaRendererTest, ScissorDepthAndCulling) {
    auto shader = MakeShader();
    ASSERT_TRUE(shader);
    renderer->SetShader(&shader->record);
    SetMode(*shader, 2);
    renderer->SetRenderTargets(nullptr);
    renderer->SetBlendMode(BX_BLEND_MODE_NONE);
    renderer->ClearColor(0, 0, 0, 1);
    // Top-left origin: (10, 20, 100, 50) covers rows 20..69 from the top.
    renderer->SetScissorRectangle(10, 20, 100, 50);
    DrawQuad(-1, -1, 1, 1, Pixel{255, 255, 255, 255});
    // Must come before the next clear, since GL limits clears to the scissor rectangle as well.
    renderer->DisableScissorRectangle();
    // The probes are rows 25 and 75 from the top. Were the rectangle measured from the bottom, it
    // would cover GL rows 20 to 69 and miss y = 230, so the first check would fail.
    ExpectPixel(Read(15, kSize - 1 - 25), Pixel{255, 255, 255, 255}, 0, "inside the scissor");
    ExpectPixel(Read(15, kSize - 1 - 75), Pixel{0, 0, 0, 255}, 0, "below the scissor");
    ExpectPixel(Read(5, kSize - 1 - 25), Pixel{0, 0, 0, 255}, 0, "left of the scissor");

    // Depth: a far quad drawn after a near one stays hidden with LESS, shows with ALWAYS.
    renderer->ClearColor(0, 0, 0, 1);
    // 1.0 is the farthest depth, so the first quad passes the LESS test everywhere.
    renderer->ClearDepth(1.0f);
    renderer->SetDepthTest(true);
    renderer->SetDepthWrite(true);
    renderer->SetDepthFunction(BX_DEPTH_FUNCTION_LESS);
    DrawQuad(-1, -1, 1, 1, Pixel{255, 0, 0, 255});  // z 0
    float* transform = shader->Value(SHADER_CONSTANTS_VERTEX, 0);
    transform[14] = 0.5f;  // every vertex moves to z 0.5, further away
    MarkChanged(*shader);
    DrawQuad(-1, -1, 1, 1, Pixel{0, 255, 0, 255});
    ExpectPixel(Read(50, 50), Pixel{255, 0, 0, 255}, 0, "hidden behind the near quad");
    renderer->SetDepthFunction(BX_DEPTH_FUNCTION_ALWAYS);
    DrawQuad(-1, -1, 1, 1, Pixel{0, 255, 0, 255});
    ExpectPixel(Read(50, 50), Pixel{0, 255, 0, 255}, 0, "depth function always");
    // The culling cases below redraw the same area at one depth, so the depth test must be off and
    // the z offset gone, or an earlier quad could hide a later one.
    renderer->SetDepthTest(false);
    transform[14] = 0.0f;
    MarkChanged(*shader);

    // Culling: front faces are clockwise on screen.
    struct Case {
        // Both windings are tried against back culling; front culling and no culling each get the
        // winding that would give the opposite result under back culling.
        int mode;
        bool clockwise;
        bool drawn;
    } cases[] = {{BX_CULL_MODE_BACK, true, true}, {BX_CULL_MODE_BACK, false, false},
                 {BX_CULL_MODE_FRONT, true, false}, {BX_CULL_MODE_NONE, false, true}};
    for (const Case& c : cases) {
        renderer->ClearColor(0, 0, 0, 1);
        renderer->SetCullMode(c.mode);
        DrawQuad(-1, -1, 1, 1, Pixel{255, 255, 0, 255}, 0, 0, 1, 1, 0, c.clockwise);
        ExpectPixel(Read(60, 60), c.drawn ? Pixel{255, 255, 0, 255} : Pixel{0, 0, 0, 255}, 0,
                    "cull mode " + std::to_string(c.mode) + (c.clockwise ? " clockwise" : " counter-clockwise"));
    }
    renderer->SetCullMode(BX_CULL_MODE_NONE);
    renderer->FreeShader(&shader->record);
}

TEST_F(MesaRendererTest, TextureUnitsAddressModesAndInstances) {
    auto shader = MakeShader();
    ASSERT_TRUE(shader);
    TestBitmap first(4, 4, 1, BX_TEXTURE_TYPE_2D, true), second(4, 4, 1, BX_TEXTURE_TYPE_2D, true);
    for (size_t i = 0; i < 64; i += 4) {
        const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
        std::memcpy(&first.pixels[i], a, 4);
        std::memcpy(&second.pixels[i], b, 4);
    }
    // The left column of the first bitmap is green: wrapping shows it right of the right edge.
    for (int y = 0; y < 4; ++y) first.pixels[size_t(y * 16 + 1)] = 255, first.pixels[size_t(y * 16)] = 0;
    ASSERT_TRUE(renderer->LoadBitmap(&first.record));
    ASSERT_TRUE(renderer->LoadBitmap(&second.record));
    renderer->SetShader(&shader->record);
    renderer->SetRenderTargets(nullptr);
    renderer->SetBlendMode(BX_BLEND_MODE_NONE);
    renderer->SetTexture(0, first.record.hardware.texture);
    renderer->SetTexture(1, second.record.hardware.texture);
    renderer->SetTextureFilter(0, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT);
    renderer->SetTextureFilter(1, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT);
    // Texture input i samples unit i.
    SetMode(*shader, 1);
    renderer->ClearColor(0, 0, 0, 1);
    // Blue can come just from the second bitmap. If both inputs read unit 0, the centre would show
    // a colour of the first one.
    DrawQuad(-1, -1, 1, 1, Pixel{255, 255, 255, 255});
    ExpectPixel(Read(128, 128), Pixel{0, 0, 255, 255}, 0, "second input from unit 1");
    // u from 0 to 2: clamped, the right half repeats the last column; wrapped, it starts again.
    SetMode(*shader, 0);
    for (int address : {BX_TEXTURE_ADDRESS_CLAMP, BX_TEXTURE_ADDRESS_WRAP}) {
        renderer->SetTextureAddressMode(0, address, address, address);
        DrawQuad(-1, -1, 1, 1, Pixel{255, 255, 255, 255}, 0, 0, 2, 1);
        // Pixel 133 has u = 133.5 / 128 = 1.04. Wrapped, that is 0.04, in the green first column;
        // clamped, it stays in the red last column.
        ExpectPixel(Read(kSize / 2 + 5, 128), address == BX_TEXTURE_ADDRESS_WRAP ? Pixel{0, 255, 0, 255} : Pixel{255, 0, 0, 255},
                    0, "address mode " + std::to_string(address));
    }
    // Three instances, each moved right by the second offset constant.
    SetMode(*shader, 2);
    float* offset = shader->Value(SHADER_CONSTANTS_VERTEX, 1);
    // Offset holds two float4 values, so element 4 is the x of the second. A step of 0.5 in clip
    // space is 64 pixels per instance.
    offset[4] = 0.5f;
    MarkChanged(*shader);
    renderer->ClearColor(0, 0, 0, 1);
    const float width = 2.0f * 16 / kSize;
    DrawQuad(-1, -1, -1 + width, 1, Pixel{255, 255, 255, 255}, 0, 0, 1, 1, 3);
    // The bars are 16 pixels wide and start at x = 0, 64 and 128, so the probes at 8, 72 and 136
    // hit their middles. The fourth, at 200, must stay black, which shows that no more than three
    // were drawn.
    for (int instance = 0; instance < 4; ++instance) {
        int x = 8 + instance * kSize / 4;
        ExpectPixel(Read(x, 128), instance < 3 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255}, 0,
                    "instance " + std::to_string(instance));
    }
    renderer->FreeBitmap(&first.record.hardware);
    renderer->FreeBitmap(&second.record.hardware);
    renderer->FreeShader(&shader->record);
}

// Runs last in this suite: it re-initialises on older version paths.
TEST_F(MesaRendererTest, ZVersionPathsOfTheOneDriver) {
    // What is expected under each reported version. 2.1 and 3.0 share the shader line and target
    // and differ in float textures, while 3.3 moves to the modern shaders.
    struct Case {
        const char* version;
        const char* line;
        int target;
        bool float_formats;
    } cases[] = {{"2.1", "#version 120", 4, false}, {"3.0", "#version 120", 4, true}, {"3.3", "#version 330", 8, true}};
    for (const Case& c : cases) {
        // The version is taken up during initialisation, so the running renderer has to be gone
        // before the override changes and Start runs.
        renderer->Shutdown();
        BRAXO_RendImp_Unload();
        fake_opengl_version = c.version;
        Start();
        ASSERT_TRUE(start_ok) << c.version;
        EXPECT_STREQ(renderer->shader_version_line, c.line) << c.version;
        EXPECT_EQ(renderer->GetShaderTargets(), c.target) << c.version;
        BitmapCreateParameters half = {};
        half.format = BX_TEXTURE_FORMAT_RGBA16_FLOAT;
        EXPECT_EQ(renderer->IsTextureFormatSupported(&half), c.float_formats) << c.version;
        // The renderer is ready by now, so this does not start it again; it renews the
        // glReadPixels pointer for the restarted context.
        SetUp();
        auto shader = MakeShader();
        ASSERT_TRUE(shader) << c.version;
        renderer->SetShader(&shader->record);
        SetMode(*shader, 2);
        renderer->SetRenderTargets(nullptr);
        renderer->SetBlendMode(BX_BLEND_MODE_NONE);
        renderer->ClearColor(0, 0, 0, 1);
        DrawQuad(-1, -1, 1, 1, Pixel{255, 0, 0, 255});
        // Pure red shows up a wrong byte order on the older paths: with red and blue exchanged the
        // quad would read back as blue.
        ExpectPixel(Read(30, 30), Pixel{255, 0, 0, 255}, 0, c.version);  // colours arrive as R, G, B
        renderer->FreeShader(&shader->record);
    }
    fake_opengl_version = nullptr;
    // A new renderer starts without the override again, on the same context object.
    ContextImplementation* context = renderer->context;
    renderer->Shutdown();
    BRAXO_RendImp_Unload();
    Start();
    EXPECT_EQ(renderer->context, context);
    EXPECT_STREQ(renderer->shader_version_line, "#version 440");
}

}  // namespace
