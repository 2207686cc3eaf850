// Test helpers for the translators: hand-built Shader XML descriptions, one source parsed and
// translated for one target the way the driver does it, and the reference compilers run over
// many translated texts at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shadertool/front_end/parse_context.h"
#include "shadertool/translators/translator.h"

namespace translator_test {

using ShaderTool::ShaderDescription;
using ShaderTool::TypeDescriptor;

TypeDescriptor Float(int vectorSize = 1);
TypeDescriptor Int(int vectorSize = 1);
TypeDescriptor Uint(int vectorSize = 1);
TypeDescriptor Matrix(int size);

// Description parts; the description starts at version 2.4 (constants read as constants.x).
void AddVertexInput(ShaderDescription& d, const char* name, int semantic, const TypeDescriptor& type);
void AddVertexOutput(ShaderDescription& d, const char* name, const TypeDescriptor& type, int semantic);
void AddTexture(ShaderDescription& d, const char* name, int textureKind, int arraySize = 0, int slot = -1);
void AddPixelOutput(ShaderDescription& d, const char* name);
void AddConstant(ShaderTool::ConstantList& list, const char* name, const TypeDescriptor& type);
void AddBuffer(ShaderDescription& d, const char* name, const TypeDescriptor& type, int slot);
void AddImage(ShaderDescription& d, const char* name);
void AddPayload(ShaderDescription& d, const char* name, const TypeDescriptor& type, int slot, bool input);
std::unique_ptr<ShaderDescription> NewDescription();
// A vertex stage with position, color and uv outputs, and a pixel stage reading them with one
// texture "diffuse" and the output "color".
std::unique_ptr<ShaderDescription> SpriteDescription();

struct Output {
    bool parsed = false;
    bool ok = false;  // parsed and translated without refusal
    std::string text;
    std::string log;
};

// One parse context and one translator per target, reused like the driver reuses them.
class Translation {
public:
    Translation();
    ~Translation();
    Output Run(uint32_t target, int kind, const ShaderDescription& description, const std::string& code);
    // With a translator of the caller's (the base class itself, for example).
    Output RunWith(ShaderTool::Translator* translator, uint32_t target, int kind, const ShaderDescription& description,
                   const std::string& code);
    ShaderTool::MessageLog* Log() { return &log_; }
    ShaderTool::Translator* TranslatorFor(uint32_t target);

private:
    ShaderTool::MessageLog log_;
    ShaderTool::ParseContext context_{&log_};
    std::map<uint32_t, ShaderTool::Translator*> translators_;
};

// Reference compilers. A job is one translated text; the checker prepends the version line
// (and an empty line) as the renderer does. Answers the failures as "name: messages" lines,
// the empty text when every job passed.
struct CheckJob {
    std::string name;     // unique, used as the file name stem
    std::string stage;    // vert, frag, rchit, rgen, rmiss
    std::string version;  // "120", "300 es", ...
    std::string text;
};
bool HaveGlslang();
std::string CheckGlsl(const std::vector<CheckJob>& jobs);
// glslangValidator -V, then spirv-val on the module.
std::string CheckVulkan(const std::vector<CheckJob>& jobs);

}  // namespace translator_test
