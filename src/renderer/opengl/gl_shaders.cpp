// Shader programs and constants of RendImpOpenGLMulti.
//
// Rules:
// - Shaders arrive as GLSL text without a version line; the renderer puts its own first.
// - Inputs, outputs, constants and textures are found by the translators' names: "_in_",
//   "_out_", "_const_" and "_tex_" followed by the Shader XML name. Texture input i samples
//   unit i.
// - Shader objects exist only while a program is made; the program lives in the record's
//   renderer handle until FreeShader.
// - Constants are looked up once; a value is uploaded again only after the host marks it
//   changed.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/report.h"
#include "renderer/opengl/gl_capabilities.h"
#include "renderer/opengl/gl_renderer.h"
#include "shadertool/descriptions/shader_description.h"

namespace {

// The heap record behind a shader's renderer_handle. CreateShader allocates it only after a
// successful link, and FreeShader deletes it along with the GL program it names.
struct Program {
    GLuint name;
};

const char* StageName(GLenum type) { return type == GL_VERTEX_SHADER ? "vertex" : "fragment"; }

// The buffer length is an upper bound: the copy ends at the first zero byte, so a length of 6 over
// "main" and two zeros gives four characters. A missing or empty buffer gives an empty string,
// which CreateShader still hands to the compiler.
std::string CodeText(const BXByteBuffer& buffer) {
    if (!buffer.data || buffer.length <= 0) return std::string();
    return std::string(buffer.data, strnlen(buffer.data, size_t(buffer.length)));
}

// The driver's log of a shader or program; "no log available." when it has none.
template <typename GetLength, typename GetLog>
std::string InfoLog(GLuint object, GetLength get_length, GetLog get_log) {
    GLint length = 0;
    get_length(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) return "no log available.";
    std::string log(size_t(length), '\0');
    GLsizei written = 0;
    get_log(object, length, &written, &log[0]);
    // The length GL reports counts the terminating zero, so a reported 12 leaves at most 11
    // characters of text.
    log.resize(strnlen(log.c_str(), size_t(length)));
    return log;
}

// Constant sets in upload order: vertex, general, pixel.
const int kConstantSets[3] = {SHADER_CONSTANTS_VERTEX, SHADER_CONSTANTS_GENERAL, SHADER_CONSTANTS_PIXEL};

}  // namespace

// Slots depend on the flag alone, not on the order of a shader's inputs, so an attribute has the
// same index in each program that CreateShader links. The flag must be a single one; a combination
// of flags gives -1.
int BXGL_GetAttributeSlot(int32_t flag) {
    switch (flag) {
        case BX_VERTEX_FORMAT_POSITION: return 0;
        case BX_VERTEX_FORMAT_COLOR: return 1;
        case BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0: return 2;
        case BX_VERTEX_FORMAT_NORMAL: return 4;
        case BX_VERTEX_FORMAT_TEXTURE_COORDINATE_1: return 3;
        case BX_VERTEX_FORMAT_TANGENT: return 5;
        case BX_VERTEX_FORMAT_BITANGENT: return 6;
        case BX_VERTEX_FORMAT_BONE_INDICES: return 7;
        case BX_VERTEX_FORMAT_BONE_WEIGHTS: return 8;
        default: return -1;
    }
}

