#include "windows_program/startup_prefetch.h"

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/startup_trace.h"

namespace {

enum class SoundDecision { kUndecided, kWanted, kNotWanted };

using StepWork = std::array<BXPrefetchWork, BX_PREFETCH_STEP_COUNT>;
using StepLibraries = std::array<HMODULE, BX_PREFETCH_STEP_COUNT>;

struct Prefetch {
    StepWork work{};
    StepLibraries loaded{};  // written by the helper, read after it ended
    std::mutex mutex;        // guards sound, helper and, once the helper has ended, loaded
    std::condition_variable decided;
    SoundDecision sound = SoundDecision::kUndecided;
    std::thread helper;
    // Held for a whole finish: a second finish (the exit handler on another thread) waits until
    // the first has joined the helper and released its libraries, then finds nothing to do.
    std::mutex finishing;
};

Prefetch g_prefetch;

// The start-up timeline's name of each step (for the launch benchmark).
const char* const kStepNotes[BX_PREFETCH_STEP_COUNT] = {"prefetch: graphics driver", "prefetch: game pads",
                                                        "prefetch: sound devices", "prefetch: cursors"};

bool SoundWanted() {
    std::unique_lock<std::mutex> lock(g_prefetch.mutex);
    g_prefetch.decided.wait(lock, [] { return g_prefetch.sound != SoundDecision::kUndecided; });
    return g_prefetch.sound == SoundDecision::kWanted;
}

void RunSteps(const StepWork& work, StepLibraries* loaded) {
    for (int step = 0; step < BX_PREFETCH_STEP_COUNT; ++step) {
        if (!work[step]) continue;
        if (step == BX_PREFETCH_SOUND_DEVICES && !SoundWanted()) continue;
        (*loaded)[step] = work[step]();
        BXI_TraceStartupStep(kStepNotes[step]);
    }
}

void FinishAtExit() { BXI_FinishStartupPrefetch(); }

}  // namespace

void BXI_SetPrefetchWork(BXPrefetchStep step, BXPrefetchWork work) {
    if (step >= 0 && step < BX_PREFETCH_STEP_COUNT) g_prefetch.work[step] = work;
}

BXPrefetchWork BXI_GetPrefetchWork(BXPrefetchStep step) {
    return step >= 0 && step < BX_PREFETCH_STEP_COUNT ? g_prefetch.work[step] : nullptr;
}

void BXI_StartStartupPrefetch() {
    {
        std::lock_guard<std::mutex> lock(g_prefetch.mutex);
        if (g_prefetch.helper.joinable()) return;
    }
    bool any = false;
    for (BXPrefetchWork work : g_prefetch.work) any = any || work;
    if (!any) return;
    // An early end of the process (std::exit from a start-up failure) waits for the helper
    // before the process's statics go away; handlers registered later run earlier.
    static const bool finishing_at_exit = std::atexit(FinishAtExit) == 0;
    if (!finishing_at_exit) return;
    std::lock_guard<std::mutex> lock(g_prefetch.mutex);
    g_prefetch.sound = SoundDecision::kUndecided;
    g_prefetch.loaded = {};
    try {
        // The helper reads its own copy: the installed steps may change after the start.
        g_prefetch.helper = std::thread(RunSteps, g_prefetch.work, &g_prefetch.loaded);
    } catch (...) {
        // No thread, or no memory for one: start-up goes on without the prefetch.
    }
}

void BXI_DecideSoundPrefetch(bool game_plays_sound) {
    {
        std::lock_guard<std::mutex> lock(g_prefetch.mutex);
        if (g_prefetch.sound != SoundDecision::kUndecided) return;
        g_prefetch.sound = game_plays_sound ? SoundDecision::kWanted : SoundDecision::kNotWanted;
    }
    g_prefetch.decided.notify_all();
}

void BXI_FinishStartupPrefetch() {
    std::lock_guard<std::mutex> finishing(g_prefetch.finishing);
    BXI_DecideSoundPrefetch(false);
    std::thread helper;
    {
        std::lock_guard<std::mutex> lock(g_prefetch.mutex);
        helper = std::move(g_prefetch.helper);
    }
    if (!helper.joinable()) return;
    helper.join();
    StepLibraries loaded;
    {
        std::lock_guard<std::mutex> lock(g_prefetch.mutex);
        loaded = g_prefetch.loaded;
        g_prefetch.loaded = {};
    }
    for (HMODULE library : loaded)
        if (library) FreeLibrary(library);
}
