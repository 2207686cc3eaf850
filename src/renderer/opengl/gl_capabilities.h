// OpenGL versions and capabilities: the version table, the version-text parser, the choice
// of the OpenGL and GLSL versions (with the program value opengl_version) and the capability
// probe that resolves the entry points, reads the extensions and sets the feature bits.
//
// Rules:
// - A version x.y "or later" compares the selected (possibly overridden) version, major first.
// - An extension is listed when its name is a whole word of the extension text.
// - Runs once per renderer initialisation, on the main thread, with the context current.
#pragma once

#include <cstdint>

class ContextImplementation;

struct BXGLVersionRow {
    uint32_t gl_major, gl_minor, glsl_major, glsl_minor;
};
constexpr int BXGL_VERSION_ROW_COUNT = 10;
extern const BXGLVersionRow BXGL_VERSION_TABLE[BXGL_VERSION_ROW_COUNT];

enum BXGLFeature : uint32_t {
    BXGL_FEATURE_ANISOTROPIC_FILTERING = 0x1,
    BXGL_FEATURE_BUFFER_MAPPING = 0x2,
    BXGL_FEATURE_DEBUG_CALLBACK = 0x4,
    BXGL_FEATURE_IMMUTABLE_BUFFERS = 0x8,
    BXGL_FEATURE_IMMUTABLE_TEXTURES = 0x10,
    BXGL_FEATURE_INSTANCED_DRAWING = 0x20,
    BXGL_FEATURE_MAX_MIPMAP_LEVEL = 0x40,
    BXGL_FEATURE_MULTIPLE_RENDER_TARGETS = 0x80,
    BXGL_FEATURE_NPOT_ADDRESSING = 0x100,
    BXGL_FEATURE_UNIFORM_BUFFERS = 0x200,
    BXGL_FEATURE_VERTEX_ARRAY_OBJECTS = 0x400,
    BXGL_FEATURE_BGRA_VERTEX_FORMAT = 0x800,
};

// Shader-tool target bits the renderer asks for.
constexpr int32_t BXGL_TARGET_GLSL21 = 4;
constexpr int32_t BXGL_TARGET_GLSL31 = 8;

struct BXGLVersion {
    uint32_t gl_major = 0, gl_minor = 0;
    uint32_t glsl_major = 0, glsl_minor = 0;
};

// "4.6.0 vendor" -> {4, 6}; text without a '.' in its first 15 characters -> {0, 0}; a minor
// piece of 10 or more characters -> minor 0.
void BXGL_ParseVersion(const char* text, uint32_t* major, uint32_t* minor);

// The row of the version table with exactly that OpenGL version, -1 when none.
int BXGL_FindVersionRow(uint32_t major, uint32_t minor);

// The override row from the text of the opengl_version value (null: none), -1 when none.
int BXGL_ReadVersionOverride(const char* text);

bool BXGL_AtLeast(uint32_t major, uint32_t minor, uint32_t want_major, uint32_t want_minor);

// Parses GL_VERSION, refuses versions below 2.1, logs the version and profile, applies the
// override row when it is lower and picks the GLSL version. Needs glGetString and
// glGetIntegerv resolved.
bool BXGL_SelectVersion(const char* renderer_name, int override_index, BXGLVersion* version);

struct BXGLCapabilityProbe {
    ContextImplementation* context = nullptr;
    char* extensions = nullptr;  // malloc'd, space separated
    int32_t shader_target = 1;
    uint32_t glsl_major = 0, glsl_minor = 0, gl_major = 0, gl_minor = 0;
    uint32_t feature_flags = 0;

    ~BXGLCapabilityProbe();
    void FreeExtensions();
};

// Resolves the entry points, reads the extensions, sets the features and the shader target,
// logs the features, loads the extension entry points of older contexts and installs the
// adapters. False when a required extension is missing.
bool BXGL_RunCapabilityProbe(BXGLCapabilityProbe* probe);

// Display name of one feature bit ("Anisotropic Texture Filtering", ...).
const char* BXGL_GetFeatureName(uint32_t bit);