// Returns a shader object that the caller has to delete, or 0 once the failure is reported and the
// object is gone.
GLuint RendImpOpenGLMulti::CompileStage(GLenum type, const char* code) {
    GLuint shader = gl.glCreateShader(type);
    if (!shader) {
        BXI_Print(BX_LOG_ERROR, "OpenGL renderer failed to create a %s shader.", StageName(type));
        return 0;
    }
    // GLSL allows nothing but white space and comments before the version directive, so the
    // version line comes first, then the define, then the translated code.
    std::string source = std::string(shader_version_line ? shader_version_line : "") + "\n\n";
    if (feature_flags & BXGL_FEATURE_UNIFORM_BUFFERS) source += "#define _GLSL_UNIFORM_BUFFER\n\n";
    source += code;
    // With no length array, GL reads up to the terminating zero. It copies the text, so source may
    // go out of scope after the call.
    const GLchar* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        std::string log = InfoLog(shader, gl.glGetShaderiv, gl.glGetShaderInfoLog);
        BXI_Print(BX_LOG_ERROR, "OpenGL renderer failed to compile the %s shader:\n%s", StageName(type), log.c_str());
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles both stages, fixes the attribute and output locations, links, and then resolves
// constants and samplers against the linked program. A false return leaves no GL object behind and
// renderer_handle as it was. The code argument is an array indexed by stage, not a single buffer.
bool RendImpOpenGLMulti::CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                                      BXByteBuffer* code) {
    if (!shader || !code) return false;
    const std::string vertex_code = CodeText(code[SHADER_STAGE_VERTEX]);
    const std::string pixel_code = CodeText(code[SHADER_STAGE_PIXEL]);
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertex_code.c_str());
    if (!vertex) return false;
    GLuint pixel = CompileStage(GL_FRAGMENT_SHADER, pixel_code.c_str());
    if (!pixel) {
        gl.glDeleteShader(vertex);
        return false;
    }
    GLuint program = gl.glCreateProgram();
    if (!program) {
        BXI_Print(BX_LOG_ERROR, "OpenGL renderer failed to create a program.");
        gl.glDeleteShader(vertex);
        gl.glDeleteShader(pixel);
        return false;
    }
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, pixel);
    // Locations bound here take effect only at the next link, so this block has to stay ahead of
    // glLinkProgram. Without a description the linker chooses the locations itself.
    if (description) {
        for (int i = 0; i < description->vertexInputs.Count(); ++i) {
            const ShaderTool::VertexInputVariable& input = description->vertexInputs[i];
            int slot = BXGL_GetAttributeSlot(input.semantic);
            if (slot < 0) continue;  // an input without a vertex format flag has no slot to bind
            // An input named "position" with the position flag, for example, binds "_in_position"
            // to slot 0.
            std::string name = std::string("_in_") + (input.name.text ? input.name.text : "");
            gl.glBindAttribLocation(program, GLuint(slot), name.c_str());
        }
        // Output i is tied to draw buffer i, which SetRenderTargets maps to colour attachment i.
        if (feature_flags & BXGL_FEATURE_MULTIPLE_RENDER_TARGETS) {
            for (int i = 0; i < description->pixelOutputs.Count(); ++i) {
                const BXString& output = description->pixelOutputs[i];
                std::string name = std::string("_out_") + (output.text ? output.text : "");
                gl.glBindFragDataLocation(program, GLuint(i), name.c_str());
            }
        }
    }
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::string log = InfoLog(program, gl.glGetProgramiv, gl.glGetProgramInfoLog);
        BXI_Print(BX_LOG_ERROR, "OpenGL renderer failed to link a program:\n%s", log.c_str());
    }
    // Takes the stages off in batches of up to ten until none is left. Deleting a shader that is
    // still attached only marks it for deletion, so detaching first lets the two deletes below
    // release the objects at once. A failed link passes through here as well.
    for (;;) {
        GLuint attached[10];
        GLsizei count = 0;
        gl.glGetAttachedShaders(program, 10, &count, attached);
        if (count <= 0) break;
        for (GLsizei i = 0; i < count; ++i) gl.glDetachShader(program, attached[i]);
    }
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(pixel);
    if (!linked) {
        gl.glDeleteProgram(program);
        return false;
    }
    Program* record = new Program{program};
    shader->renderer_handle = record;

    // glUniform1i writes to the program in use, so the new one is made current for the sampler
    // setup. The cache in current_program is left alone because the earlier program is put back
    // before returning.
    const GLuint remembered = current_program;
    if (current_program != program) gl.glUseProgram(program);
    for (int set_index : kConstantSets) {
        ShaderConstantSet& set = shader->constants[set_index];
        for (int i = 0; i < set.count && set.entries; ++i) {
            ShaderConstant& constant = set.entries[i];
            std::string name = std::string("_const_") + (constant.name ? constant.name : "");
            // A location of -1 is kept in the record, and UploadConstants skips such constants.
            // Linkers drop uniforms that the code does not use, so a missing name is only a
            // warning and the shader still counts as created.
            constant.renderer_location = gl.glGetUniformLocation(program, name.c_str());
            if (constant.renderer_location == -1)
                BXI_Print(BX_LOG_WARNING, "OpenGL renderer, uniform '%s' was not found in shader '%s'.",
                          constant.name ? constant.name : "", shader->name ? shader->name : "");
        }
    }
    const int textures = shader->texture_input_count < BX_MAX_SHADER_TEXTURE_INPUTS ? shader->texture_input_count
                                                                                     : BX_MAX_SHADER_TEXTURE_INPUTS;
    // Sampler values are part of the program's state, so setting them once is enough. If input 2
    // is called "diffuse", "_tex_diffuse" is set to 2 and reads whatever SetTexture binds on unit
    // 2.
    for (int i = 0; i < textures; ++i) {
        const char* input = shader->texture_inputs[i].name ? shader->texture_inputs[i].name : "";
        std::string name = std::string("_tex_") + input;
        GLint location = gl.glGetUniformLocation(program, name.c_str());
        if (location == -1)
            BXI_Print(BX_LOG_WARNING, "OpenGL renderer, sampler '%s' was not found in the shader '%s'.", input,
                      shader->name ? shader->name : "");
        else
            gl.glUniform1i(location, i);
    }
    if (remembered != program) gl.glUseProgram(remembered);
    return true;
}

