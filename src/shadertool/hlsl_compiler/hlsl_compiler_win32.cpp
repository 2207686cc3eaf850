// The Windows half of the HLSL compiler: the compiler library and D3DCompile, and the set-up
// that makes the compiler. The library is never linked: D3DCompile is reached through its
// address, so a system without any of the libraries still starts and reports why.
#include <windows.h>
#include <d3dcompiler.h>

#include <cstdio>
#include <cstring>

#include "shadertool/descriptions/shader_types.h"
#include "shadertool/hlsl_compiler/hlsl_compiler.h"
#include "shadertool/translators/translator.h"

namespace ShaderTool {

namespace {

void Release(ID3DBlob* blob) {
    if (blob) blob->Release();
}

}  // namespace

HLSLCompiler::HLSLCompiler(MessageLog* log) : messageLog(log), library(new Library) { library->messageLog = log; }

HLSLCompiler::~HLSLCompiler() {
    if (library->module) FreeLibrary(static_cast<HMODULE>(library->module));
    delete library;
}

bool HLSLCompiler::Initialize(uint32_t) {
    for (int version = 47; version >= 43; --version) {
        char name[32];
        std::snprintf(name, sizeof(name), "d3dcompiler_%i.dll", version);
        // Beside the executable and in the system folder only: a library planted in the
        // current folder or on PATH is never loaded.
        HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) continue;
        FARPROC compile = GetProcAddress(module, "D3DCompile");
        if (!compile) {
            FreeLibrary(module);
            continue;
        }
        library->module = module;
        library->compile = reinterpret_cast<void*>(compile);
        return true;
    }
    return false;
}

bool HLSLCompiler::Compile(uint32_t target, uint32_t level, int32_t kind, const BXString& text, BXByteBuffer& output) {
    if (!library->compile) {
        // Only a compiler whose library loaded is kept by the set-up; anything else is refused.
        messageLog->Error("compilation failed.");
        return false;
    }
    const BXString profile = GetHLSLProfile(target, level, kind);
    const char* source = text.text ? text.text : "";
    const pD3DCompile compile = reinterpret_cast<pD3DCompile>(library->compile);
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT result = compile(source, std::strlen(source), nullptr, nullptr, nullptr, "main", profile.text, 0, 0,
                                   &code, &errors);
    bool ok = !FAILED(result);
    if (!ok) {
        messageLog->Error("compilation failed.");
    } else if (code && code->GetBufferSize() > 0) {
        const SIZE_T size = code->GetBufferSize();
        const int32_t before = output.length;
        if (size <= static_cast<SIZE_T>(INT32_MAX)) output.WriteBytes(code->GetBufferPointer(), static_cast<int>(size));
        if (output.length != before + static_cast<int64_t>(size)) {
            // An external buffer too small for the code: nothing half-written is used.
            messageLog->Error("compiled code of %llu bytes does not fit the output.", static_cast<unsigned long long>(size));
            ok = false;
        }
    }
    if (errors) ReportCompilationOutput(*messageLog, level, static_cast<const char*>(errors->GetBufferPointer()),
                                        errors->GetBufferSize());
    Release(code);
    Release(errors);
    return ok;
}

bool SetupTranslationContext(uint32_t targetMask, uint32_t levelMask, const BXString& outputPath, bool developerMode) {
    TranslationContext& c = GetTranslationContext();
    for (int index = 0; index < TARGET_COUNT; ++index) {
        const uint32_t target = 1u << index;
        if (!(targetMask & target)) continue;
        const int group = GetCompilerGroup(target);
        if (target == HLSL11 && group >= 0 && !c.compilers[group]) {
            HLSLCompiler* compiler = new HLSLCompiler(&c.messageLog);
            c.compilers[group] = compiler;
            if (!compiler->Initialize(levelMask)) {
                // Dropped rather than kept without a library: nothing can ask it to compile, and
                // the next renderer initialisation looks for the library again.
                c.compilers[group] = nullptr;
                delete compiler;
                if (!c.messageLog.hasOutput) c.messageLog.Error("unknown error.");
                FlushMessageLog(BXString::FromFormat("Failed to initialize the compiler for target '%s'",
                                                     GetTargetName(target)));
                return false;
            }
        }
        if (!c.translators[index]) c.translators[index] = CreateTranslator(target, &c.messageLog);
    }
    c.outputPath = outputPath;
    c.preprocessor.recordTimes = developerMode;
    c.checkUpToDate = developerMode;
    if (c.outputPath.text && c.outputPath.text[0]) {
        const char last = c.outputPath.text[std::strlen(c.outputPath.text) - 1];
        if (last != '/' && last != '\\') c.outputPath.Append("/");
    }
    return true;
}

}  // namespace ShaderTool
