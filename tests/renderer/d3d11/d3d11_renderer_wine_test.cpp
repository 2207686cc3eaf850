// The Direct3D 11 renderer on Wine's Direct3D 11 (wined3d over Mesa on the test display): what
// it draws into render targets is read back through CopyRenderTargetToPixels and compared with
// what the built-in default shader gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/batch/builtin_shaders.h"
#include "image/image_loader.h"
#include "renderer/d3d11/d3d11_renderer.h"
#include "renderer/d3d11/d3d11_window_link.h"
#include "shadertool/hlsl_compiler/hlsl_compiler.h"
#include "support/report_recorder.h"
#include "test_window.h"

namespace {

constexpr int kWindowSize = 256;
constexpr int kTargetSize = 64;

// Kept at file level because the window link is given plain functions, which have no fixture
// object to read the handle from.
HWND test_window = nullptr;
HWND TestWindow() { return test_window; }
// Gives the same answer whatever the bool says: a popup at the screen origin with the requested
// size. A popup style without border or caption makes the client area as large as the window, so a
// 256 x 256 request gives a 256 x 256 drawing area.
void Place(int32_t width, int32_t height, bool, BXRendererWindowPlacement* out) {
    *out = BXRendererWindowPlacement{0, 0, width, height, WS_POPUP | WS_VISIBLE, 0};
}

// The channels are ints rather than bytes so that a failed comparison prints numbers; a uint8_t
// sent to a stream comes out as a character.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// Found by EXPECT_EQ through argument lookup, so a wrong pixel is reported as its four channel
// values instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// The built-in default shader's vertex format: position, colour (B, G, R, A), texture coordinate.
struct Vertex {
    float x, y, z;
    uint8_t bgra[4];
    float u, v;
};
// Three floats, four bytes and two floats: 12 + 4 + 8 = 24. The buffers are created by format
// number and filled through this struct, so padding or a new member would shift every vertex after
// the first.
static_assert(sizeof(Vertex) == 24, "vertex format 7");

// The built-in default shader with its compiled code and an identity transform.
struct DefaultShader {
    ShaderRecord record = {};
    ShaderConstant constant = {};
    // The record's constant set points into this array, so a DefaultShader has to stay where it
    // was built: a copy's record would still point at the first object's matrix.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    char name[32] = "internal_default";
    bool created = false;
    RendImpDirect3D11* renderer;

    explicit DefaultShader(RendImpDirect3D11* owner) : renderer(owner) {
        record.name = name;
        record.vertex_format = 7;
        constant.value = matrix;
        constant.count = 1;
        constant.size = 64;
        // One constant of 16 floats, 64 bytes in all. The entry and the set describe the same
        // memory: the entry names the value, the set gives the whole block.
        ShaderConstantSet& set = record.constants[SHADER_CONSTANTS_VERTEX];
        set.values = reinterpret_cast<uint8_t*>(matrix);
        set.values_size = 64;
        set.entries = &constant;
        set.count = 1;
        BXByteBuffer code[SHADER_STAGE_COUNT];
        // If the code cannot be had or the shader cannot be created, created stays false. Tests
        // assert it before they use Program(), whose handle is then not to be relied on.
        if (renderer->GetBuiltInShaderCode(BXI_BuiltInDefaultShaderSources, BXI_BuiltInDefaultShaderBinaries, code))
            created = renderer->CreateShader(&record, nullptr, code);
    }
    // Frees whatever the record holds at the end, which need not be what the constructor made:
    // GeneralConstantsFollowEachStagesOwn frees that shader and creates another in the same
    // record. The renderer must still be alive here.
    ~DefaultShader() { renderer->FreeShader(&record); }
    D3D::Program* Program() const { return static_cast<D3D::Program*>(record.renderer_handle); }
};

// A bitmap record of the renderer's own; pixels (if any) are the image loader's.
struct TestBitmap {
    BitmapRecord record = {};
    char name[32] = "test bitmap";
    RendImpDirect3D11* renderer;

    // Fills in the description and nothing else; the texture appears when a test calls
    // CreateBitmap or LoadBitmap. The default of one mip level gives a texture of the exact size,
    // while 0 asks for a mipmapped one.
    TestBitmap(RendImpDirect3D11* owner, int width, int height, int format, int type = BX_TEXTURE_TYPE_2D,
               int mip_levels = 1)
        : renderer(owner) {
        record.name = name;
        record.width = width;
        record.height = height;
        record.depth = 1;
        record.format = format;
        record.texture_type = type;
        record.mip_levels = int16_t(mip_levels);
    }
    // The texture goes first, then the pixels. A bitmap that was neither loaded nor read back has
    // no pixels, hence the check.
    ~TestBitmap() {
        renderer->FreeBitmap(&record.hardware);
        if (record.pixels) BXI_GetImageLoader()->FreeImagePixels(&record);
    }
    D3D::Texture* Texture() const { return static_cast<D3D::Texture*>(record.hardware.texture); }
    // Rows are tightly packed with four bytes a pixel, counted from the top left. In a target 64
    // wide, At(8, 48) starts at byte (48 * 64 + 8) * 4 = 12320. The pixels must exist and the
    // position must lie inside the bitmap.
    Pixel At(int x, int y) const {
        const uint8_t* p = record.pixels + (size_t(y) * size_t(record.width) + size_t(x)) * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    }
};

class D3D11RendererTest : public testing::Test {
protected:
    // The window and the link to it are in place before the first SetUp starts the renderer. Both
    // last for the whole suite, through the shutdowns and restarts inside single tests.
    static void SetUpTestSuite() {
        test_window = CreateTestWindow(kWindowSize, kWindowSize);
        BXI_SetRendererWindowLink(BXRendererWindowLink{TestWindow, Place});
    }
    // The renderer lets go of the window before the window is destroyed, since the swap chain
    // presents into it. The pointer is cleared after the unload so that nothing can use the
    // interface afterwards.
    static void TearDownTestSuite() {
        if (renderer) renderer->Shutdown();
        BRAXO_RendImp_Unload();
        renderer = nullptr;
        DestroyWindow(test_window);
    }

    // The tests share one running renderer, and a start happens only if there is none or its
    // device is gone. A failed start that left no device is therefore tried again by the next
    // test. The assertion here keeps the test body from running without a renderer and shows what
    // was logged.
    void SetUp() override {
        if (!renderer || !renderer->device) Start();
        ASSERT_TRUE(start_ok) << Joined(start_log);
    }

    static void Start() {
        // Has to exist before Initialize to catch its messages. It ends with this function, so the
        // texts are copied into start_log, where later checks and failure messages find them.
        ReportRecorder reports;
        renderer = static_cast<RendImpDirect3D11*>(BRAXO_RendImp_GetInterface());
        // Begins from empty parameters, so a size, a fullscreen wish or a frame time set by an
        // earlier test does not leak into this start.
        video = BX_VideoParameters{};
        video.width = kWindowSize;
        video.height = kWindowSize;
        video.windowed = 1;
        start_ok = renderer->Initialize(nullptr, nullptr, &video);
        start_log.clear();
        for (const auto& e : reports.Entries()) start_log.push_back(e.text);
    }

