// Shader manager internals shared by its files (not for other modules).
#pragma once

#include "base/util/strings.h"
#include "graphics/core/shader_record.h"

// True while the record waits in the upload queue (takes RESOURCE_QUEUE).
bool BXI_IsShaderUploadPending(const ShaderRecord* shader);
// Clears every field of the record but its name, cache mode and index (under GET_SHADER).
void BXI_ResetShaderRecordKeepingName(ShaderRecord* shader);
// Where translated texts are written (debug_shaders in developer mode), null when nowhere.
const char* BXI_GetShaderOutputPath();
