/*
 * Answers OpenGL calls in memory, so a renderer can run without a driver or a window.
 * GetProcAddress picks a function for each name: a handwritten one that keeps state, a generated
 * one that logs the call and returns zero, or an empty one for names outside the entry point list.
 * GL functions carry no context argument, so the handwritten and generated ones reach their object
 * through FakeGL::current, and a FakeGL must be alive whenever one of them is called. Names,
 * buffer sizes and bindings live in that object, while shader attachments and uniform locations
 * live here at file level.
 */
#include "fake_gl.h"

#include <cstdio>
#include <cstring>

FakeGL* FakeGL::current = nullptr;

namespace {

// The enum, kEntryNames and kRecorders expand the same list, so one index selects matching entries
// in all three. An entry point added to the list appears in each of them without further edits.
enum EntryIndex {
#define FAKE_INDEX(result, name, params) k_##name,
    BXGL_ENTRY_POINTS(FAKE_INDEX)
#undef FAKE_INDEX
        kEntryCount
};

const char* const kEntryNames[] = {
#define FAKE_NAME(result, name, params) #name,
    BXGL_ENTRY_POINTS(FAKE_NAME)
#undef FAKE_NAME
};

FakeGL& F() { return *FakeGL::current; }

// The index is a template parameter because a plain function pointer cannot carry its own name.
// Two entry points with the same signature still get separate Invoke functions, each logging its
// own text.
template <int I, typename Fn>
struct Recorder;
template <int I, typename R, typename... A>
struct Recorder<I, R(APIENTRY*)(A...)> {
    static R APIENTRY Invoke(A... args) {
        F().Record(Call(kEntryNames[I], args...));
        // A function with a result answers zero or null. One whose caller needs a real answer has
        // to be written by hand and listed in Overrides.
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// The signature comes from the table member itself, so a recorder has the parameters and calling
// convention that callers of the table use.
const BXGLProc kRecorders[] = {
#define FAKE_RECORDER(result, name, params) \
    reinterpret_cast<BXGLProc>(&Recorder<k_##name, decltype(BXGLTable::name)>::Invoke),
    BXGL_ENTRY_POINTS(FAKE_RECORDER)
#undef FAKE_RECORDER
};

// Given out for names the list does not know. Calling it leaves no trace in calls, though the
// request for it stands in lookups.
void APIENTRY Nothing() {}

const char* const kCompileLog = "0:3(1): error: syntax error, unexpected '}'";
const char* const kLinkLog = "error: fake link failure";

const GLubyte* APIENTRY GetString(GLenum name) {
    F().Record(Call("glGetString", name));
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(F().version.c_str());
    if (name == GL_EXTENSIONS) {
        // The joined text is kept in the FakeGL because the caller receives a bare pointer, which
        // would dangle if the string were local. It is rebuilt on each query: extensions A and B
        // give "A B".
        F().extension_text.clear();
        for (const std::string& e : F().extensions)
            F().extension_text += (F().extension_text.empty() ? "" : " ") + e;
        return reinterpret_cast<const GLubyte*>(F().extension_text.c_str());
    }
    return reinterpret_cast<const GLubyte*>("");
}

const GLubyte* APIENTRY GetStringi(GLenum name, GLuint index) {
    F().Record(Call("glGetStringi", name, index));
    // Valid indices run from 0 to the count that GetIntegerv reports for GL_NUM_EXTENSIONS, minus
    // one.
    if (name != GL_EXTENSIONS || index >= F().extensions.size()) return nullptr;
    return reinterpret_cast<const GLubyte*>(F().extensions[index].c_str());
}

void APIENTRY GetIntegerv(GLenum name, GLint* out) {
    F().Record(Call("glGetIntegerv", name));
    // Scripted values come first, so a test can replace any default below, even the extension
    // count. Using find keeps a query from adding an entry to the script.
    auto found = F().integers.find(name);
    if (found != F().integers.end()) *out = found->second;
    else if (name == GL_NUM_EXTENSIONS) *out = GLint(F().extensions.size());
    else if (name == GL_CONTEXT_PROFILE_MASK) *out = F().core_profile ? 1 : 2;
    else if (name == GL_MAX_TEXTURE_SIZE) *out = 8192;
    else if (name == GL_MAX_TEXTURE_IMAGE_UNITS) *out = 16;
    else if (name == GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) *out = 16;
    else *out = 0;
}

// String literals cannot be template arguments, so the parameters are addresses of the named
// constants below, read when the call arrives.
template <const char* const* Kind, const char* const* Name>
struct NameCalls {
    static void APIENTRY Generate(GLsizei count, GLuint* names) {
        F().Record(Call(*Name, count));
        for (GLsizei i = 0; i < count; ++i) names[i] = F().NewName(*Kind);
    }
};

// These kinds are also the keys of FakeGL::live. Generating and deleting must use the same one, or
// a deleted object would still count as live.
const char* const kTexture = "texture";
const char* const kBuffer = "buffer";
const char* const kFramebuffer = "framebuffer";
const char* const kVertexArray = "vertexarray";
const char* const kGenTextures = "glGenTextures";
const char* const kGenBuffers = "glGenBuffers";
const char* const kGenFramebuffers = "glGenFramebuffers";
const char* const kGenVertexArrays = "glGenVertexArrays";

// Logs one line per name instead of one per call, so a test can look for a single object: deleting
// 3 and 4 as textures gives glDeleteTextures(3) and glDeleteTextures(4). Name 0 is logged too, but
// DeleteName ignores it.
void DeleteNames(const char* call, const char* kind, GLsizei count, const GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) {
        F().Record(Call(call, names[i]));
        F().DeleteName(kind, names[i]);
    }
}
void APIENTRY DeleteTextures(GLsizei n, const GLuint* names) { DeleteNames("glDeleteTextures", kTexture, n, names); }
void APIENTRY DeleteBuffers(GLsizei n, const GLuint* names) {
    // Dropping the storage record means a reused name starts again at size 0. The contents in
    // buffer_data stay readable after the deletion.
    for (GLsizei i = 0; i < n; ++i) F().buffers.erase(names[i]);
    DeleteNames("glDeleteBuffers", kBuffer, n, names);
}
void APIENTRY DeleteFramebuffers(GLsizei n, const GLuint* names) {
    DeleteNames("glDeleteFramebuffers", kFramebuffer, n, names);
}
void APIENTRY DeleteVertexArrays(GLsizei n, const GLuint* names) {
    DeleteNames("glDeleteVertexArrays", kVertexArray, n, names);
}

// Program to attached shaders. It sits outside FakeGL, so the constructor has to empty it.
std::map<GLuint, std::set<GLuint>> attached;

GLuint APIENTRY CreateShader(GLenum type) {
    // The name is drawn before logging because the text ends with it, as in
    // glCreateShader(35632)=5 for a fragment shader named 5.
    GLuint name = F().NewName("shader");
    F().Record(Call("glCreateShader", type) + "=" + std::to_string(name));
    // The kind is stored at the index equal to the name, so name 5 needs six entries.
    F().shader_kinds.resize(name + 1);
    F().shader_kinds[name] = type == GL_FRAGMENT_SHADER ? "fragment" : "vertex";
    return name;
}
void APIENTRY DeleteShader(GLuint name) {
    F().Record(Call("glDeleteShader", name));
    F().DeleteName("shader", name);
}
GLuint APIENTRY CreateProgram() {
    GLuint name = F().NewName("program");
    F().Record("glCreateProgram()=" + std::to_string(name));
    return name;
}
void APIENTRY DeleteProgram(GLuint name) {
    F().Record(Call("glDeleteProgram", name));
    F().DeleteName("program", name);
    // Without this a reused program name would begin with the shaders of its predecessor.
    attached.erase(name);
}
void APIENTRY ShaderSource(GLuint shader, GLsizei count, const GLchar* const* texts, const GLint* lengths) {
    F().Record(Call("glShaderSource", shader, count));
    std::string source;
    // A null length array or a negative length means the piece ends at its terminating zero. With
    // lengths 3 and -1, three characters of the first piece are joined to the whole second piece.
    for (GLsizei i = 0; i < count; ++i) source += lengths && lengths[i] >= 0 ? std::string(texts[i], lengths[i]) : texts[i];
    F().shader_sources.push_back(source);
}
// Evaluated when the status or log length is asked for, so the flag counts even if it was set
// after the shader was created. The bounds check covers names that no shader ever had.
bool FailsCompile(GLuint shader) {
    return F().fail_compile_fragment && shader < F().shader_kinds.size() && F().shader_kinds[shader] == "fragment";
}
// As in OpenGL, the log length includes the terminating zero, and 0 means there is no log.
void APIENTRY GetShaderiv(GLuint shader, GLenum name, GLint* out) {
    F().Record(Call("glGetShaderiv", shader, name));
    if (name == GL_COMPILE_STATUS) *out = FailsCompile(shader) ? 0 : 1;
    else if (name == GL_INFO_LOG_LENGTH) *out = FailsCompile(shader) ? GLint(std::strlen(kCompileLog) + 1) : 0;
    else *out = 0;
}
void APIENTRY GetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log) {
    F().Record(Call("glGetShaderInfoLog", shader, size));
    // Cuts the text to size - 1 characters plus a terminator. The length reported afterwards
    // leaves the terminator out, unlike GL_INFO_LOG_LENGTH.
    std::snprintf(log, size_t(size), "%s", kCompileLog);
    if (length) *length = GLsizei(std::strlen(log));
}
// Unlike the compile switch, fail_link applies to every program.
void APIENTRY GetProgramiv(GLuint program, GLenum name, GLint* out) {
    F().Record(Call("glGetProgramiv", program, name));
    if (name == GL_LINK_STATUS) *out = F().fail_link ? 0 : 1;
    else if (name == GL_INFO_LOG_LENGTH) *out = F().fail_link ? GLint(std::strlen(kLinkLog) + 1) : 0;
    else *out = 0;
}
void APIENTRY GetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log) {
    F().Record(Call("glGetProgramInfoLog", program, size));
    std::snprintf(log, size_t(size), "%s", kLinkLog);
    if (length) *length = GLsizei(std::strlen(log));
}
void APIENTRY AttachShader(GLuint program, GLuint shader) {
    F().Record(Call("glAttachShader", program, shader));
    attached[program].insert(shader);
}
void APIENTRY DetachShader(GLuint program, GLuint shader) {
    F().Record(Call("glDetachShader", program, shader));
    attached[program].erase(shader);
}
// Reports how many names were written, not how many are attached: two shaders and a size of 1 give
// a count of 1. The set returns them in ascending order.
void APIENTRY GetAttachedShaders(GLuint program, GLsizei size, GLsizei* count, GLuint* shaders) {
    F().Record(Call("glGetAttachedShaders", program, size));
    GLsizei n = 0;
    for (GLuint shader : attached[program])
        if (n < size) shaders[n++] = shader;
    if (count) *count = n;
}
GLint APIENTRY GetUniformLocation(GLuint program, const GLchar* name) {
    // Shared by all programs and by every FakeGL in the process, so a uniform name keeps its
    // number once it has one. Tests should not expect particular numbers, since they depend on
    // which names were asked for earlier.
    static std::map<std::string, GLint> locations;
    F().Record(Call("glGetUniformLocation", program, name));
    if (F().absent_uniforms.count(name)) return -1;
    auto found = locations.find(name);
    if (found != locations.end()) return found->second;
    // Computed before the insertion grows the map: the first name gets 1, the next 2, and 0 is
    // never given out.
    GLint location = GLint(locations.size()) + 1;
    locations[name] = location;
    return location;
}

void APIENTRY BindBuffer(GLenum target, GLuint name) {
    F().Record(Call("glBindBuffer", target, name));
    F().bound_buffers[target] = name;
    // In OpenGL the element buffer binding belongs to the bound vertex array, so it is noted there
    // as well. With no vertex array bound there is nothing to note it in.
    if (target == GL_ELEMENT_ARRAY_BUFFER && F().bound_vertex_array) F().vertex_array_elements[F().bound_vertex_array] = name;
}
void APIENTRY BindVertexArray(GLuint name) {
    F().Record(Call("glBindVertexArray", name));
    F().bound_vertex_array = name;
}
// Sets the limit that later uploads and mappings are checked against. Data passed at creation is
// not copied, so buffer_data changes only through BufferSubData and UnmapBuffer.
void SizeBuffer(GLenum target, GLsizeiptr size) { F().buffers[F().bound_buffers[target]].size = size_t(size); }
void APIENTRY BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    F().Record(Call("glBufferData", target, size, data, usage));
    SizeBuffer(target, size);
}
void APIENTRY BufferStorage(GLenum target, GLsizeiptr size, const void* data, GLbitfield flags) {
    F().Record(Call("glBufferStorage", target, size, data, flags));
    SizeBuffer(target, size);
}
void APIENTRY BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    F().Record(Call("glBufferSubData", target, offset, size, data));
    GLuint name = F().bound_buffers[target];
    // An oversized upload is counted and then carried out, so the test can go on and compare the
    // count at its end.
    if (size_t(offset + size) > F().buffers[name].size) ++F().overflows;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Holds just the bytes of this upload, starting at index 0 whatever the offset was.
    F().buffer_data[name].assign(bytes, bytes + size);
}
// A write up to this many bytes past the end still lands in memory the vector owns, where
// UnmapBuffer can find it.
constexpr size_t kGuard = 256;
void* APIENTRY MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
    F().Record(Call("glMapBufferRange", target, offset, length, access));
    FakeGL::Buffer& buffer = F().buffers[F().bound_buffers[target]];
    if (size_t(offset + length) > buffer.size) ++F().overflows;
    // The whole buffer is laid out even for a partial range, so the guard always starts at index
    // size: 360 bytes give a block of 616. Earlier contents are not carried over; unwritten bytes
    // read 0xCD.
    buffer.mapped.assign(buffer.size + kGuard, 0xCD);
    return buffer.mapped.data() + offset;
}
GLboolean APIENTRY UnmapBuffer(GLenum target) {
    F().Record(Call("glUnmapBuffer", target));
    GLuint name = F().bound_buffers[target];
    FakeGL::Buffer& buffer = F().buffers[name];
    // Any guard byte that changed proves a write past the end. The break counts one overflow per
    // unmap, however many bytes were hit.
    for (size_t i = buffer.size; i < buffer.mapped.size(); ++i)
        if (buffer.mapped[i] != 0xCD) {
            ++F().overflows;
            break;
        }
    // Skips a sized buffer that was never mapped, whose block is empty, so its last contents
    // survive.
    if (buffer.mapped.size() >= buffer.size)
        F().buffer_data[name].assign(buffer.mapped.begin(), buffer.mapped.begin() + long(buffer.size));
    buffer.mapped.clear();
    return GL_TRUE;
}
void APIENTRY ClearDepth(GLdouble depth) { F().Record(Call("glClearDepth", depth)); }
void APIENTRY DepthRange(GLdouble near_value, GLdouble far_value) {
    F().Record(Call("glDepthRange", near_value, far_value));
}