    // Start sets the parameters anew, so a restart comes up windowed at 256 x 256 whatever ran
    // before. Tests that need other parameters call Initialize themselves.
    static void Restart() {
        renderer->Shutdown();
        Start();
    }

    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }

    // Looks for the fragment inside each message, so a check can leave out the parts that vary. It
    // sees the messages of the latest Start only, because the log is cleared there.
    static bool Logged(const std::string& fragment) {
        for (const std::string& line : start_log)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }

    // Binds the target and the plain drawing states of the default shader.
    void BeginTarget(TestBitmap& target, DefaultShader& shader) {
        // The slots left null mean no further colour targets and no depth target. The target stays
        // bound after this call; tests bind the back buffer again with an empty set.
        RenderTargetSet set = {};
        set.color[0] = &target.record;
        renderer->SetRenderTargets(&set);
        renderer->SetViewport(0, 0, target.record.width, target.record.height, 0.0f, 1.0f);
        renderer->SetCullMode(BX_CULL_MODE_NONE);
        renderer->SetBlendMode(BX_BLEND_MODE_NONE);
        // Value 1 is point filtering, and in the next call clamping, as FixedStatesAreSelected
        // reads back from the context. Point sampling keeps neighbouring texels from mixing, which
        // lets the tests compare pixels exactly.
        renderer->SetTextureFilter(0, 1, 1, 1);
        renderer->SetTextureAddressMode(0, 1, 1, 1);
        renderer->SetShader(&shader.record);
    }

    // A quad from (left, top) to (right, bottom) in clip space with one colour, texture
    // coordinates 0..1.
    static void FillQuad(Vertex* v, float left, float top, float right, float bottom, const uint8_t bgra[4]) {
        // The order is top left, top right, bottom left, bottom right, and QuadIndices relies on
        // it. Clip space y points up while v points down, so the top edge has v = 0. The depth 0.5
        // lies in the middle of the 0..1 range and is not clipped.
        const float corners[4][4] = {{left, top, 0, 0}, {right, top, 1, 0}, {left, bottom, 0, 1}, {right, bottom, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i] = Vertex{corners[i][0], corners[i][1], 0.5f, {bgra[0], bgra[1], bgra[2], bgra[3]}, corners[i][2],
                          corners[i][3]};
        }
    }

    // A vertex buffer (with a CPU copy) holding one quad as FillQuad makes it; null on failure.
    HeapVertexBuffer* QuadVertices(float left, float top, float right, float bottom, const uint8_t bgra[4]) {
        // The result is null when the buffer could not be created. The CPU copy usage permits the
        // lock here and lets a test lock the buffer again later to rewrite it.
        HeapVertexBuffer* vertices = renderer->CreateVertexBuffer(7, 4, BXD3D_USAGE_CPU_COPY);
        Vertex* v = vertices ? static_cast<Vertex*>(renderer->LockVertexBuffer(vertices)) : nullptr;
        if (v) FillQuad(v, left, top, right, bottom, bgra);
        if (vertices) renderer->UnlockVertexBuffer(vertices);
        return vertices;
    }

    HeapIndexBuffer* QuadIndices() {
        HeapIndexBuffer* indices = renderer->CreateIndexBuffer(6, 4);
        if (!indices) return nullptr;
        uint16_t* i = static_cast<uint16_t*>(renderer->LockIndexBuffer(indices));
        // Two triangles sharing the diagonal from corner 1 to corner 2. With FillQuad's order both
        // run clockwise on the screen, which is the front side under the rasterizer state checked
        // in FixedStatesAreSelected.
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        if (i) std::memcpy(i, quad, sizeof(quad));
        renderer->UnlockIndexBuffer(indices);
        return indices;
    }

    // A 2 x 2 texture: red, green / blue, white.
    void LoadCheckerTexture(TestBitmap& texture) {
        texture.record.pixel_width = 2;
        texture.record.pixel_height = 2;
        BXI_GetImageLoader()->AllocateImagePixels(&texture.record, 2, 2);
        // Row by row from the top, in R, G, B, A order, unlike the vertex colours. The first eight
        // bytes are the red and green texels of the top row, the last eight the blue and white
        // ones below.
        const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        std::memcpy(texture.record.pixels, rgba, sizeof(rgba));
        // A fatal assertion in a helper leaves the helper, not the test that called it; the
        // failure is still recorded for that test.
        ASSERT_TRUE(renderer->LoadBitmap(&texture.record));
    }

    void LoadWhiteTexture(TestBitmap& texture) {
        BXI_GetImageLoader()->AllocateImagePixels(&texture.record, 2, 2);
        // 2 * 2 texels of four bytes are 16 bytes. Opaque white leaves the vertex colour as it is,
        // so the pixel read back shows the vertex colour alone.
        std::memset(texture.record.pixels, 255, 16);
        ASSERT_TRUE(renderer->LoadBitmap(&texture.record));
    }

    // Static because GoogleTest builds a new fixture object for each test, while the device and
    // its start log have to carry over from one to the next.
    static RendImpDirect3D11* renderer;
    static BX_VideoParameters video;
    static bool start_ok;
    static std::vector<std::string> start_log;
};

RendImpDirect3D11* D3D11RendererTest::renderer = nullptr;
BX_VideoParameters D3D11RendererTest::video = {};
bool D3D11RendererTest::start_ok = false;
std::vector<std::string> D3D11RendererTest::start_log;

const uint8_t kWhite[4] = {255, 255, 255, 255};
// Blue 0, green 0, red 255, alpha 255. Read as R, G, B, A the same bytes would be blue, so a
// missing or doubled swap shows up as the wrong colour.
const uint8_t kRedBGRA[4] = {0, 0, 255, 255};
const Pixel kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlue = {0, 0, 255, 255}, kWhitePixel = {255, 255, 255, 255};

