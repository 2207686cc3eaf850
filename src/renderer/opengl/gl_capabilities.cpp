/*
 * Settles which OpenGL and GLSL versions the renderer works with and which optional features it
 * may use. BXGL_SelectVersion parses the driver's version text, lowers the version to an override
 * row if asked, and takes the GLSL version from the table. That result goes into a
 * BXGLCapabilityProbe, where BXGL_RunCapabilityProbe combines it with the extension names to
 * derive feature bits. Selection must come first, since the probe relies on the version fields it
 * is given, and both read the shared gl function table.
 */
#include "renderer/opengl/gl_capabilities.h"

#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "renderer/opengl/context_implementation.h"
#include "renderer/opengl/gl_api.h"

// Rows run from newest to oldest because the GLSL choice takes the first row not above the
// selected version. GLSL minors are hundredths: {3, 2, 1, 50} pairs OpenGL 3.2 with GLSL 1.50.
const BXGLVersionRow BXGL_VERSION_TABLE[BXGL_VERSION_ROW_COUNT] = {
    {4, 4, 4, 40}, {4, 3, 4, 30}, {4, 2, 4, 20}, {4, 1, 4, 10}, {4, 0, 4, 0},
    {3, 3, 3, 30}, {3, 2, 1, 50}, {3, 1, 1, 40}, {3, 0, 1, 20}, {2, 1, 1, 20},
};

namespace {

// Entry i names feature bit 1 << i, so entry 3 belongs to 0x8; the order must follow the
// BXGLFeature enum.
const char* const kFeatureNames[12] = {
    "Anisotropic Texture Filtering",
    "Buffer Memory Mapping",
    "Debug Callback",
    "Immutable Buffers",
    "Immutable Textures",
    "Instanced Drawing",
    "Max Mipmap Level Specification",
    "Multiple Render Target Outputs",
    "Non-Power-of-Two Texture Addressing",
    "Uniform Buffers",
    "Vertex Array Objects",
    "BGRA Vertex Attribute Format",
};

uint32_t DecimalValue(const char* begin, const char* end) {
    uint32_t value = 0;
    for (const char* c = begin; c < end && *c >= '0' && *c <= '9'; ++c) value = value * 10 + uint32_t(*c - '0');
    return value;
}

// Appends text to a malloc'd string.
void AppendText(char*& target, size_t& length, const char* text) {
    size_t add = std::strlen(text);
    // A failed realloc leaves the old block valid, so target and length stay as they were and only
    // this piece of text is lost.
    char* grown = static_cast<char*>(std::realloc(target, length + add + 1));
    if (!grown) return;
    target = grown;
    std::memcpy(target + length, text, add + 1);
    length += add;
}

}  // namespace

const char* BXGL_GetFeatureName(uint32_t bit) {
    for (int i = 0; i < 12; ++i)
        if (bit == (1u << i)) return kFeatureNames[i];
    return nullptr;
}

// The minor only counts when the majors are equal: 4.0 is at least 3.3 although 0 is below 3.
bool BXGL_AtLeast(uint32_t major, uint32_t minor, uint32_t want_major, uint32_t want_minor) {
    return major > want_major || (major == want_major && minor >= want_minor);
}

void BXGL_ParseVersion(const char* text, uint32_t* major, uint32_t* minor) {
    *major = 0;
    *minor = 0;
    // Copying at most 15 characters into 16 zeroed bytes keeps a terminator however long the text
    // is. Null text leaves the copy empty, and the result stays 0.0.
    char copy[16] = {};
    if (text) std::strncpy(copy, text, 15);
    const char* dot = std::strchr(copy, '.');
    if (!dot) return;
    *major = DecimalValue(copy, dot);
    const char* piece = dot + 1;
    const char* end = piece;
    while (*end && *end != ' ' && *end != '.') ++end;
    // Nine digits give at most 999999999, which still fits in 32 bits.
    if (end - piece < 10) *minor = DecimalValue(piece, end);
}

int BXGL_FindVersionRow(uint32_t major, uint32_t minor) {
    for (int row = 0; row < BXGL_VERSION_ROW_COUNT; ++row)
        if (BXGL_VERSION_TABLE[row].gl_major == major && BXGL_VERSION_TABLE[row].gl_minor == minor) return row;
    return -1;
}

int BXGL_ReadVersionOverride(const char* text) {
    if (!text) return -1;
    uint32_t major, minor;
    BXGL_ParseVersion(text, &major, &minor);
    // "3.3" finds row 5; "4.5" has no row of its own and gives -1, as does text that parses to
    // 0.0.
    return BXGL_FindVersionRow(major, minor);
}