// Searched before the generated recorders and keyed by names without the EXT suffix. The casts
// drop the signature, so each function here must match the type its callers use.
const std::map<std::string, BXGLProc>& Overrides() {
    static const std::map<std::string, BXGLProc> overrides = {
        {"glGetString", reinterpret_cast<BXGLProc>(&GetString)},
        {"glGetStringi", reinterpret_cast<BXGLProc>(&GetStringi)},
        {"glGetIntegerv", reinterpret_cast<BXGLProc>(&GetIntegerv)},
        {"glGenTextures", reinterpret_cast<BXGLProc>(&NameCalls<&kTexture, &kGenTextures>::Generate)},
        {"glGenBuffers", reinterpret_cast<BXGLProc>(&NameCalls<&kBuffer, &kGenBuffers>::Generate)},
        {"glGenFramebuffers", reinterpret_cast<BXGLProc>(&NameCalls<&kFramebuffer, &kGenFramebuffers>::Generate)},
        {"glGenVertexArrays", reinterpret_cast<BXGLProc>(&NameCalls<&kVertexArray, &kGenVertexArrays>::Generate)},
        {"glDeleteTextures", reinterpret_cast<BXGLProc>(&DeleteTextures)},
        {"glDeleteBuffers", reinterpret_cast<BXGLProc>(&DeleteBuffers)},
        {"glDeleteFramebuffers", reinterpret_cast<BXGLProc>(&DeleteFramebuffers)},
        {"glDeleteVertexArrays", reinterpret_cast<BXGLProc>(&DeleteVertexArrays)},
        {"glCreateShader", reinterpret_cast<BXGLProc>(&CreateShader)},
        {"glDeleteShader", reinterpret_cast<BXGLProc>(&DeleteShader)},
        {"glCreateProgram", reinterpret_cast<BXGLProc>(&CreateProgram)},
        {"glDeleteProgram", reinterpret_cast<BXGLProc>(&DeleteProgram)},
        {"glShaderSource", reinterpret_cast<BXGLProc>(&ShaderSource)},
        {"glGetShaderiv", reinterpret_cast<BXGLProc>(&GetShaderiv)},
        {"glGetShaderInfoLog", reinterpret_cast<BXGLProc>(&GetShaderInfoLog)},
        {"glGetProgramiv", reinterpret_cast<BXGLProc>(&GetProgramiv)},
        {"glGetProgramInfoLog", reinterpret_cast<BXGLProc>(&GetProgramInfoLog)},
        {"glAttachShader", reinterpret_cast<BXGLProc>(&AttachShader)},
        {"glDetachShader", reinterpret_cast<BXGLProc>(&DetachShader)},
        {"glGetAttachedShaders", reinterpret_cast<BXGLProc>(&GetAttachedShaders)},
        {"glGetUniformLocation", reinterpret_cast<BXGLProc>(&GetUniformLocation)},
        {"glBindBuffer", reinterpret_cast<BXGLProc>(&BindBuffer)},
        {"glBindVertexArray", reinterpret_cast<BXGLProc>(&BindVertexArray)},
        {"glBufferData", reinterpret_cast<BXGLProc>(&BufferData)},
        {"glBufferStorage", reinterpret_cast<BXGLProc>(&BufferStorage)},
        {"glBufferSubData", reinterpret_cast<BXGLProc>(&BufferSubData)},
        {"glMapBufferRange", reinterpret_cast<BXGLProc>(&MapBufferRange)},
        {"glUnmapBuffer", reinterpret_cast<BXGLProc>(&UnmapBuffer)},
        {"glClearDepth", reinterpret_cast<BXGLProc>(&ClearDepth)},
        {"glDepthRange", reinterpret_cast<BXGLProc>(&DepthRange)},
    };
    return overrides;
}

}  // namespace

