/*
 * Fills the global gl table with the driver's entry points and puts adapters over those that need
 * different behaviour. BXGL_LoadQueryEntryPoints comes first because it clears both tables;
 * BXGL_LoadEntryPoints then adds what a given version offers, and BXGL_LoadFramebufferEntryPoints
 * can fill the framebuffer slots from suffixed names. BXGL_InstallAdapters has to follow the
 * loading, since it copies loaded pointers into wrapped and overwrites their slots.
 */
#include "renderer/opengl/gl_api.h"

#include <cstdio>
#include <cstring>

#include "renderer/opengl/context_implementation.h"

BXGLTable gl;

namespace {

// The driver's own functions behind the adapters.
struct WrappedEntryPoints {
    void(APIENTRY* clear_depth)(GLdouble);
    void(APIENTRY* depth_range)(GLdouble, GLdouble);
    void(APIENTRY* tex_image_2d)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* tex_storage_2d)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
    void(APIENTRY* tex_sub_image_2d)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
};
WrappedEntryPoints wrapped;

// The driver's function takes a double, so the float is widened without loss. When the driver has
// none, the call does nothing.
void APIENTRY ClearDepthFloat(GLfloat depth) {
    if (wrapped.clear_depth) wrapped.clear_depth(depth);
}

void APIENTRY DepthRangeFloat(GLfloat near_value, GLfloat far_value) {
    if (wrapped.depth_range) wrapped.depth_range(near_value, far_value);
}

void APIENTRY DrawBuffersNothing(GLsizei, const GLenum*) {}

// Keeps the slot callable below 3.1; the draw is dropped.
void APIENTRY DrawElementsInstancedNothing(GLenum, GLsizei, GLenum, const void*, GLsizei) {}

// Contexts below 3.0 have no float depth format: the 32-bit integer one stands in.
void APIENTRY TexImage2DIntegerDepth(GLenum target, GLint level, GLint internal_format, GLsizei width,
                                     GLsizei height, GLint border, GLenum format, GLenum type,
                                     const void* pixels) {
    // Both types take four bytes per pixel, so the data keeps its size; the pixels themselves are
    // passed on unconverted.
    if (internal_format == GL_DEPTH_COMPONENT32F) {
        internal_format = GL_DEPTH_COMPONENT32;
        type = GL_UNSIGNED_INT;
    }
    if (wrapped.tex_image_2d) wrapped.tex_image_2d(target, level, internal_format, width, height, border, format, type, pixels);
}

void APIENTRY TexStorage2DIntegerDepth(GLenum target, GLsizei levels, GLenum internal_format, GLsizei width,
                                       GLsizei height) {
    if (internal_format == GL_DEPTH_COMPONENT32F) internal_format = GL_DEPTH_COMPONENT32;
    if (wrapped.tex_storage_2d) wrapped.tex_storage_2d(target, levels, internal_format, width, height);
}

void APIENTRY TexSubImage2DIntegerDepth(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                        GLsizei height, GLenum format, GLenum type, const void* pixels) {
    // There is no internal format to go by here, so every float depth upload is redirected, in
    // line with the integer textures made above.
    if (format == GL_DEPTH_COMPONENT && type == GL_FLOAT) type = GL_UNSIGNED_INT;
    if (wrapped.tex_sub_image_2d) wrapped.tex_sub_image_2d(target, level, x, y, width, height, format, type, pixels);
}

// The minor number counts only when the majors are equal: 4.0 satisfies 3.1 because 4 > 3,
// although 0 < 1.
bool AtLeast(uint32_t major, uint32_t minor, uint32_t want_major, uint32_t want_minor) {
    return major > want_major || (major == want_major && minor >= want_minor);
}

}  // namespace

BXGLProc BXGL_Lookup(ContextImplementation* context, const char* name) {
    return context ? context->GetProcAddress(name) : nullptr;
}

// Takes the looked-up string from the member's name, so the two cannot differ. It needs a variable
// called context in scope.
#define BXGL_RESOLVE(name) BXGL_Resolve(context, gl.name, #name)

