/*
 * Brings the OpenGL renderer up and down and handles display modes, clearing and the viewport.
 * Initialize runs a fixed chain: context, query functions, version choice, capability probe, then
 * caches and the first OpenGL objects; a failed version choice or probe destroys the context
 * again. Member fields mirror OpenGL state so that unchanged values cost no call, which holds only
 * while ResetCaches agrees with a new context. Shutdown releases the objects before the context,
 * and the exported functions manage the single renderer object.
 */
#include "renderer/opengl/gl_renderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/report.h"
#include "core/config/features.h"
#include "graphics/core/graphics_state.h"
#include "platform/startup_trace.h"
#include "renderer/opengl/context_wgl.h"
#include "renderer/opengl/gl_capabilities.h"

const char* (*RendImpOpenGLMulti::read_parameter)(const char* key) = BXI_GetParameter;

namespace {

RendImpOpenGLMulti* singleton = nullptr;

// Used when the context has no vertex array objects, so that callers need no null checks. The
// generated name is 0, which Shutdown treats as nothing to delete.
void APIENTRY BindVertexArrayNothing(GLuint) {}
void APIENTRY DeleteVertexArraysNothing(GLsizei, const GLuint*) {}
void APIENTRY GenerateVertexArraysZero(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) names[i] = 0;
}

}  // namespace

ContextImplementation* BXGL_GetContext() {
    // Built on the first call and kept until the process exits, so a renderer made after an unload
    // gets the same context object.
    static ContextImpWGL context;
    return &context;
}

RendererImplementation* BRAXO_RendImp_GetInterface() {
    if (!singleton) singleton = new RendImpOpenGLMulti(BXGL_GetContext());
    return singleton;
}

void BRAXO_RendImp_Unload() {
    delete singleton;
    singleton = nullptr;
}

RendImpOpenGLMulti::RendImpOpenGLMulti(ContextImplementation* context_implementation)
    : context(context_implementation) {}

RendImpOpenGLMulti::~RendImpOpenGLMulti() {
    std::free(shader_version_line);
    // The engine deletes the renderer at its shutdown: the export must not hand the deleted
    // object out again to a later start in the same process.
    if (singleton == this) singleton = nullptr;
}

bool RendImpOpenGLMulti::IsReadyToRender() { return context && context->ready; }

int RendImpOpenGLMulti::GetFeatureFlags() {
    int flags = 0;
    if (feature_flags & BXGL_FEATURE_INSTANCED_DRAWING) flags |= RENDERER_FEATURE_INSTANCING;
    if (feature_flags & BXGL_FEATURE_MULTIPLE_RENDER_TARGETS) flags |= RENDERER_FEATURE_MULTIPLE_RENDER_TARGETS;
    return flags;
}

