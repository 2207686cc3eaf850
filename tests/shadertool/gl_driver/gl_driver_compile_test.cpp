// Every corpus shader that translates for an OpenGL-family target is compiled and linked by the
// platform's OpenGL driver, as the OpenGL renderer hands it over: "#version N", an empty line,
// then the text; the textures and the pixel and general constants that the pixel source reads
// are then found by the renderer's names. This is the one check of the GLSL 2.1 texts that need
// GL_EXT_gpu_shader4 (the gradient and level-of-detail sampling functions), which the offline
// reference compiler does not know. Windows only: a compatibility context on a hidden window
// through opengl32 (run under Wine on the test display here, where the driver is Mesa's).
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "shadertool/driver/translation_context.h"
#include "shadertool/driver/translation_driver.h"
#include "shadertool/translators/translator.h"
#include "support/translate_for_test.h"

using namespace ShaderTool;

namespace {

// A legacy (compatibility) context on a hidden window, and the entry points of the shader
// objects; the first problem is kept in failure.
class DriverContext {
public:
    // False with failure set when no context could be made current.
    bool Open() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "BraxoShaderCheckWindow";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        if (!window_) return Fail("no window");
        deviceContext_ = GetDC(window_);
        PIXELFORMATDESCRIPTOR descriptor = {};
        descriptor.nSize = sizeof(descriptor);
        descriptor.nVersion = 1;
        descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        descriptor.iPixelType = PFD_TYPE_RGBA;
        descriptor.cColorBits = 24;
        descriptor.cDepthBits = 24;
        const int format = ChoosePixelFormat(deviceContext_, &descriptor);
        if (!format || !SetPixelFormat(deviceContext_, format, &descriptor)) return Fail("no pixel format");
        context_ = wglCreateContext(deviceContext_);
        if (!context_ || !wglMakeCurrent(deviceContext_, context_)) return Fail("no OpenGL context");
        if (!Resolve(createShader, "glCreateShader") || !Resolve(shaderSource, "glShaderSource") ||
            !Resolve(compileShader, "glCompileShader") || !Resolve(getShaderiv, "glGetShaderiv") ||
            !Resolve(getShaderInfoLog, "glGetShaderInfoLog") || !Resolve(deleteShader, "glDeleteShader") ||
            !Resolve(createProgram, "glCreateProgram") || !Resolve(attachShader, "glAttachShader") ||
            !Resolve(linkProgram, "glLinkProgram") || !Resolve(getProgramiv, "glGetProgramiv") ||
            !Resolve(getProgramInfoLog, "glGetProgramInfoLog") || !Resolve(deleteProgram, "glDeleteProgram") ||
            !Resolve(getUniformLocation, "glGetUniformLocation") ||
            !Resolve(bindFragDataLocation, "glBindFragDataLocation") ||
            !Resolve(getFragDataLocation, "glGetFragDataLocation"))
            return false;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        description = std::string(version ? version : "?") + ", " + (renderer ? renderer : "?");
        return true;
    }
    ~DriverContext() {
        if (context_) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context_);
        }
        if (deviceContext_) ReleaseDC(window_, deviceContext_);
        if (window_) DestroyWindow(window_);
    }

    bool HasExtension(const char* name) const {
        const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!list) return false;
        const std::string words = std::string(" ") + list + " ";
        return words.find(std::string(" ") + name + " ") != std::string::npos;
    }

    // Compiles both stages behind the version line and links them, binding the pixel outputs to
    // their indices first, then looks up each uniform name and output as the renderer does:
    // empty on success, else the driver's information log of the step that failed or the names
    // the program lacks.
    std::string CompileAndLink(const std::string& versionLine, const std::string& vertex, const std::string& pixel,
                               const std::vector<std::string>& uniforms = {},
                               const std::vector<std::string>& outputs = {}) {
        std::string log;
        GLuint stages[2] = {Compile(GL_VERTEX_SHADER, versionLine + vertex, &log),
                            Compile(GL_FRAGMENT_SHADER, versionLine + pixel, &log)};
        if (stages[0] && stages[1]) {
            GLuint program = createProgram();
            attachShader(program, stages[0]);
            attachShader(program, stages[1]);
            for (size_t i = 0; i < outputs.size(); ++i) bindFragDataLocation(program, GLuint(i), outputs[i].c_str());
            linkProgram(program);
            GLint linked = 0;
            getProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked) log += "link: " + InfoLog(program, getProgramiv, getProgramInfoLog);
            for (const std::string& name : uniforms)
                if (linked && getUniformLocation(program, name.c_str()) == -1) log += "no uniform " + name + "\n";
            for (size_t i = 0; i < outputs.size(); ++i)
                if (linked && getFragDataLocation(program, outputs[i].c_str()) != GLint(i))
                    log += "output " + outputs[i] + " is not at " + std::to_string(i) + "\n";
            deleteProgram(program);
        }
        for (GLuint stage : stages)
            if (stage) deleteShader(stage);
        return log;
    }

    std::string failure;
    std::string description;

