// The extension-module host: one ordered list of modules (the first is asked first), one
// resolved implementation per service type, and the module steps of start-up, the frame,
// platform calls and shutdown.
//
// Rules:
// - Every registration inserts at the front, so the list ends as: the simulated module, the
//   loaded libraries in reverse load order, the local fallbacks.
// - Between start-up and shutdown neither list changes; everything runs on the main thread.
// - Registered libraries are never unloaded.
#pragma once

#include "braxo/braxo.h"
#include "braxo/extension_module.h"

// Start-up: registers the built-in modules and the libraries that the features name,
// initialises the modules, resolves and initialises the implementations.
void BXI_InitializeExtensionModules();
void BXI_LoadExtensionModuleLibrary(const char* file_name);
void BXI_RegisterExtensionModule(ExtensionModule* module);
void BXI_ResolveImplementations();
void BXI_AddResolvedImplementation(BaseImplementation* implementation);
// The extension part of the platform-call chain; null when no module answers.
const char* BXI_CallExtensionFunction(const char* command, const char* argument);
// The module part of every frame; may set the time step to 0.
void BXI_RunExtensionModuleFrame(float* time_step);
void BXI_ShutdownExtensionModules();

int BXI_GetExtensionModuleCount();
ExtensionModule* BXI_GetExtensionModule(int index);
// The log name of an implementation type ("Cloud", ..., "Unknown").
const char* BXI_ImplementationTypeName(int type);

// The built-in modules (each made once by start-up; the host deletes them at shutdown).
ExtensionModule* BXI_CreateLocalFallbacksModule();
ExtensionModule* BXI_CreateSimulatedModule();

// The two senders of BX_EVENT_LEADERBOARD_SCORES. The score array
// (from bx->BX_AllocateMemory) is taken over when count is not 0.
void BXI_SendLeaderboardScoresEvent(const char* category, int filter, int first_rank, int count,
                                    LeaderboardScore* scores, int total);
void BXI_SendLeaderboardErrorEvent(const char* category, int filter, const char* reason);
