// RendImpDirect3D11: the renderer of the Direct3D 11 build.
//
// Rules:
// - One renderer per process, made and deleted through the program's exports. Initialize
//   creates the device, the swap chain and every fixed state object; Shutdown releases them
//   all.
// - Render states are immutable objects made at initialisation; the renderer only selects
//   among them. The depth-stencil state alone is rebuilt, lazily, at the next draw.
// - The immediate context is used on the main thread only. With a driver that creates
//   concurrently, buffer frees and shader creation (device calls only) may come from any thread.
// - The back buffer is unbound and the context flushed before the swap chain is resized or
//   changes its fullscreen state: DXGI refuses both while views of the back buffer are bound.
// - Failures are reported with the build's error codes and answered by false or null.
#pragma once

#include <d3d11.h>
#include <d3d11_1.h>
#include <dxgi1_2.h>

#include <cstdint>

#include "graphics/core/renderer_implementation.h"
#include "renderer/d3d11/d3d11_rules.h"

namespace D3D {

// The texture behind a bitmap's hardware data.
struct Texture {
    ID3D11Texture2D* resource = nullptr;
    ID3D11ShaderResourceView* shader_view = nullptr;  // none for depth render targets
    ID3D11RenderTargetView* target_views[6] = {};     // one per face of a cube target
    ID3D11DepthStencilView* depth_view = nullptr;     // depth render targets only
    bool mipmaps_up_to_date = true;
    bool has_mipmaps = false;
};

struct VertexBuffer : HeapVertexBuffer {
    ID3D11Buffer* buffer = nullptr;
    void* locked_pointer = nullptr;
    uint32_t size = 0;               // count x stride
    uint8_t* cpu_copy = nullptr;     // usage bit 2: what the program writes, as it wrote it
    uint8_t* upload_copy = nullptr;  // the CPU copy with colours swapped for the device
};

struct IndexBuffer : HeapIndexBuffer {
    ID3D11Buffer* buffer = nullptr;
    void* locked_pointer = nullptr;
    uint32_t size = 0;  // count x 2
    uint8_t* cpu_copy = nullptr;
};

// The renderer handle of a shader record.
struct Program {
    ID3D11VertexShader* vertex_shader = nullptr;
    ID3D11PixelShader* pixel_shader = nullptr;
    ID3D11Buffer* vertex_constants = nullptr;
    ID3D11Buffer* pixel_constants = nullptr;
    ID3D11InputLayout* input_layout = nullptr;
};

}  // namespace D3D

// Buffer usage bits.
enum : int { BXD3D_USAGE_DYNAMIC = 1, BXD3D_USAGE_CPU_COPY = 4 };

class RendImpDirect3D11 : public RendererImplementation {
public:
    RendImpDirect3D11();
    ~RendImpDirect3D11() override;

