// The shader table: finding and creating records, filling them from a description, freeing
// their data, and the sub-table entries that read records (tags, user values, constants).
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/sleep.h"
#include "base/threading/threads.h"
#include "data/data_manager.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_implementation.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/vertex_format.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/shaders/shader_internal.h"
#include "graphics/shaders/shader_manager.h"
#include "shadertool/descriptions/shader_description.h"

namespace {

// Static storage starts zeroed, so every slot begins with a null name, and a null name is what
// marks a slot as free.
ShaderRecord g_shaders[BX_MAX_SHADERS];
// Never shrinks: freeing a record only clears its name, so searches must step over the holes.
int g_shader_count = 0;  // slots used so far (free slots may lie below it)

// Tying the unlock to scope lets BXI_GetShaderRecord return from inside its search without leaving
// the mutex held.
struct ShaderTableLock {
    ShaderTableLock() { BXI_LockCoreMutex(CORE_MUTEX_GET_SHADER); }
    ~ShaderTableLock() { BXI_UnlockCoreMutex(CORE_MUTEX_GET_SHADER); }
};

// Rebuilds one constant set from a description's list through a flat temporary array; an empty
// list clears the set instead.
void BuildConstantSet(ShaderConstantSet* set, const ShaderTool::ConstantList& list) {
    const int count = list.constants.Count();
    if (count == 0) {
        set->Clear();
        return;
    }
    ShaderConstantSource* sources = static_cast<ShaderConstantSource*>(calloc(static_cast<size_t>(count),
                                                                              sizeof(ShaderConstantSource)));
    if (!sources) return;
    for (int i = 0; i < count; ++i) {
        const ShaderTool::ConstantVariable& c = list.constants[i];
        // The name is borrowed from the description, not copied, so the description has to outlive
        // the Build call.
        sources[i] = {c.name.text, c.semantic, c.size, c.type.baseType, c.type.vectorSize, c.type.matrixSize,
                      c.type.arraySize};
    }
    if (!set->Build(sources, count)) {
        BXI_Print(BX_LOG_ERROR, "Out of memory for the constants of a shader.");
    }
    free(sources);
}

// `which` indexes the array unchecked, so callers must pass one of the SHADER_CONSTANTS_ values,
// as the entries below do.
ShaderConstantSet* ConstantsOf(ShaderRecord* shader, int which) {
    return shader ? &shader->constants[which] : nullptr;
}

void* GetConstant(ShaderRecord* shader, int which, int index) {
    ShaderConstantSet* set = ConstantsOf(shader, which);
    return set ? set->GetValue(index) : nullptr;
}

int GetConstantIndex(ShaderRecord* shader, int which, const char* name) {
    ShaderConstantSet* set = ConstantsOf(shader, which);
    return set ? set->FindIndex(name) : -1;
}

void SetConstant(ShaderRecord* shader, int which, int index, const void* value) {
    // Values set before the program is uploaded are dropped, not kept for later.
    if (!shader || !(shader->flags & SHADER_FLAG_UPLOADED)) return;
    // The flush must precede the write, so that what is already batched is drawn with the old
    // value. It also runs when SetValue then returns false.
    BXI_FlushBatch();
    if (shader->constants[which].SetValue(index, value)) {
        shader->flags &= static_cast<uint8_t>(~SHADER_FLAG_CONSTANTS_IN_STEP);
    }
}

}  // namespace

ShaderRecord* BXI_GetShaderTable() { return g_shaders; }
int BXI_GetShaderCount() { return g_shader_count; }

// Finds a record by exact, case-sensitive name or claims a slot for it. Search and claim share one
// lock, so two threads asking for the same new name get the same record. Returns null, with
// `existed` false, when the table is full.
ShaderRecord* BXI_GetShaderRecord(const char* name, bool* existed) {
    // All null names share this one record.
    if (!name) name = "!NONE";
    if (existed) *existed = false;
    ShaderTableLock lock;
    int free_slot = -1;
    for (int i = 0; i < g_shader_count; ++i) {
        if (!g_shaders[i].name) {
            // Only remembered, because the name may still follow. With "a" in slot 0, slot 1 free
            // and "b" in slot 2, asking for "b" returns slot 2, while asking for "c" takes slot 1
            // and leaves the count at 3.
            if (free_slot < 0) free_slot = i;
            continue;
        }
        if (strcmp(g_shaders[i].name, name) == 0) {
            if (existed) *existed = true;
            return &g_shaders[i];
        }
    }
    BXI_PrintDebug("Caching shader '%s'...", name);
    int slot = free_slot;
    if (slot < 0) {
        if (g_shader_count >= BX_MAX_SHADERS) {
            BXI_Popup(BX_LOG_WARNING, "Failed to load shader '%s': Braxo is out of free shaders.", name);
            return nullptr;
        }
        slot = g_shader_count++;
    }
    ShaderRecord* shader = &g_shaders[slot];
    // Clears what a former owner left behind, such as flags and vertex format.
    // BXI_FreeShaderRecord released the owned memory before it cleared the name, so no allocation
    // is lost here.
    memset(shader, 0, sizeof(*shader));
    shader->name = BXI_DuplicateString(name);
    shader->cache_mode = CACHE_GPU_MEMORY;
    shader->index = slot;
    return shader;
}

