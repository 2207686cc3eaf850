// The module step inside the real frame: the sample game started with a module library named by
// its feature, the program's update and draw callbacks watched through its record.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine_state.h"
#include "extensions/extension_host.h"
#include "lifecycle/lifecycle.h"
#include "support/lifecycle_test_env.h"

namespace {

std::vector<float> g_updates, g_draws;
void BX_CALL WatchUpdate(float seconds) { g_updates.push_back(seconds); }
void BX_CALL WatchDraw(float seconds) { g_draws.push_back(seconds); }

using ExtensionFrame = LifecycleTest;

// Runs the game for a few frames with the program's callbacks replaced by the watchers.
void RunWatchedFrames(int frames) {
    g_updates.clear();
    g_draws.clear();
    ASSERT_TRUE(BXI_PreInitialize());
    BX_ProgramInterface* program = BXI_GetEngineState().program;
    program->update = WatchUpdate;
    program->draw = WatchDraw;
    ASSERT_TRUE(BXI_InitializeCore());
    for (int i = 0; i < frames; ++i) BXI_RunFrame();
    BXI_Shutdown();
}

TEST_F(ExtensionFrame, APausingModuleGivesTheProgramUpdateAndDrawWithZero) {
    PutGame("features=\"GALAXY KARTRIDGE GALAXY_PAUSES\"");
    RunWatchedFrames(5);
    // The frame period is 2 ms (fps_limit 498), so every frame measures at least 1 ms and
    // calls update, with the paused step.
    ASSERT_EQ(g_updates.size(), 5u);
    ASSERT_EQ(g_draws.size(), 5u);
    for (float step : g_updates) EXPECT_EQ(step, 0.0f);
    for (float step : g_draws) EXPECT_EQ(step, 0.0f);
    const std::string log = LogText();
    EXPECT_TRUE(InOrder(log, {"Registering module from file 'addon-galaxy.dll'",
                              "Registering module from file 'addon-kartridge.dll'",
                              "Initializing extension module 'Simulation'...",
                              "Initializing extension module 'Kartridge'...", "module Kartridge: Initialize",
                              "Initializing extension module 'Galaxy'...", "module Galaxy: Initialize",
                              "Initializing extension module 'Local Fallbacks'...", "Preinitialization complete.",
                              "module Kartridge: IsPausingProgram", "module Galaxy: IsPausingProgram",
                              "module Kartridge: Update 0.000000", "module Galaxy: Update 0.000000",
                              "BRAXO Shutdown.", "module Kartridge: Shutdown",
                              "module Galaxy: Shutdown", "module Kartridge: deleted", "module Galaxy: deleted",
                              "Unloading ProgImp Library."}))
        << log;
    EXPECT_EQ(Count("module Galaxy: Update 0.000000"), 5);
    EXPECT_EQ(BXI_GetExtensionModuleCount(), 0);
}

TEST_F(ExtensionFrame, WithoutAPauseTheProgramSeesTheMeasuredStep) {
    PutGame("features=\"GALAXY\"");
    RunWatchedFrames(3);
    ASSERT_EQ(g_updates.size(), 3u);
    for (float step : g_updates) EXPECT_GE(step, 0.001f);
    EXPECT_EQ(g_draws, g_updates);
    EXPECT_EQ(Count("module Galaxy: Update 0.000000"), 0);
    EXPECT_EQ(Count("module Galaxy: Update"), 3);
}

}  // namespace
