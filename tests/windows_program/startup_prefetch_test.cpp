// The start-up prefetch: its steps in turn on a helper thread, the sound step held until the
// game's word, and finishing, which waits for the helper and releases what the steps loaded,
// once, even when two threads finish at once.
#include "windows_program/startup_prefetch.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

struct StepRun {
    BXPrefetchStep step;
    DWORD thread;
};

std::mutex g_mutex;
std::vector<StepRun> g_runs;
HANDLE g_pads_done = nullptr;

// A library nothing else in this test loads.
constexpr const char* kStepLibrary = "msimg32.dll";

void Note(BXPrefetchStep step) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_runs.push_back(StepRun{step, GetCurrentThreadId()});
}

// Slow, so that a finish that did not wait for the helper would miss it.
HMODULE Driver() {
    Sleep(50);
    Note(BX_PREFETCH_GRAPHICS_DRIVER);
    return nullptr;
}
HMODULE Pads() {
    Note(BX_PREFETCH_GAME_PADS);
    SetEvent(g_pads_done);
    return LoadLibraryA(kStepLibrary);
}
HMODULE Sound() {
    Note(BX_PREFETCH_SOUND_DEVICES);
    return nullptr;
}

std::vector<BXPrefetchStep> StepsRun() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<BXPrefetchStep> steps;
    for (const StepRun& run : g_runs) steps.push_back(run.step);
    return steps;
}

class StartupPrefetch : public testing::Test {
protected:
    void SetUp() override {
        for (int step = 0; step < BX_PREFETCH_STEP_COUNT; ++step)
            installed_[step] = BXI_GetPrefetchWork(static_cast<BXPrefetchStep>(step));
        BXI_SetPrefetchWork(BX_PREFETCH_GRAPHICS_DRIVER, Driver);
        BXI_SetPrefetchWork(BX_PREFETCH_GAME_PADS, Pads);
        BXI_SetPrefetchWork(BX_PREFETCH_SOUND_DEVICES, Sound);
        BXI_SetPrefetchWork(BX_PREFETCH_CURSORS, nullptr);
        g_runs.clear();
        g_pads_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_EQ(GetModuleHandleA(kStepLibrary), nullptr);
    }
    void TearDown() override {
        BXI_FinishStartupPrefetch();
        for (int step = 0; step < BX_PREFETCH_STEP_COUNT; ++step)
            BXI_SetPrefetchWork(static_cast<BXPrefetchStep>(step), installed_[step]);
        CloseHandle(g_pads_done);
    }
    BXPrefetchWork installed_[BX_PREFETCH_STEP_COUNT] = {};
};

TEST_F(StartupPrefetch, StepsRunInTurnOnAHelperAndSoundWaitsForTheGamesWord) {
    BXI_StartStartupPrefetch();
    ASSERT_EQ(WaitForSingleObject(g_pads_done, 10000), WAIT_OBJECT_0);
    Sleep(100);
    EXPECT_EQ(StepsRun(), (std::vector<BXPrefetchStep>{BX_PREFETCH_GRAPHICS_DRIVER, BX_PREFETCH_GAME_PADS}))
        << "the sound step ran before the game said it plays sound";
    EXPECT_NE(GetModuleHandleA(kStepLibrary), nullptr);

    BXI_DecideSoundPrefetch(true);
    BXI_DecideSoundPrefetch(false);  // the first word holds
    BXI_FinishStartupPrefetch();
    EXPECT_EQ(StepsRun(), (std::vector<BXPrefetchStep>{BX_PREFETCH_GRAPHICS_DRIVER, BX_PREFETCH_GAME_PADS,
                                                       BX_PREFETCH_SOUND_DEVICES}));
    for (const StepRun& run : g_runs) EXPECT_NE(run.thread, GetCurrentThreadId()) << "step " << run.step;
    EXPECT_EQ(GetModuleHandleA(kStepLibrary), nullptr) << "finishing keeps a library a step loaded";
}

// A game without sound, and an end before pre-initialisation said anything: no sound step, and
// finishing still waits for the steps under way.
TEST_F(StartupPrefetch, NoSoundStepWithoutTheGamesWord) {
    for (bool game_said_no : {true, false}) {
        SCOPED_TRACE(game_said_no ? "the game plays no sound" : "no word at all");
        g_runs.clear();
        BXI_StartStartupPrefetch();
        if (game_said_no) BXI_DecideSoundPrefetch(false);
        BXI_FinishStartupPrefetch();
        EXPECT_EQ(StepsRun(), (std::vector<BXPrefetchStep>{BX_PREFETCH_GRAPHICS_DRIVER, BX_PREFETCH_GAME_PADS}));
        EXPECT_EQ(GetModuleHandleA(kStepLibrary), nullptr);
    }
}

// The main thread finishing after core initialisation while another thread ends the process
// (a popup's Cancel: the exit handler finishes too), here with more threads than that so that
// the finishes overlap: each returns only once the helper has ended, and the library a step
// loaded is released once, not from under the part of the program that holds its own
// reference.
TEST_F(StartupPrefetch, FinishingFromThreadsAtOnceReleasesEachLibraryOnce) {
    HMODULE held = LoadLibraryA(kStepLibrary);  // the pads' own reference
    ASSERT_NE(held, nullptr);
    BXI_StartStartupPrefetch();
    BXI_DecideSoundPrefetch(true);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    size_t steps_seen[8] = {};
    std::vector<std::thread> finishers;
    for (size_t& seen : steps_seen) {
        finishers.emplace_back([go, &seen] {
            WaitForSingleObject(go, INFINITE);
            BXI_FinishStartupPrefetch();
            seen = StepsRun().size();
        });
    }
    SetEvent(go);  // while the helper is still in its slow first step
    for (std::thread& finisher : finishers) finisher.join();
    CloseHandle(go);

    for (size_t seen : steps_seen) EXPECT_EQ(seen, 3u) << "a finish returned before the helper ended";
    EXPECT_EQ(GetModuleHandleA(kStepLibrary), held) << "the step's library was released more than once";
    FreeLibrary(held);
    EXPECT_EQ(GetModuleHandleA(kStepLibrary), nullptr) << "the step's library was never released";
}

}  // namespace
