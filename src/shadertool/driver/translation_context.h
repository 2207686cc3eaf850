// The translation context: the shader tool's single state (the two logs, the Shader XML reader,
// the preprocessor, the parse context, one translator and compiler per target, the per-stage
// code buffers) and the records the driver works with.
//
// Rules:
// - One context for the process, made on first use and destroyed at exit. It is not
//   thread-safe: every use (load, read sources, translate, take the results, reset) runs under
//   the graphics layer's "ShaderTranslator" lock.
// - Everything that belongs to one Shader XML is cleared by ResetTranslationContext; the
//   request copy, output path, check-up-to-date flag, translators and compilers stay.
// - Translators and compilers are owned by the context (deleted through their virtual
//   destructors); the compiler table is read only at its four group entries.
#pragma once

#include <cstdint>

#include "base/util/array.h"
#include "base/util/buffers.h"
#include "base/util/strings.h"
#include "shadertool/descriptions/message_log.h"
#include "shadertool/descriptions/shader_description.h"
#include "shadertool/descriptions/shader_types.h"
#include "shadertool/front_end/parse_context.h"
#include "shadertool/front_end/preprocessor.h"
#include "shadertool/shader_xml/shader_xml_reader.h"

namespace ShaderTool {

class Translator;

// A run-time compiler: turns translated text into the renderer's code.
class Compiler {
public:
    virtual ~Compiler();
    virtual bool Compile(uint32_t target, uint32_t level, int32_t kind, const BXString& text, BXByteBuffer& output) = 0;
    virtual bool Initialize(uint32_t levelMask);
};

// What a caller asks of one translation.
struct TranslationRequest {
    const char* prefix = nullptr;     // cut from the front of the path to form the base name; not owned
    BXArray<BXString> definitions;    // extra preprocessor definitions: names and values alternating
    uint32_t levelMask = 0;
    uint32_t targetMask = 0;
    int32_t upToDateTime = 0;         // newest source time of the previous translation, 0 for none
    bool compile = false;
    bool listSymbols = false;
    bool preprocessOnly = false;
    bool alreadyLoaded = false;
};

struct TranslationJob {
    ShaderSource* source = nullptr;  // in the reader's description
    int32_t number = 0;              // 1-based position in "sources"
    bool upToDate = false;
    bool parsed = true;
    bool preprocessPending = true;
};

struct TargetCapabilities {
    bool buffers = false;
    bool multiplePixelOutputs = false;
    bool rayTracing = false;
    bool textures3D = false;
    bool textureArrays = false;
};

// Compiler table entries by target group.
constexpr int COMPILER_GROUP_GLSL = 0;  // ESSL20, ESSL30, GLSL21, GLSL31, SPIRV
constexpr int COMPILER_GROUP_HLSL = 1;  // HLSL9, HLSL11
constexpr int COMPILER_GROUP_HLSL12 = 2;
constexpr int COMPILER_GROUP_PSSL = 3;

struct TranslationContext {
    TranslationContext();
    ~TranslationContext();
    TranslationContext(const TranslationContext&) = delete;
    TranslationContext& operator=(const TranslationContext&) = delete;

    BXString baseName{""};
    Compiler* compilers[TARGET_COUNT] = {};
    MessageLog messageLog;
    MessageLog outputLog;
    BXString outputPath;  // ends with "/"; null or empty writes no files
    ParseContext parseContext{&messageLog};
    Preprocessor preprocessor{&messageLog};
    BXByteBuffer codeBuffers[SHADER_KIND_COUNT];
    uint32_t codeKinds = 0;
    ShaderXMLReader reader{&messageLog};
    BXArray<TranslationJob> jobs;
    Translator* translators[TARGET_COUNT] = {};
    BXArray<TargetCapabilities> capabilities;
    TranslationRequest request;
    uint32_t explicitTargets[SHADER_KIND_COUNT] = {};
    int32_t newestSourceTime = 0;
    bool checkUpToDate = false;
};

// The context, made on first use (and then destroyed at exit).
TranslationContext& GetTranslationContext();
void InitializeTranslationContext();
void ResetTranslationContext();
void DestroyTranslationContext();

// The nine rows by target index.
void CreateCapabilityTable(BXArray<TargetCapabilities>& table);
// HLSL11, HLSL12, PSSL and SPIRV: their output goes to the code buffers only through a compiler.
bool IsCompiledTarget(uint32_t target);
// The compiler table entry of a target's group, -1 for anything but one target bit.
int GetCompilerGroup(uint32_t target);

// Moves the message log into the output log, under "title:" when the title is not empty.
void FlushMessageLog(const BXString& title);

}  // namespace ShaderTool
