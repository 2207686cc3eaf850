/*
 * Fills the global engine state in a fixed order: main thread and locks, reset, program and
 * display fields, then the Windows layer last.
 */
#include "window_test_env.h"

#include <windows.h>

#include <cstdio>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "core/engine_state.h"
#include "lifecycle/lifecycle.h"
#include "windows_program/window.h"

void BXT_SetUpWindowLayerEngine(const char* title, int(BX_CALL* record_event)(BX_Event)) {
    BXI_InitializeMainThread();
    BXI_CreateThreadRegistryLock();
    BXI_CreateCoreMutexes();
    BXI_ResetEngineState();
    BraxoState& state = BXI_GetEngineState();
    // Copies the title, cut to fit the buffer, so the caller's string need not outlive this call.
    std::snprintf(state.host_program.title, sizeof(state.host_program.title), "%s", title);
    state.host_program.event = record_event;
    state.program = &state.host_program;
    state.video.width = 320;
    state.video.height = 240;
    state.video.windowed = 1;
    // Assigned after the size and mode are set, because later changes to state.video do not carry
    // over.
    state.host_program.video = state.video;
    state.core_initialized = true;
    state.event_queueing = false;
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    lifecycle.desktop_width = GetSystemMetrics(SM_CXSCREEN);
    lifecycle.desktop_height = GetSystemMetrics(SM_CYSCREEN);
    BXI_InstallWindowsLayer();
}