// Leaves the name, index and vertex format alone. Without free_renderer_data the program and its
// uploaded flag stay too. Freed pointers are nulled, so a second call does no harm.
void BXI_FreeShaderData(ShaderRecord* shader, bool free_renderer_data) {
    if (!shader) return;
    if (free_renderer_data && shader->renderer_handle) {
        RendererImplementation* renderer = BXI_GetRenderer();
        // The renderer receives only the record, so the handle must still be set during this call.
        if (renderer) renderer->FreeShader(shader);
        shader->renderer_handle = nullptr;
        shader->flags &= static_cast<uint8_t>(~SHADER_FLAG_UPLOADED);
    }
    // Walks the whole array, not just the counted inputs; unused entries hold null, which free
    // ignores.
    for (ShaderTextureInput& input : shader->texture_inputs) {
        free(input.name);
        input.name = nullptr;
    }
    shader->texture_input_count = 0;
    for (ShaderConstantSet& set : shader->constants) set.Clear();
    free(shader->tags);
    shader->tags = nullptr;
    shader->vertex_input_count = 0;
    shader->source_time = 0;
}

// The name goes last, under the lock: once it is null another thread may claim and wipe the slot,
// so the data must be gone by then. BXI_ProcessShaderQueue also skips a record without a name.
void BXI_FreeShaderRecord(ShaderRecord* shader) {
    if (!shader) return;
    BXI_FreeShaderData(shader, true);
    ShaderTableLock lock;
    free(shader->name);
    shader->name = nullptr;
}

// Replaces everything taken from an earlier description, so it can run again on a live record. The
// name, program handle and uploaded flag are untouched.
void BXI_ApplyShaderDescription(ShaderRecord* shader, const ShaderTool::ShaderDescription* description) {
    if (!shader || !description) return;
    free(shader->tags);
    shader->tags = description->tags ? BXI_DuplicateString(description->tags) : nullptr;

    shader->vertex_format = 0;
    shader->vertex_input_count = 0;
    int32_t offset = 0;
    for (int i = 0; i < description->vertexInputs.Count() && i < BX_MAX_SHADER_VERTEX_INPUTS; ++i) {
        const int32_t flag = description->vertexInputs[i].semantic;
        ShaderVertexInput& input = shader->vertex_inputs[i];
        // Inputs are packed in list order without padding: sizes of 12, 8 and 4 bytes would give
        // offsets 0, 12 and 20.
        input.offset = offset;
        input.kind = BXI_GetVertexAttributeKind(flag);
        input.flag = flag;
        input.components = static_cast<int16_t>(BXI_GetVertexAttributeComponentCount(flag));
        offset += BXI_GetVertexAttributeSize(flag);
        // The format is the union of the flags, so a repeated semantic still gets its own input
        // and offset but adds nothing here.
        shader->vertex_format |= flag;
        shader->vertex_input_count = static_cast<int16_t>(i + 1);
    }

    BuildConstantSet(&shader->constants[SHADER_CONSTANTS_VERTEX], description->vertexConstants);
    BuildConstantSet(&shader->constants[SHADER_CONSTANTS_PIXEL], description->pixelConstants);
    BuildConstantSet(&shader->constants[SHADER_CONSTANTS_GENERAL], description->constants);
    shader->flags |= SHADER_FLAG_CONSTANTS_IN_STEP;

    for (ShaderTextureInput& input : shader->texture_inputs) {
        // The old name must be freed before the assignment below overwrites the pointer.
        free(input.name);
        input = ShaderTextureInput{};
    }
    shader->texture_input_count = 0;
    for (int i = 0; i < description->pixelTextures.Count() && i < BX_MAX_SHADER_TEXTURE_INPUTS; ++i) {
        const ShaderTool::PixelTextureVariable& texture = description->pixelTextures[i];
        ShaderTextureInput& input = shader->texture_inputs[i];
        input.name = BXI_DuplicateString(texture.name.text ? texture.name.text : "");
        input.default_bitmap = texture.defaultBitmap;
        input.filter[0] = texture.filterMag;
        input.filter[1] = texture.filterMin;
        input.filter[2] = texture.filterMip;
        input.address[0] = texture.addressU;
        input.address[1] = texture.addressV;
        input.address[2] = texture.addressW;
        shader->texture_input_count = static_cast<int16_t>(i + 1);
    }
}

