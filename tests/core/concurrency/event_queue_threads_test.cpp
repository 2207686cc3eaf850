// Events posted from several threads while the main thread runs frames.
#include <atomic>
#include <thread>
#include <vector>

#include "core/input/events.h"
#include "core/input/input_test_env.h"

namespace {

using EventQueue = EventTest;

TEST_F(EventQueue, EventsFromManyThreadsArriveOnceAndInEachThreadsOrder) {
    FinishCoreInitialization();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([t, &running] {
            for (int i = 0; i < kPerThread; ++i) {
                BX_Event e = MakeEvent(BX_EVENT_FILE_DROP);
                // The drop position carries the poster's number and a running count, which lets
                // the receiver check the order for each thread separately.
                e.payload.file_drop.x = t;
                e.payload.file_drop.y = i;
                BXI_QueueEvent(&e);
            }
            // Counted down only after the thread's last post, so once the loop below ends all 8000
            // events have been queued. The dispatch after the joins collects those that came in
            // after the loop's last pass.
            --running;
        });
    }
    while (running > 0) BXI_DispatchPendingEvents();
    for (std::thread& poster : posters) poster.join();
    BXI_DispatchPendingEvents();

    ASSERT_EQ(received.size(), static_cast<size_t>(kThreads * kPerThread));
    // The next count expected from each thread; a lost, repeated or overtaken event breaks the
    // sequence.
    int next[kThreads] = {};
    for (const BX_Event& e : received) {
        const int t = e.payload.file_drop.x;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ASSERT_EQ(e.payload.file_drop.y, next[t]++) << "thread " << t;
    }
}

}  // namespace