bool BXGL_SelectVersion(const char* renderer_name, int override_index, BXGLVersion* version) {
    const GLubyte* text = gl.glGetString ? gl.glGetString(GL_VERSION) : nullptr;
    BXGL_ParseVersion(reinterpret_cast<const char*>(text), &version->gl_major, &version->gl_minor);
    if (!BXGL_AtLeast(version->gl_major, version->gl_minor, 2, 1)) {
        BXI_Print(BX_LOG_ERROR, "OpenGL renderer version %i.%i is not supported.", int(version->gl_major),
                  int(version->gl_minor));
        return false;
    }
    const char* profile = "";
    if (BXGL_AtLeast(version->gl_major, version->gl_minor, 3, 2)) {
        GLint mask = 0;
        if (gl.glGetIntegerv) gl.glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        profile = (mask & GL_CONTEXT_CORE_PROFILE_BIT) ? " (core profile)" : " (compatibility profile)";
    }
    BXI_Print(BX_LOG_INFO, "Using %s renderer version %i.%i%s.", renderer_name, int(version->gl_major),
              int(version->gl_minor), profile);
    if (override_index >= 0 && override_index < BXGL_VERSION_ROW_COUNT) {
        const BXGLVersionRow& row = BXGL_VERSION_TABLE[override_index];
        // Only a lower row takes effect: with a 4.6 context, row 3.3 selects 3.3, but a 3.1
        // context keeps 3.1.
        if (!BXGL_AtLeast(row.gl_major, row.gl_minor, version->gl_major, version->gl_minor)) {
            version->gl_major = row.gl_major;
            version->gl_minor = row.gl_minor;
            BXI_Print(BX_LOG_INFO, "Overriding renderer version to %i.%i.", int(row.gl_major), int(row.gl_minor));
        }
    }
    // A 4.6 context takes the first row, GLSL 4.40. The last row is 2.1, the minimum accepted
    // above, so the loop always finds a match.
    for (const BXGLVersionRow& row : BXGL_VERSION_TABLE) {
        if (BXGL_AtLeast(version->gl_major, version->gl_minor, row.gl_major, row.gl_minor)) {
            version->glsl_major = row.glsl_major;
            version->glsl_minor = row.glsl_minor;
            break;
        }
    }
    BXI_Print(BX_LOG_INFO, "Using %s Shading Language version %i.%02i.", renderer_name, int(version->glsl_major),
              int(version->glsl_minor));
    return true;
}

BXGLCapabilityProbe::~BXGLCapabilityProbe() { FreeExtensions(); }

void BXGLCapabilityProbe::FreeExtensions() {
    std::free(extensions);
    extensions = nullptr;
}