TEST_F(D3D11RendererTest, StartsWithAHardwareDeviceAndTheBackBufferOfTheWindow) {
    EXPECT_TRUE(Logged("D3D11 renderer created a hardware device of feature level 11_0") ||
                Logged("D3D11 renderer created a hardware device of feature level 11_1"))
        << Joined(start_log);
    EXPECT_TRUE(Logged("D3D11 renderer created color render target view with dimensions 256 x 256")) << Joined(start_log);
    EXPECT_STREQ(renderer->GetName(), "Direct3D11");
    EXPECT_EQ(renderer->GetMaximumTextureSize(), 16384);
    EXPECT_EQ(renderer->GetShaderProfile(), 1);
    EXPECT_EQ(renderer->GetShaderTargets(), 32);
    EXPECT_TRUE(renderer->UsesCompiledShaders());
    EXPECT_TRUE(renderer->SupportsNonPowerOfTwoTextures());
    EXPECT_EQ(renderer->GetFeatureFlags(), 3);
    EXPECT_TRUE(renderer->flip_model);
    // A start leaves the back buffer and its depth buffer bound. The null check comes first
    // because two null pointers would also compare equal.
    EXPECT_NE(renderer->bound_color_views[0], nullptr);
    EXPECT_EQ(renderer->bound_color_views[0], renderer->back_buffer_view);
    EXPECT_EQ(renderer->bound_depth_view, renderer->depth_buffer_view);
    // A frame on the back buffer.
    renderer->BeginFrame(0);
    renderer->ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    renderer->ClearDepth(1.0f);
    // Created just before Present, so it counts the messages of this call and none from the start.
    ReportRecorder reports;
    renderer->Present();
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "failed to present"), 0);
}

TEST_F(D3D11RendererTest, DrawsATexturedQuadWithTheBuiltInShader) {
    DefaultShader shader(renderer);
    ASSERT_TRUE(shader.created);
    // A 64-byte vertex block gets an 80-byte constant buffer; no pixel block, no buffer.
    D3D11_BUFFER_DESC constants = {};
    shader.Program()->vertex_constants->GetDesc(&constants);
    EXPECT_EQ(constants.ByteWidth, 80u);
    EXPECT_EQ(shader.Program()->pixel_constants, nullptr);

    TestBitmap target(renderer, kTargetSize, kTargetSize, BX_TEXTURE_FORMAT_RGBA8);
    ASSERT_TRUE(renderer->CreateBitmap(&target.record));
    TestBitmap texture(renderer, 2, 2, BX_TEXTURE_FORMAT_RGBA8);
    LoadCheckerTexture(texture);
    BeginTarget(target, shader);
    renderer->ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    renderer->SetTexture(0, texture.record.hardware.texture);

    // Covers clip x from -1 to 0, that is pixels 0 to 31 at full height. Each texel of the 2 x 2
    // texture thus fills 16 x 32 pixels: pixel (24, 8) has u = 24.5 / 32 = 0.77 and v = 8.5 / 64 =
    // 0.13, the green texel. The right half keeps the clear colour.
    HeapVertexBuffer* vertices = QuadVertices(-1, 1, 0, -1, kWhite);
    HeapIndexBuffer* indices = QuadIndices();
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    // The draw is what brings the constants to the buffer and sets this flag; the test itself
    // uploads nothing.
    EXPECT_NE(shader.record.flags & SHADER_FLAG_CONSTANTS_IN_STEP, 0);

    ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target.record));
    ASSERT_NE(target.record.pixels, nullptr);
    EXPECT_EQ(target.At(8, 8), kRed);
    EXPECT_EQ(target.At(24, 8), kGreen);
    EXPECT_EQ(target.At(8, 48), kBlue);
    EXPECT_EQ(target.At(24, 48), kWhitePixel);
    EXPECT_EQ(target.At(48, 8), kBlue);  // the clear colour
    EXPECT_EQ(target.At(63, 63), kBlue);

    // Without colour writes the target keeps what it has.
    renderer->SetColorWrite(false);
    // The quad now covers the whole target with red vertices. Pixel (48, 8) lay outside the first
    // quad, so a draw that got through would replace its clear colour.
    FillQuad(static_cast<Vertex*>(renderer->LockVertexBuffer(vertices)), -1, 1, 1, -1, kRedBGRA);
    renderer->UnlockVertexBuffer(vertices);
    renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    // Switched on again at once, because the renderer and its states are shared with the tests
    // that follow.
    renderer->SetColorWrite(true);
    ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target.record));
    EXPECT_EQ(target.At(8, 8), kRed);
    EXPECT_EQ(target.At(48, 8), kBlue);

    renderer->FreeVertexBuffer(vertices);
    renderer->FreeIndexBuffer(indices);
    // A set without any target stands for the back buffer. It is bound before the target goes out
    // of scope, so the test does not end with its own texture bound.
    const RenderTargetSet back_buffer = {};
    renderer->SetRenderTargets(&back_buffer);
}