void BXGL_LoadQueryEntryPoints(ContextImplementation* context) {
    // Without this, a slot that the new context's version does not load would keep a pointer or an
    // adapter from the previous one.
    gl = BXGLTable{};
    wrapped = WrappedEntryPoints{};
    BXGL_Lookup(context, "glGetError");  // looked up only: errors are never queried
    BXGL_RESOLVE(glGetIntegerv);
    BXGL_RESOLVE(glGetString);
}

void BXGL_LoadEntryPoints(ContextImplementation* context, uint32_t major, uint32_t minor) {
    BXGL_RESOLVE(glClear);
    BXGL_RESOLVE(glClearColor);
    BXGL_RESOLVE(glColorMask);
    BXGL_RESOLVE(glCullFace);
    BXGL_RESOLVE(glDepthFunc);
    BXGL_RESOLVE(glDepthMask);
    BXGL_RESOLVE(glDisable);
    BXGL_RESOLVE(glEnable);
    BXGL_RESOLVE(glFrontFace);
    BXGL_RESOLVE(glScissor);
    BXGL_RESOLVE(glTexImage2D);
    BXGL_RESOLVE(glTexParameteri);
    BXGL_RESOLVE(glViewport);
    BXGL_RESOLVE(glBindTexture);
    BXGL_RESOLVE(glDeleteTextures);
    BXGL_RESOLVE(glDrawElements);
    BXGL_RESOLVE(glGenTextures);
    BXGL_RESOLVE(glTexSubImage2D);
    BXGL_RESOLVE(glActiveTexture);
    BXGL_RESOLVE(glBlendFuncSeparate);
    BXGL_RESOLVE(glBindBuffer);
    BXGL_RESOLVE(glBufferData);
    BXGL_RESOLVE(glBufferSubData);
    BXGL_RESOLVE(glDeleteBuffers);
    BXGL_RESOLVE(glGenBuffers);
    BXGL_RESOLVE(glUnmapBuffer);
    BXGL_RESOLVE(glAttachShader);
    BXGL_RESOLVE(glBindAttribLocation);
    BXGL_RESOLVE(glBlendEquationSeparate);
    BXGL_RESOLVE(glCompileShader);
    BXGL_RESOLVE(glCreateProgram);
    BXGL_RESOLVE(glCreateShader);
    BXGL_RESOLVE(glDeleteProgram);
    BXGL_RESOLVE(glDeleteShader);
    BXGL_RESOLVE(glDetachShader);
    BXGL_RESOLVE(glDrawBuffers);
    BXGL_RESOLVE(glEnableVertexAttribArray);
    BXGL_RESOLVE(glGetAttachedShaders);
    BXGL_RESOLVE(glGetProgramInfoLog);
    BXGL_RESOLVE(glGetProgramiv);
    BXGL_RESOLVE(glGetShaderInfoLog);
    BXGL_RESOLVE(glGetShaderiv);
    BXGL_RESOLVE(glGetUniformLocation);
    BXGL_RESOLVE(glLinkProgram);
    BXGL_RESOLVE(glShaderSource);
    BXGL_RESOLVE(glUniform1i);
    BXGL_RESOLVE(glUniform4fv);
    BXGL_RESOLVE(glUniform4iv);
    BXGL_RESOLVE(glUniformMatrix4fv);
    BXGL_RESOLVE(glUseProgram);
    BXGL_RESOLVE(glVertexAttribPointer);
    if (AtLeast(major, minor, 3, 0)) {
        // The address is discarded here, as with the other bare lookups; their remaining effect is
        // that ContextImpWGL::GetProcAddress logs a missing function.
        BXGL_Lookup(context, "glBindBufferRange");
        BXGL_RESOLVE(glBindFragDataLocation);
        BXGL_RESOLVE(glBindFramebuffer);
        BXGL_RESOLVE(glBindVertexArray);
        BXGL_Lookup(context, "glCheckFramebufferStatus");
        BXGL_RESOLVE(glDeleteFramebuffers);
        BXGL_RESOLVE(glDeleteVertexArrays);
        BXGL_RESOLVE(glFramebufferTexture2D);
        BXGL_Lookup(context, "glFramebufferTextureLayer");
        BXGL_RESOLVE(glGenerateMipmap);
        BXGL_RESOLVE(glGenFramebuffers);
        BXGL_RESOLVE(glGenVertexArrays);
        BXGL_RESOLVE(glGetStringi);
        BXGL_RESOLVE(glMapBufferRange);
    }
    if (AtLeast(major, minor, 3, 1)) {
        BXGL_RESOLVE(glDrawElementsInstanced);
        BXGL_Lookup(context, "glGetUniformBlockIndex");
        BXGL_Lookup(context, "glUniformBlockBinding");
    }
    if (AtLeast(major, minor, 4, 2)) BXGL_RESOLVE(glTexStorage2D);
    if (AtLeast(major, minor, 4, 3)) {
        BXGL_Lookup(context, "glDebugMessageCallback");
        BXGL_Lookup(context, "glDebugMessageControl");
        BXGL_Lookup(context, "glInvalidateFramebuffer");
    }
    if (AtLeast(major, minor, 4, 4)) BXGL_RESOLVE(glBufferStorage);
}

