// RecordingRenderer: a RendererImplementation for tests. It draws nothing; it records every
// call in order with its arguments, what each draw would have used, and counts the textures,
// buffers and programs it holds, so tests can check what the engine asked of the device.
//
// Rules:
// - Configure through the public members before the engine uses it.
// - Buffers are the base class's heap buffers, sized exactly by BXI_GetVertexFormatStride, so
//   a write past a buffer shows under AddressSanitizer.
// - Texture and program handles are fake non-null values; live counts must be 0 after the
//   renderer is shut down.
// - Like the OpenGL renderer it keeps a program in use: SetShader with a record that has a
//   program makes that program current (other records change nothing), and freeing the current
//   program leaves none in use. Each draw records the program it would have run.
// - count_only skips the call log and the draw records (for benchmarks); calls and draws are
//   still counted.
// - Any thread may call it (the log is locked), as the engine does when the threading bits
//   allow.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "graphics/core/renderer_implementation.h"

class RecordingRenderer : public RendererImplementation {
public:
    // Configuration.
    int threading_capabilities = 0;
    int maximum_texture_size = 2048;
    int pixel_order = 0;
    int vertex_color_order = 1;
    int feature_flags = 0;
    std::set<int> unsupported_formats = {BX_TEXTURE_FORMAT_D32_FLOAT};
    int shader_targets = SHADER_TARGET_GLSL21;
    int shader_profile = 0;
    bool uses_compiled_shaders = false;
    bool create_shader_result = true;
    std::vector<DisplayMode> modes;
    std::deque<bool> initialize_results;  // consumed one per Initialize; empty: true
    float pixel_offset[2] = {0.0f, 0.0f};
    bool vertical_flip = false;
    bool ready_to_render = true;
    bool refuse_buffers = false;        // Create*Buffer answers null
    bool create_bitmap_result = true;
    uint8_t copy_fill = 0xAB;           // CopyRenderTargetToPixels writes this byte
    bool count_only = false;
    bool keep_loaded_pixels = false;    // LoadBitmap copies the pixels, for TexelAt

    // What a draw would have used.
    struct Draw {
        std::string kind;               // "triangles", "lines", "instanced"
        int vertex_count = 0;
        int primitive_count = 0;
        int first_index = 0;
        int instances = 0;
        std::vector<uint8_t> vertices;  // vertex count x stride bytes of the buffer
        std::vector<uint16_t> indices;  // the indices the primitives use
        void* textures[8] = {};
        ShaderRecord* shader = nullptr;
        void* program = nullptr;        // the program in use; null: none, the draw shows nothing
        int blend_mode = 0;
        int filters[8][3] = {};         // minification, magnification, mip
        int address[8][3] = {};
        bool scissor_enabled = false;
        int scissor[4] = {};
    };

    RecordingRenderer() = default;
    ~RecordingRenderer() override;

    // The log, as lines like "SetBlendMode(2)".
    std::vector<std::string> Calls() const;
    std::vector<Draw> Draws() const;
    // Number of logged calls whose text starts with the prefix.
    int CountCalls(const std::string& prefix) const;
    // Index of the first logged call starting with prefix at or after `from`; -1 when none.
    int FindCall(const std::string& prefix, int from = 0) const;
    void ClearLog();
    int64_t call_count() const { return call_count_; }
    int64_t draw_count() const { return draw_count_; }

    // The stored bytes (R, G, B, A as 0xAABBGGRR) of the texel at texture coordinates (u, v)
    // of a live texture, as LoadBitmap received its pixels (with keep_loaded_pixels set, so
    // that pixels already freed show under ASan at the load); false for a texture without them.
    bool TexelAt(const void* texture, float u, float v, uint32_t* colour) const;
    int live_textures() const;
    int live_vertex_buffers() const;
    int live_index_buffers() const;
    int live_programs() const;
    void* current_program() const;
    int initialize_calls() const { return initialize_calls_; }
    int last_swap_interval() const { return swap_interval_; }

    // The operations, in slot order.
    bool IsAvailable() override;
    int GetThreadingCapabilities() override;
    int GetMaximumTextureSize() override;
    bool IsReadyToRender() override;
    int GetFeatureFlags() override;
    const char* GetName() override;
    int GetBitmapPixelOrder() override;
    int GetVertexColorOrder() override;
    bool NeedsVerticalProjectionFlip() override;
    bool Initialize(BX_Interface* api, BraxoState* state, BX_VideoParameters* video) override;
    void FinishInitialization() override;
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
    int GetShaderTargets() override;
    bool UsesCompiledShaders() override;
    bool CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                      BXByteBuffer* code) override;
    void FreeShader(ShaderRecord* shader) override;
    void SetShader(ShaderRecord* shader) override;
    void BeginFrame(int value) override;
    void BeginDrawing() override;
    void EndDrawing() override;
    void Present() override;
    void ClearColor(float r, float g, float b, float a) override;
    void ClearDepth(float depth) override;
    bool SetScissorRectangle(int x, int y, int width, int height) override;
    void DisableScissorRectangle() override;
    void SetBlendMode(int mode) override;
    void SetTextureFilter(int unit, int minification, int magnification, int mip) override;
    void SetTextureAddressMode(int unit, int u, int v, int w) override;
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
    void GetPixelOffset(float out[2]) override;
    void SetSwapInterval(int interval) override;
    void EnumerateDisplayModes() override;

    // The base's display-mode list, for tests of the base operations.
    int display_mode_count() const { return display_modes.Count(); }

private:
    void Log(const char* format, ...) BX_PRINTF_LIKE(2, 3);
    void RecordDraw(Draw draw, HeapVertexBuffer* vertices, HeapIndexBuffer* indices, int index_count);
    void* NewHandle();

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<Draw> draws_;
    int64_t call_count_ = 0;
    int64_t draw_count_ = 0;
    int initialize_calls_ = 0;
    int swap_interval_ = -1;
    uintptr_t next_handle_ = 0x1000;
    std::set<void*> textures_;
    struct TextureImage {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
    };
    std::map<const void*, TextureImage> images_;  // the loaded textures' pixels
    std::set<void*> programs_;
    std::set<HeapVertexBuffer*> vertex_buffers_;
    std::set<HeapIndexBuffer*> index_buffers_;

    // Device state as last set, copied into each draw record.
    void* bound_textures_[8] = {};
    ShaderRecord* bound_shader_ = nullptr;
    void* current_program_ = nullptr;
    int blend_mode_ = 0;
    int filters_[8][3] = {};
    int address_[8][3] = {};
    bool scissor_enabled_ = false;
    int scissor_[4] = {};
};