// A shader's general constants follow each stage's own in that stage's constant buffer, as the
// HLSL11 translator declares them: the pixel stage below reads its own tint and the general
// time, and both must arrive.
TEST_F(D3D11RendererTest, GeneralConstantsFollowEachStagesOwn) {
    // Takes neither the vertex colour nor a texture, so the result depends on the two constants
    // alone. The block declares the stage's own tint first and the general time after it; the
    // order in the buffer must match.
    static const char kPixel[] =
        "cbuffer Constants\n{\n\tfloat4 _const_tint;\n\tfloat4 _const_time;\n};\n"
        "struct PixelInput\n{\n\tfloat4 position : SV_POSITION;\n\tfloat4 color : COLOR0;\n\tfloat2 uv : TEXCOORD0;\n};\n"
        "float4 main(PixelInput input) : SV_TARGET0\n{\n\treturn _const_tint * _const_time;\n}\n";
    ShaderTool::MessageLog log;
    ShaderTool::HLSLCompiler compiler(&log);
    ASSERT_TRUE(compiler.Initialize(ShaderTool::HLSL11_DEFAULT)) << log.text.text;
    BXByteBuffer pixel;
    ASSERT_TRUE(compiler.Compile(ShaderTool::HLSL11, ShaderTool::HLSL11_DEFAULT, ShaderTool::SHADER_KIND_PIXEL,
                                 BXString(kPixel), pixel))
        << (log.text.text ? log.text.text : "");

    DefaultShader shader(renderer);  // its record: the default vertex code and an identity transform
    ASSERT_TRUE(shader.created);
    // The record is used a second time below, so the shader from the constructor is released
    // before CreateShader fills the handle again. The second one is left to the destructor.
    renderer->FreeShader(&shader.record);
    float tint[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    // The product of tint and time is (1, 0, 1, 1) * (1, 1, 0, 1) = (1, 0, 0, 1), red. With one of
    // them replaced by ones the result would be magenta or yellow, so red proves that both
    // arrived.
    float time[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    ShaderConstant tint_entry = {}, time_entry = {};
    tint_entry.value = tint;
    time_entry.value = time;
    ShaderConstantSet& pixel_set = shader.record.constants[SHADER_CONSTANTS_PIXEL];
    // One float4 makes 16 bytes and one entry. The set points at local arrays, which is why it is
    // emptied at the end of the test.
    pixel_set = ShaderConstantSet{reinterpret_cast<uint8_t*>(tint), &tint_entry, 16, 1};
    ShaderConstantSet& general_set = shader.record.constants[SHADER_CONSTANTS_GENERAL];
    general_set = ShaderConstantSet{reinterpret_cast<uint8_t*>(time), &time_entry, 16, 1};
    BXByteBuffer code[SHADER_STAGE_COUNT];
    ASSERT_TRUE(renderer->GetBuiltInShaderCode(BXI_BuiltInDefaultShaderSources, BXI_BuiltInDefaultShaderBinaries, code));
    // The built-in pixel code is emptied first so that the stage holds just the newly compiled
    // bytes. The vertex stage keeps the built-in code.
    code[SHADER_STAGE_PIXEL].length = 0;
    code[SHADER_STAGE_PIXEL].WriteBytes(pixel.data, pixel.length);
    ASSERT_TRUE(renderer->CreateShader(&shader.record, nullptr, code));
    // Each stage's buffer has room for its block and the general one.
    D3D11_BUFFER_DESC description = {};
    shader.Program()->vertex_constants->GetDesc(&description);
    // The vertex block of 64 bytes had an 80-byte buffer without general constants; 16 general
    // bytes make it 96. In the same way the pixel stage gets 16 of its own, 16 general and 16
    // more: 48.
    EXPECT_EQ(description.ByteWidth, 96u);
    shader.Program()->pixel_constants->GetDesc(&description);
    EXPECT_EQ(description.ByteWidth, 48u);

    TestBitmap target(renderer, kTargetSize, kTargetSize, BX_TEXTURE_FORMAT_RGBA8);
    ASSERT_TRUE(renderer->CreateBitmap(&target.record));
    BeginTarget(target, shader);
    renderer->ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    HeapVertexBuffer* vertices = QuadVertices(-1, 1, 1, -1, kWhite);
    HeapIndexBuffer* indices = QuadIndices();
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target.record));
    EXPECT_EQ(target.At(32, 32), kRed);

    // A changed general value reaches the next draw.
    time[0] = 0.0f;
    // Written straight into the memory the set points at, with no call to announce it. Time is now
    // (0, 1, 1, 1), and times the tint (1, 0, 1, 1) that gives (0, 0, 1, 1), blue.
    time[2] = 1.0f;
    renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target.record));
    EXPECT_EQ(target.At(32, 32), kBlue);

    renderer->FreeVertexBuffer(vertices);
    renderer->FreeIndexBuffer(indices);
    const RenderTargetSet back_buffer = {};
    renderer->SetRenderTargets(&back_buffer);
    // The arrays and entries were declared after the shader and so end before it. Emptying the
    // sets keeps the shader's destructor from handing the renderer a record that points at them.
    pixel_set = ShaderConstantSet{};
    general_set = ShaderConstantSet{};
}

// Vertex colours reach a device without B, G, R, A vertex input through a swapped upload; the
// program's own copy keeps what it wrote, so a partial rewrite keeps the colours right.
TEST_F(D3D11RendererTest, VertexColoursWithoutBgraInput) {
    const uint32_t flags = renderer->device_flags;
    // Cleared before the shader is created, because its input layout is made then and has to agree
    // with the byte order the vertex buffers upload.
    renderer->device_flags &= ~uint32_t(BXD3D_DEVICE_BGRA_VERTEX_COLORS);
    {
        DefaultShader shader(renderer);  // its input layout reads R, G, B, A bytes
        ASSERT_TRUE(shader.created);
        TestBitmap target(renderer, kTargetSize, kTargetSize, BX_TEXTURE_FORMAT_RGBA8);
        ASSERT_TRUE(renderer->CreateBitmap(&target.record));
        TestBitmap texture(renderer, 2, 2, BX_TEXTURE_FORMAT_RGBA8);
        LoadWhiteTexture(texture);
        BeginTarget(target, shader);
        renderer->SetTexture(0, texture.record.hardware.texture);
        HeapIndexBuffer* indices = QuadIndices();
        ASSERT_NE(indices, nullptr);

        // A buffer with a CPU copy, one that is dynamic, and one that is both: the colours have to
        // be swapped on the way to the device for each of these usages.
        for (int usage : {int(BXD3D_USAGE_CPU_COPY), int(BXD3D_USAGE_DYNAMIC), BXD3D_USAGE_DYNAMIC | BXD3D_USAGE_CPU_COPY}) {
            SCOPED_TRACE(usage);
            renderer->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            HeapVertexBuffer* vertices = renderer->CreateVertexBuffer(7, 4, usage);
            ASSERT_NE(vertices, nullptr);
            Vertex* v = static_cast<Vertex*>(renderer->LockVertexBuffer(vertices));
            ASSERT_NE(v, nullptr);
            FillQuad(v, -1, 1, 1, -1, kRedBGRA);
            renderer->UnlockVertexBuffer(vertices);
            EXPECT_FALSE(vertices->locked);
            renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
            ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target.record));
            EXPECT_EQ(target.At(32, 32), kRed);

            // A second lock is expected to show the earlier vertices only if there is a CPU copy,
            // so a partial rewrite is tried for those usages alone.
            if (usage & BXD3D_USAGE_CPU_COPY) {
                // Second round: only the positions are rewritten (the quad's right half).
                v = static_cast<Vertex*>(renderer->LockVertexBuffer(vertices));
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(std::memcmp(v[0].bgra, kRedBGRA, 4), 0) << "the copy holds what the program wrote";
                // In FillQuad's corner order the left corners move to x = 0 and the right ones
                // stay at 1, so the quad covers pixels 32 to 63. The colours are uploaded again
                // from the copy; had the swap been done in the copy itself, this second upload
                // would turn red into blue.
                const float xs[4] = {0, 1, 0, 1};
                for (int i = 0; i < 4; ++i) v[i].x = xs[i];
                renderer->UnlockVertexBuffer(vertices);
                renderer->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
                ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target.record));
                EXPECT_EQ(target.At(48, 32), kRed);
                EXPECT_EQ(target.At(16, 32), (Pixel{0, 0, 0, 255}));
            }
            renderer->FreeVertexBuffer(vertices);
        }
        renderer->FreeIndexBuffer(indices);
        const RenderTargetSet back_buffer = {};
        renderer->SetRenderTargets(&back_buffer);
    }
    // Put back once the block above has freed the shader and buffers made without the flag, so
    // nothing built for the other byte order meets the restored setting.
    renderer->device_flags = flags;
}

TEST_F(D3D11RendererTest, BuffersWithoutLockUsageRefuseTheLock) {
    // Usage 0 asks for neither a CPU copy nor a dynamic buffer, so there is nothing a lock could
    // hand out. Creation itself still succeeds.
    HeapVertexBuffer* vertices = renderer->CreateVertexBuffer(7, 4, 0);
    HeapIndexBuffer* indices = renderer->CreateIndexBuffer(6, 0);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    ReportRecorder reports;
    EXPECT_EQ(renderer->LockVertexBuffer(vertices), nullptr);
    EXPECT_EQ(renderer->LockIndexBuffer(indices), nullptr);
    // A refused lock must not leave the buffer marked as locked, since no unlock follows it.
    EXPECT_FALSE(vertices->locked);
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "D3D11 renderer failed to lock a vertex buffer."), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "D3D11 renderer failed to lock an index buffer."), 1);
    renderer->FreeVertexBuffer(vertices);
    renderer->FreeIndexBuffer(indices);
}

