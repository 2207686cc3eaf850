// Program vertex and index buffers: immediate work on the main thread, queued work from other
// threads, and the draws, against the recording renderer.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "graphics/batch/batch_renderer.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/vertex_buffers.h"
#include "graphics/core/vertex_format.h"
#include "graphics_test_env.h"

namespace {

// Runs f on a thread that is not the main thread (engine id 0) and waits for it.
template <class F>
void OnWorker(F f) {
    std::thread worker(f);
    worker.join();
}

class BufferTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(StartRenderer());
        renderer->ClearLog();
    }
    void TearDown() override {
        EXPECT_EQ(BXI_GetQueuedBufferCount(), 0);
        EXPECT_EQ(renderer->live_vertex_buffers(), 0);
        EXPECT_EQ(renderer->live_index_buffers(), 0);
        GraphicsTest::TearDown();
    }
};

TEST_F(BufferTest, MainThreadCreateUploadsAtOnceAndCountsMemory) {
    std::vector<uint8_t> data(4 * 36);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    int64_t before = BXI_GetVertexBufferMemory();
    VertexBufferRecord* vb = BX_Graphics_CreateVertexBuffer(15, data.data(), 4, 0);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"CreateVertexBuffer(15, 4, 0)", "LockVertexBuffer(4)",
                                                           "UnlockVertexBuffer(4)"}));
    EXPECT_EQ(BXI_GetVertexBufferMemory() - before, 4 * 36);
    ASSERT_NE(vb->renderer_handle, nullptr);
    EXPECT_EQ(memcmp(vb->renderer_handle->data, data.data(), data.size()), 0);
    EXPECT_EQ(vb->state, 0);

    // Lock and unlock on the main thread map the renderer's memory.
    ASSERT_TRUE(BX_Graphics_LockVertexBuffer(vb));
    EXPECT_EQ(vb->data, vb->renderer_handle->data);
    EXPECT_EQ(vb->state, BUFFER_STATE_LOCKED | BUFFER_STATE_LOCKED_MAIN);
    static_cast<uint8_t*>(vb->data)[0] = 0xEE;
    BX_Graphics_UnlockVertexBuffer(vb);
    EXPECT_EQ(vb->data, nullptr);
    EXPECT_EQ(vb->state, 0);
    EXPECT_FALSE(vb->renderer_handle->locked);

    IndexBufferRecord* ib = BX_Graphics_CreateIndexBuffer(nullptr, 6, 4);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(BXI_GetIndexBufferMemory(), 12);
    BX_Graphics_FreeVertexBuffer(vb);
    BX_Graphics_FreeIndexBuffer(ib);
    EXPECT_EQ(BXI_GetVertexBufferMemory(), before);
    EXPECT_EQ(BXI_GetIndexBufferMemory(), 0);
}

TEST_F(BufferTest, RefusedCreateAnswersNull) {
    renderer->refuse_buffers = true;
    std::vector<uint8_t> data(24 * 3);
    EXPECT_EQ(BX_Graphics_CreateVertexBuffer(3, data.data(), 3, 0), nullptr);
    EXPECT_EQ(BX_Graphics_CreateIndexBuffer(nullptr, 3, 0), nullptr);
    EXPECT_EQ(BX_Graphics_CreateVertexBuffer(1, nullptr, -1, 0), nullptr);
    EXPECT_EQ(BXI_GetVertexBufferMemory(), 0);
}

