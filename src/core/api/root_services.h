// The 30 functions of the API root table, as the engine implements them. Engine code may
// call them directly; the program library and the extension modules reach them through
// BX_Interface.
//
// Rules:
// - Any thread may call them unless noted. None of them throws (api_guard.h).
// - Log levels are 0 INFO, 1 WARNING, 2 ERROR, 3 SYSTEM; nothing below the engine state's
//   minimum level is written. Texts are formatted into 4096 bytes: longer ones are cut to
//   their first 4095 characters.
// - The slots that other areas implement (console, mouse cursor, re-initialisation, platform
//   calls) forward through core/api/api_hooks.h until those areas exist.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"
#include "base/util/strings.h"

// Logging and popups (report_api.cpp, popup_api.cpp).
int BX_CALL BX_PrintDebug(const char* format, ...) BX_PRINTF_LIKE(1, 2);
int BX_CALL BX_Print(int level, const char* format, ...) BX_PRINTF_LIKE(2, 3);
int BX_CALL BX_Popup(int level, const char* format, ...) BX_PRINTF_LIKE(2, 3);
bool BX_CALL BX_IsDeveloperMode(void);

// Clocks and dates (time_api.cpp).
uint32_t BX_CALL BX_GetMilliseconds(void);
int64_t BX_CALL BX_GetNanoseconds(void);
int64_t BX_CALL BX_GetTime(void);
BX_DateTime* BX_CALL BX_ConvertTimeToDateTime(BX_DateTime* out, uint32_t seconds);
BX_DateTime BX_CALL BX_GetDateTime(void);

// Shutdown (shutdown_api.cpp).
void BX_CALL BX_SignalShutdown(void);
bool BX_CALL BX_IsShutdownSignalled(void);

// Features and product values (config_api.cpp).
bool BX_CALL BX_HasFeature(const char* name);
const char* BX_CALL BX_GetProductValue(const char* key);

// Memory, data buffers and string lists (data_api.cpp).
void BX_CALL BX_FreeStringList(BX_StringList* list);
BX_DataBuffer* BX_CALL BX_CreateDataBuffer(int size);
void BX_CALL BX_FreeDataBuffer(BX_DataBuffer* buffer);
void* BX_CALL BX_AllocateMemory(int size);
void BX_CALL BX_FreeMemory(void* memory);

// HTTP (http_api.cpp).
int BX_CALL BX_HttpRequest(int method, const char* url, const char* content_type, const void* body, int body_length,
                           BX_DataBuffer** response, const int* cancel);
int BX_CALL BX_HttpRequestWithHeaders(int method, const char* url, const char* headers, int headers_length,
                                      const void* body, int body_length, BX_DataBuffer** response_headers,
                                      BX_DataBuffer** response_body, const int* cancel);

// Events and input states (event_api.cpp).
void BX_CALL BX_PostEvent(const BX_Event* event);
void BX_CALL BX_InitEvent(BX_Event* event, int type);
int BX_CALL BX_GetInputState(int code);
void BX_CALL BX_SetInputState(int code, int state);
float BX_CALL BX_GetInputAnalogValue(int code);
void BX_CALL BX_SetInputAnalogValue(int code, float value);

// Slots of other areas (hooked_api.cpp).
void BX_CALL BX_AddConsoleCommand(const char* text, const char* description);
void BX_CALL BX_SetMouseCursor(const char* name);
bool BX_CALL BX_ReinitializeWithParameters(BX_VideoParameters parameters);
const char* BX_CALL BX_CallFunction(const char* command, const char* argument);
