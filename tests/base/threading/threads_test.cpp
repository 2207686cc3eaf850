// Engine threads: ids, the registry and live count, creation failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <system_error>

#include "base/threading/thread_context.h"
#include "base/threading/sync.h"
#include "base/threading/thread_pool.h"
#include "base/threading/threads.h"
#include "support/report_recorder.h"
#include "threading_test_util.h"

namespace {

// Follows engine threads from creation to end through their ids, registry entries and the state
// they see of themselves. Threads report through gates and probes on the test's stack, so tests
// wait for the engine threads to end before those go out of scope, which also clears the registry
// and live count for the next test. ViewCurrentThread runs unchanged on each kind of thread, which
// makes the answers comparable. The first ids come from the environment's setup, before any test
// could use one up.
void BX_CALL OpenGate(void* gate) { static_cast<Gate*>(gate)->Open(); }

// The first entry with the id decides. A null name accepts it whatever it is called; otherwise an
// unnamed entry fails without reaching strcmp.
bool IsRegistered(int id, const char* name) {
    for (const ThreadListing& entry : BXI_ListRegisteredThreads())
        if (entry.thread_id == id) return name ? entry.name.text && std::strcmp(entry.name.text, name) == 0 : true;
    return false;
}

// Searches by name for the case where creation failed and returned no id to look for.
bool HasEntryNamed(const char* name) {
    for (const ThreadListing& entry : BXI_ListRegisteredThreads())
        if (entry.name.text && std::strcmp(entry.name.text, name) == 0) return true;
    return false;
}

// The defaults differ from what an engine thread or pool worker must report, so a probe that was
// never filled in fails the comparison.
struct ThreadView {
    int id = -1;
    bool main = true;
    bool main_or_synchronized = true;
    float scale_x = -1;
};

ThreadView ViewCurrentThread() {
    return ThreadView{BX_Threading_GetCurrentThreadId(), BX_Threading_IsMainThread(),
                      BX_Threading_IsMainThreadOrSynchronized(), BXI_GetThreadContext().text_scale_x};
}

struct ViewProbe {
    ThreadView view;
    Gate done;
};

// The view is stored before the gate opens, so whoever has passed the gate reads a complete one.
void BX_CALL RecordView(void* probe) {
    auto* p = static_cast<ViewProbe*>(probe);
    p->view = ViewCurrentThread();
    p->done.Open();
}

}  // namespace

TEST(EngineThreads, FirstThreadsOfTheProcessAreTwoThenThree) {
    // Id 1 is the main thread's and 0 stands for threads outside the engine, which leaves 2 as the
    // first to hand out.
    EXPECT_EQ(FirstEngineThreadIds(), (std::vector<int>{2, 3}));
}

TEST(EngineThreads, NonZeroFlagsAreRefusedWithoutUsingAnId) {
    ReportRecorder recorder;
    Gate a_done, c_done;
    // Handed to the refused thread, this gate would open if that thread ran after all.
    Gate never;
    const int a = BX_Threading_CreateThread("A", OpenGate, &a_done, 0);
    const int refused = BX_Threading_CreateThread("B", OpenGate, &never, 1);
    const int c = BX_Threading_CreateThread("C", OpenGate, &c_done, 0);
    ASSERT_TRUE(a_done.WaitFor(kHangLimit));
    ASSERT_TRUE(c_done.WaitFor(kHangLimit));
    ASSERT_TRUE(WaitForEngineThreadsToEnd());

    EXPECT_EQ(refused, 0);
    // Had the refused call used an id, there would be a gap: with a = 5, c would be 7 instead of
    // 6.
    EXPECT_EQ(c, a + 1);
    // A zero timeout just reads the gate's state, which is enough because the engine threads have
    // ended.
    EXPECT_FALSE(never.WaitFor(std::chrono::milliseconds(0)));
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, ReportRecorder::kPopup);
    EXPECT_EQ(entries[0].level, BX_LOG_WARNING);
    EXPECT_EQ(entries[0].text, "BX_Threading_CreateThread: 'flags' must be set to zero - reserved for future use.");
}

TEST(EngineThreads, NullNameIsReportedOnlyInDeveloperMode) {
    const struct {
        bool developer_mode;
        int popups;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        ReportRecorder recorder(c.developer_mode);
        Gate done;
        const int id = BX_Threading_CreateThread(nullptr, OpenGate, &done, 0);
        // The missing name is no reason to refuse: the thread starts in both modes, and only the
        // report differs.
        EXPECT_GE(id, 2) << c.developer_mode;
        EXPECT_TRUE(done.WaitFor(kHangLimit)) << c.developer_mode;
        // The gate is destroyed at the end of this round, so the thread must be out of it by then.
        ASSERT_TRUE(WaitForEngineThreadsToEnd());
        EXPECT_EQ(recorder.Count(ReportRecorder::kPopup, "BX_Threading_CreateThread: creating a thread with null name."),
                  c.popups)
            << c.developer_mode;
    }
}

