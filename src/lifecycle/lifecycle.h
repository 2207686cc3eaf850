// The host's lifecycle: pre-initialisation, core initialisation, the frame, display
// re-initialisation and shutdown, in the order the entry point calls them:
//
//   BXI_PreInitialize -> BXI_InitializeCore -> (pump window messages, BXI_RunFrame)* -> BXI_Shutdown
//
// Rules:
// - Everything here runs on the main thread (engine thread id 1), which is also the window and
//   renderer thread. Other threads reach the frame only through the event and popup queues and
//   through BX_Threading_SynchronizeBegin/End (the 1 ms gap in the frame).
// - The window, the renderer and sound are reached through the links of devices.h; the
//   lifecycle never includes a platform header. The entry point installs the Windows window
//   layer; tests install scripted ones.
// - Lock order: MAIN_LOOP, then RESOURCE_QUEUE or PRINT; GET_BITMAP, then GET_SOUND.
// - The lifecycle's own state (frame clock, re-initialisation flags, start-up copy of the video
//   parameters) lives in BXLifecycleState (lifecycle_state.h); the engine state keeps what other
//   areas read.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"
#include "lifecycle/lifecycle_state.h"

// Pre-initialisation. False: the entry point shows its start-up failure popup and ends.
bool BXI_PreInitialize();
// Core initialisation. False: the entry point shows "Core initialization failed." and ends.
bool BXI_InitializeCore();
// One frame; does nothing before core initialisation finished.
void BXI_RunFrame();
// Ends the run; nothing when the API root table was never filled.
void BXI_Shutdown();

// The frame's pacing: sleeps and spins until the program's frame period has passed since the
// last frame, then answers the step in seconds (also stored in the lifecycle state).
float BXI_DetermineFrameTimeDelta();

// Display re-initialisation.
// The size test of start-up and re-initialisation; installed as the graphics area's
// resolution check (BXI_IsResolutionSupported).
bool BXI_CheckResolutionSupport(int width, int height, bool windowed);
bool BXI_RequestReinitialization(const BX_VideoParameters* parameters);
void BXI_ApplyPendingReinitialization();
void BXI_Reinitialize();

// Installs the hooks through which lower layers reach the running host (developer mode,
// HTTP identity and shutdown, input names, re-initialisation, the popup policy). Called by
// pre-initialisation; exposed for tests.
void BXI_InstallHostHooks();
// The host's popup policy alone (part of BXI_InstallHostHooks): a "Popup" thread after core
// initialisation with NON_BLOCKING_POPUPS, explicit button sets once logging has started in
// developer mode at or above the minimum log level, the desktop as owner with
// NON_BLOCKING_POPUPS or a fullscreen display.
void BXI_InstallPopupPolicy();

// Core initialised and event queueing: one writer for the engine's flag and the file
// system's copy of it.
void BXI_SetCoreInitialized(bool initialized);

// Frees the global fallback font (shutdown and process exit).
void BXI_ReleaseGlobalFont();
