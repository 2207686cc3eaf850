// The OpenGL entry points of the renderer: one process-wide table of function pointers.
//
// Rules:
// - Nothing here is linked: every pointer is resolved at run time through the context
//   (BXGL_LoadEntryPoints) for the OpenGL version the renderer selected, and stays null when
//   the driver does not have it. The renderer calls OpenGL only through `gl`.
// - Enum values past OpenGL 1.1 are defined here; GL/gl.h gives the 1.1 ones and the types.
// - Adapters: the renderer passes floats to glClearDepth and glDepthRange; on contexts below
//   3.0 glDrawBuffers does nothing and the float depth format becomes the 32-bit integer one;
//   below 3.1 glDrawElementsInstanced draws nothing.
// - The table is written during renderer initialisation on the main thread only.
#pragma once

#include <windows.h>

#include <GL/gl.h>

// The renderer interface has an operation of this name; the ANSI/wide macro would rename it.
#ifdef LoadBitmap
#undef LoadBitmap
#endif

#include <cstddef>
#include <cstdint>

typedef char GLchar;
typedef ptrdiff_t GLintptr;
typedef ptrdiff_t GLsizeiptr;

// Buffers
#define GL_ARRAY_BUFFER 0x8892
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#define GL_STATIC_DRAW 0x88E4
#define GL_DYNAMIC_DRAW 0x88E8
#define GL_MAP_WRITE_BIT 0x0002
#define GL_MAP_INVALIDATE_BUFFER_BIT 0x0008
#define GL_DYNAMIC_STORAGE_BIT 0x0100
// Textures
#define GL_TEXTURE0 0x84C0
#define GL_TEXTURE_3D 0x806F
#define GL_TEXTURE_CUBE_MAP 0x8513
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_X 0x8516
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Y 0x8517
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Y 0x8518
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Z 0x8519
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Z 0x851A
#define GL_TEXTURE_MAX_LEVEL 0x813D
#define GL_TEXTURE_WRAP_R 0x8072
#define GL_CLAMP_TO_EDGE 0x812F
#define GL_MIRRORED_REPEAT 0x8370
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#define GL_MAX_TEXTURE_IMAGE_UNITS 0x8872
#define GL_DEPTH_COMPONENT16 0x81A5
#define GL_DEPTH_COMPONENT24 0x81A6
#define GL_DEPTH_COMPONENT32 0x81A7
#define GL_DEPTH_COMPONENT32F 0x8CAC
#define GL_R16F 0x822D
#define GL_R32F 0x822E
#define GL_RGBA16F 0x881A
#define GL_BGRA 0x80E1
// Framebuffers
#define GL_FRAMEBUFFER 0x8D40
#define GL_COLOR_ATTACHMENT0 0x8CE0
#define GL_DEPTH_ATTACHMENT 0x8D00
#define GL_FRAMEBUFFER_COMPLETE 0x8CD5
// Blending
#define GL_FUNC_ADD 0x8006
#define GL_FUNC_REVERSE_SUBTRACT 0x800B
// Shaders
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_VERTEX_SHADER 0x8B31
#define GL_COMPILE_STATUS 0x8B81
#define GL_LINK_STATUS 0x8B82
#define GL_INFO_LOG_LENGTH 0x8B84
// Context queries
#define GL_NUM_EXTENSIONS 0x821D
#define GL_CONTEXT_PROFILE_MASK 0x9126
#define GL_CONTEXT_CORE_PROFILE_BIT 0x00000001