// A suffix of "EXT" turns glBindFramebuffer into glBindFramebufferEXT, stored in the unsuffixed
// slot so that callers need not know the difference. The suffix must not be null, and a failed
// lookup overwrites the slot with null.
void BXGL_LoadFramebufferEntryPoints(ContextImplementation* context, const char* suffix) {
    struct Slot {
        const char* name;
        BXGLProc* slot;
    };
    // The slots have different function types; viewing each as a BXGLProc lets one loop fill them
    // all.
    const Slot slots[] = {
        {"glBindFramebuffer", reinterpret_cast<BXGLProc*>(&gl.glBindFramebuffer)},
        {"glCheckFramebufferStatus", reinterpret_cast<BXGLProc*>(&gl.glCheckFramebufferStatus)},
        {"glDeleteFramebuffers", reinterpret_cast<BXGLProc*>(&gl.glDeleteFramebuffers)},
        {"glFramebufferTexture2D", reinterpret_cast<BXGLProc*>(&gl.glFramebufferTexture2D)},
        {"glGenerateMipmap", reinterpret_cast<BXGLProc*>(&gl.glGenerateMipmap)},
        {"glGenFramebuffers", reinterpret_cast<BXGLProc*>(&gl.glGenFramebuffers)},
    };
    for (const Slot& slot : slots) {
        char name[64];
        // The longest name, glCheckFramebufferStatus, has 24 characters, which leaves room for a
        // suffix of 39 and the terminator; a longer one would be cut.
        std::snprintf(name, sizeof(name), "%s%s", slot.name, suffix);
        *slot.slot = BXGL_Lookup(context, name);
    }
}

void BXGL_InstallAdapters(ContextImplementation* context, uint32_t major, uint32_t minor) {
    BXGL_Resolve(context, wrapped.clear_depth, "glClearDepth");
    BXGL_Resolve(context, wrapped.depth_range, "glDepthRange");
    gl.glClearDepth = ClearDepthFloat;
    gl.glDepthRange = DepthRangeFloat;
    if (!AtLeast(major, minor, 3, 0)) {
        // Replaces the pointer BXGL_LoadEntryPoints resolved, so below 3.0 a draw-buffer list has
        // no effect.
        gl.glDrawBuffers = DrawBuffersNothing;
        // The driver's pointers are saved before their slots are overwritten. Running this twice
        // without reloading would save an adapter as its own target, and it would then call itself
        // without end.
        wrapped.tex_image_2d = gl.glTexImage2D;
        wrapped.tex_storage_2d = gl.glTexStorage2D;
        wrapped.tex_sub_image_2d = gl.glTexSubImage2D;
        gl.glTexImage2D = TexImage2DIntegerDepth;
        // An absent function stays null in the table instead of being hidden behind an adapter
        // that does nothing.
        if (gl.glTexStorage2D) gl.glTexStorage2D = TexStorage2DIntegerDepth;
        gl.glTexSubImage2D = TexSubImage2DIntegerDepth;
    }
    if (!AtLeast(major, minor, 3, 1)) gl.glDrawElementsInstanced = DrawElementsInstancedNothing;
}
