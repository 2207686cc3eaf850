// The sample game's library run through its callbacks: it starts a named engine thread that
// lives until shutdown and a thread pool that runs its jobs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/threading/threads.h"
#include "core/api/root_services.h"
#include "core/input/events.h"
#include "core/program/program_test_env.h"
#include "data/data_manager.h"

namespace {

TEST_F(ProgramLibrary, SampleGameLoadsFromTheExecutablesFolderAndRuns) {
    ASSERT_TRUE(BXI_LoadProgramLibrary());
    BX_ProgramInterface* sample = BXI_GetProgramRecord();
    EXPECT_STREQ(sample->id, "sample");
    EXPECT_STREQ(sample->title, "Sample Game");
    EXPECT_STREQ(sample->version, "1.0.0");
    EXPECT_STREQ(sample->developer_name, "Test Dev");
    const BX_ProgramInterface configured = *sample;
    State().host_program = configured;  // as if prog.xml said the same
    BXI_MergeProgramRecord();

    ASSERT_TRUE(sample->init());
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "sample: init on thread 1"), 1);
    sample->update(0.016f);
    sample->draw(0.016f);
    BX_SignalShutdown();
    // The sample's worker thread ends once shutdown is signalled; as the host's shutdown does,
    // the wait counts it from its start, also while it is made but not yet running. The deadline
    // only tells a hang (it is sized for a loaded machine); the wait ends when the thread does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto engine_threads = [] { return BXI_GetLiveThreadCount() + BXI_GetStartingThreadCount(); };
    while (engine_threads() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(engine_threads(), 0);
    sample->shutdown();
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "sample: result frames=1 updates=1 draws=1"), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "pool_jobs=100"), 1);
    BXI_ShutdownEvents();  // the worker's event
    BXI_UnloadDatabase("res://prog.xml");
}

}  // namespace