// X(result, name, parameter types): the entry points the renderer keeps.
#define BXGL_ENTRY_POINTS(X)                                                                   \
    X(GLenum, glGetError, ())                                                                  \
    X(void, glGetIntegerv, (GLenum, GLint*))                                                   \
    X(const GLubyte*, glGetString, (GLenum))                                                   \
    X(void, glClear, (GLbitfield))                                                             \
    X(void, glClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                \
    X(void, glColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                         \
    X(void, glCullFace, (GLenum))                                                              \
    X(void, glDepthFunc, (GLenum))                                                             \
    X(void, glDepthMask, (GLboolean))                                                          \
    X(void, glDisable, (GLenum))                                                               \
    X(void, glEnable, (GLenum))                                                                \
    X(void, glFrontFace, (GLenum))                                                             \
    X(void, glScissor, (GLint, GLint, GLsizei, GLsizei))                                       \
    X(void, glTexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)) \
    X(void, glTexParameteri, (GLenum, GLenum, GLint))                                          \
    X(void, glViewport, (GLint, GLint, GLsizei, GLsizei))                                      \
    X(void, glBindTexture, (GLenum, GLuint))                                                   \
    X(void, glDeleteTextures, (GLsizei, const GLuint*))                                        \
    X(void, glDrawElements, (GLenum, GLsizei, GLenum, const void*))                            \
    X(void, glGenTextures, (GLsizei, GLuint*))                                                 \
    X(void, glTexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)) \
    X(void, glActiveTexture, (GLenum))                                                         \
    X(void, glBlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum))                             \
    X(void, glBindBuffer, (GLenum, GLuint))                                                    \
    X(void, glBufferData, (GLenum, GLsizeiptr, const void*, GLenum))                           \
    X(void, glBufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                      \
    X(void, glDeleteBuffers, (GLsizei, const GLuint*))                                         \
    X(void, glGenBuffers, (GLsizei, GLuint*))                                                  \
    X(GLboolean, glUnmapBuffer, (GLenum))                                                      \
    X(void, glAttachShader, (GLuint, GLuint))                                                  \
    X(void, glBindAttribLocation, (GLuint, GLuint, const GLchar*))                             \
    X(void, glBlendEquationSeparate, (GLenum, GLenum))                                         \
    X(void, glCompileShader, (GLuint))                                                         \
    X(GLuint, glCreateProgram, ())                                                             \
    X(GLuint, glCreateShader, (GLenum))                                                        \
    X(void, glDeleteProgram, (GLuint))                                                         \
    X(void, glDeleteShader, (GLuint))                                                          \
    X(void, glDetachShader, (GLuint, GLuint))                                                  \
    X(void, glDrawBuffers, (GLsizei, const GLenum*))                                           \
    X(void, glEnableVertexAttribArray, (GLuint))                                               \
    X(void, glGetAttachedShaders, (GLuint, GLsizei, GLsizei*, GLuint*))                        \
    X(void, glGetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                         \
    X(void, glGetProgramiv, (GLuint, GLenum, GLint*))                                          \
    X(void, glGetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                          \
    X(void, glGetShaderiv, (GLuint, GLenum, GLint*))                                           \
    X(GLint, glGetUniformLocation, (GLuint, const GLchar*))                                    \
    X(void, glLinkProgram, (GLuint))                                                           \
    X(void, glShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))             \
    X(void, glUniform1i, (GLint, GLint))                                                       \
    X(void, glUniform4fv, (GLint, GLsizei, const GLfloat*))                                    \
    X(void, glUniform4iv, (GLint, GLsizei, const GLint*))                                      \
    X(void, glUniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*))                   \
    X(void, glUseProgram, (GLuint))                                                            \
    X(void, glVertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))   \
    X(void, glBindFragDataLocation, (GLuint, GLuint, const GLchar*))                           \
    X(void, glBindFramebuffer, (GLenum, GLuint))                                               \
    X(void, glBindVertexArray, (GLuint))                                                       \
    X(GLenum, glCheckFramebufferStatus, (GLenum))                                              \
    X(void, glDeleteFramebuffers, (GLsizei, const GLuint*))                                    \
    X(void, glDeleteVertexArrays, (GLsizei, const GLuint*))                                    \
    X(void, glFramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                   \
    X(void, glGenerateMipmap, (GLenum))                                                        \
    X(void, glGenFramebuffers, (GLsizei, GLuint*))                                             \
    X(void, glGenVertexArrays, (GLsizei, GLuint*))                                             \
    X(const GLubyte*, glGetStringi, (GLenum, GLuint))                                          \
    X(void*, glMapBufferRange, (GLenum, GLintptr, GLsizeiptr, GLbitfield))                     \
    X(void, glDrawElementsInstanced, (GLenum, GLsizei, GLenum, const void*, GLsizei))          \
    X(void, glTexStorage2D, (GLenum, GLsizei, GLenum, GLsizei, GLsizei))                       \
    X(void, glBufferStorage, (GLenum, GLsizeiptr, const void*, GLbitfield))                    \
    X(void, glClearDepth, (GLfloat))                                                           \
    X(void, glDepthRange, (GLfloat, GLfloat))

struct BXGLTable {
#define BXGL_MEMBER(result, name, params) result(APIENTRY* name) params;
    BXGL_ENTRY_POINTS(BXGL_MEMBER)
#undef BXGL_MEMBER
};

// The process-wide table.
extern BXGLTable gl;

// A resolved entry point as the context hands it out.
typedef void (*BXGLProc)(void);

class ContextImplementation;

// Empties the table and resolves glGetError, glGetIntegerv and glGetString, which the
// version selection needs.
void BXGL_LoadQueryEntryPoints(ContextImplementation* context);

// Resolves the entry points of the groups for the version major.minor, in group order.
void BXGL_LoadEntryPoints(ContextImplementation* context, uint32_t major, uint32_t minor);

// Resolves the six framebuffer entry points with the suffix ("" or "EXT") into the core slots.
void BXGL_LoadFramebufferEntryPoints(ContextImplementation* context, const char* suffix);

// Resolves and wraps glClearDepth and glDepthRange, and installs the adapters of contexts
// below 3.0 and 3.1.
void BXGL_InstallAdapters(ContextImplementation* context, uint32_t major, uint32_t minor);

// Resolves one entry point through the context (null when missing; the context logs it).
BXGLProc BXGL_Lookup(ContextImplementation* context, const char* name);

template <typename F>
void BXGL_Resolve(ContextImplementation* context, F& slot, const char* name) {
    slot = reinterpret_cast<F>(BXGL_Lookup(context, name));
}
