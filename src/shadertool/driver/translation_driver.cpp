/*
 * Carries one Shader XML from its file to code for each shader stage. TranslateShaderXML() loads
 * it, narrows the requested targets to those the file declares, checks them against the capability
 * table, turns the matching sources into jobs and runs them. TranslateJob() preprocesses and
 * parses a source on its first target, then translates, writes and, where asked, compiles it for
 * each target. The steps share the translation context, above all the reader's description, the
 * parse tree and the code buffers, which has to be reset between files because explicitTargets and
 * the buffers are not cleared here.
 */
#include "shadertool/driver/translation_driver.h"

#include <cstring>

#include "base/util/paths.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "shadertool/translators/translator.h"

namespace ShaderTool {

namespace {

const char* TargetName(uint32_t target) {
    const char* name = GetTargetName(target);
    return name ? name : "?";
}

const char* KindName(int32_t kind) {
    const char* name = GetShaderKindName(kind);
    return name ? name : "?";
}

bool IsValidKind(int32_t kind) { return kind >= 0 && kind < SHADER_KIND_COUNT; }

// The path without the prefix's length of characters in front and without its extension.
BXString MakeBaseName(const BXString& path, const char* prefix) {
    const char* text = path.text ? path.text : "";
    const int length = static_cast<int>(std::strlen(text));
    int start = prefix ? static_cast<int>(std::strlen(prefix)) : 0;
    if (start > length) start = length;
    int end = length;
    const char* extension = BXI_GetFileExtension(text);
    // The extension pointer stands behind the dot, so the extra one removes the dot too. For
    // "shaders/fx/glow.xml" with the prefix "shaders/", start is 8 and end is 16 - 1 = 15, which
    // gives "fx/glow".
    if (extension) end = static_cast<int>(extension - text) - 1;
    // A prefix that reaches into the extension would make the length negative; the name becomes
    // empty instead.
    if (end < start) end = start;
    return BXString::FromFormat("%.*s", end - start, text + start);
}

// The translator of a target, made on first use when the set-up did not make it.
Translator* TranslatorFor(TranslationContext& c, uint32_t target) {
    const int index = GetTargetIndex(target);
    if (index < 0) return nullptr;
    // The context keeps the translator for later jobs and files, which is why TranslateJob()
    // resets it before each use.
    if (!c.translators[index]) c.translators[index] = CreateTranslator(target, &c.messageLog);
    return c.translators[index];
}

int CountUpToDate(const TranslationContext& c) {
    int count = 0;
    for (int i = 0; i < c.jobs.Count(); ++i)
        if (c.jobs[i].upToDate) ++count;
    return count;
}

}  // namespace

uint32_t GetLevelTarget(uint32_t level) {
    switch (level) {
        case HLSL11_DEFAULT:
        case HLSL11_LOW:
        case HLSL11_XBOX: return HLSL11;
        case HLSL12_DEFAULT:
        case HLSL12_XBOX_ONE:
        case HLSL12_XBOX_SX: return HLSL12;
        default: return 0;
    }
}

// With text given, path is not looked at and the file time is not set here. Both outcomes flush
// the message log, so the translation that follows starts with an empty one.
bool LoadShaderXML(const BXString& path, const char* text, bool unloadFirst, bool typesOnly) {
    TranslationContext& c = GetTranslationContext();
    bool ok = false;
    if (text) {
        ok = c.reader.LoadFromMemory(text, typesOnly);
    } else {
        const char* file = path.text ? path.text : "";
        if (unloadFirst) BXI_UnloadDatabase(file);
        // The DataManager answers a missing file with an empty database, which would read as
        // "not a Shader XML" and be skipped; a missing shader is an error.
        DMDatabase* database = BX_FileSystem_FileExists(file) ? BXI_GetDatabase(file) : nullptr;
        if (!database) {
            c.messageLog.Error("file does not exist.");
        } else {
            c.reader.SetFile(file, database);
            ok = c.reader.ReadAll(typesOnly);
            BX_FileInfo info;
            if (ok && BX_FileSystem_GetFileInfo(file, &info)) c.reader.description.fileTime = info.modification_time;
        }
    }
    FlushMessageLog(ok ? "" : "Failed to read the Shader XML");
    return ok;
}

// Reports straight into the output log. The first three tests all run, so one call can name
// several unsupported features.
bool CheckTargetCapabilities(const ShaderDescription& description, const TargetCapabilities& row, uint32_t target) {
    MessageLog& out = GetTranslationContext().outputLog;
    const char* name = TargetName(target);
    bool ok = true;
    if (!row.buffers && description.buffers.Count() > 0) {
        out.Error("target '%s' does not support buffers.", name);
        ok = false;
    }
    if (!row.multiplePixelOutputs && description.pixelOutputs.Count() > 1) {
        out.Error("target '%s' does not support multiple pixel outputs.", name);
        ok = false;
    }
    if (!row.rayTracing && description.rayTracingGroup != -1) {
        out.Error("target '%s' does not support ray tracing.", name);
        ok = false;
    }
    // Stops at the first unsupported texture, so a shader with ten 3D textures gives one message
    // per target rather than ten.
    for (int i = 0; i < description.pixelTextures.Count(); ++i) {
        const TypeDescriptor& type = description.pixelTextures[i].type;
        if (!row.textures3D && type.textureKind == TEXTURE_KIND_3D) {
            out.Error("target '%s' does not support 3D textures.", name);
            return false;
        }
        if (!row.textureArrays && type.arraySize != 0) {
            out.Error("target '%s' does not support texture arrays.", name);
            return false;
        }
    }
    return ok;
}

// Each job points into the description's source list, so that list must not change while jobs are
// in use. Numbers count every source: if the first one is skipped, the first job is number 2.
bool BuildTranslationJobs() {
    TranslationContext& c = GetTranslationContext();
    uint32_t unions[SHADER_KIND_COUNT] = {};
    c.jobs.Clear();
    BXArray<ShaderSource>& sources = c.reader.description.sources;
    for (int i = 0; i < sources.Count(); ++i) {
        ShaderSource& source = sources[i];
        if (!(source.targets & c.request.targetMask) || !IsValidKind(source.kind)) continue;
        TranslationJob job;
        job.source = &source;
        job.number = i + 1;
        c.jobs.Push(job);
        // The full target set is collected, not just the requested part. A vertex source for HLSL
        // (112) beside a pixel source for HLSL11 (32) is therefore refused even when only HLSL11
        // is requested. A file with ray tracing stages alone passes, since both sets are 0.
        unions[source.kind] |= source.targets;
        if (source.targets != TARGET_ALL) c.explicitTargets[source.kind] |= source.targets;
    }
    if (unions[SHADER_KIND_VERTEX] != unions[SHADER_KIND_PIXEL]) {
        c.messageLog.Error("some targets do not have both vertex and pixel shader source specified.");
        return false;
    }
    return true;
}

// A failure does not end the run: later jobs are still tried, so one run can report the errors of
// several sources.
bool RunTranslationJobs() {
    TranslationContext& c = GetTranslationContext();
    bool result = true;
    for (int j = 0; j < c.jobs.Count(); ++j) {
        TranslationJob& job = c.jobs[j];
        if (job.upToDate) continue;
        const int32_t kind = job.source->kind;
        c.messageLog.Append("Translating %s shader code of shader source %i...\n", KindName(kind), job.number);
        const uint32_t targets = job.source->targets & c.request.targetMask;
        bool failed = false;
        for (int bit = 0; bit < TARGET_COUNT; ++bit) {
            const uint32_t target = 1u << bit;
            if (!(targets & target)) continue;
            // A source written for particular targets replaces the all-targets source there.
            if (job.source->targets == TARGET_ALL && (c.explicitTargets[kind] & target)) continue;
            if (!TranslateJob(job, target)) {
                failed = true;
                // The remaining targets would meet the same failed preprocessing or parsing, so
                // they are given up. In a symbol listing preprocessPending stays true, and the
                // other targets are still listed.
                if (!job.parsed && !job.preprocessPending) {
                    c.messageLog.Error("parsing the source failed, skipping rest of the targets...");
                    break;
                }
            } else if (job.upToDate) {
                c.messageLog.Append("Shader source is up to date, skipping translation...\n");
                // The time check covers the whole source, so its other targets need no visit
                // either.
                break;
            }
        }
        if (failed) result = false;
    }
    return result;
}

// Later targets of a job reuse the preprocessed text and the tree left in the context by the first
// one. The targets of one job must therefore run back to back, as the next job replaces both. With
// preprocessOnly there is no translator and the preprocessed text is the output.
bool TranslateJob(TranslationJob& job, uint32_t target) {
    TranslationContext& c = GetTranslationContext();
    const ShaderDescription& description = c.reader.description;
    const ShaderSource& source = *job.source;
    c.messageLog.Append("Translating for target '%s'...\n", TargetName(target));

    if (job.preprocessPending) {
        // The preprocessor gets a copy, so the request's own list is the same for every source.
        BXArray<BXString> definitions = c.request.definitions;
        const bool preprocessed =
            c.preprocessor.Preprocess(description, static_cast<int>(target), source, c.request.listSymbols, definitions);
        job.parsed = preprocessed;
        // The listing is the whole output of such a request: nothing is parsed or translated
        // (there is no tree of this source to translate).
        if (c.request.listSymbols) return preprocessed;
        job.preprocessPending = false;
        if (preprocessed) {
            if (c.checkUpToDate) {
                const int32_t newest = c.preprocessor.newestSourceTime;
                if (newest > c.newestSourceTime) c.newestSourceTime = newest;
                // A newest time of 0 never counts as up to date. With upToDateTime 500, a source
                // whose newest time is 480 or 500 is skipped, and one with 510 is translated.
                if (newest > 0 && newest <= c.request.upToDateTime) job.upToDate = true;
            }
            if (!job.upToDate && !c.request.preprocessOnly) {
                ShaderSource parsed;
                // The parser gets the preprocessed text under the original file name and first
                // line, not as a text of its own.
                parsed.file = source.file;
                parsed.code = c.preprocessor.output;
                parsed.line = source.line;
                parsed.targets = source.targets;
                parsed.kind = source.kind;
                c.parseContext.Reset();
                job.parsed = c.parseContext.Parse(description, parsed);
            }
        }
    }
    if (job.upToDate) return true;
    if (!job.parsed) return false;

    Translator* translator = nullptr;
    if (!c.request.preprocessOnly) {
        translator = TranslatorFor(c, target);
        if (!translator) {
            c.messageLog.Error("target '%s' does not have a translator.", TargetName(target));
            return false;
        }
        // One translator serves all jobs of its target, so the previous source's state is dropped
        // before this one's settings go in.
        translator->Reset();
        translator->target = target;
        translator->description = &description;
        translator->levelMask = c.request.levelMask;
        translator->shaderKind = source.kind;
        translator->descriptionVersion = description.version;
        translator->PrepareShaderInterface(description);
        if (c.parseContext.root) translator->TranslateRoot(*c.parseContext.root);
        if (!translator->ok) return false;
        // Declarations and header are written only once the body has been translated without
        // error. After the join, body holds the whole text that is written out and compiled below.
        translator->WriteInterfaceDeclarations(description);
        translator->WriteHeader();
        translator->JoinHeaderAndBody();
    }

    const bool compiled = IsCompiledTarget(target);
    const bool written = WriteTranslationOutput(translator, source.kind, compiled);
    // For the ESSL and GLSL targets and HLSL9 the text itself is the result. A preprocess-only
    // request must also leave here, because translator is null and is used below.
    if (!c.request.compile || c.request.preprocessOnly || !compiled) return written;

    // The return above lets only the four compiled targets through, and each has a group, so the
    // index is never -1.
    Compiler* compiler = c.compilers[GetCompilerGroup(target)];
    if (!compiler) {
        c.messageLog.Error("target '%s' does not have a compiler set up. If this occurred at runtime, most likely the "
                           "target does not support runtime compilation.",
                           TargetName(target));
        return false;
    }
    const BXString text = translator->body.ToString();
    bool compiledAll = true;
    bool anyLevel = false;
    for (uint32_t level = HLSL11_DEFAULT; level <= HLSL12_XBOX_SX; level <<= 1) {
        // Levels that belong to the other HLSL target are passed over: with levelMask 9 (1 + 8),
        // HLSL12 is compiled at level 8 alone.
        if (!(c.request.levelMask & level) || GetLevelTarget(level) != target) continue;
        anyLevel = true;
        if (!CompileTranslationOutput(compiler, text, target, level, source.kind)) compiledAll = false;
    }
    // PSSL and SPIRV match no level, and an HLSL target may have none requested; such a target is
    // compiled once with level 0.
    if (!anyLevel) compiledAll = CompileTranslationOutput(compiler, text, target, 0, source.kind);
    return written && compiledAll;
}

bool WriteTranslationOutput(Translator* translator, int32_t kind, bool compiled) {
    TranslationContext& c = GetTranslationContext();
    if (!IsValidKind(kind)) return false;
    const char* text = c.request.preprocessOnly || !translator ? c.preprocessor.output.text : translator->body.Text();
    if (!text) text = "";
    // The text of a compiled target is kept out of the code buffers, which receive the compiler's
    // output instead; it can still go to the debug file.
    if (!compiled) {
        c.codeBuffers[kind].WriteString(text);
        c.codeKinds |= 1u << kind;
    }
    // No output path means no debug files, which counts as success.
    if (!c.outputPath.text || !c.outputPath.text[0]) return true;

    BXString file = BXString::FromFormat("%s%s%s.%s", c.outputPath.text, c.baseName.text ? c.baseName.text : "", "",
                                         KindName(kind));
    // Debug files mirror the Shader XML's folders below the output path.
    const BXString folder = BXI_GetDirectoryPart(file.text);
    if (folder.text && folder.text[0]) BX_FileSystem_CreateDirectory(folder.text);
    BX_FileHandle* handle = BX_FileSystem_OpenFile(file.text, "w");
    if (!handle) {
        c.messageLog.Error("could not open output file '%s'.", file.text);
        return false;
    }
    const int length = static_cast<int>(std::strlen(text));
    const int written = BX_FileSystem_WriteFile(text, length, handle);
    BX_FileSystem_CloseFile(handle);
    // A partial write, as on a full disk, is a failure even though the file was opened.
    if (written != length) {
        c.messageLog.Error("could not write to output file '%s'.", file.text);
        return false;
    }
    return true;
}

bool CompileTranslationOutput(Compiler* compiler, const BXString& text, uint32_t target, uint32_t level, int32_t kind) {
    TranslationContext& c = GetTranslationContext();
    if (!compiler || !IsValidKind(kind)) return false;
    BXByteBuffer output;
    const bool ok = compiler->Compile(target, level, kind, text, output);
    if (ok) {
        if (output.length > 0 && output.data) c.codeBuffers[kind].WriteBytes(output.data, output.length);
        // Set even when the compiler succeeded with empty output, so the bit records a successful
        // compile and not that the buffer has bytes.
        c.codeKinds |= 1u << kind;
    }
    return ok;
}

// Skipped files return true as well: one that is no Shader XML, or one that shares no target with
// the request. A true result alone does not mean that code was produced.
bool TranslateShaderXML(const BXString& path, const TranslationRequest& request, bool unloadFirst) {
    TranslationContext& c = GetTranslationContext();
    const char* shown = path.text ? path.text : "";
    c.outputLog.Append("Translating Shader XML '%s'...\n", shown);

    bool result = true;
    if (!request.alreadyLoaded) result = LoadShaderXML(path, nullptr, unloadFirst, false);
    if (result) {
        const ShaderDescription& description = c.reader.description;
        if (description.version == 0) {
            c.outputLog.Append("File is not a Shader XML file.\n\nTranslation SKIPPED\n");
            return true;
        }
        c.request = request;
        // Works on the context's copy, so the caller's request keeps its mask. Asking for all
        // targets (511) of a file that declares 48 leaves 48, which is HLSL11 and HLSL12.
        c.request.targetMask &= description.targetMask;
        if (c.request.targetMask == 0) {
            c.outputLog.Append("No translation targets match the targets specified in the Shader XML.\n\nTranslation SKIPPED\n");
            return true;
        }
        for (int bit = 0; bit < TARGET_COUNT; ++bit) {
            const uint32_t target = 1u << bit;
            if ((c.request.targetMask & target) && bit < c.capabilities.Count() &&
                !CheckTargetCapabilities(description, c.capabilities[bit], target))
                result = false;
        }
        // The loop above checks every requested target before this point, so the log names all
        // unsuitable ones; a single one stops the whole file.
        if (result) result = BuildTranslationJobs();
        if (result) {
            c.baseName = MakeBaseName(path, request.prefix);
            result = RunTranslationJobs();
        }
        if (result && c.checkUpToDate) {
            const int upToDate = CountUpToDate(c);
            // If every job is up to date there is nothing to do, and if none is, all were just
            // translated. Only a mixture needs the second pass.
            if (upToDate > 0 && upToDate < c.jobs.Count()) {
                // Some sources changed: the unchanged ones are translated too, so that every
                // stage of the program comes from this translation.
                for (int j = 0; j < c.jobs.Count(); ++j) {
                    TranslationJob& job = c.jobs[j];
                    if (job.upToDate) job.preprocessPending = true;
                    // Swaps the roles for the second pass: with job 1 up to date and job 2
                    // translated, job 1 now runs and job 2 is skipped. Job 1 is also preprocessed
                    // again, because it was never parsed in the first pass.
                    job.upToDate = !job.upToDate;
                }
                // With the check still on, the second pass would find the same jobs up to date
                // again and translate nothing. It is switched back on afterwards because the
                // setting outlasts this file.
                c.checkUpToDate = false;
                c.messageLog.Append("Changes or target dependent code was detected, translating up-to-date shader "
                                    "sources...\n");
                result = RunTranslationJobs();
                c.checkUpToDate = true;
            }
        }
    }
    FlushMessageLog("");
    c.outputLog.Append(result ? "\nTranslation SUCCEEDED\n" : "\nTranslation FAILED\n");
    return result;
}

}  // namespace ShaderTool
