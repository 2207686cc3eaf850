// Commands registered and lines logged from other threads while the main thread edits,
// completes and draws the console.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "devtools_test_env.h"

using namespace devtools_test;

namespace {

using ConsoleThreadsTest = DevToolsTest;

TEST_F(ConsoleThreadsTest, RegistrationAndLoggingRaceTheDrawing) {
    OpenConsole();
    constexpr int kThreads = 4, kCommands = 50;
    // Counts the threads still registering and logging. Each lowers it as its last step, so the
    // main thread keeps drawing for as long as commands and lines may arrive.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &running] {
            for (int n = 0; n < kCommands; ++n) {
                BXI_RegisterConsoleCommand(("cmd/t" + std::to_string(t) + "/n" + std::to_string(n)).c_str(), "from a thread");
                // Registered 200 times in all, but it must be counted once: 4 times 50 own
                // commands and this one make 201.
                BXI_RegisterConsoleCommand("shared/command", nullptr);
                BXI_WriteLog(BX_LOG_INFO, ("line from thread " + std::to_string(t)).c_str());
            }
            --running;
        });
    }
    while (running.load() > 0) {
        BXI_UpdateConsoleSuggestion("cmd/t1");
        BXI_FindConsoleCompletion("shared");
        RecordingGraphics::Clear();
        BXI_DrawConsole();
    }
    // Joining comes before the counts are read, and before the counter the threads refer to goes
    // out of scope.
    for (std::thread& thread : threads) thread.join();
    // Each text once, however the threads interleaved.
    EXPECT_EQ(BXI_GetConsoleView().command_count, kThreads * kCommands + 1);
    EXPECT_STREQ(BXI_FindConsoleCompletion("cmd/t3/n49"), "cmd/t3/n49");
}

}  // namespace