private:
    bool Fail(const char* what) {
        if (failure.empty()) failure = what;
        return false;
    }
    template <typename Function>
    bool Resolve(Function& function, const char* name) {
        function = reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(name)));
        if (!function) Fail(name);
        return function != nullptr;
    }
    template <typename Get, typename GetLog>
    static std::string InfoLog(GLuint object, Get get, GetLog getLog) {
        GLint size = 0;
        get(object, GL_INFO_LOG_LENGTH, &size);
        std::string text(size > 0 ? size_t(size) : 1, '\0');
        GLsizei written = 0;
        getLog(object, GLsizei(text.size()), &written, &text[0]);
        text.resize(written > 0 ? size_t(written) : 0);
        return text.empty() ? "(no information log)\n" : text;
    }
    GLuint Compile(GLenum type, const std::string& text, std::string* log) {
        GLuint shader = createShader(type);
        const GLchar* source = text.c_str();
        shaderSource(shader, 1, &source, nullptr);
        compileShader(shader);
        GLint compiled = 0;
        getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled) return shader;
        *log += std::string(type == GL_VERTEX_SHADER ? "vertex: " : "pixel: ") +
                InfoLog(shader, getShaderiv, getShaderInfoLog);
        deleteShader(shader);
        return 0;
    }

    HWND window_ = nullptr;
    HDC deviceContext_ = nullptr;
    HGLRC context_ = nullptr;
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    PFNGLBINDFRAGDATALOCATIONPROC bindFragDataLocation = nullptr;
    PFNGLGETFRAGDATALOCATIONPROC getFragDataLocation = nullptr;
};

// How often a name stands in a text as a word of its own.
int WholeWordCount(const std::string& text, const std::string& name) {
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    int count = 0;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || !isWord(text[at - 1])) && (end == text.size() || !isWord(text[end]))) ++count;
    }
    return count;
}

class GLDriverCompileTest : public shader_test::TranslateForTest {};

