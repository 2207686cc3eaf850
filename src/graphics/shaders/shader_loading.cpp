// Loading shaders: reading Shader XML descriptions, pre-translated stage files, the built-in
// shaders from memory, reloading, and the renderer-lifetime passes over the table.
//
// Rules:
// - The shader tool's translation context is one object for the process; every use of it
//   (load, read sources, translate, take the results) runs under the named lock
//   "ShaderTranslator" and ends with a reset, so the next load starts clean.
// - Stage files live below "shaders/<TARGET>/" (compiled code below its "bin/"); a shader
//   outside "shaders/" or without every stage file is translated for the renderer's target.
// - A translation counts as failed when the tool says so or left an error in its output (a
//   source file that could not be read); its output text is then the message.
// - In developer mode a shader whose sources are all older than its last translation is up to
//   date and is not uploaded again.
// - A failed load is logged; the box with Cancel, Try again and Continue follows where the
//   popup policy allows an explicit button set (developer mode, within the log level), and
//   Try again reads the Shader XML from disk once more.
// - A shader's source time is forgotten when its program is released at renderer shutdown,
//   so the reload after the restart builds it again instead of finding it up to date.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_implementation.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_internal.h"
#include "graphics/shaders/shader_manager.h"
#include "platform/popup.h"
#include "platform/startup_trace.h"
#include "shadertool/descriptions/shader_description.h"
#include "shadertool/descriptions/shader_types.h"
#include "shadertool/driver/translation_context.h"
#include "shadertool/driver/translation_driver.h"
#include "shadertool/shader_xml/shader_xml_reader.h"
#include "shadertool/translators/translator.h"

namespace {

struct TranslatorLock {
    BXMutex* mutex;
    TranslatorLock() : mutex(BX_Threading_GetMutex("ShaderTranslator")) { BX_Threading_LockMutex(mutex); }
    ~TranslatorLock() { BX_Threading_UnlockMutex(mutex); }
};

const char* OutputText() {
    const char* text = ShaderTool::GetTranslationContext().outputLog.text.text;
    return text ? text : "";
}

bool LoadShaderXML(const char* path, const char* text, bool unload_first) {
    return ShaderTool::LoadShaderXML(BXString(path), text, unload_first, true);
}

// The name's scheme ("res://") is cut from the base name of debug files, which would
// otherwise name a scheme inside user://shaders/.
const char* SchemePrefix(const char* name, BXString& prefix) {
    const char* scheme = name ? std::strstr(name, "://") : nullptr;
    if (!scheme) return nullptr;
    prefix = BXString::FromFormat("%.*s", static_cast<int>(scheme - name) + 3, name);
    return prefix.text;
}

// Translates the loaded Shader XML for the renderer: BUILT with the code in the context's
// buffers, UP_TO_DATE, or FAILED with the tool's output as the message.
int TranslateForRenderer(ShaderRecord* shader, BXString& message) {
    ShaderTool::TranslationContext& c = ShaderTool::GetTranslationContext();
    RendererImplementation* renderer = BXI_GetRenderer();
    if (!c.reader.ReadSources()) ShaderTool::FlushMessageLog("Failed to read Shader XML sources");
    ShaderTool::TranslationRequest request;
    BXString prefix;
    request.prefix = SchemePrefix(shader->name, prefix);
    request.levelMask = renderer ? static_cast<uint32_t>(renderer->GetShaderProfile()) : 0;
    request.targetMask = renderer ? static_cast<uint32_t>(renderer->GetShaderTargets()) : 0;
    request.upToDateTime = static_cast<int32_t>(shader->source_time);
    request.compile = renderer && renderer->UsesCompiledShaders();
    request.alreadyLoaded = true;
    const bool ok = ShaderTool::TranslateShaderXML(BXString(shader->name), request, false) && !c.outputLog.failed;
    const uint32_t previous = shader->source_time;
    shader->source_time = c.newestSourceTime > 0 ? static_cast<uint32_t>(c.newestSourceTime) : 0;
    if (!ok) {
        message = OutputText();
        return SHADER_LOAD_FAILED;
    }
    if (shader->source_time > 0 && shader->source_time <= previous) return SHADER_LOAD_UP_TO_DATE;
    return SHADER_LOAD_BUILT;
}

bool EndsWith(const char* text, const char* suffix) {
    const size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcmp(text + n - m, suffix) == 0;
}

}  // namespace