TEST_F(D3D11RendererTest, RenderTargetsAndReadBack) {
    // RGB8 reads back opaque.
    {
        TestBitmap target(renderer, 16, 16, BX_TEXTURE_FORMAT_RGB8);
        ASSERT_TRUE(renderer->CreateBitmap(&target.record));
        RenderTargetSet set = {};
        set.color[0] = &target.record;
        renderer->SetRenderTargets(&set);
        // Cleared with alpha 0 while kGreen has alpha 255: the format stores no alpha, and the
        // read-back has to fill it in as opaque.
        renderer->ClearColor(0.0f, 1.0f, 0.0f, 0.0f);
        ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target.record));
        // Steps of 5 visit 0, 5, 10 and 15 in both directions, 16 pixels including the four
        // corners.
        for (int y = 0; y < 16; y += 5)
            for (int x = 0; x < 16; x += 5) EXPECT_EQ(target.At(x, y), kGreen);
    }
    // Formats of other pixel sizes are refused and keep their pixels.
    {
        // Two bytes a pixel, where the read-back works with four.
        TestBitmap target(renderer, 16, 16, BX_TEXTURE_FORMAT_R16_FLOAT);
        ASSERT_TRUE(renderer->CreateBitmap(&target.record));
        EXPECT_FALSE(renderer->CopyRenderTargetToPixels(&target.record));
        EXPECT_EQ(target.record.pixels, nullptr);
    }
    // A depth target has a depth view and nothing to sample.
    {
        TestBitmap depth(renderer, 32, 32, BX_TEXTURE_FORMAT_D24_FLOAT);
        ASSERT_TRUE(renderer->CreateBitmap(&depth.record));
        EXPECT_NE(depth.Texture()->depth_view, nullptr);
        EXPECT_EQ(depth.Texture()->shader_view, nullptr);
        EXPECT_EQ(depth.Texture()->target_views[0], nullptr);
    }
    // Sizes: exact with one level, powers of two with mipmaps; the area is not flipped.
    {
        TestBitmap exact(renderer, 300, 200, BX_TEXTURE_FORMAT_RGBA8);
        ASSERT_TRUE(renderer->CreateBitmap(&exact.record));
        EXPECT_EQ(exact.record.hardware.texture_width, 300);
        EXPECT_EQ(exact.record.hardware.bottom, 1.0f);
        TestBitmap mipmapped(renderer, 300, 200, BX_TEXTURE_FORMAT_RGBA8, BX_TEXTURE_TYPE_2D, 0);
        ASSERT_TRUE(renderer->CreateBitmap(&mipmapped.record));
        EXPECT_EQ(mipmapped.record.hardware.texture_width, 512);
        EXPECT_EQ(mipmapped.record.hardware.texture_height, 256);
        // The bitmap's share of the enlarged texture: 300 / 512 = 0.5859 across and 200 / 256 =
        // 0.78125 down. With top at 0, the area starts at the first row.
        EXPECT_FLOAT_EQ(mipmapped.record.hardware.right, 300.0f / 512.0f);
        EXPECT_FLOAT_EQ(mipmapped.record.hardware.bottom, 200.0f / 256.0f);
        EXPECT_EQ(mipmapped.record.hardware.top, 0.0f);
        EXPECT_NE(mipmapped.record.flags & BITMAP_FLAG_RENDER_TARGET, 0);
        EXPECT_TRUE(mipmapped.Texture()->has_mipmaps);
    }
    // A cube target has a view per face; binding face 3 binds the fourth.
    {
        TestBitmap cube(renderer, 32, 32, BX_TEXTURE_FORMAT_RGBA8, BX_TEXTURE_TYPE_CUBE);
        ASSERT_TRUE(renderer->CreateBitmap(&cube.record));
        // A set drops repeats, so six entries mean six different views. A single null would count
        // as an entry too, so it is ruled out separately.
        std::set<ID3D11RenderTargetView*> views;
        for (ID3D11RenderTargetView* view : cube.Texture()->target_views) views.insert(view);
        EXPECT_EQ(views.size(), 6u);
        EXPECT_EQ(views.count(nullptr), 0u);
        RenderTargetSet set = {};
        set.color[0] = &cube.record;
        set.cube_side[0] = 3;
        renderer->SetRenderTargets(&set);
        EXPECT_EQ(renderer->bound_color_views[0], cube.Texture()->target_views[3]);
    }
    // Freeing a bound target falls back to the back buffer.
    EXPECT_EQ(renderer->bound_color_views[0], renderer->back_buffer_view);
}