bool BXGL_RunCapabilityProbe(BXGLCapabilityProbe* probe) {
    const uint32_t major = probe->gl_major, minor = probe->gl_minor;
    auto at_least = [&](uint32_t a, uint32_t b) { return BXGL_AtLeast(major, minor, a, b); };
    BXGL_LoadEntryPoints(probe->context, major, minor);

    probe->FreeExtensions();
    size_t length = 0;
    // Allocates an empty string first, so that a context without extensions still has a text to
    // search.
    AppendText(probe->extensions, length, "");
    // Before 3.0 the driver returns the names in one string. From 3.0 on they are read by index,
    // since core profiles no longer accept GL_EXTENSIONS in glGetString.
    if (!at_least(3, 0)) {
        const GLubyte* text = gl.glGetString ? gl.glGetString(GL_EXTENSIONS) : nullptr;
        if (text) AppendText(probe->extensions, length, reinterpret_cast<const char*>(text));
    } else {
        GLint count = 0;
        if (gl.glGetIntegerv) gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count && gl.glGetStringi; ++i) {
            const GLubyte* name = gl.glGetStringi(GL_EXTENSIONS, GLuint(i));
            if (!name) continue;
            if (i > 0) AppendText(probe->extensions, length, " ");
            AppendText(probe->extensions, length, reinterpret_cast<const char*>(name));
        }
    }
    const char* extensions = probe->extensions;
    auto listed = [&](const char* name) { return extensions && BXI_IsWordInList(extensions, name); };

    uint32_t flags = 0;
    if (listed("GL_EXT_texture_filter_anisotropic")) flags |= BXGL_FEATURE_ANISOTROPIC_FILTERING;
    if (at_least(3, 0)) flags |= BXGL_FEATURE_BUFFER_MAPPING;
    // The feature counts when the version includes it or an extension adds it: 4.4 needs no
    // listing here, while 3.3 needs GL_ARB_buffer_storage.
    if (at_least(4, 4) || listed("GL_ARB_buffer_storage")) flags |= BXGL_FEATURE_IMMUTABLE_BUFFERS;
    if (at_least(4, 2) || listed("GL_ARB_texture_storage") || listed("GL_EXT_texture_storage"))
        flags |= BXGL_FEATURE_IMMUTABLE_TEXTURES;
    if (at_least(3, 1)) flags |= BXGL_FEATURE_INSTANCED_DRAWING;
    flags |= BXGL_FEATURE_MAX_MIPMAP_LEVEL;
    if (at_least(3, 1)) flags |= BXGL_FEATURE_MULTIPLE_RENDER_TARGETS;
    flags |= BXGL_FEATURE_NPOT_ADDRESSING;
    if (at_least(3, 0) || listed("GL_ARB_vertex_array_object")) flags |= BXGL_FEATURE_VERTEX_ARRAY_OBJECTS;
    if (at_least(3, 2) || listed("GL_ARB_vertex_array_bgra") || listed("GL_EXT_vertex_array_bgra"))
        flags |= BXGL_FEATURE_BGRA_VERTEX_FORMAT;
    probe->feature_flags = flags;

    // GLSL 1.40 comes with OpenGL 3.1, so 2.1 and 3.0 contexts get the GLSL21 target.
    probe->shader_target = BXGL_AtLeast(probe->glsl_major, probe->glsl_minor, 1, 40) ? BXGL_TARGET_GLSL31
                                                                                      : BXGL_TARGET_GLSL21;
    if (flags == 0) {
        BXI_Print(BX_LOG_INFO, "OpenGL renderer doesn't support any features.");
    } else {
        BXI_Print(BX_LOG_INFO, "OpenGL renderer supports the following features:");
        for (int i = 0; i < 12; ++i)
            if (flags & (1u << i)) BXI_Print(BX_LOG_INFO, "%s", kFeatureNames[i]);
    }

    bool ok = true;
    // Framebuffer objects became core in 3.0; an older context must offer them as an extension or
    // the probe fails. The EXT variant's functions carry that suffix in their names.
    if (!at_least(3, 0)) {
        if (listed("GL_ARB_framebuffer_object")) {
            BXGL_LoadFramebufferEntryPoints(probe->context, "");
        } else if (listed("GL_EXT_framebuffer_object")) {
            BXGL_LoadFramebufferEntryPoints(probe->context, "EXT");
        } else {
            ok = false;
        }
        ok = ok && gl.glBindFramebuffer && gl.glGenFramebuffers && gl.glFramebufferTexture2D;
        if (ok && (flags & BXGL_FEATURE_VERTEX_ARRAY_OBJECTS)) {
            BXGL_Resolve(probe->context, gl.glBindVertexArray, "glBindVertexArray");
            BXGL_Resolve(probe->context, gl.glDeleteVertexArrays, "glDeleteVertexArrays");
            BXGL_Resolve(probe->context, gl.glGenVertexArrays, "glGenVertexArrays");
        }
    }
    // Here the flag came from an extension, so the function is looked up separately; if it is
    // missing, the probe fails instead of reporting a feature that cannot be called.
    if (ok && !at_least(4, 2) && (flags & BXGL_FEATURE_IMMUTABLE_TEXTURES)) {
        if (listed("GL_ARB_texture_storage"))
            BXGL_Resolve(probe->context, gl.glTexStorage2D, "glTexStorage2D");
        else if (listed("GL_EXT_texture_storage"))
            BXGL_Resolve(probe->context, gl.glTexStorage2D, "glTexStorage2DEXT");
        ok = gl.glTexStorage2D != nullptr;
    }
    if (ok && !at_least(4, 4) && (flags & BXGL_FEATURE_IMMUTABLE_BUFFERS)) {
        BXGL_Resolve(probe->context, gl.glBufferStorage, "glBufferStorage");
        ok = gl.glBufferStorage != nullptr;
    }
    if (!ok) {
        BXI_Print(BX_LOG_ERROR, "OpenGL renderer failed to get the required extensions.");
        return false;
    }
    BXGL_InstallAdapters(probe->context, major, minor);
    return true;
}