void RendImpOpenGLMulti::FreeShader(ShaderRecord* shader) {
    if (!shader || !shader->renderer_handle) return;
    Program* program = static_cast<Program*>(shader->renderer_handle);
    if (current_shader == shader) current_shader = nullptr;
    // GL keeps a deleted program alive while it is in use, so it is taken out of use first.
    // Clearing the cache also matters because GL may hand the same name to a later program, which
    // SetShader would then take for the current one.
    if (program->name && program->name == current_program) {
        gl.glUseProgram(0);
        current_program = 0;
    }
    gl.glDeleteProgram(program->name);
    delete program;
    shader->renderer_handle = nullptr;
}

// A shader without a program is ignored, and the earlier shader stays current.
void RendImpOpenGLMulti::SetShader(ShaderRecord* shader) {
    if (!shader || !shader->renderer_handle) return;
    GLuint program = static_cast<Program*>(shader->renderer_handle)->name;
    if (program != current_program) {
        gl.glUseProgram(program);
        current_program = program;
    }
    current_shader = shader;
}

bool RendImpOpenGLMulti::IsShaderSupported(ShaderRecord* shader) {
    return shader && shader->texture_input_count <= texture_units;
}

// The uniform calls write to the program in use, so the shader that owns the set must have been
// made current through SetShader first. The set itself must not be null.
void RendImpOpenGLMulti::UploadConstants(ShaderConstantSet* set) {
    for (int i = 0; i < set->count && set->entries; ++i) {
        ShaderConstant& constant = set->entries[i];
        if (constant.renderer_location == -1 || constant.in_step) continue;
        switch (constant.upload_kind) {
            case SHADER_UPLOAD_FLOAT4:
                // The count is in vectors, not floats: a count of 3 reads 12 floats from value.
                // For the matrices below, a count of 2 reads 32.
                gl.glUniform4fv(constant.renderer_location, constant.count, static_cast<const GLfloat*>(constant.value));
                break;
            case SHADER_UPLOAD_MATRIX:
                // GL_FALSE means no transposition, so the floats are read column by column.
                gl.glUniformMatrix4fv(constant.renderer_location, constant.count, GL_FALSE,
                                      static_cast<const GLfloat*>(constant.value));
                break;
            case SHADER_UPLOAD_INT4:
                gl.glUniform4iv(constant.renderer_location, constant.count, static_cast<const GLint*>(constant.value));
                break;
            default: break;
        }
        // Reached for an unknown upload kind too, so such a constant is passed over until it is
        // marked changed again.
        constant.in_step = 1;
    }
}
