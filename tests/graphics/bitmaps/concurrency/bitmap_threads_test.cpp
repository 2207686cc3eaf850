// Workers load, find and release bitmaps while the main thread drains the queues, as the
// frame loop does: every bitmap ends on the GPU once, counts add up, and nothing races.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/bitmap_test_env.h"

using bitmap_test::BitmapTest;

namespace {

class BitmapThreadsTest : public BitmapTest {};

constexpr int kWorkers = 4;
constexpr int kShared = 6;

std::string SharedName(int i) { return "shared" + std::to_string(i) + ".png"; }
std::string OwnName(int worker, int i) { return "own" + std::to_string(worker) + "_" + std::to_string(i) + ".png"; }

}  // namespace

TEST_F(BitmapThreadsTest, WorkersLoadWhileTheFrameDrainsTheQueues) {
    for (int i = 0; i < kShared; ++i) PutImage(SharedName(i), 4 + i, 4);
    for (int w = 0; w < kWorkers; ++w)
        for (int i = 0; i < 5; ++i) PutImage(OwnName(w, i), 3, 3);

    std::atomic<int> running{kWorkers};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([w, &running] {
            for (int i = 0; i < kShared; ++i) {
                // Half the workers count every call, the others count once.
                if (w % 2) BX_Graphics_LoadBitmap(SharedName(i).c_str(), CACHE_GPU_MEMORY);
                else BX_Graphics_GetBitmap(SharedName(i).c_str());
            }
            for (int i = 0; i < 5; ++i) BX_Graphics_GetBitmap(OwnName(w, i).c_str());
            for (int i = 0; i < 5; ++i) BX_Graphics_ReleaseBitmap(BX_Graphics_GetBitmapWithCacheMode(OwnName(w, i).c_str(), CACHE_FIND_ONLY));
            --running;
        });
    }
    // The frame loop: drain until the workers are done and the queues are empty.
    while (running > 0 || BXI_GetBitmapUploadQueueCount() > 0 || BXI_GetBitmapGPUFreeQueueCount() > 0) {
        BXI_ProcessBitmapResourceQueues();
        std::this_thread::yield();
    }
    for (std::thread& t : workers) t.join();

    for (int i = 0; i < kShared; ++i) {
        BitmapRecord* b = BX_Graphics_GetBitmapWithCacheMode(SharedName(i).c_str(), CACHE_FIND_ONLY);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->hardware.loaded) << i;
        EXPECT_EQ(b->width, 4 + i);
        // Two counting workers, plus one count for every worker that counts once.
        EXPECT_EQ(b->reference_count, 3) << i;
        EXPECT_EQ(renderer_->CountCalls("LoadBitmap(" + SharedName(i) + ")"), 1) << i;
    }
    for (int w = 0; w < kWorkers; ++w)
        for (int i = 0; i < 5; ++i) {
            BitmapRecord* b = BX_Graphics_GetBitmapWithCacheMode(OwnName(w, i).c_str(), CACHE_FIND_ONLY);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->reference_count, 0);
            EXPECT_FALSE(b->hardware.loaded);
        }
    EXPECT_EQ(renderer_->live_textures(), kShared);
}