    bool IsAvailable() override { return true; }
    int GetThreadingCapabilities() override;
    int GetMaximumTextureSize() override;
    bool IsReadyToRender() override { return true; }
    int GetFeatureFlags() override { return RENDERER_FEATURE_INSTANCING | RENDERER_FEATURE_MULTIPLE_RENDER_TARGETS; }
    const char* GetName() override { return "Direct3D11"; }
    int GetBitmapPixelOrder() override { return 0; }
    int GetVertexColorOrder() override { return 1; }
    bool SupportsNonPowerOfTwoTextures() override { return (device_flags & BXD3D_DEVICE_NON_POWER_OF_TWO) != 0; }
    bool NeedsVerticalProjectionFlip() override { return false; }
    bool Initialize(BX_Interface* api, BraxoState* state, BX_VideoParameters* video) override;
    bool SetDisplayMode(int width, int height, bool windowed) override;
    void Shutdown() override;
    void SetViewport(int x, int y, int width, int height, float min_depth, float max_depth) override;
    void SetWindowActive(bool active) override;
    void SetRenderTargets(const RenderTargetSet* targets) override;
    bool CopyRenderTargetToPixels(BitmapRecord* bitmap) override;
    bool IsTextureFormatSupported(const BitmapCreateParameters* parameters) override;
    bool CreateBitmap(BitmapRecord* bitmap) override;
    bool LoadBitmap(BitmapRecord* bitmap) override;
    void FreeBitmap(BitmapHardwareData* hardware) override;
    int GetShaderProfile() override;
    int GetShaderTargets() override { return SHADER_TARGET_HLSL11; }
    bool UsesCompiledShaders() override { return true; }
    bool CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                      BXByteBuffer* code) override;
    void FreeShader(ShaderRecord* shader) override;
    void SetShader(ShaderRecord* shader) override;
    bool IsShaderSupported(ShaderRecord*) override { return true; }
    void BeginFrame(int value) override;
    void Present() override;
    void ClearColor(float r, float g, float b, float a) override;
    void ClearDepth(float depth) override;
    bool SetScissorRectangle(int x, int y, int width, int height) override;
    void DisableScissorRectangle() override;
    void SetBlendMode(int mode) override;
    void SetTextureFilter(int unit, int minification, int magnification, int mip) override;
    void SetTextureAddressMode(int unit, int u, int v, int w) override;
    const char* CallFunction(const char*, const char*) override { return nullptr; }
    void SetDepthTest(bool enabled) override;
    void SetDepthFunction(int function) override;
    void SetDepthWrite(bool enabled) override;
    void SetColorWrite(bool enabled) override;
    void SetCullMode(int mode) override;
    void SetTexture(int unit, void* texture) override;
    void DrawIndexedTriangles(HeapVertexBuffer* vertices, int vertex_count, HeapIndexBuffer* indices,
                              int triangle_count, int first_index) override;
    void DrawIndexedLines(HeapVertexBuffer* vertices, HeapIndexBuffer* indices, int line_count) override;
    void DrawIndexedTrianglesInstanced(HeapVertexBuffer* vertices, int vertex_count, HeapIndexBuffer* indices,
                                       int triangle_count, int instance_count) override;
    HeapVertexBuffer* CreateVertexBuffer(int format, int vertex_count, int usage) override;
    void FreeVertexBuffer(HeapVertexBuffer* buffer) override;
    void* LockVertexBuffer(HeapVertexBuffer* buffer) override;
    void UnlockVertexBuffer(HeapVertexBuffer* buffer) override;
    HeapIndexBuffer* CreateIndexBuffer(int index_count, int usage) override;
    void FreeIndexBuffer(HeapIndexBuffer* buffer) override;
    void* LockIndexBuffer(HeapIndexBuffer* buffer) override;
    void UnlockIndexBuffer(HeapIndexBuffer* buffer) override;
    void SetSwapInterval(int interval) override { swap_interval = uint32_t(interval < 0 ? 0 : interval); }
    void EnumerateDisplayModes() override;

    // Reports a failure with its result: the device-removal reason joins the detail, which
    // selects the long report; without detail the short one.
    void ReportError(uint32_t code, HRESULT result, const char* detail);
    // Maps a stage's buffer and copies the stage set's value block into it, followed by the
    // general set's (the stage's constant buffer declares the general constants after its own).
    void UploadConstants(const ShaderConstantSet* set, const ShaderConstantSet* general, ID3D11Buffer* buffer);

    const BXArray<DisplayMode>& DisplayModes() const { return display_modes; }

    // State, public for the tests.
    BX_Interface* api = nullptr;
    BraxoState* engine = nullptr;
    BX_VideoParameters* video = nullptr;  // the requested parameters
    ShaderRecord* current_shader = nullptr;
    ID3D11BlendState* blend_states[BXD3D_BLEND_MODES][2] = {};
    ID3D11RenderTargetView* bound_color_views[4] = {};
    ID3D11DepthStencilView* bound_depth_view = nullptr;
    ID3D11DepthStencilState* depth_stencil_state = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11Device1* device1 = nullptr;
    ID3D11DeviceContext* context = nullptr;
    ID3D11DeviceContext1* context1 = nullptr;  // never filled
    ID3D11RenderTargetView* back_buffer_view = nullptr;
    IDXGISwapChain* swap_chain = nullptr;
    IDXGISwapChain1* swap_chain1 = nullptr;
    ID3D11Texture2D* depth_buffer = nullptr;
    ID3D11DepthStencilView* depth_buffer_view = nullptr;
    IDXGIOutput* output = nullptr;
    ID3D11RasterizerState* rasterizer_states[BXD3D_RASTERIZER_STATE_COUNT] = {};
    ID3D11SamplerState* samplers[BXD3D_SAMPLER_COUNT] = {};
    int32_t depth_function = BX_DEPTH_FUNCTION_LESS;
    uint32_t feature_level = BXD3D_LEVEL_9_1;
    uint32_t swap_interval = 1;
    uint32_t device_flags = 0;
    struct Unit {
        int32_t address[3];  // u, v, w
        int32_t filter[3];   // minification, magnification, mipmap
    } units[8] = {};
    int32_t back_buffer_width = 0, back_buffer_height = 0;
    bool depth_state_valid = false;
    bool depth_test = false;
    bool depth_write = false;
    bool color_write = true;
    bool ready = false;
    bool scissor_enabled = false;
    bool left_fullscreen_on_deactivation = false;
    bool flip_model = false;  // the swap chain came from IDXGIFactory2

    // Test seams: device creation, the swap-chain model, swap-chain changes.
    static HRESULT(WINAPI* create_device)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*,
                                          UINT, UINT, ID3D11Device**, D3D_FEATURE_LEVEL*, ID3D11DeviceContext**);
    static bool use_factory2;           // false: the discard-model swap chain
    // Called right before every ResizeBuffers and SetFullscreenState of the swap chain; a
    // failure it answers is taken as the call's result and the call is not made.
    static HRESULT (*before_swap_chain_change)(RendImpDirect3D11* renderer);

private:
    bool CreateDevice();
    bool CreateDXGIObjects();
    IDXGIFactory1* GetDeviceFactory();
    bool CreateSwapChain();
    bool CreateBackBufferViews();
    void ReleaseBackBufferViews();
    void UnbindBackBuffer();
    HRESULT ResizeSwapChain(UINT width, UINT height);
    HRESULT SetFullscreenState(bool fullscreen);
    bool SwitchMode(int width, int height, bool windowed);
    bool CreateStateObjects();
    bool CreateDepthStencilState(ID3D11DepthStencilState** out);
    void RebuildDepthStencilState();
    void PrepareDraw(HeapVertexBuffer* vertices, HeapIndexBuffer* indices);
    void ApplySampler(int unit);
    void ReleaseTexture(D3D::Texture* texture);
    int CurrentCullMode();
};

extern "C" {
__declspec(dllexport) RendererImplementation* BRAXO_RendImp_GetInterface();
__declspec(dllexport) void BRAXO_RendImp_Unload();
}
