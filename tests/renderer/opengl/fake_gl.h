// A recording stand-in for the OpenGL driver: a context whose entry points record every call
// as text ("glScissor(10,650,100,50)") and answer from a script (version, extensions,
// integer limits, missing functions, compile results, uniform locations).
//
// It keeps the objects it handed out (textures, buffers, framebuffers, vertex arrays,
// shaders, programs) so tests can check that every one was deleted, and it guards every
// buffer: writes through mapped memory past the buffer's end and uploads larger than the
// buffer are counted as overflows.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "renderer/opengl/context_implementation.h"

class FakeGL : public ContextImplementation {
public:
    // Script.
    std::string version = "4.5 (Core Profile) Fake";
    bool core_profile = true;
    std::vector<std::string> extensions;     // listed extensions
    std::set<std::string> missing;           // entry points the driver lacks
    std::map<GLenum, GLint> integers;        // glGetIntegerv answers
    std::set<std::string> absent_uniforms;   // glGetUniformLocation answers -1
    bool fail_compile_fragment = false;
    bool fail_link = false;
    bool initialize_result = true;
    bool reuse_names = false;  // hand out the names of deleted objects again, as drivers do

    // Record.
    std::vector<std::string> calls;
    std::vector<std::string> lookups;
    std::vector<int32_t> initialize_indices;
    std::vector<int32_t> swap_intervals;
    int overflows = 0;
    std::map<std::string, std::set<GLuint>> live;  // kind -> names not yet deleted
    std::map<GLuint, std::vector<uint8_t>> buffer_data;  // last contents per buffer
    std::vector<std::string> shader_sources;

    FakeGL();
    ~FakeGL() override;

    static FakeGL* current;

    // ContextImplementation
    BXGLProc GetProcAddress(const char* name) override;
    bool Initialize(BraxoState* state, BX_VideoParameters* video, int32_t version_index) override;
    void DestroyContext() override { ready = false; }
    void SetSwapInterval(int32_t interval) override { swap_intervals.push_back(interval); }

    // Calls whose text begins with prefix ("glClear(" or "glClearColor").
    int Count(const std::string& prefix) const;
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    bool Called(const std::string& text) const;
    bool LookedUp(const std::string& name) const;
    // Total of live objects of every kind.
    size_t LiveObjects() const;
    void ClearCalls() { calls.clear(); }

    // Used by the recorders.
    void Record(const std::string& text) { calls.push_back(text); }
    GLuint NewName(const std::string& kind);
    void DeleteName(const std::string& kind, GLuint name);

    struct Buffer {
        size_t size = 0;
        std::vector<uint8_t> mapped;  // size + guard bytes while mapped
    };
    std::map<GLuint, Buffer> buffers;
    std::map<GLenum, GLuint> bound_buffers;
    GLuint bound_vertex_array = 0;
    std::map<GLuint, GLuint> vertex_array_elements;  // vertex array -> element buffer
    std::string extension_text;
    std::vector<std::string> shader_kinds;  // index = name - 1
    GLuint next_name = 1;
    std::vector<GLuint> free_names;
};

// Formats a call as the recorder does: Call("glScissor", 10, 650, 100, 50). Integers print
// in decimal, floats with %g, texts in quotes, other pointers as ptr or null.
std::string FakeFormatFloat(double value);
std::string FakeFormatText(const char* text);

template <typename T>
std::string FakeArg(T value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return FakeFormatFloat(value);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return FakeFormatText(value);
    } else {
        return value ? "ptr" : "null";
    }
}

inline std::string FakeArgs() { return ""; }
template <typename T, typename... R>
std::string FakeArgs(T value, R... rest) {
    if constexpr (sizeof...(rest) == 0) {
        return FakeArg(value);
    } else {
        return FakeArg(value) + "," + FakeArgs(rest...);
    }
}
template <typename... A>
std::string Call(const std::string& name, A... args) {
    return name + "(" + FakeArgs(args...) + ")";
}
