// The translation driver: turns one Shader XML into target code. It loads the file into the
// context's reader, checks that every requested target can express what the file declares,
// makes one job per source, and for each job and target preprocesses and parses (once per
// source), translates with the target's translator, writes the debug file when asked, and
// collects the text, or the compiler's output for compiled targets, in the code buffers.
//
// Rules:
// - Nothing throws and nothing stops at the first problem: a failed job does not stop the
//   others, a failed target does not stop its job's other targets unless preprocessing or
//   parsing failed. Every step reports into the message log; capability findings go straight
//   to the output log; TranslateShaderXML always ends with the flushed messages and one
//   verdict line.
// - A skipped file (not a Shader XML, no common target) is a success.
// - A missing Shader XML is a failure ("file does not exist."), never a skipped file.
// - Debug files go below the output path; their folders are made as needed.
// - Callers hold the "ShaderTranslator" lock around load, translate, taking results and reset.
#pragma once

#include <cstdint>

#include "base/util/strings.h"
#include "shadertool/driver/translation_context.h"

namespace ShaderTool {

// Loads a Shader XML into the context's reader: from the text when given, else from the path
// through the DataManager (dropping its cached copy first with unloadFirst).
bool LoadShaderXML(const BXString& path, const char* text, bool unloadFirst, bool typesOnly);
// Translates the loaded (or, without alreadyLoaded, newly loaded) Shader XML. True also when
// the file is skipped.
bool TranslateShaderXML(const BXString& path, const TranslationRequest& request, bool unloadFirst);

// The steps of a translation.
bool CheckTargetCapabilities(const ShaderDescription& description, const TargetCapabilities& row, uint32_t target);
bool BuildTranslationJobs();
bool RunTranslationJobs();
bool TranslateJob(TranslationJob& job, uint32_t target);
bool WriteTranslationOutput(Translator* translator, int32_t kind, bool compiled);
bool CompileTranslationOutput(Compiler* compiler, const BXString& text, uint32_t target, uint32_t level, int32_t kind);

// The target a compile level belongs to: HLSL11 for 1, 2, 4; HLSL12 for 8, 16, 32; else 0.
uint32_t GetLevelTarget(uint32_t level);

}  // namespace ShaderTool