TEST_F(BufferTest, WorkerWorkReachesTheRendererAtTheNextProcessing) {
    // Format 3 (position and colour) is 24 bytes a vertex, not 16.
    VertexBufferRecord* vb = nullptr;
    IndexBufferRecord* ib = nullptr;
    std::vector<uint8_t> vertices(3 * 24, 0x11);
    OnWorker([&] {
        vb = BX_Graphics_CreateVertexBuffer(3, vertices.data(), 3, 0);
        ib = BX_Graphics_CreateIndexBuffer(nullptr, 3, 0);
    });
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(ib, nullptr);
    EXPECT_TRUE(renderer->Calls().empty());
    EXPECT_EQ(vb->state, BUFFER_STATE_PENDING);

    BXI_ProcessBufferQueues();
    EXPECT_EQ(renderer->Calls(),
              (std::vector<std::string>{"CreateIndexBuffer(3, 0)", "CreateVertexBuffer(3, 3, 0)",
                                        "LockVertexBuffer(3)", "UnlockVertexBuffer(3)"}));
    EXPECT_EQ(memcmp(vb->renderer_handle->data, vertices.data(), vertices.size()), 0);
    EXPECT_EQ(vb->state, 0);
    EXPECT_EQ(vb->data, nullptr);

    // Lock on a worker: a CPU copy of the whole buffer (not read back), uploaded whole.
    renderer->ClearLog();
    OnWorker([&] {
        ASSERT_TRUE(BX_Graphics_LockVertexBuffer(vb));
        memset(vb->data, 0x22, 3 * 24);
        BX_Graphics_UnlockVertexBuffer(vb);
        ASSERT_TRUE(BX_Graphics_LockIndexBuffer(ib));
        uint16_t* idx = static_cast<uint16_t*>(ib->data);
        idx[0] = 0, idx[1] = 1, idx[2] = 2;
        BX_Graphics_UnlockIndexBuffer(ib);
    });
    EXPECT_TRUE(renderer->Calls().empty());
    EXPECT_EQ(vb->state, BUFFER_STATE_PENDING | BUFFER_STATE_LOCKED);  // locked until processed
    BXI_ProcessBufferQueues();
    EXPECT_EQ(renderer->Calls(),
              (std::vector<std::string>{"LockIndexBuffer(3)", "UnlockIndexBuffer(3)", "LockVertexBuffer(3)",
                                        "UnlockVertexBuffer(3)"}));
    EXPECT_EQ(vb->state, 0);
    EXPECT_EQ(static_cast<uint8_t*>(vb->renderer_handle->data)[71], 0x22);
    EXPECT_EQ(static_cast<uint16_t*>(ib->renderer_handle->data)[2], 2);

    // Frees from a worker wait for the frame unless the renderer allows them anywhere.
    renderer->ClearLog();
    OnWorker([&] { BX_Graphics_FreeVertexBuffer(vb); });
    EXPECT_EQ(renderer->live_vertex_buffers(), 1);
    renderer->threading_capabilities = RENDERER_THREADING_BUFFER_FREES;
    OnWorker([&] { BX_Graphics_FreeIndexBuffer(ib); });
    EXPECT_EQ(renderer->live_index_buffers(), 0);
    BXI_ProcessBufferQueues();
    EXPECT_EQ(renderer->live_vertex_buffers(), 0);
}

TEST_F(BufferTest, QueueProcessingOrderIsFreeCreateUpload) {
    VertexBufferRecord *old_vb = BX_Graphics_CreateVertexBuffer(1, nullptr, 2, 0), *new_vb = nullptr;
    IndexBufferRecord* locked_ib = BX_Graphics_CreateIndexBuffer(nullptr, 3, 0);
    renderer->ClearLog();
    OnWorker([&] {
        BX_Graphics_FreeVertexBuffer(old_vb);
        new_vb = BX_Graphics_CreateVertexBuffer(1, nullptr, 5, 0);
        BX_Graphics_LockIndexBuffer(locked_ib);
        BX_Graphics_UnlockIndexBuffer(locked_ib);
    });
    BXI_ProcessBufferQueues();
    std::vector<std::string> calls = renderer->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "FreeVertexBuffer(2)");
    EXPECT_EQ(calls[1], "CreateVertexBuffer(1, 5, 0)");
    EXPECT_EQ(calls[2], "LockIndexBuffer(3)");
    EXPECT_EQ(calls[3], "UnlockIndexBuffer(3)");
    BX_Graphics_FreeVertexBuffer(new_vb);
    BX_Graphics_FreeIndexBuffer(locked_ib);
}