// Six significant digits without trailing zeros: 1.0 prints as 1 and 0.5 as 0.5.
std::string FakeFormatFloat(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// The quotes keep a null pointer apart from a text that reads null.
std::string FakeFormatText(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

// The newest instance takes over the entry points. Its names start at 1 again, so attachments left
// by an earlier one would belong to the wrong programs.
FakeGL::FakeGL() {
    current = this;
    attached.clear();
}

FakeGL::~FakeGL() {
    // If a later instance has taken over, destroying the older one must not detach it.
    if (current == this) current = nullptr;
}

BXGLProc FakeGL::GetProcAddress(const char* name) {
    lookups.push_back(name);
    // Compared with the full name before the suffix is cut, so a test can remove glGenBuffersEXT
    // and keep glGenBuffers, or the reverse.
    if (missing.count(name)) return nullptr;
    std::string base = name;
    // EXT variants share the core function and are logged under the core name. Other suffixes,
    // such as ARB, stay part of the name.
    if (base.size() > 3 && base.compare(base.size() - 3, 3, "EXT") == 0) base.resize(base.size() - 3);
    auto found = Overrides().find(base);
    if (found != Overrides().end()) return found->second;
    for (int i = 0; i < kEntryCount; ++i)
        if (base == kEntryNames[i]) return kRecorders[i];
    return reinterpret_cast<BXGLProc>(&Nothing);
}

bool FakeGL::Initialize(BraxoState*, BX_VideoParameters*, int32_t index) {
    initialize_indices.push_back(index);
    ready = initialize_result;
    return initialize_result;
}

int FakeGL::Count(const std::string& prefix) const { return int(CallsStartingWith(prefix).size()); }

// Keeps the order of the calls. A call shorter than the prefix compares unequal, so it needs no
// length check.
std::vector<std::string> FakeGL::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
    return out;
}

// Matches the whole text including arguments, where Count matches a beginning.
bool FakeGL::Called(const std::string& text) const {
    for (const std::string& call : calls)
        if (call == text) return true;
    return false;
}

// True for a name that was answered with null too, since lookups are noted before the missing set
// is consulted.
bool FakeGL::LookedUp(const std::string& name) const {
    for (const std::string& lookup : lookups)
        if (lookup == name) return true;
    return false;
}

size_t FakeGL::LiveObjects() const {
    size_t total = 0;
    for (const auto& kind : live) total += kind.second.size();
    return total;
}

// One counter serves all kinds, so no two live objects share a name. With reuse on, the name
// deleted last comes back first, and it may go to an object of another kind.
GLuint FakeGL::NewName(const std::string& kind) {
    GLuint name = next_name;
    if (reuse_names && !free_names.empty()) {
        name = free_names.back();
        free_names.pop_back();
    } else {
        ++next_name;
    }
    live[kind].insert(name);
    return name;
}

void FakeGL::DeleteName(const std::string& kind, GLuint name) {
    // Name 0, unknown names and second deletions change nothing. If a repeated deletion were added
    // to free_names again, two live objects could receive the same name.
    if (name && live[kind].erase(name)) free_names.push_back(name);
}
