// RendererImplementation: the one interface through which the engine reaches the graphics
// device. Each program build links exactly one implementation (OpenGL, Direct3D 11); tests use
// the recording renderer in tests/support.
//
// Rules:
// - The virtual operations keep this slot order; implementations override in the same order.
//   Operations marked "= 0" must be supplied; the others have the defaults written here.
// - Everything runs on the renderer (main) thread, except what GetThreadingCapabilities allows
//   from any thread; an implementation that sets a bit makes exactly those operations safe
//   against the main thread's drawing.
// - Buffer handles of every implementation begin with HeapVertexBuffer / HeapIndexBuffer (the
//   host reads the counts and the locked flag): an implementation derives its handles from
//   them. Buffer sizes always come from BXI_GetVertexFormatStride.
// - The display-mode list and its text belong to the base; the text stays valid until the next
//   GetDisplayModesText or the renderer's destruction.
#pragma once

#include <stdint.h>

#include "base/util/array.h"
#include "base/util/buffers.h"
#include "braxo/braxo.h"
#include "graphics/core/render_target.h"
#include "graphics/core/shader_record.h"
#include "image/bitmap_record.h"

struct BraxoState;
namespace ShaderTool {
class ShaderDescription;
}

// Bits of GetThreadingCapabilities: work the host may do from any thread.
enum RendererThreadingCapability : int {
    RENDERER_THREADING_TEXTURES = 1,     // CreateBitmap, LoadBitmap, FreeBitmap
    RENDERER_THREADING_BUFFER_FREES = 2, // FreeVertexBuffer, FreeIndexBuffer
    RENDERER_THREADING_SHADERS = 4       // CreateShader
};

// Bits of GetFeatureFlags.
enum RendererFeature : int { RENDERER_FEATURE_INSTANCING = 1, RENDERER_FEATURE_MULTIPLE_RENDER_TARGETS = 2 };

// Targets of shader code (GetShaderTargets) and levels of a target (GetShaderProfile).
enum ShaderTargetBit : int {
    SHADER_TARGET_ESSL20 = 1, SHADER_TARGET_ESSL30 = 2, SHADER_TARGET_GLSL21 = 4, SHADER_TARGET_GLSL31 = 8,
    SHADER_TARGET_HLSL9 = 16, SHADER_TARGET_HLSL11 = 32, SHADER_TARGET_HLSL12 = 64, SHADER_TARGET_PSSL = 128,
    SHADER_TARGET_SPIRV = 256
};

struct DisplayMode {
    int32_t width;
    int32_t height;
};

// qsort-style orders of display modes: width, then height.
int BXI_CompareDisplayModesAscending(const DisplayMode* a, const DisplayMode* b);
int BXI_CompareDisplayModesDescending(const DisplayMode* a, const DisplayMode* b);

// The common beginning of every vertex-buffer handle; the base class's own handle.
struct HeapVertexBuffer {
    void* data = nullptr;      // base: vertex count x stride bytes
    int32_t vertex_count = 0;
    int32_t reserved = 0;
    int32_t usage = 1;
    int32_t vertex_format = 0;
    bool locked = false;
};

// The common beginning of every index-buffer handle (16-bit indices).
struct HeapIndexBuffer {
    void* data = nullptr;      // base: index count x 2 bytes
    int32_t index_count = 0;
    int32_t usage = 1;
    bool locked = false;
};

class RendererImplementation {
public:
    RendererImplementation() = default;
    RendererImplementation(const RendererImplementation&) = delete;
    RendererImplementation& operator=(const RendererImplementation&) = delete;