TEST_F(BufferTest, FreesBeforeTheFrameLeaveNothingBehind) {
    std::vector<uint8_t> data(8 * 24);
    VertexBufferRecord* existing = BX_Graphics_CreateVertexBuffer(7, nullptr, 8, 0);
    renderer->ClearLog();
    OnWorker([&] {
        // Created and freed before any frame: never reaches the renderer.
        BX_Graphics_FreeVertexBuffer(BX_Graphics_CreateVertexBuffer(7, data.data(), 8, 0));
        // Locked, unlocked and freed before the frame: the unlock is dropped, the free goes through.
        ASSERT_TRUE(BX_Graphics_LockVertexBuffer(existing));
        BX_Graphics_UnlockVertexBuffer(existing);
        BX_Graphics_FreeVertexBuffer(existing);
    });
    BXI_ProcessBufferQueues();
    EXPECT_EQ(renderer->Calls(), std::vector<std::string>{"FreeVertexBuffer(8)"});
    EXPECT_EQ(BXI_GetVertexBufferMemory(), 0);
}

TEST_F(BufferTest, RangeDrawsStartAtTheirFirstIndexAndRefuseRangesOutside) {
    std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3, 3, 1, 0};
    VertexBufferRecord* vb = BX_Graphics_CreateVertexBuffer(7, nullptr, 4, 0);
    IndexBufferRecord* ib = BX_Graphics_CreateIndexBuffer(indices.data(), 9, 0);
    renderer->ClearLog();
    struct Case {
        int first, count;
        const char* call;  // null: nothing drawn
    } cases[] = {
        {3, 6, "DrawIndexedTriangles(4, 2, 3)"}, {0, 9, "DrawIndexedTriangles(4, 3, 0)"},
        {6, 4, nullptr},                         {-3, 3, nullptr}, {0, -3, nullptr},
    };
    for (const Case& c : cases) {
        renderer->ClearLog();
        BX_Graphics_DrawVertexBufferRange(vb, ib, &c.first, &c.count);
        EXPECT_EQ(renderer->CountCalls("DrawIndexedTriangles"), c.call ? 1 : 0) << c.first << "+" << c.count;
        // The first draw is preceded by the batch state it is drawn with.
        if (c.call) EXPECT_GE(renderer->FindCall(c.call), 0);
    }
    renderer->ClearLog();
    BX_Graphics_DrawVertexBufferRange(vb, ib, &cases[0].first, &cases[0].count);
    ASSERT_EQ(renderer->Draws().size(), 1u);
    EXPECT_EQ(renderer->Draws()[0].indices, (std::vector<uint16_t>{2, 1, 3, 3, 1, 0}));

    BX_Graphics_DrawVertexBuffer(vb, nullptr);
    BX_Graphics_DrawVertexBuffer(nullptr, ib);
    BX_Graphics_DrawVertexBufferRange(vb, ib, nullptr, &cases[0].count);
    renderer->ClearLog();
    BX_Graphics_DrawVertexBuffer(vb, ib);
    EXPECT_EQ(renderer->Calls(), std::vector<std::string>{"DrawIndexedTriangles(4, 3, 0)"});

    // Instanced draws without the feature: the renderer's popup once per call, nothing drawn.
    for (int i = 0; i < 2; ++i) BX_Graphics_DrawVertexBufferInstanced(vb, ib, 5);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "Renderer 'Recording' does not support instanced drawing."), 2);
    renderer->feature_flags = RENDERER_FEATURE_INSTANCING;
    renderer->ClearLog();
    BX_Graphics_DrawVertexBufferInstanced(vb, ib, 5);
    EXPECT_EQ(renderer->Calls(), std::vector<std::string>{"DrawIndexedTrianglesInstanced(4, 3, 5)"});

    // Targets marked unbound: nothing drawn.
    BXI_GetGraphicsState().targets_unbound = true;
    renderer->ClearLog();
    BX_Graphics_DrawVertexBuffer(vb, ib);
    EXPECT_TRUE(renderer->Calls().empty());
    BXI_GetGraphicsState().targets_unbound = false;

    BX_Graphics_FreeVertexBuffer(vb);
    BX_Graphics_FreeIndexBuffer(ib);
}

}  // namespace