int BXI_LoadCompiledShaderCode(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                               BXByteBuffer* code) {
    static const char kRoot[] = "shaders/";
    if (!shader || !shader->name || !description || strncmp(shader->name, kRoot, sizeof(kRoot) - 1) != 0) return 0;
    RendererImplementation* renderer = BXI_GetRenderer();
    if (!renderer) return 0;
    const char* target = ShaderTool::GetTargetName(static_cast<uint32_t>(renderer->GetShaderTargets()));
    if (!target) return 0;
    const bool compiled = renderer->UsesCompiledShaders();
    const char* level = ShaderTool::GetLevelName(static_cast<uint32_t>(renderer->GetShaderProfile()));
    const char* level_suffix = strchr(level, '_');

    // The name without "shaders/" and without its extension.
    BXString stem(shader->name + sizeof(kRoot) - 1);
    char* dot = strrchr(stem.text, '.');
    char* slash = strrchr(stem.text, '/');
    if (dot && (!slash || dot > slash)) *dot = '\0';

    uint32_t read_kinds = 0;
    for (int i = 0; i < description->sources.Count(); ++i) {
        const int kind = description->sources[i].kind;
        const char* kind_name = ShaderTool::GetShaderKindName(kind);
        if (!kind_name || (read_kinds & (1u << kind))) continue;
        BXString path;
        path.Format("%s%s/%s%s%s.%s", kRoot, target, compiled ? "bin/" : "", stem.text,
                    level_suffix ? level_suffix : "", kind_name);
        BX_FileHandle* file = BX_FileSystem_OpenFile(path.text, "r");
        if (!file) return 0;
        const int size = file->size;
        char* bytes = size > 0 ? static_cast<char*>(malloc(static_cast<size_t>(size))) : nullptr;
        const int read = bytes ? BX_FileSystem_ReadFile(bytes, size, file) : 0;
        BX_FileSystem_CloseFile(file);
        if (read < size || (size > 0 && !bytes)) {
            free(bytes);
            BXI_Popup(BX_LOG_ERROR, "Failed to load shader: Failed to read shader code file '%s'.", path.text);
            return -1;
        }
        if (size > 0) code[kind].WriteBytes(bytes, size);
        if (!compiled) code[kind].WriteByte('\0');
        free(bytes);
        read_kinds |= 1u << kind;
    }
    return 1;
}

int BXI_LoadShaderFromXML(ShaderRecord* shader, bool apply_description, bool reload_database) {
    if (!shader || !shader->name) return SHADER_LOAD_FAILED;
    BXString message;
    bool uploaded = false;
    int result = SHADER_LOAD_FAILED;
    {
        TranslatorLock lock;
        ShaderTool::TranslationContext& c = ShaderTool::GetTranslationContext();
        ShaderTool::ResetTranslationContext();
        if (!LoadShaderXML(shader->name, nullptr, reload_database)) {
            message = OutputText();
        } else {
            BXByteBuffer code[ShaderTool::SHADER_KIND_COUNT];
            const int compiled = BXI_LoadCompiledShaderCode(shader, &c.reader.description, code);
            BXByteBuffer* built = compiled == 1 ? code : nullptr;
            if (compiled == 0) {
                result = TranslateForRenderer(shader, message);
                if (result == SHADER_LOAD_BUILT) built = c.codeBuffers;
            }
            if (built) {
                if (apply_description) BXI_ApplyShaderDescription(shader, &c.reader.description);
                uploaded = BXI_UploadShader(shader, &c.reader.description, built);
            }
        }
        ShaderTool::ResetTranslationContext();
    }
    if (result == SHADER_LOAD_UP_TO_DATE) return SHADER_LOAD_UP_TO_DATE;
    if (message.text && message.text[0]) {
        BXString text;
        text.Format("Failed to translate shader '%s':\n%s", shader->name, message.text);
        BXI_Print(BX_LOG_ERROR, "%s", text.text);
        // Cancel, Try again and Continue; the popup policy shows the box only to developers,
        // and Cancel ends the process inside the popup layer.
        const int answer = BXI_ShowMessageBox(BX_LOG_ERROR, BX_POPUP_BUTTONS_CANCEL_TRY_CONTINUE, text.text);
        return answer == BX_POPUP_ANSWER_TRY_AGAIN ? SHADER_LOAD_RETRY : SHADER_LOAD_FAILED;
    }
    return uploaded ? SHADER_LOAD_BUILT : SHADER_LOAD_FAILED;
}

ShaderRecord* BX_CALL BX_Graphics_GetShader(const char* name) {
    bool existed = false;
    ShaderRecord* shader = BXI_GetShaderRecord(name, &existed);
    if (!shader || existed) return shader;
    if (shader->name[0] == '!') return shader;  // a placeholder ("!NONE" for null) has no file
    bool repeat = false;
    int result;
    do {
        result = BXI_LoadShaderFromXML(shader, true, repeat);
        if (result != SHADER_LOAD_BUILT) BXI_FreeShaderData(shader, false);
        repeat = true;
    } while (result == SHADER_LOAD_RETRY);
    BXI_TraceStartupStep("shader loaded");
    return shader;
}

