// RendImpOpenGLMulti: the renderer of the OpenGL build.
//
// Rules:
// - One renderer per process, made and deleted through the program's exports; the WGL context
//   object outlives it (made once, kept to process exit).
// - Everything runs on the main thread, which owns the context; the renderer reports no
//   threading capabilities, so the host queues texture, buffer and shader work for it.
// - Every state change goes through a cache: OpenGL is called only when a value changes.
//   Sampler settings and shader constants are applied right before each draw.
// - OpenGL errors are never queried; operations report failure by false or null.
// - Every OpenGL object the renderer generates is deleted by the renderer: textures, buffers
//   and programs when the host frees them, the framebuffer and the default vertex array at
//   Shutdown.
#pragma once

#include <cstdint>

#include "graphics/core/renderer_implementation.h"
#include "renderer/opengl/context_implementation.h"
#include "renderer/opengl/gl_api.h"

namespace GL {

// The texture behind a bitmap's hardware data.
class Texture {
public:
    virtual ~Texture() {}

    GLuint name = 0;
    // Sampler state as last set on the texture object.
    GLint max_anisotropy = 1;
    GLenum magnification_filter = GL_LINEAR;
    GLenum minification_filter = GL_LINEAR;
    GLenum unused_filter = GL_LINEAR;
    GLenum wrap_s = GL_CLAMP_TO_EDGE, wrap_t = GL_CLAMP_TO_EDGE, wrap_r = GL_CLAMP_TO_EDGE;
    int32_t texture_type = BX_TEXTURE_TYPE_2D;
    bool mipmaps_up_to_date = true;
    bool has_mipmaps = false;
    bool not_power_of_two = false;

    GLenum Target() const;
};

// A vertex attribute of a buffer's layout.
struct VertexAttribute {
    GLuint slot;
    GLint offset;
    GLenum type;
    GLint size;  // component count, or GL_BGRA
    GLboolean normalised;
};

struct VertexBuffer : HeapVertexBuffer {
    uint8_t* cpu_copy = nullptr;  // without buffer mapping: the data; with it: the mapped pointer while locked
    uint8_t* upload_copy = nullptr;  // colours swapped for OpenGL when the driver lacks BGRA attributes
    size_t size = 0;
    GLuint name = 0;
    VertexAttribute attributes[9] = {};
    int attribute_count = 0;
    bool keep_attributes = false;  // without vertex array objects
    uint64_t element_buffer = 0;   // serial of the index buffer bound while this buffer's vertex array was bound
    GLsizei stride = 0;
    GLuint vertex_array = 0;
};

struct IndexBuffer : HeapIndexBuffer {
    uint8_t* cpu_copy = nullptr;
    size_t size = 0;
    GLuint name = 0;
    // Unique per buffer for the life of the process: OpenGL reuses the names of deleted
    // buffers, while a vertex array keeps the buffer object it was given.
    uint64_t serial = 0;
};

}  // namespace GL

// The layout of a vertex format: attributes in the order 1, 2, 4, 16, 8, 32, 64, 128, 256.
// Answers the attribute count; stride_out gets the sum of their sizes.
int BXGL_BuildVertexLayout(int32_t format, bool bgra_colours, GL::VertexAttribute out[9], int32_t* stride_out);

// The attribute slot of a vertex format flag (-1 for anything else).
int BXGL_GetAttributeSlot(int32_t flag);


class RendImpOpenGLMulti : public RendererImplementation {
public:
    explicit RendImpOpenGLMulti(ContextImplementation* context);
    ~RendImpOpenGLMulti() override;

    // Where the program value opengl_version is read; tests replace it.
    static const char* (*read_parameter)(const char* key);