TEST_F(GLDriverCompileTest, TranslatedCorpusCompilesAndLinks) {
    DriverContext driver;
    ASSERT_TRUE(driver.Open()) << driver.failure;
    std::printf("OpenGL %s\n", driver.description.c_str());
    ASSERT_TRUE(driver.HasExtension("GL_EXT_gpu_shader4")) << "the driver lacks GL_EXT_gpu_shader4";
    ASSERT_TRUE(driver.HasExtension("GL_ARB_ES2_compatibility")) << "the driver lacks #version 100";

    BXArray<TargetCapabilities> capabilities;
    CreateCapabilityTable(capabilities);
    const struct {
        uint32_t target;
        const char* versionLine;
        int programs;  // the corpus files that translate for the target (the rest are refused on purpose)
    } targets[] = {
        {GLSL21, "#version 120\n\n", 24},
        {ESSL20, "#version 100\n\n", 19},
        {GLSL31, "#version 140\n\n", 28},
    };
    for (const auto& target : targets) {
        int translated = 0, looked_up = 0, bound_outputs = 0;
        std::set<std::string> withExtension;
        for (const std::string& name : shader_test::CorpusShaderXMLs()) {
            ASSERT_TRUE(LoadCorpus(name)) << name << "\n" << Log();
            if (!(Description().targetMask & target.target)) continue;
            if (!SourceFor(SHADER_KIND_VERTEX, target.target) || !SourceFor(SHADER_KIND_PIXEL, target.target)) continue;
            if (!CheckTargetCapabilities(Description(), capabilities[GetTargetIndex(target.target)], target.target))
                continue;  // the driver refuses the file for this target before translating
            shader_test::Translation vertex = Translate(SHADER_KIND_VERTEX, target.target);
            shader_test::Translation pixel = Translate(SHADER_KIND_PIXEL, target.target);
            if (!vertex.ok || !pixel.ok) continue;  // refused on purpose; checked by the native corpus tests
            // The renderer finds textures and constants by name. A linker drops what the code never
            // reads, and with it what only feeds a varying the pixel stage ignores: the textures and
            // the pixel and general constants that the pixel source reads are looked up.
            const std::string source = PreprocessedText();  // of the pixel stage, translated last
            const ShaderDescription& d = Description();
            std::vector<std::string> uniforms;
            for (int i = 0; i < d.pixelTextures.Count(); ++i)
                if (WholeWordCount(source, std::string("texture.") + d.pixelTextures[i].name.text) > 0)
                    uniforms.push_back(std::string("_tex_") + d.pixelTextures[i].name.text);
            for (const ConstantList* list : {&d.pixelConstants, &d.constants})
                for (int i = 0; i < list->constants.Count(); ++i)
                    if (WholeWordCount(source, std::string("constants.") + list->constants[i].name.text) > 0)
                        uniforms.push_back(std::string("_const_") + list->constants[i].name.text);
            looked_up += int(uniforms.size());
            // GLSL 1.40 texts name their pixel outputs; the older ones write gl_FragColor.
            std::vector<std::string> outputs;
            for (int i = 0; target.target == GLSL31 && i < d.pixelOutputs.Count(); ++i)
                outputs.push_back(std::string("_out_") + d.pixelOutputs[i].text);
            bound_outputs += int(outputs.size());
            std::string log = driver.CompileAndLink(target.versionLine, vertex.text, pixel.text, uniforms, outputs);
            EXPECT_EQ(log, "") << name << " for " << GetTargetName(target.target) << "\n--- vertex\n"
                               << vertex.text << "\n--- pixel\n" << pixel.text;
            ++translated;
            if (pixel.text.find("GL_EXT_gpu_shader4") != std::string::npos) withExtension.insert(name);
        }
        EXPECT_EQ(translated, target.programs) << GetTargetName(target.target);
        // Most of them read a texture or a pixel constant under the renderer's names.
        EXPECT_GE(looked_up, 10) << GetTargetName(target.target);
        if (target.target == GLSL31) {
            EXPECT_GE(bound_outputs, target.programs + 4);  // with the files of 2 and 4 render targets
        }
        // Only the texture files sample with gradients and levels of detail.
        const std::set<std::string> sampling = {"textures_2d.xml", "textures_3d.xml", "textures_cube.xml"};
        EXPECT_EQ(withExtension, target.target == GLSL21 ? sampling : std::set<std::string>{})
            << GetTargetName(target.target);
    }
    DestroyTranslationContext();  // the capability check wrote into the context's output log
}

// The driver is a real check: it refuses an undeclared name, the level-of-detail sampling of a
// GLSL 2.1 pixel shader without the extension line the translator writes, and stages whose
// varyings do not match.
TEST(GLDriverCheck, RefusesBrokenTexts) {
    DriverContext driver;
    ASSERT_TRUE(driver.Open()) << driver.failure;
    const std::string vertex = "attribute vec4 _in_position;\nvarying vec2 _vary_uv;\n\n"
                               "void main()\n{\n\t_vary_uv = _in_position.xy;\n\tgl_Position = _in_position;\n}\n";
    const std::string sampling = "varying vec2 _vary_uv;\n\nuniform samplerCube _tex_sky;\n\n"
                                 "void main()\n{\n\tgl_FragColor = textureCubeLod(_tex_sky, vec3(_vary_uv, 1.0f), 3.0f);\n}\n";
    const std::string extension = "#extension GL_EXT_gpu_shader4 : require\n\n";
    ASSERT_EQ(driver.CompileAndLink("#version 120\n\n", vertex, extension + sampling), "");
    const struct {
        const char* what;
        std::string pixel;
        const char* step;
    } cases[] = {
        {"undeclared name", "void main()\n{\n\tgl_FragColor = _vary_colour;\n}\n", "pixel: "},
        {"no extension line", sampling, "pixel: "},
        {"varying without a writer", "varying vec3 _vary_normal;\n\nvoid main()\n{\n\tgl_FragColor = vec4(_vary_normal, 1.0f);\n}\n",
         "link: "},
    };
    for (const auto& c : cases) {
        std::string log = driver.CompileAndLink("#version 120\n\n", vertex, c.pixel);
        EXPECT_EQ(log.rfind(c.step, 0), 0u) << c.what << ": " << log;
    }
}

}  // namespace
