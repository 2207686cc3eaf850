// Shader manager internals shared by its files (not for other modules).
#pragma once

#include "base/util/strings.h"
#include "graphics/core/shader_record.h"

// True while the record waits in the upload queue (takes RESOURCE_QUEUE).
bool BXI_IsShaderUploadPending(const ShaderRecord* shader);
// Clears every field of the record but its name, cache mode and index (under GET_SHADER).
void BXI_ResetShaderRecordKeepingName(ShaderRecord* shader);
// For developer mode: when developer.xml's DEVELOPER "debug_shaders" starts with '1' or 't',
// creates "user://shaders" and makes it the path where translated texts go; else leaves the
// path as it is.
void BXI_ChooseShaderDebugFolder(BXString& path);
// Where translated texts are written (debug_shaders in developer mode), null when nowhere.
const char* BXI_GetShaderOutputPath();