TEST_F(D3D11RendererTest, MipmappedLoadAndFormatQueries) {
    TestBitmap texture(renderer, 64, 64, BX_TEXTURE_FORMAT_RGBA8, BX_TEXTURE_TYPE_2D, 0);
    BXI_GetImageLoader()->AllocateImagePixels(&texture.record, 64, 64);
    std::memset(texture.record.pixels, 200, 64 * 64 * 4);
    ASSERT_TRUE(renderer->LoadBitmap(&texture.record));
    D3D11_TEXTURE2D_DESC description = {};
    texture.Texture()->resource->GetDesc(&description);
    // Three levels, 64, 32 and 16, and not the seven that a full chain down to 1 x 1 would have.
    EXPECT_EQ(description.MipLevels, 3u);
    EXPECT_EQ(description.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_TRUE(texture.Texture()->has_mipmaps);
    // Loading already leaves the smaller levels filled, so no generation is pending for the first
    // draw.
    EXPECT_TRUE(texture.Texture()->mipmaps_up_to_date);

    BitmapCreateParameters parameters = {BX_TEXTURE_FORMAT_RGBA8, BX_TEXTURE_TYPE_2D, 1, 64, 64, 1, 1};
    EXPECT_TRUE(renderer->IsTextureFormatSupported(&parameters));
    parameters.format = BX_TEXTURE_FORMAT_D24_FLOAT;
    EXPECT_TRUE(renderer->IsTextureFormatSupported(&parameters));
    parameters.format = 0;
    EXPECT_FALSE(renderer->IsTextureFormatSupported(&parameters));
}

TEST_F(D3D11RendererTest, FixedStatesAreSelected) {
    ID3D11SamplerState* sampler = nullptr;
    D3D11_SAMPLER_DESC s = {};
    renderer->SetTextureFilter(1, 2, 1, 2);
    renderer->SetTextureAddressMode(1, 2, 1, 3);
    // The getter adds a reference to the sampler it returns, so each one fetched here is released
    // after its description is read.
    renderer->context->PSGetSamplers(1, 1, &sampler);
    ASSERT_NE(sampler, nullptr);
    sampler->GetDesc(&s);
    sampler->Release();
    EXPECT_EQ(s.Filter, D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR);
    EXPECT_EQ(s.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(s.AddressV, D3D11_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(s.AddressW, D3D11_TEXTURE_ADDRESS_MIRROR);
    // One filter value of 3 is enough to turn the whole sampler anisotropic, although the others
    // are linear. The address modes were not set again and must survive: W still mirrors.
    renderer->SetTextureFilter(1, 3, 2, 2);
    renderer->context->PSGetSamplers(1, 1, &sampler);
    ASSERT_NE(sampler, nullptr);
    sampler->GetDesc(&s);
    sampler->Release();
    EXPECT_EQ(s.Filter, D3D11_FILTER_ANISOTROPIC);
    EXPECT_EQ(s.MaxAnisotropy, 8u);
    EXPECT_EQ(s.AddressW, D3D11_TEXTURE_ADDRESS_MIRROR);

    // The arguments are left, top, width and height. The rectangle runs from -5 to -5 + 40 = 35
    // and from 10 to 30; the left edge is then cut to 0 and the right edge stays at 35, so the
    // area is clipped and not shifted.
    ASSERT_TRUE(renderer->SetScissorRectangle(-5, 10, 40, 20));
    D3D11_RECT rect = {};
    // Goes in as the room available in the array, here one rectangle, and comes back as the number
    // written.
    UINT count = 1;
    renderer->context->RSGetScissorRects(&count, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 35);
    EXPECT_EQ(rect.bottom, 30);
    ID3D11RasterizerState* rasterizer = nullptr;
    D3D11_RASTERIZER_DESC r = {};
    renderer->context->RSGetState(&rasterizer);
    ASSERT_NE(rasterizer, nullptr);
    rasterizer->GetDesc(&r);
    rasterizer->Release();
    EXPECT_TRUE(r.ScissorEnable);
    EXPECT_FALSE(r.FrontCounterClockwise);
    renderer->DisableScissorRectangle();
    renderer->context->RSGetState(&rasterizer);
    ASSERT_NE(rasterizer, nullptr);
    rasterizer->GetDesc(&r);
    rasterizer->Release();
    EXPECT_FALSE(r.ScissorEnable);

    // Colour writes go off through the blend state of the current mode.
    renderer->SetBlendMode(BX_BLEND_MODE_ADDITIVE);
    // Turned off after the mode is chosen. The blend state read back must have write mask 0 and
    // still carry the additive source factor, so the switch has not replaced the mode.
    renderer->SetColorWrite(false);
    ID3D11BlendState* blend = nullptr;
    D3D11_BLEND_DESC b = {};
    FLOAT factor[4];
    UINT mask = 0;
    renderer->context->OMGetBlendState(&blend, factor, &mask);
    ASSERT_NE(blend, nullptr);
    blend->GetDesc(&b);
    blend->Release();
    EXPECT_EQ(b.RenderTarget[0].RenderTargetWriteMask, 0);
    EXPECT_EQ(b.RenderTarget[0].SrcBlend, D3D11_BLEND_SRC_ALPHA);
    renderer->SetColorWrite(true);
}

TEST_F(D3D11RendererTest, DepthStateIsRebuiltOnceAtTheNextDraw) {
    DefaultShader shader(renderer);
    ASSERT_TRUE(shader.created);
    HeapVertexBuffer* vertices = renderer->CreateVertexBuffer(7, 4, BXD3D_USAGE_CPU_COPY);
    HeapIndexBuffer* indices = QuadIndices();
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    FillQuad(static_cast<Vertex*>(renderer->LockVertexBuffer(vertices)), -1, 1, 1, -1, kWhite);
    renderer->UnlockVertexBuffer(vertices);
    renderer->SetShader(&shader.record);

    // Held for comparison only: the setters below must leave this object in place, as the new
    // state is built by the draw.
    ID3D11DepthStencilState* before = renderer->depth_stencil_state;
    renderer->SetDepthTest(true);
    renderer->SetDepthTest(true);
    // Three setter calls in a row mark the state as out of date and build nothing. Function 9 is
    // read back below as D3D11_COMPARISON_LESS.
    renderer->SetDepthFunction(9);
    EXPECT_FALSE(renderer->depth_state_valid);
    EXPECT_EQ(renderer->depth_stencil_state, before);
    renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    EXPECT_TRUE(renderer->depth_state_valid);
    ID3D11DepthStencilState* state = nullptr;
    // Begins at 1 so that the 0 expected below can only come from the call.
    UINT reference = 1;
    renderer->context->OMGetDepthStencilState(&state, &reference);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state, renderer->depth_stencil_state);
    D3D11_DEPTH_STENCIL_DESC d = {};
    state->GetDesc(&d);
    state->Release();
    EXPECT_TRUE(d.DepthEnable);
    EXPECT_EQ(d.DepthFunc, D3D11_COMPARISON_LESS);
    // The depth test was switched on by itself; writing depth is a separate matter and stays off.
    EXPECT_EQ(d.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(reference, 0u);
    // Nothing changed since: the next draw keeps the state.
    ID3D11DepthStencilState* rebuilt = renderer->depth_stencil_state;
    renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    EXPECT_EQ(renderer->depth_stencil_state, rebuilt);

    // Back to the plain states for the tests that follow. The draw puts them into effect, since
    // the setters alone do not reach the context.
    renderer->SetDepthTest(false);
    renderer->SetDepthFunction(BX_DEPTH_FUNCTION_LESS);
    renderer->DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    renderer->FreeVertexBuffer(vertices);
    renderer->FreeIndexBuffer(indices);
}

TEST_F(D3D11RendererTest, DisplayModesAreListedOnceEach) {
    // The base empties the list and enumerates; Wine lists each size at several rates.
    EXPECT_TRUE(renderer->IsDisplayModeSupported(1280, 1024));
    // One pixel wider than a listed mode: sizes have to match exactly and are not rounded to the
    // nearest.
    EXPECT_FALSE(renderer->IsDisplayModeSupported(1281, 1024));
    const int count = renderer->DisplayModes().Count();
    ASSERT_GT(count, 0);
    // Enumerating again into the same list adds nothing.
    renderer->EnumerateDisplayModes();
    ASSERT_EQ(renderer->DisplayModes().Count(), count);
    // Collects width and height without the rate. A size listed twice would leave the set smaller
    // than the list.
    std::set<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i)
        sizes.insert({renderer->DisplayModes()[i].width, renderer->DisplayModes()[i].height});
    EXPECT_EQ(int(sizes.size()), count);
}

// DXGI refuses to resize buffers or change the fullscreen state while views of the back buffer
// are bound (Wine does not check): count the changes made with views still bound.
int swap_chain_changes = 0, changes_with_bound_views = 0;
// Installed as the hook that runs before a swap-chain change. It looks at what the context really
// has bound, not at the renderer's own record of it, and returns S_OK so that the change goes
// ahead.
HRESULT CheckNothingBound(RendImpDirect3D11* renderer) {
    ++swap_chain_changes;
    ID3D11RenderTargetView* views[4] = {};
    ID3D11DepthStencilView* depth = nullptr;
    // Adds a reference to each view it returns. They are released below, because a view of the
    // back buffer kept alive here would itself stand in the way of the resize.
    renderer->context->OMGetRenderTargets(4, views, &depth);
    bool bound = depth != nullptr;
    if (depth) depth->Release();
    for (ID3D11RenderTargetView* view : views)
        if (view) {
            bound = true;
            view->Release();
        }
    if (bound) ++changes_with_bound_views;
    return S_OK;
}

// Refuses every swap-chain change after the first `allowed` ones.
int allowed_changes = 0;
// The counter goes up before the comparison: with allowed_changes at 0 the first change is already
// refused, with 1 the first passes and the second is refused.
HRESULT RefuseChanges(RendImpDirect3D11*) {
    ++swap_chain_changes;
    return swap_chain_changes > allowed_changes ? DXGI_ERROR_NOT_CURRENTLY_AVAILABLE : S_OK;
}

TEST_F(D3D11RendererTest, WindowedModeSwitchWithTheBackBufferBound) {
    renderer->BeginFrame(0);  // the back buffer is bound in the context
    swap_chain_changes = changes_with_bound_views = 0;
    RendImpDirect3D11::before_swap_chain_change = CheckNothingBound;
    {
        ReportRecorder reports;
        // The result is kept and the hook removed before the assertion, because a fatal failure
        // leaves the test at once and the static hook would stay in place for the next ones.
        const bool switched = renderer->SetDisplayMode(200, 150, true);
        RendImpDirect3D11::before_swap_chain_change = nullptr;
        ASSERT_TRUE(switched);
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "dimensions 200 x 150"), 1);
    }
    // At least one change has to have passed the hook; otherwise the zero on the next line would
    // prove nothing.
    EXPECT_GE(swap_chain_changes, 1);
    EXPECT_EQ(changes_with_bound_views, 0);
    EXPECT_EQ(renderer->back_buffer_width, 200);
    EXPECT_EQ(renderer->back_buffer_height, 150);
    renderer->BeginFrame(0);
    renderer->ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    renderer->Present();
    ASSERT_TRUE(renderer->SetDisplayMode(kWindowSize, kWindowSize, true));
    EXPECT_EQ(renderer->back_buffer_width, kWindowSize);
    // Activation changes of a windowed program leave the swap chain alone.
    ID3D11RenderTargetView* view = renderer->back_buffer_view;
    // The view's address serves as the evidence: rebuilding the back buffer would go through a new
    // view.
    renderer->SetWindowActive(false);
    renderer->SetWindowActive(true);
    EXPECT_EQ(renderer->back_buffer_view, view);
    EXPECT_FALSE(renderer->left_fullscreen_on_deactivation);
}