bool RendImpOpenGLMulti::Initialize(BX_Interface*, BraxoState* state, BX_VideoParameters* video_parameters) {
    const char* requested = read_parameter ? read_parameter("opengl_version") : nullptr;
    if (requested) {
        int row = BXGL_ReadVersionOverride(requested);
        if (row >= 0) version_override_index = row;
    }
    // Without an override the context is asked for row 0, the newest version in the table, while
    // the member stays -1 so that no lowering happens later.
    if (!context->Initialize(state, video_parameters, version_override_index < 0 ? 0 : version_override_index))
        return false;
    context->SetSwapInterval(BXI_GetGraphicsState().swap_interval);
    video = video_parameters;
    BXI_TraceStartupStep("renderer: pixel format and context");

    // BXGL_SelectVersion needs glGetString and glGetIntegerv, so this comes before it; the probe
    // loads the other functions once the version is known.
    BXGL_LoadQueryEntryPoints(context);
    BXGLVersion version;
    if (!BXGL_SelectVersion(GetName(), version_override_index, &version)) {
        // A renderer that failed keeps no context: the host tries again with other parameters.
        context->DestroyContext();
        return false;
    }
    gl_major = version.gl_major;
    gl_minor = version.gl_minor;
    glsl_major = version.glsl_major;
    glsl_minor = version.glsl_minor;
    // Freeing first keeps a repeated Initialize from leaking the old line. GLSL 1.20 becomes
    // "#version 120" and 4.40 becomes "#version 440".
    std::free(shader_version_line);
    shader_version_line = static_cast<char*>(std::malloc(32));
    if (shader_version_line)
        std::snprintf(shader_version_line, 32, "#version %i", int(glsl_major * 100 + glsl_minor));

    BXGLCapabilityProbe probe;
    probe.context = context;
    probe.gl_major = gl_major;
    probe.gl_minor = gl_minor;
    probe.glsl_major = glsl_major;
    probe.glsl_minor = glsl_minor;
    if (!BXGL_RunCapabilityProbe(&probe)) {
        BXI_Popup(BX_LOG_ERROR, "This device doesn't have required OpenGL features to run this application.");
        context->DestroyContext();
        return false;
    }
    shader_target = probe.shader_target;
    feature_flags = probe.feature_flags;
    const bool float_formats = BXGL_AtLeast(gl_major, gl_minor, 3, 0);
    for (int code = 1; code <= 8; ++code) {
        // Codes 4 to 6 need OpenGL 3.0; the others are reported as supported on any accepted
        // version. Code 1 is stored at index 0.
        bool supported = (code >= 4 && code <= 6) ? float_formats : true;
        format_support[code - 1] = FormatSupport{supported, supported};
    }
    if (feature_flags & BXGL_FEATURE_VERTEX_ARRAY_OBJECTS) {
        bind_vertex_array = gl.glBindVertexArray;
        delete_vertex_arrays = gl.glDeleteVertexArrays;
        generate_vertex_arrays = gl.glGenVertexArrays;
    }
    // One missing function replaces all three, because a real generate paired with an empty bind
    // would hand out names that never get bound.
    if (!bind_vertex_array || !delete_vertex_arrays || !generate_vertex_arrays) {
        bind_vertex_array = BindVertexArrayNothing;
        delete_vertex_arrays = DeleteVertexArraysNothing;
        generate_vertex_arrays = GenerateVertexArraysZero;
    }
    probe.FreeExtensions();

    maximum_texture_size = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum_texture_size);
    texture_units = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &texture_units);
    if (texture_units < BX_MAX_SHADER_TEXTURE_INPUTS)
        BXI_Print(BX_LOG_WARNING, "OpenGL renderer supports %i bitmap inputs instead of BX_MAX_SHADER_BITMAP_INPUTS (%i).",
                  int(texture_units), BX_MAX_SHADER_TEXTURE_INPUTS);
    maximum_anisotropy = 0;
    if (feature_flags & BXGL_FEATURE_ANISOTROPIC_FILTERING) {
        gl.glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum_anisotropy);
        if (maximum_anisotropy > 8) maximum_anisotropy = 8;
    }

    // The caches must be reset before the calls below: the viewport needs its invalid values to
    // reach OpenGL, and default_vertex_array is zeroed here, which would lose a name generated
    // earlier.
    ResetCaches();
    SetViewport(0, 0, video ? video->width : 0, video ? video->height : 0, 0.0f, 1.0f);
    gl.glFrontFace(GL_CW);
    // Blending is off in a new context, while ResetCaches records it as on; this call makes the
    // two agree.
    gl.glEnable(GL_BLEND);

    generate_vertex_arrays(1, &default_vertex_array);
    bound_framebuffer = context->GetDefaultFramebuffer();
    gl.glGenFramebuffers(1, &render_target_framebuffer);
    return true;
}

