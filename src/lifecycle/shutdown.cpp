// Shutdown, in a fixed order: signal, a bounded wait for the engine threads, the program's
// shutdown, sound, input, renderer, window, extension modules, single-instance lock, program
// library, the log's summary and the open files, file systems, locks, configuration texts.
//
// Threads still running when the wait ends keep what they may use: the program library (their
// code), the locks and the thread registry stay until the process ends.
#include <cstdlib>

#include "audio/sound_setup.h"
#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/sleep.h"
#include "base/threading/thread_pool.h"
#include "base/threading/threads.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/log/log.h"
#include "core/program/program_library.h"
#include "data/data_manager.h"
#include "extensions/extension_host.h"
#include "filesystem/file_api.h"
#include "filesystem/file_system_setup.h"
#include "filesystem/schemes.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_state.h"
#include "platform/process.h"

namespace {

constexpr int kWaitSteps = 60;
constexpr int kWaitStepMs = 200;

// Live threads and those made but not yet running: both still call into the program's code.
int EngineThreadCount() { return BXI_GetLiveThreadCount() + BXI_GetStartingThreadCount(); }

// Answers the number of threads still alive after the wait.
int WaitForThreads() {
    BXI_Print(BX_LOG_SYSTEM, "Waiting for threads to exit... (%d threads)", BXI_GetLiveThreadCount());
    for (int i = 0; i < kWaitSteps && EngineThreadCount() > 0; ++i) BX_Threading_Sleep(kWaitStepMs);
    const int alive = EngineThreadCount();
    if (alive <= 0) return 0;
    BXI_Print(BX_LOG_WARNING, "Time out: %d threads left running!", alive);
    // The registry is copied under BXT_TIM and logged after it, so that a survivor that logs
    // cannot deadlock with this thread.
    const std::vector<ThreadListing> threads = BXI_ListRegisteredThreads();
    BXI_PrintDebug("List of threads alive:");
    for (size_t i = 0; i < threads.size(); ++i)
        BXI_PrintDebug("#%d. '%s' (id %u)", static_cast<int>(i), threads[i].name.text ? threads[i].name.text : "<null>",
                       static_cast<unsigned>(threads[i].thread_id));
    return alive;
}

}  // namespace

void BXI_Shutdown() {
    BraxoState& state = BXI_GetEngineState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    if (!state.api) return;

    BXI_Print(BX_LOG_SYSTEM, "BRAXO Shutdown.");
    BX_SignalShutdown();
    lifecycle.surviving_threads = WaitForThreads();

    if (state.program_initialized && state.program && state.program->shutdown) state.program->shutdown();
    state.program_initialized = false;

    BXI_PrintDebug("Performance optimization: skipping releasing resources on exit.");
    BXI_ReleaseSoundImplementation();

    BXI_GetInputLink().delete_xinput();
    for (int i = 0; i < lifecycle.input_count; ++i) lifecycle.inputs[i] = nullptr;
    lifecycle.input_count = 0;

    BXI_GetGraphicsLink().shutdown_renderer();
    BXI_GetGraphicsLink().delete_renderer();
    lifecycle.renderer_initialized = false;
    const BXWindowLayer& window = BXI_GetWindowLayer();
    if (window.has_window()) window.destroy_window();
    // After the program's shutdown callback: no service call reaches an implementation later.
    BXI_ShutdownExtensionModules();

    if (lifecycle.instance_mutex_held) window.release_single_instance();
    lifecycle.instance_mutex_held = false;

    // Pool jobs run the program's code: they end before its library goes.
    BX_Threading_WaitForThreadPool();
    if (!BXI_IsStandbyProgramInUse()) {
        if (lifecycle.surviving_threads == 0)
            BXI_UnloadProgImpLibrary();
        else
            BXI_Print(BX_LOG_WARNING, "Program library stays loaded: %d threads still run its code.",
                      lifecycle.surviving_threads);
    }

    BXI_PrintDebug("Shutdown successful. Closing console and logging.");
    if (BXI_WriteLogSummary()) BXI_ReportOpenFiles();
    BXI_CloseLog();
    BXI_ShutdownEvents();
    BXI_FreeAllDatabases();
    BXI_DestroyFileSystems();
    BXI_SetCoreInitialized(false);
    BXI_ReleaseGlobalFont();

    if (lifecycle.surviving_threads == 0) {
        BXI_DestroyCoreMutexes();
        BXI_DestroyNamedMutexes();
        BXI_DestroyThreadRegistryLock();
        BXI_FreeThreadRegistry();
    }
    for (char** text : {&state.locale, &state.resolutions, &state.variant_id, &state.features[0], &state.features[1],
                        &state.features[2]}) {
        std::free(*text);
        *text = nullptr;
    }
    BXI_SetCommandLine(nullptr);
}
