/*
 * Builds, resets and destroys the single context in which the driver works, and answers which
 * features, compiler group and output form a target has. Callers reach the context through
 * GetTranslationContext(), which builds it when there is none. Messages gather in the message log
 * during a step, and FlushMessageLog() then carries them to the output log, where they stay until
 * the reset.
 */
#include "shadertool/driver/translation_context.h"

#include <cstdlib>
#include <new>

#include "shadertool/translators/translator.h"

namespace ShaderTool {

namespace {

TranslationContext* g_context = nullptr;
bool g_exitRegistered = false;

void EmptyCodeBuffers(TranslationContext& c) {
    BXI_DestroyCodeBuffers(c.codeBuffers);
    c.codeKinds = 0;
}

}  // namespace

Compiler::~Compiler() = default;

bool Compiler::Initialize(uint32_t) { return false; }

TranslationContext::TranslationContext() {
    // The predefined macros and the built-in tables are made by the members' constructors.
    CreateCapabilityTable(capabilities);
}

// This body runs before the members are destroyed, so the translators go while the message log
// whose address they were given still exists.
TranslationContext::~TranslationContext() {
    for (Translator*& translator : translators) {
        delete translator;
        translator = nullptr;
    }
    for (Compiler*& compiler : compilers) {
        delete compiler;
        compiler = nullptr;
    }
}

TranslationContext& GetTranslationContext() {
    if (!g_context) InitializeTranslationContext();
    return *g_context;
}

void InitializeTranslationContext() {
    if (g_context) return;
    g_context = new TranslationContext();
    // The context can be destroyed and built again; the flag outlives it, so the exit handler is
    // registered only once.
    if (!g_exitRegistered) {
        g_exitRegistered = true;
        std::atexit(DestroyTranslationContext);
    }
}

void DestroyTranslationContext() {
    delete g_context;
    g_context = nullptr;
}

void ResetTranslationContext() {
    TranslationContext& c = GetTranslationContext();
    c.baseName.Set("");
    c.messageLog.Clear();
    c.outputLog.Clear();
    for (Translator* translator : c.translators)
        if (translator) translator->Reset();
    c.parseContext.Reset();
    c.preprocessor.Reset();
    EmptyCodeBuffers(c);
    // Jobs point into the description's source list, so they are dropped before that list is
    // emptied.
    c.jobs.Clear();
    c.reader.description.Clear();
    c.reader.directory.Set("");
    c.reader.lineTable.Clear();
    c.reader.rayTracingGroupGiven = false;
    c.reader.database = nullptr;
    // BuildTranslationJobs() only adds bits here; leftovers would make the next file's all-targets
    // sources skip those targets.
    for (uint32_t& targets : c.explicitTargets) targets = 0;
    c.newestSourceTime = 0;
}

void CreateCapabilityTable(BXArray<TargetCapabilities>& table) {
    // buffers, multiple pixel outputs, ray tracing, 3D textures, texture arrays; by target index.
    static const TargetCapabilities kRows[TARGET_COUNT] = {
        {false, false, false, false, false},  // ESSL20
        {false, true, false, true, false},    // ESSL30
        {false, false, false, true, false},   // GLSL21
        {false, true, false, true, false},    // GLSL31
        {false, true, false, true, false},    // HLSL9
        {false, true, false, true, false},    // HLSL11
        {true, true, true, true, true},       // HLSL12
        {false, true, false, true, false},    // PSSL
        {true, true, true, true, true},       // SPIRV
    };
    // Without this, a second call would append nine more rows.
    table.Clear();
    for (const TargetCapabilities& row : kRows) table.Push(row);
}

bool IsCompiledTarget(uint32_t target) { return target == HLSL11 || target == HLSL12 || target == PSSL || target == SPIRV; }

int GetCompilerGroup(uint32_t target) {
    switch (target) {
        case ESSL20:
        case ESSL30:
        case GLSL21:
        case GLSL31:
        case SPIRV: return COMPILER_GROUP_GLSL;
        case HLSL9:
        case HLSL11: return COMPILER_GROUP_HLSL;
        case HLSL12: return COMPILER_GROUP_HLSL12;
        case PSSL: return COMPILER_GROUP_PSSL;
        default: return -1;
    }
}

void FlushMessageLog(const BXString& title) {
    TranslationContext& c = GetTranslationContext();
    if (title.text && title.text[0]) c.outputLog.Append("%s:\n", title.text);
    if (c.messageLog.text.text && c.messageLog.text.text[0]) c.outputLog.text.Append(c.messageLog.text.text);
    // The text above is added directly to the string, so the flags are carried over separately.
    // They are only ever raised here: an earlier failure survives a later flush without errors.
    if (c.messageLog.hasOutput) c.outputLog.hasOutput = true;
    if (c.messageLog.failed) c.outputLog.failed = true;
    c.messageLog.Clear();
}

}  // namespace ShaderTool
