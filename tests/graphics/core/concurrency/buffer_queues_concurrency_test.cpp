// Workers create, fill and free program buffers while the main thread processes the queues
// every "frame" and now and then restarts the renderer; run under ThreadSanitizer. Nothing may
// leak or stay queued.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "graphics/core/renderer_setup.h"
#include "graphics/core/vertex_buffers.h"
#include "../graphics_test_env.h"

namespace {

class BufferQueueConcurrency : public GraphicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(BufferQueueConcurrency, WorkersAndFramesLeaveNothingBehind) {
    ASSERT_TRUE(StartRenderer());
    renderer->count_only = true;
    renderer->threading_capabilities = GetParam();
    constexpr int kWorkers = 4, kRounds = 150;
    std::atomic<int> running{kWorkers};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::vector<uint8_t> bytes(16 * 36, static_cast<uint8_t>(w));
            for (int i = 0; i < kRounds; ++i) {
                VertexBufferRecord* vb = BX_Graphics_CreateVertexBuffer(15, (i & 1) ? bytes.data() : nullptr, 16, 0);
                IndexBufferRecord* ib = BX_Graphics_CreateIndexBuffer(nullptr, 12, 0);
                if ((i % 3) != 0) {
                    if (BX_Graphics_LockVertexBuffer(vb)) memset(vb->data, i & 0xFF, 16 * 36);
                    BX_Graphics_UnlockVertexBuffer(vb);
                    if (BX_Graphics_LockIndexBuffer(ib)) memset(ib->data, 0, 24);
                    BX_Graphics_UnlockIndexBuffer(ib);
                }
                if (i % 5 == 0) std::this_thread::yield();
                BX_Graphics_FreeVertexBuffer(vb);
                BX_Graphics_FreeIndexBuffer(ib);
            }
            running.fetch_sub(1);
        });
    }
    // Every few frames a full renderer restart, as a re-initialisation makes one, releases and
    // makes again the buffers that the workers hold.
    for (int frame = 1; running.load() > 0; ++frame) {
        BXI_ProcessBufferQueues();
        if (frame % 8 != 0) continue;
        BXI_ShutdownRenderer();
        // Workers free renderer buffers themselves when allowed, but only the main thread makes them.
        if (GetParam() == 0) EXPECT_EQ(renderer->live_vertex_buffers() + renderer->live_index_buffers(), 0);
        if (!BXI_InitializeRenderer()) {
            ADD_FAILURE() << "the renderer did not come back";
            break;
        }
    }
    for (std::thread& t : workers) t.join();
    BXI_ProcessBufferQueues();
    EXPECT_EQ(BXI_GetQueuedBufferCount(), 0);
    EXPECT_EQ(renderer->live_vertex_buffers(), 0);
    EXPECT_EQ(renderer->live_index_buffers(), 0);
    EXPECT_EQ(BXI_GetVertexBufferMemory(), 0);
    EXPECT_EQ(BXI_GetIndexBufferMemory(), 0);
}

INSTANTIATE_TEST_SUITE_P(FreesQueuedOrDirect, BufferQueueConcurrency, ::testing::Values(0, 2));

}  // namespace