    virtual ~RendererImplementation();
    virtual bool IsAvailable() = 0;
    virtual int GetThreadingCapabilities();
    virtual int GetMaximumTextureSize() = 0;
    virtual bool IsReadyToRender();
    virtual int GetFeatureFlags();
    virtual const char* GetName() = 0;
    virtual bool IsDisplayModeSupported(int width, int height);
    virtual const char* GetDisplayModesText();
    virtual int GetBitmapPixelOrder() = 0;     // 0 R,G,B,A; 1 B,G,R,A
    virtual int GetVertexColorOrder();         // 1 B,G,R,A (0xAARRGGBB); 0 R,G,B,A
    virtual bool SupportsNonPowerOfTwoTextures();
    virtual bool NeedsVerticalProjectionFlip();
    virtual bool Initialize(BX_Interface* api, BraxoState* state, BX_VideoParameters* video) = 0;
    virtual void FinishInitialization();
    virtual bool SetDisplayMode(int width, int height, bool windowed);
    virtual void Shutdown() = 0;
    virtual void SetViewport(int x, int y, int width, int height, float min_depth, float max_depth);
    virtual void SetWindowActive(bool active) = 0;
    virtual void SetRenderTargets(const RenderTargetSet* targets) = 0;
    virtual bool CopyRenderTargetToPixels(BitmapRecord* bitmap);
    virtual bool IsTextureFormatSupported(const BitmapCreateParameters* parameters);
    virtual bool CreateBitmap(BitmapRecord* bitmap) = 0;
    virtual bool LoadBitmap(BitmapRecord* bitmap) = 0;
    virtual void FreeBitmap(BitmapHardwareData* hardware) = 0;
    virtual int GetShaderProfile();
    virtual int GetShaderTargets();
    virtual bool UsesCompiledShaders() = 0;
    // code: SHADER_STAGE_COUNT buffers indexed by ShaderStage.
    virtual bool CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                              BXByteBuffer* code);
    virtual void FreeShader(ShaderRecord* shader);
    virtual void SetShader(ShaderRecord* shader);
    virtual bool IsShaderSupported(ShaderRecord* shader);
    virtual void BeginFrame(int value) = 0;
    virtual void BeginDrawing();
    virtual void EndDrawing();
    virtual void Present() = 0;
    virtual void ClearColor(float r, float g, float b, float a) = 0;
    virtual void ClearDepth(float depth);
    virtual bool SetScissorRectangle(int x, int y, int width, int height) = 0;
    virtual void DisableScissorRectangle() = 0;
    virtual void SetBlendMode(int mode) = 0;
    virtual void SetTextureFilter(int unit, int minification, int magnification, int mip) = 0;
    virtual void SetTextureAddressMode(int unit, int u, int v, int w) = 0;
    virtual const char* CallFunction(const char* command, const char* argument);
    virtual void HookO();
    virtual void HookP();
    virtual void SetDepthTest(bool enabled) = 0;
    virtual void SetDepthFunction(int function) = 0;
    virtual void SetDepthWrite(bool enabled) = 0;
    virtual void SetColorWrite(bool enabled) = 0;
    virtual void SetCullMode(int mode) = 0;
    virtual void SetTexture(int unit, void* texture) = 0;
    // Draws triangle_count triangles from the indices starting at first_index.
    virtual void DrawIndexedTriangles(HeapVertexBuffer* vertices, int vertex_count, HeapIndexBuffer* indices,
                                      int triangle_count, int first_index);
    virtual void DrawIndexedLines(HeapVertexBuffer* vertices, HeapIndexBuffer* indices, int line_count);
    virtual void DrawIndexedTrianglesInstanced(HeapVertexBuffer* vertices, int vertex_count, HeapIndexBuffer* indices,
                                               int triangle_count, int instance_count);
    virtual HeapVertexBuffer* CreateVertexBuffer(int format, int vertex_count, int usage);
    virtual void FreeVertexBuffer(HeapVertexBuffer* buffer);
    virtual void* LockVertexBuffer(HeapVertexBuffer* buffer);
    virtual void UnlockVertexBuffer(HeapVertexBuffer* buffer);
    virtual void UpdateVertexBuffer(HeapVertexBuffer* buffer, const void* data);
    virtual HeapIndexBuffer* CreateIndexBuffer(int index_count, int usage);
    virtual void FreeIndexBuffer(HeapIndexBuffer* buffer);
    virtual void* LockIndexBuffer(HeapIndexBuffer* buffer);
    virtual void UnlockIndexBuffer(HeapIndexBuffer* buffer);
    virtual void UpdateIndexBuffer(HeapIndexBuffer* buffer, const void* data);
    virtual void GetPixelOffset(float out[2]);
    virtual bool HookA();
    virtual void HookB(float value);
    virtual void SetSwapInterval(int interval);
    virtual void SetRenderTargetRectangle(BitmapRecord* bitmap, int x, int y, int width, int height);
    virtual int HookC(int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void HookD();
    virtual void HookE(int32_t value);
    virtual void HookF(int32_t value, HeapVertexBuffer* vertices, HeapIndexBuffer* indices);
    virtual bool HookG(int32_t value);
    virtual int HookH(HeapVertexBuffer* vertices, HeapIndexBuffer* indices, int32_t value);
    virtual void HookI();
    virtual void HookJ();
    virtual void HookK(int32_t value);
    virtual void HookL(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    virtual bool HookM(int32_t value);
    virtual void HookN(int32_t value);
    // Appends the device's modes to display_modes, each (width, height) once.
    virtual void EnumerateDisplayModes();

    // Puts the vertex and pixel code of one built-in shader chosen for this renderer's target
    // and profile into code[0] and code[1]. Binary targets (HLSL11, HLSL12, PSSL, SPIRV) search
    // binary_table, every other target source_table. Each table is a list of (vertex, pixel)
    // pairs ended by a null entry. A binary entry is {u32 target, u32 profile, u32 size, code};
    // a source entry is "TARGET,VARIANT,\n" followed by the code. True when both were found.
    bool GetBuiltInShaderCode(const char* const* source_table, const void* const* binary_table, BXByteBuffer* code);

protected:
    BXArray<DisplayMode> display_modes;
    char* display_modes_text = nullptr;
};

// The level of a built-in shader source's variant word: "HLSL11_DEFAULT" 1 ... "ALL" 63, any
// other word (and null) 0.
int BXI_GetShaderVariantLevel(const char* word);
// Target bits of a target name, by exact name ("GLSL21" 4, "GLSL" 12, "ALL" 511); 0 for null
// or an unknown name.
int BXI_ParseShaderTargetName(const char* name);
// The first entry of a binary table list (vertex entries at even, pixel at odd positions,
// starting at `first`) whose target and profile match; null when none.
const uint8_t* BXI_FindBuiltInShaderBinary(const void* const* table, int first, uint32_t target, uint32_t profile);
// The code of the first matching source entry (from its first line feed on); null when none.
const char* BXI_FindBuiltInShaderSource(const char* const* table, int first, int target, int profile);