// The text belongs to the record and is freed when a description is applied or the data is freed,
// so callers must not free it or keep it across a reload.
const char* BX_CALL BX_Graphics_GetShaderTags(ShaderRecord* shader) { return shader ? shader->tags : nullptr; }

bool BX_CALL BX_Graphics_ShaderHasTag(ShaderRecord* shader, const char* tag) {
    return shader && BXI_IsWordInList(shader->tags, tag);
}

// Reads the database stored under the shader's name, not the record; a missing database or "user"
// array gives null.
const char* BX_CALL BX_Graphics_GetShaderUserValue(ShaderRecord* shader, const char* name) {
    if (!shader || !shader->name || !name) return nullptr;
    DMDatabase* database = BXI_GetDatabase(shader->name);
    if (!database) return nullptr;
    DMArray* array = database->FindArray("user");
    return array ? array->GetNodeValue(name, "value") : nullptr;
}

void* BX_CALL BX_Graphics_GetShaderConstant(ShaderRecord* shader, int index) {
    return GetConstant(shader, SHADER_CONSTANTS_GENERAL, index);
}
int BX_CALL BX_Graphics_GetShaderConstantIndex(ShaderRecord* shader, const char* name) {
    return GetConstantIndex(shader, SHADER_CONSTANTS_GENERAL, name);
}
void* BX_CALL BX_Graphics_GetShaderPixelConstant(ShaderRecord* shader, int index) {
    return GetConstant(shader, SHADER_CONSTANTS_PIXEL, index);
}
int BX_CALL BX_Graphics_GetShaderPixelConstantIndex(ShaderRecord* shader, const char* name) {
    return GetConstantIndex(shader, SHADER_CONSTANTS_PIXEL, name);
}
void* BX_CALL BX_Graphics_GetShaderVertexConstant(ShaderRecord* shader, int index) {
    return GetConstant(shader, SHADER_CONSTANTS_VERTEX, index);
}
int BX_CALL BX_Graphics_GetShaderVertexConstantIndex(ShaderRecord* shader, const char* name) {
    return GetConstantIndex(shader, SHADER_CONSTANTS_VERTEX, name);
}
// The unnamed third parameter is ignored in all three setters.
void BX_CALL BX_Graphics_SetShaderConstant(ShaderRecord* shader, int index, int, const void* value) {
    SetConstant(shader, SHADER_CONSTANTS_GENERAL, index, value);
}
void BX_CALL BX_Graphics_SetShaderPixelConstant(ShaderRecord* shader, int index, int, const void* value) {
    SetConstant(shader, SHADER_CONSTANTS_PIXEL, index, value);
}
void BX_CALL BX_Graphics_SetShaderVertexConstant(ShaderRecord* shader, int index, int, const void* value) {
    SetConstant(shader, SHADER_CONSTANTS_VERTEX, index, value);
}

// Off the main thread this waits for a queued upload to finish before judging the record.
bool BX_CALL BX_Graphics_IsShaderValid(ShaderRecord* shader) {
    if (!shader) return false;
    // The main thread must not wait: it drains the queue itself, so it would sleep forever.
    if (!BX_Threading_IsMainThread()) {
        while (BXI_IsShaderUploadPending(shader)) BX_Threading_Sleep(1);
    }
    // A record leaves the pending list only after its upload was tried, so the flag is settled
    // once the wait ends.
    if (!(shader->flags & SHADER_FLAG_UPLOADED)) return false;
    RendererImplementation* renderer = BXI_GetRenderer();
    return renderer ? renderer->IsShaderSupported(shader) : false;
}

// Frees nothing: the caller must already have released the program, texts and constant sets, or
// the wipe loses their pointers.
void BXI_ResetShaderRecordKeepingName(ShaderRecord* shader) {
    if (!shader) return;
    // The name is null for a moment after the wipe; without the lock a search could take this slot
    // for a free one.
    ShaderTableLock lock;
    char* name = shader->name;
    const int32_t index = shader->index;
    memset(shader, 0, sizeof(*shader));
    shader->name = name;
    shader->cache_mode = CACHE_GPU_MEMORY;
    shader->index = index;
}