TEST(EngineThreads, IdsAndMainThreadTestsByKindOfThread) {
    ViewProbe engine, worker;
    const int engine_id = BX_Threading_CreateThread("Probe", RecordView, &engine, 0);
    ASSERT_TRUE(engine.done.WaitFor(kHangLimit));
    BX_Threading_ScheduleJob(&worker, RecordView);
    BX_Threading_InitializeThreadPool(1);
    // Returns only after the job has ended, so the worker's view can be read without waiting on
    // its gate.
    BX_Threading_WaitForThreadPool();
    ASSERT_TRUE(WaitForEngineThreadsToEnd());

    const struct {
        const char* kind;
        ThreadView seen;
        int id;
        bool main;
        // Main and engine threads start with a text scale of 1, whereas a thread the engine did
        // not set up sees 0.
        float scale_x;
    } cases[] = {
        {"main", ViewCurrentThread(), 1, true, 1.0f},
        {"engine thread", engine.view, engine_id, false, 1.0f},
        {"pool worker", worker.view, 0, false, 0.0f},
        {"plain thread", RunOnPlainThread(ViewCurrentThread), 0, false, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.seen.id, c.id) << c.kind;
        EXPECT_EQ(c.seen.main, c.main) << c.kind;
        // No thread synchronises in this test, so the wider question must get the same answer as
        // the plain main-thread one.
        EXPECT_EQ(c.seen.main_or_synchronized, c.main) << c.kind;
        EXPECT_EQ(c.seen.scale_x, c.scale_x) << c.kind;
    }
}

TEST(EngineThreads, NamedThreadIsRegisteredAndCountedOnlyWhileItRuns) {
    struct Shared {
        Gate started, release;
    } shared;
    const int id = BX_Threading_CreateThread(
        "Worker",
        [](void* p) {
            auto* s = static_cast<Shared*>(p);
            s->started.Open();
            // Holds the thread inside its function, so the count and the entry are checked while
            // it is certainly running.
            s->release.Wait();
        },
        &shared, 0);
    ASSERT_GE(id, 2);
    ASSERT_TRUE(shared.started.WaitFor(kHangLimit));

    // The main thread is not part of this count, which is why a single engine thread gives 1.
    EXPECT_EQ(BXI_GetLiveThreadCount(), 1);
    EXPECT_TRUE(IsRegistered(id, "Worker"));

    shared.release.Open();
    ASSERT_TRUE(WaitForEngineThreadsToEnd());
    EXPECT_EQ(BXI_GetLiveThreadCount(), 0);
    // Passing no name makes sure that the id is gone altogether, not merely listed under another
    // name.
    EXPECT_FALSE(IsRegistered(id, nullptr));
}

TEST(EngineThreads, ThreadsOutsideTheEngineShareOneUnnamedEntry) {
    // The two plain threads run one after the other, and the entry is still read after both have
    // ended, so it must not go away with its thread.
    ThreadInfo* first = RunOnPlainThread(BXI_GetThreadInfo);
    ThreadInfo* second = RunOnPlainThread(BXI_GetThreadInfo);
    ThreadInfo* main_entry = BXI_GetThreadInfo();

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->thread_id, 0);
    EXPECT_EQ(first->name, nullptr);
    EXPECT_NE(main_entry, first);
    EXPECT_EQ(main_entry->thread_id, 1);
    // A second call from the same thread finds the existing entry instead of adding one.
    EXPECT_EQ(BXI_GetThreadInfo(), main_entry);
    for (const ThreadListing& entry : BXI_ListRegisteredThreads()) {
        if (entry.thread_id == 0) {
            EXPECT_EQ(entry.name.text, nullptr);
        }
    }
}

TEST(EngineThreads, FailedThreadStartGivesZeroAndAnError) {
    ReportRecorder recorder;
    // The replacement throws the error that std::thread raises when the system cannot start
    // another thread.
    BXThreadLauncher previous = BXI_SetThreadLauncher(
        [](ThreadStartRecord*) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); });
    Gate ran;
    const int id = BX_Threading_CreateThread("Doomed", OpenGate, &ran, 0);
    // Put back before the first check, since a failing ASSERT leaves the test and later tests
    // would inherit the throwing launcher.
    BXI_SetThreadLauncher(previous);

    EXPECT_EQ(id, 0);
    EXPECT_FALSE(ran.WaitFor(std::chrono::milliseconds(50)));
    // A failed start must undo its bookkeeping: a leftover count would keep later waits for the
    // threads' end from succeeding.
    EXPECT_EQ(BXI_GetLiveThreadCount(), 0);
    EXPECT_EQ(BXI_GetStartingThreadCount(), 0);
    EXPECT_FALSE(HasEntryNamed("Doomed"));
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, ReportRecorder::kPrint);
    EXPECT_EQ(entries[0].level, BX_LOG_ERROR);
    EXPECT_NE(entries[0].text.find("'Doomed'"), std::string::npos) << entries[0].text;

    // The launcher is back: threads start again.
    Gate done;
    EXPECT_GE(BX_Threading_CreateThread("Again", OpenGate, &done, 0), 2);
    EXPECT_TRUE(done.WaitFor(kHangLimit));
    EXPECT_TRUE(WaitForEngineThreadsToEnd());
}

TEST(EngineThreads, IdCounterSkipsMinusOneZeroAndOneAtTheWrap) {
    const struct {
        // The unsigned counter is read as a signed id, so 0x80000000 gives INT32_MIN; negative ids
        // other than -1 are handed out.
        uint32_t counter;
        int32_t id;
        uint32_t next;
    } cases[] = {
        {2u, 2, 3u},
        {0x7FFFFFFFu, INT32_MAX, 0x80000000u},
        {0x80000000u, INT32_MIN, 0x80000001u},
        {0xFFFFFFFEu, -2, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 2, 3u},
    };
    // In the last case 0xFFFFFFFF would be -1, and 0 and 1 come after it. All three are passed
    // over, so the call returns 2 and leaves 3.
    for (const auto& c : cases) {
        uint32_t counter = c.counter;
        EXPECT_EQ(BXI_TakeThreadId(&counter), c.id) << c.counter;
        EXPECT_EQ(counter, c.next) << c.counter;
    }
}