ShaderRecord* BXI_CreateShaderFromMemory(const char* name, const char* shader_xml_text, BXByteBuffer* code) {
    bool existed = false;
    ShaderRecord* shader = BXI_GetShaderRecord(name, &existed);
    if (!shader || existed) return shader;
    BXString message;
    bool uploaded = false;
    {
        TranslatorLock lock;
        ShaderTool::TranslationContext& c = ShaderTool::GetTranslationContext();
        ShaderTool::ResetTranslationContext();
        if (LoadShaderXML(shader->name, shader_xml_text ? shader_xml_text : "", false)) {
            BXI_ApplyShaderDescription(shader, &c.reader.description);
            uploaded = BXI_UploadShader(shader, &c.reader.description, code);
        } else {
            message = OutputText();
        }
        ShaderTool::ResetTranslationContext();
    }
    if (message.text && message.text[0]) {
        BXI_Popup(BX_LOG_ERROR, "Failed to translate shader '%s':\n%s", shader->name, message.text);
    }
    if (!uploaded) BXI_FreeShaderData(shader, false);
    return shader;
}

bool BX_CALL BX_Graphics_ReloadShader(ShaderRecord* shader) {
    if (!shader || !shader->name) return false;
    BXI_FlushBatch();
    ShaderRecord old = *shader;
    BXI_ResetShaderRecordKeepingName(shader);
    shader->source_time = old.source_time;
    int result;
    do {
        result = BXI_LoadShaderFromXML(shader, true, true);
        if (result == SHADER_LOAD_RETRY) BXI_FreeShaderData(shader, false);
    } while (result == SHADER_LOAD_RETRY);
    // The copy shares the record's name, which FreeShaderData leaves alone.
    if (result == SHADER_LOAD_BUILT) {
        BXI_FreeShaderData(&old, true);
    } else if (result == SHADER_LOAD_FAILED) {
        // The record stays without a program; the old one is released rather than leaked.
        BXI_FreeShaderData(&old, true);
    } else {
        BXI_FreeShaderData(shader, false);
        *shader = old;
    }
    BXI_GetBatchHooks().rebind_shader(shader);
    return result == SHADER_LOAD_BUILT;
}

bool BXI_InitializeShaderTranslation() {
    TranslatorLock lock;
    ShaderTool::TranslationContext& c = ShaderTool::GetTranslationContext();
    const bool developer = BXI_IsDeveloperMode();
    BXString output_path;
    if (developer) BXI_ChooseShaderDebugFolder(output_path);
    RendererImplementation* renderer = BXI_GetRenderer();
    const uint32_t targets = renderer ? static_cast<uint32_t>(renderer->GetShaderTargets()) : 0;
    for (int index = 0; index < ShaderTool::TARGET_COUNT; ++index) {
        const uint32_t target = 1u << index;
        if ((targets & target) && !c.translators[index])
            c.translators[index] = ShaderTool::CreateTranslator(target, &c.messageLog);
    }
    if (output_path.text && output_path.text[0]) {
        const char last = output_path.text[strlen(output_path.text) - 1];
        if (last != '/' && last != '\\') output_path.Append("/");
    }
    c.outputPath = output_path;
    c.checkUpToDate = developer;
    c.preprocessor.recordTimes = developer;
    return true;
}

const char* BXI_GetShaderOutputPath() {
    TranslatorLock lock;
    return ShaderTool::GetTranslationContext().outputPath.text;
}

void BXI_ReloadShadersAfterRendererInit() {
    ShaderRecord* table = BXI_GetShaderTable();
    const int count = BXI_GetShaderCount();
    for (int i = 0; i < count; ++i) {
        ShaderRecord* shader = &table[i];
        if (shader->name && EndsWith(shader->name, ".xml")) BXI_LoadShaderFromXML(shader, false, false);
    }
}

void BXI_ReleaseShaderPrograms() {
    RendererImplementation* renderer = BXI_GetRenderer();
    ShaderRecord* table = BXI_GetShaderTable();
    const int count = BXI_GetShaderCount();
    for (int i = 0; i < count; ++i) {
        ShaderRecord* shader = &table[i];
        if (shader->renderer_handle && renderer) renderer->FreeShader(shader);
        shader->renderer_handle = nullptr;
        shader->flags &= static_cast<uint8_t>(~SHADER_FLAG_UPLOADED);
        shader->source_time = 0;
    }
}