    bool IsAvailable() override { return true; }
    int GetThreadingCapabilities() override { return 0; }
    int GetMaximumTextureSize() override { return maximum_texture_size; }
    bool IsReadyToRender() override;
    int GetFeatureFlags() override;
    const char* GetName() override { return "OpenGL"; }
    bool IsDisplayModeSupported(int width, int height) override;
    int GetBitmapPixelOrder() override { return 0; }
    int GetVertexColorOrder() override { return 1; }
    bool SupportsNonPowerOfTwoTextures() override { return true; }
    bool NeedsVerticalProjectionFlip() override { return false; }
    bool Initialize(BX_Interface* api, BraxoState* state, BX_VideoParameters* video) override;
    bool SetDisplayMode(int width, int height, bool windowed) override;
    void Shutdown() override;
    void SetViewport(int x, int y, int width, int height, float min_depth, float max_depth) override;
    void SetWindowActive(bool active) override;
    void SetRenderTargets(const RenderTargetSet* targets) override;
    bool IsTextureFormatSupported(const BitmapCreateParameters* parameters) override;
    bool CreateBitmap(BitmapRecord* bitmap) override;
    bool LoadBitmap(BitmapRecord* bitmap) override;
    void FreeBitmap(BitmapHardwareData* hardware) override;
    int GetShaderTargets() override { return shader_target; }
    bool UsesCompiledShaders() override { return false; }
    bool CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                      BXByteBuffer* code) override;
    void FreeShader(ShaderRecord* shader) override;
    void SetShader(ShaderRecord* shader) override;
    bool IsShaderSupported(ShaderRecord* shader) override;
    void BeginFrame(int value) override {}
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
    void SetSwapInterval(int interval) override;
    void SetRenderTargetRectangle(BitmapRecord* bitmap, int x, int y, int width, int height) override;
    void EnumerateDisplayModes() override;

    // Uploads the changed constants of one set.
    void UploadConstants(ShaderConstantSet* set);

    // State, public for the tests of the renderer's caches.
    ContextImplementation* context;
    BX_VideoParameters* video = nullptr;
    char* shader_version_line = nullptr;
    struct ColorAttachment {
        GL::Texture* texture;
        int32_t face;
    } color_attachments[4] = {};
    GL::Texture* depth_attachment = nullptr;
    GLuint render_target_framebuffer = 0;
    ShaderRecord* current_shader = nullptr;
    GL::Texture* bound_textures[8] = {};
    GLuint bound_framebuffer = 0;
    GLuint default_vertex_array = 0;
    GLenum blend_source_alpha = GL_ONE, blend_source_color = GL_ONE;
    GLenum blend_destination_alpha = GL_ZERO, blend_destination_color = GL_ZERO;
    GLenum blend_alpha_equation = GL_FUNC_ADD, blend_color_equation = GL_FUNC_ADD;
    float clear_color[4] = {};
    bool clear_color_valid = false;
    float clear_depth = 1.0f;
    GLenum cull_face = GL_BACK;
    GLenum depth_function = GL_LESS;
    GLuint current_program = 0;
    struct Sampler {
        GLint max_anisotropy;
        GLenum magnification_filter, minification_filter, minification_filter_mipmaps;
        GLenum wrap_s, wrap_t, wrap_r;
    } samplers[8] = {};
    int32_t scissor[4] = {};
    bool scissor_enabled = false;
    // OpenGL counts scissor rows from the bottom of the bound target: its height, 0 while the
    // back buffer is bound.
    int32_t target_height = 0;
    int32_t scissor_flip_height = 0;  // the height the current scissor box was flipped by
    void ApplyScissorBox();
    int32_t active_unit = 0;
    int32_t viewport[4] = {};
    float depth_range[2] = {0.0f, 1.0f};
    bool blend_enabled = true, color_write = true, depth_write = true, cull_enabled = false, depth_test = false;
    // Buffer-binding cache.
    GLuint bound_array_buffer = 0, bound_element_buffer = 0, bound_vertex_array = 0;
    void(APIENTRY* bind_vertex_array)(GLuint) = nullptr;
    void(APIENTRY* delete_vertex_arrays)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* generate_vertex_arrays)(GLsizei, GLuint*) = nullptr;
    int32_t maximum_texture_size = 0;
    int32_t texture_units = 0;
    int32_t maximum_anisotropy = 0;
    int32_t shader_target = 1;
    uint32_t glsl_major = 0, glsl_minor = 0, gl_major = 0, gl_minor = 0;
    uint32_t feature_flags = 0;
    struct FormatSupport {
        bool renderable, sampleable;
    } format_support[8] = {};
    int32_t version_override_index = -1;

private:
    void ResetCaches();
    void ActivateUnit(int32_t unit);
    void BindFramebuffer(GLuint framebuffer);
    void BindArrayBuffer(GLuint name);
    void BindElementBuffer(GLuint name);
    void BindVertexArray(GLuint name);
    void AllocateStorage(GL::Texture* texture, GLenum internal_format, int width, int height, int requested_levels,
                         GLenum type, const void* pixels, bool mipmaps_later);
    bool PrepareDraw(GL::VertexBuffer* vertices, GL::IndexBuffer* indices);
    void ApplySamplers();
    GLuint CompileStage(GLenum type, const char* code);
};

extern "C" {
__declspec(dllexport) RendererImplementation* BRAXO_RendImp_GetInterface();
__declspec(dllexport) void BRAXO_RendImp_Unload();
}

// The one context object of the process (made on first use).
ContextImplementation* BXGL_GetContext();