// Device creation against a runtime that does not know 11_1: it refuses the list with
// E_INVALIDARG, and the renderer asks again without it.
int invalid_argument_calls = 0;
// Takes the same parameters as D3D11CreateDevice, for which it stands in. A list naming 11_1
// anywhere is refused before any device is made, and other lists go to the real function
// unchanged.
HRESULT WINAPI CreateWithoutLevel11_1(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type, HMODULE module, UINT flags,
                                      const D3D_FEATURE_LEVEL* levels, UINT count, UINT sdk, ID3D11Device** device,
                                      D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context) {
    for (UINT i = 0; i < count; ++i)
        if (levels[i] == D3D_FEATURE_LEVEL_11_1) {
            ++invalid_argument_calls;
            return E_INVALIDARG;
        }
    return D3D11CreateDevice(adapter, type, module, flags, levels, count, sdk, device, level, context);
}

// Fails whatever driver type or level is asked for and leaves the output pointers alone, so every
// fallback the renderer tries ends the same way.
HRESULT WINAPI CreateNothing(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*, UINT, UINT,
                             ID3D11Device**, D3D_FEATURE_LEVEL*, ID3D11DeviceContext**) {
    return DXGI_ERROR_UNSUPPORTED;
}

TEST_F(D3D11RendererTest, ReinitialisationPaths) {
    // Shut down and started again twice.
    Restart();
    ASSERT_TRUE(start_ok) << Joined(start_log);
    Restart();
    ASSERT_TRUE(start_ok) << Joined(start_log);

    // Replaced for the length of one restart and put back before the assertions, so a failure does
    // not leave the substitute in place for other tests.
    RendImpDirect3D11::create_device = CreateWithoutLevel11_1;
    invalid_argument_calls = 0;
    Restart();
    RendImpDirect3D11::create_device = D3D11CreateDevice;
    ASSERT_TRUE(start_ok) << Joined(start_log);
    // Exactly one refusal: the first list had 11_1 in it, the second did not and was accepted.
    EXPECT_EQ(invalid_argument_calls, 1);
    EXPECT_TRUE(Logged("device of feature level 11_0")) << Joined(start_log);

    // Without IDXGIFactory2 the swap chain takes the discard model.
    RendImpDirect3D11::use_factory2 = false;
    Restart();
    RendImpDirect3D11::use_factory2 = true;
    ASSERT_TRUE(start_ok) << Joined(start_log);
    EXPECT_FALSE(renderer->flip_model);
    // The IDXGISwapChain1 interface belongs to the newer factory, so this pointer stays null and
    // the plain swap chain is the one in use.
    EXPECT_EQ(renderer->swap_chain1, nullptr);
    DXGI_SWAP_CHAIN_DESC description = {};
    renderer->swap_chain->GetDesc(&description);
    EXPECT_EQ(description.SwapEffect, DXGI_SWAP_EFFECT_DISCARD);
    EXPECT_EQ(description.BufferDesc.RefreshRate.Numerator, 60u);
    renderer->BeginFrame(0);
    renderer->ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    renderer->Present();

    // No driver at all: the report names the device and the renderer keeps nothing.
    RendImpDirect3D11::create_device = CreateNothing;
    Restart();
    RendImpDirect3D11::create_device = D3D11CreateDevice;
    EXPECT_FALSE(start_ok);
    EXPECT_TRUE(Logged("D3D11 Renderer error: failed to create the D3D device (0x00010000")) << Joined(start_log);
    EXPECT_EQ(renderer->device, nullptr);
    EXPECT_EQ(renderer->swap_chain, nullptr);
    // The failed start left no device behind, so a plain Start is enough to bring the renderer
    // back for the tests that follow.
    Start();
    ASSERT_TRUE(start_ok) << Joined(start_log);
    EXPECT_TRUE(renderer->flip_model);
}

}  // namespace

