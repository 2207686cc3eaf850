// The run-time HLSL compiler of the Direct3D 11 build: translated HLSL text becomes shader byte
// code through the system's compiler library, loaded when the renderer first initialises.
//
// Rules:
// - The compiler library is looked for as d3dcompiler_47.dll down to d3dcompiler_43.dll, only
//   beside the executable and in the system folder (never the current folder or PATH); the
//   first one that has D3DCompile stays loaded while the compiler exists.
// - Called by the translation driver only, under the "ShaderTranslator" lock.
// - Compile never throws or stops the run: failures and the compiler's own output (warnings
//   too) go to the translation context's message log.
// - The profile and the output message are portable; the library and the compile are Windows only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/util/strings.h"
#include "shadertool/descriptions/message_log.h"
#include "shadertool/driver/translation_context.h"

namespace ShaderTool {

// The D3DCompile target for a translation target, level and shader kind: "vs_" or "ps_" and
// the level's suffix for HLSL9 and HLSL11, the empty text otherwise.
BXString GetHLSLProfile(uint32_t target, uint32_t level, int32_t kind);

// Appends the compiler's own output (count bytes of text, which may end with NULs and line
// breaks) to the log, titled with the level's name when the level is not 0; has-output only.
void ReportCompilationOutput(MessageLog& log, uint32_t level, const char* text, size_t count);

class HLSLCompiler : public Compiler {
public:
    // The loaded library: D3DCompile's address and the module handle (null until found).
    struct Library {
        void* compile = nullptr;
        void* module = nullptr;
        MessageLog* messageLog = nullptr;
    };

    explicit HLSLCompiler(MessageLog* log);
    ~HLSLCompiler() override;
    HLSLCompiler(const HLSLCompiler&) = delete;
    HLSLCompiler& operator=(const HLSLCompiler&) = delete;

    bool Compile(uint32_t target, uint32_t level, int32_t kind, const BXString& text, BXByteBuffer& output) override;
    bool Initialize(uint32_t levelMask) override;

    MessageLog* messageLog;
    Library* library;
};

// The shader tool set-up of the Direct3D 11 build's renderer initialisation: a compiler for
// HLSL11 (made and initialised once), the translators of the targets, the output path (with a
// final "/") and the developer-mode flags. False when the compiler library cannot be loaded;
// the reason is then in the output log.
bool SetupTranslationContext(uint32_t targetMask, uint32_t levelMask, const BXString& outputPath, bool developerMode);

}  // namespace ShaderTool