// The blend factors, cull face, depth function and clear depth are OpenGL's initial values; a
// differing entry would make a later setter skip a call it needs. Nothing here calls OpenGL.
void RendImpOpenGLMulti::ResetCaches() {
    for (ColorAttachment& attachment : color_attachments) attachment = ColorAttachment{nullptr, 0};
    depth_attachment = nullptr;
    current_shader = nullptr;
    for (GL::Texture*& texture : bound_textures) texture = nullptr;
    blend_source_alpha = GL_ONE;
    blend_source_color = GL_ONE;
    blend_destination_alpha = GL_ZERO;
    blend_destination_color = GL_ZERO;
    blend_alpha_equation = GL_FUNC_ADD;
    blend_color_equation = GL_FUNC_ADD;
    clear_color_valid = false;
    clear_depth = 1.0f;
    cull_face = GL_BACK;
    depth_function = GL_LESS;
    current_program = 0;
    for (Sampler& sampler : samplers)
        sampler = Sampler{1, GL_LINEAR, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    scissor[0] = scissor[1] = 0;
    scissor[2] = video ? video->width : 0;
    scissor[3] = video ? video->height : 0;
    scissor_enabled = false;
    target_height = 0;
    scissor_flip_height = video ? video->height : 0;
    active_unit = 0;
    // The first SetViewport always reaches OpenGL.
    viewport[0] = viewport[1] = viewport[2] = viewport[3] = -1;
    depth_range[0] = 0.0f;
    depth_range[1] = 1.0f;
    blend_enabled = true;
    color_write = true;
    depth_write = true;
    cull_enabled = false;
    depth_test = false;
    bound_array_buffer = bound_element_buffer = bound_vertex_array = 0;
    default_vertex_array = 0;
}

void RendImpOpenGLMulti::Shutdown() {
    const GLuint default_framebuffer = context->GetDefaultFramebuffer();
    // Objects are released while the context still exists, and the render target framebuffer is
    // unbound first if it is the current one. The zero checks pass over objects that were never
    // made or are already released.
    if (render_target_framebuffer && bound_framebuffer == render_target_framebuffer && gl.glBindFramebuffer)
        gl.glBindFramebuffer(GL_FRAMEBUFFER, default_framebuffer);
    if (render_target_framebuffer && gl.glDeleteFramebuffers) gl.glDeleteFramebuffers(1, &render_target_framebuffer);
    render_target_framebuffer = 0;
    bound_framebuffer = 0;
    // Deleting a bound vertex array makes OpenGL fall back to binding 0, so the cached name
    // follows.
    if (default_vertex_array == bound_vertex_array) bound_vertex_array = 0;
    if (default_vertex_array && delete_vertex_arrays) delete_vertex_arrays(1, &default_vertex_array);
    default_vertex_array = 0;
    context->DestroyContext();
}

bool RendImpOpenGLMulti::SetDisplayMode(int width, int height, bool windowed) {
    bool result = context->SetDisplayMode(width, height, windowed);
    // The viewport follows the new size only when the mode change worked; the cached depth range
    // is passed back unchanged.
    if (result) SetViewport(0, 0, width, height, depth_range[0], depth_range[1]);
    return result;
}

void RendImpOpenGLMulti::SetWindowActive(bool active) {
    if (context->ready) context->SetWindowActive(active);
}

void RendImpOpenGLMulti::SetSwapInterval(int interval) { context->SetSwapInterval(interval); }

void RendImpOpenGLMulti::Present() { context->SwapBuffers(); }

void RendImpOpenGLMulti::ClearColor(float r, float g, float b, float a) {
    // clear_color_valid forces the first call through, since the cached colour means nothing
    // before it. The clear itself is never skipped, only the setting of the colour.
    if (!clear_color_valid || clear_color[0] != r || clear_color[1] != g || clear_color[2] != b || clear_color[3] != a) {
        gl.glClearColor(r, g, b, a);
        clear_color[0] = r;
        clear_color[1] = g;
        clear_color[2] = b;
        clear_color[3] = a;
        clear_color_valid = true;
    }
    gl.glClear(GL_COLOR_BUFFER_BIT);
}

void RendImpOpenGLMulti::ClearDepth(float depth) {
    // No validity flag is needed here: the cache starts at 1.0, the initial clear depth of OpenGL.
    if (depth != clear_depth) {
        gl.glClearDepth(depth);
        clear_depth = depth;
    }
    gl.glClear(GL_DEPTH_BUFFER_BIT);
}

void RendImpOpenGLMulti::SetViewport(int x, int y, int width, int height, float min_depth, float max_depth) {
    if (x != viewport[0] || y != viewport[1] || width != viewport[2] || height != viewport[3]) {
        gl.glViewport(x, y, width, height);
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = width;
        viewport[3] = height;
    }
    if (min_depth != depth_range[0] || max_depth != depth_range[1]) {
        gl.glDepthRange(min_depth, max_depth);
        depth_range[0] = min_depth;
        depth_range[1] = max_depth;
    }
}

void RendImpOpenGLMulti::EnumerateDisplayModes() { context->EnumerateDisplayModes(&display_modes); }

bool RendImpOpenGLMulti::IsDisplayModeSupported(int width, int height) {
    // A context that does not enumerate modes answers the question itself.
    if (!context->enumerates_display_modes) return context->IsDisplayModeSupported(width, height);
    // Cleared so that a match can come only from the modes enumerated now.
    display_modes.Clear();
    EnumerateDisplayModes();
    for (int i = 0; i < display_modes.Count(); ++i)
        if (display_modes[i].width == width && display_modes[i].height == height) return true;
    return false;
}