namespace {

bool IsFullscreen(RendImpDirect3D11* renderer) {
    BOOL state = FALSE;
    // The second argument would receive the output the swap chain is on; passing null means there
    // is no reference to release.
    renderer->swap_chain->GetFullscreenState(&state, nullptr);
    return state != FALSE;
}

int reinitialisation_requests = 0;
BX_VideoParameters requested = {};
// Stands in for the host: it notes the request and answers true but restarts nothing, so a test
// can count the requests and look at the parameters afterwards.
bool BX_CALL RecordReinitialization(BX_VideoParameters parameters) {
    ++reinitialisation_requests;
    requested = parameters;
    return true;
}

// Wine on the test display switches to fullscreen: a program that asked for it leaves it on
// deactivation and returns on activation, with nothing bound while the swap chain changes.
TEST_F(D3D11RendererTest, FullscreenProgramLeavesFullscreenWhileInactive) {
    BX_Interface api = {};
    api.BX_ReinitializeWithParameters = RecordReinitialization;
    reinitialisation_requests = 0;
    // Start always asks for a window and passes no host, so this test shuts the renderer down and
    // calls Initialize itself.
    renderer->Shutdown();
    video.windowed = 0;
    video.width = 640;
    video.height = 480;
    {
        ReportRecorder reports;
        start_ok = renderer->Initialize(&api, nullptr, &video);
    }
    ASSERT_TRUE(start_ok);
    // Fullscreen was granted, so the host must not have been asked for a windowed start.
    EXPECT_EQ(reinitialisation_requests, 0);
    EXPECT_TRUE(IsFullscreen(renderer));
    EXPECT_EQ(renderer->back_buffer_width, 640);
    EXPECT_EQ(renderer->back_buffer_height, 480);

    renderer->BeginFrame(0);
    swap_chain_changes = changes_with_bound_views = 0;
    RendImpDirect3D11::before_swap_chain_change = CheckNothingBound;
    renderer->SetWindowActive(false);
    // Read while the window is inactive, because the activation below changes both values; they
    // are checked once the hook is gone.
    const bool inactive_fullscreen = IsFullscreen(renderer);
    const bool left = renderer->left_fullscreen_on_deactivation;
    // Binds the back buffer again, so the way back into fullscreen also begins with a view bound.
    renderer->BeginFrame(0);
    renderer->SetWindowActive(true);
    RendImpDirect3D11::before_swap_chain_change = nullptr;
    EXPECT_FALSE(inactive_fullscreen);
    EXPECT_TRUE(left);
    EXPECT_TRUE(IsFullscreen(renderer));
    EXPECT_FALSE(renderer->left_fullscreen_on_deactivation);
    EXPECT_NE(renderer->back_buffer_view, nullptr);
    // Leaving and returning together make four changes to the swap chain.
    EXPECT_EQ(swap_chain_changes, 4);
    EXPECT_EQ(changes_with_bound_views, 0);

    // A refused switch keeps the state and the flag, and the back buffer stays drawable.
    swap_chain_changes = allowed_changes = 0;
    // Both counters are 0, so the very first change is refused and the program stays in
    // fullscreen.
    RendImpDirect3D11::before_swap_chain_change = RefuseChanges;
    renderer->SetWindowActive(false);
    RendImpDirect3D11::before_swap_chain_change = nullptr;
    EXPECT_TRUE(IsFullscreen(renderer));
    // The flag means that fullscreen was really left. If it were set after a refusal, the next
    // activation would try to return to a state that was never given up.
    EXPECT_FALSE(renderer->left_fullscreen_on_deactivation);
    EXPECT_NE(renderer->back_buffer_view, nullptr);
    // The views have to be off the context before a change is attempted, so after a refusal the
    // back buffer must be bound again.
    EXPECT_EQ(renderer->bound_color_views[0], renderer->back_buffer_view);

    // Back to a window through a mode switch; then a shutdown in fullscreen and a new start.
    ASSERT_TRUE(renderer->SetDisplayMode(320, 240, true));
    EXPECT_FALSE(IsFullscreen(renderer));
    EXPECT_EQ(renderer->back_buffer_width, 320);
    ASSERT_TRUE(renderer->SetDisplayMode(640, 480, false));
    EXPECT_TRUE(IsFullscreen(renderer));
    // Called while in fullscreen on purpose: DXGI does not allow a swap chain to be released in
    // that state, so it has to be windowed first.
    renderer->Shutdown();
    video.windowed = 1;
    video.width = video.height = kWindowSize;
    Start();
    ASSERT_TRUE(start_ok) << Joined(start_log);
    EXPECT_FALSE(IsFullscreen(renderer));
    EXPECT_TRUE(renderer->SetDisplayMode(kWindowSize, kWindowSize, true));
}

// A fullscreen start the swap chain cannot give goes on windowed: the host is asked to start
// again with the same parameters in a window.
TEST_F(D3D11RendererTest, FailedFullscreenStartAsksForAWindow) {
    BX_Interface api = {};
    api.BX_ReinitializeWithParameters = RecordReinitialization;
    reinitialisation_requests = 0;
    renderer->Shutdown();
    video.windowed = 0;
    video.width = 640;
    video.height = 480;
    // A value other than the default, so the request to the host can be seen to carry it along.
    video.frame_time = 75;
    // No change is allowed at all, so the switch to fullscreen during Initialize is refused.
    swap_chain_changes = allowed_changes = 0;
    RendImpDirect3D11::before_swap_chain_change = RefuseChanges;
    {
        ReportRecorder reports;
        start_ok = renderer->Initialize(&api, nullptr, &video);
    }
    RendImpDirect3D11::before_swap_chain_change = nullptr;
    // The refusal does not fail the start: the renderer is running, and the wish for a window goes
    // to the host as a separate request.
    ASSERT_TRUE(start_ok);
    EXPECT_EQ(reinitialisation_requests, 1);
    // Only the windowed field differs from what was asked for; size and frame time come through as
    // given.
    EXPECT_EQ(requested.windowed, 1);
    EXPECT_EQ(requested.width, 640);
    EXPECT_EQ(requested.height, 480);
    EXPECT_EQ(requested.frame_time, 75);
    renderer->Shutdown();
    video = BX_VideoParameters{};
    video.windowed = 1;
    video.width = video.height = kWindowSize;
    Start();
    ASSERT_TRUE(start_ok) << Joined(start_log);
    EXPECT_FALSE(IsFullscreen(renderer));
    EXPECT_TRUE(renderer->SetDisplayMode(kWindowSize, kWindowSize, true));
}

}  // namespace
