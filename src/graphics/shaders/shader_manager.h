// Shaders at run time: the fixed table of shader records, loading from Shader XML
// descriptions and pre-translated stage files, uploads (direct or queued for the main thread),
// reloading, binding, and the constant entries of the graphics sub-table.
//
// Rules:
// - 128 records in a fixed table; a record's address is the program's handle. Records are
//   never released while the renderer lives (only the built-in shaders' records are freed at
//   renderer shutdown). A name is found by searching every used slot, so a freed slot never
//   hides a later record of the same name.
// - The table is searched and extended under GET_SHADER; every use of the single translation
//   context (the Shader XML reader) runs under the named lock "ShaderTranslator"; the upload
//   queues are guarded by RESOURCE_QUEUE, which is never held while the renderer is called.
// - The renderer is called on the main thread only, unless it declares shader creation safe
//   from any thread; other threads queue their uploads, drained by BXI_ProcessShaderQueue.
// - Lock order: "ShaderTranslator", then GET_SHADER or RESOURCE_QUEUE (never both at once).
#pragma once

#include <cstdint>

#include "braxo/braxo.h"
#include "base/util/buffers.h"
#include "graphics/core/shader_record.h"

namespace ShaderTool {
class ShaderDescription;
}

constexpr int BX_MAX_SHADERS = 128;

// Results of BXI_LoadShaderFromXML.
enum ShaderLoadResult : int { SHADER_LOAD_BUILT = 0, SHADER_LOAD_FAILED = 1, SHADER_LOAD_RETRY = 2,
                              SHADER_LOAD_UP_TO_DATE = 3 };

// Graphics sub-table entries.
ShaderRecord* BX_CALL BX_Graphics_GetShader(const char* name);
bool BX_CALL BX_Graphics_IsShaderValid(ShaderRecord* shader);
bool BX_CALL BX_Graphics_ReloadShader(ShaderRecord* shader);
const char* BX_CALL BX_Graphics_GetShaderTags(ShaderRecord* shader);
bool BX_CALL BX_Graphics_ShaderHasTag(ShaderRecord* shader, const char* tag);
const char* BX_CALL BX_Graphics_GetShaderUserValue(ShaderRecord* shader, const char* name);
void* BX_CALL BX_Graphics_GetShaderConstant(ShaderRecord* shader, int index);
int BX_CALL BX_Graphics_GetShaderConstantIndex(ShaderRecord* shader, const char* name);
void* BX_CALL BX_Graphics_GetShaderPixelConstant(ShaderRecord* shader, int index);
int BX_CALL BX_Graphics_GetShaderPixelConstantIndex(ShaderRecord* shader, const char* name);
void* BX_CALL BX_Graphics_GetShaderVertexConstant(ShaderRecord* shader, int index);
int BX_CALL BX_Graphics_GetShaderVertexConstantIndex(ShaderRecord* shader, const char* name);
void BX_CALL BX_Graphics_SetShaderConstant(ShaderRecord* shader, int index, int ignored, const void* value);
void BX_CALL BX_Graphics_SetShaderPixelConstant(ShaderRecord* shader, int index, int ignored, const void* value);
void BX_CALL BX_Graphics_SetShaderVertexConstant(ShaderRecord* shader, int index, int ignored, const void* value);

// The table.
ShaderRecord* BXI_GetShaderRecord(const char* name, bool* existed);
ShaderRecord* BXI_GetShaderTable();
int BXI_GetShaderCount();
// Frees the record's texts and constant sets; with free_renderer_data also its program.
void BXI_FreeShaderData(ShaderRecord* shader, bool free_renderer_data);
// Frees a record's data, program and name, so its slot becomes free (built-in shaders at
// renderer shutdown).
void BXI_FreeShaderRecord(ShaderRecord* shader);

// Loading.
int BXI_LoadShaderFromXML(ShaderRecord* shader, bool apply_description, bool reload_database);
// 1 every stage file read, 0 no stage files (translate instead), -1 a read error.
int BXI_LoadCompiledShaderCode(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                               BXByteBuffer* code);
void BXI_ApplyShaderDescription(ShaderRecord* shader, const ShaderTool::ShaderDescription* description);
bool BXI_UploadShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description, BXByteBuffer* code);
void BXI_QueueShaderUpload(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                           BXByteBuffer* code);
// Main thread, once per frame: uploads what other threads queued.
void BXI_ProcessShaderQueue();
// Built-in shaders whose code the caller already has.
ShaderRecord* BXI_CreateShaderFromMemory(const char* name, const char* shader_xml_text, BXByteBuffer* code);
bool BXI_InitializeShaderTranslation();

// Renderer lifetime. After every renderer initialisation: loads every ".xml" shader again.
void BXI_ReloadShadersAfterRendererInit();
// At renderer shutdown: releases every shader's program and forgets its source time, so the
// reload after a restart builds it again.
void BXI_ReleaseShaderPrograms();
// Frees the queued uploads (program exit, tests).
void BXI_ClearShaderQueue();

