// Program vertex and index buffers: immediate work on the main thread, queued work from other
// threads, and the draws, against the recording renderer.
#include <algorithm>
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
    // Joining before returning keeps the caller's locals, which the lambdas capture by reference,
    // alive for the whole run, and lets the caller read the worker's results straight afterwards.
    std::thread worker(f);
    worker.join();
}

// Starts each test with a running renderer and an empty call log. A test must free every buffer it
// makes and process the queues before it ends, or the checks in TearDown fail.
class BufferTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(StartRenderer());
        // Many tests compare the whole log, so the calls made by start-up have to go first.
        renderer->ClearLog();
    }
    void TearDown() override {
        // These checks need the renderer and its counters, so they come before the base class
        // tears down.
        EXPECT_EQ(BXI_GetQueuedBufferCount(), 0);
        EXPECT_EQ(renderer->live_vertex_buffers(), 0);
        EXPECT_EQ(renderer->live_index_buffers(), 0);
        GraphicsTest::TearDown();
    }
};

TEST_F(BufferTest, MainThreadCreateUploadsAtOnceAndCountsMemory) {
    // Format 15 takes 36 bytes a vertex, so four vertices make 144 bytes. The fill gives each byte
    // its own value, 0 to 143, which exposes a shifted or shortened copy.
    std::vector<uint8_t> data(4 * 36);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    int64_t before = BXI_GetVertexBufferMemory();
    VertexBufferRecord* vb = BX_Graphics_CreateVertexBuffer(15, data.data(), 4, 0);
    ASSERT_NE(vb, nullptr);
    // On the main thread a create with data is followed at once by the upload, without a call to
    // BXI_ProcessBufferQueues. The number in the lock and unlock entries is the vertex count.
    EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"CreateVertexBuffer(15, 4, 0)", "LockVertexBuffer(4)",
                                                           "UnlockVertexBuffer(4)"}));
    EXPECT_EQ(BXI_GetVertexBufferMemory() - before, 4 * 36);
    ASSERT_NE(vb->renderer_handle, nullptr);
    EXPECT_EQ(memcmp(vb->renderer_handle->data, data.data(), data.size()), 0);
    EXPECT_EQ(vb->state, 0);

    // A lock on the main thread hands out the record's own copy, which holds what was written;
    // the unlock uploads it whole.
    renderer->ClearLog();
    ASSERT_TRUE(BX_Graphics_LockVertexBuffer(vb));
    ASSERT_NE(vb->data, nullptr);
    EXPECT_NE(vb->data, vb->renderer_handle->data);
    EXPECT_EQ(memcmp(vb->data, data.data(), data.size()), 0);
    // A lock on the main thread carries BUFFER_STATE_LOCKED_MAIN on top of the two flags that a
    // worker's lock sets.
    EXPECT_EQ(vb->state, BUFFER_STATE_PENDING | BUFFER_STATE_LOCKED | BUFFER_STATE_LOCKED_MAIN);
    // Locking must not touch the renderer; the device buffer is locked only for the moment of the
    // upload.
    EXPECT_TRUE(renderer->Calls().empty());
    static_cast<uint8_t*>(vb->data)[0] = 0xEE;
    BX_Graphics_UnlockVertexBuffer(vb);
    EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"LockVertexBuffer(4)", "UnlockVertexBuffer(4)"}));
    // Byte 0 shows the new value and byte 1 still holds its original 1, so the upload carried the
    // untouched bytes along unchanged.
    EXPECT_EQ(static_cast<uint8_t*>(vb->renderer_handle->data)[0], 0xEE);
    EXPECT_EQ(static_cast<uint8_t*>(vb->renderer_handle->data)[1], 1);
    EXPECT_EQ(vb->state, 0);
    EXPECT_FALSE(vb->renderer_handle->locked);

    IndexBufferRecord* ib = BX_Graphics_CreateIndexBuffer(nullptr, 6, 4);
    ASSERT_NE(ib, nullptr);
    // Six 16-bit indices take 12 bytes, and they count even though no initial data was given.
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
    // The negative vertex count is a second reason for a null answer, next to the renderer's
    // refusal. None of the three failed creates may leave memory counted.
    EXPECT_EQ(BX_Graphics_CreateVertexBuffer(1, nullptr, -1, 0), nullptr);
    EXPECT_EQ(BXI_GetVertexBufferMemory(), 0);
}

TEST_F(BufferTest, WorkerWorkReachesTheRendererAtTheNextProcessing) {
    // Format 3 (position and colour) is 24 bytes a vertex, not 16.
    VertexBufferRecord* vb = nullptr;
    IndexBufferRecord* ib = nullptr;
    // Three vertices of 24 bytes make 72. With 16 bytes a vertex only 48 would arrive, and the
    // comparison over the full size below would fail.
    std::vector<uint8_t> vertices(3 * 24, 0x11);
    OnWorker([&] {
        vb = BX_Graphics_CreateVertexBuffer(3, vertices.data(), 3, 0);
        ib = BX_Graphics_CreateIndexBuffer(nullptr, 3, 0);
    });
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(ib, nullptr);
    // The worker already has usable records, but the renderer hasn't heard of them: creation off
    // the main thread only queues the work.
    EXPECT_TRUE(renderer->Calls().empty());
    EXPECT_EQ(vb->state, BUFFER_STATE_PENDING);

    BXI_ProcessBufferQueues();
    // The index buffer is made first although the worker asked for the vertex buffer first, so the
    // order between the two kinds doesn't follow the order of the requests. The index buffer has
    // no upload because it was created without data.
    EXPECT_EQ(renderer->Calls(),
              (std::vector<std::string>{"CreateIndexBuffer(3, 0)", "CreateVertexBuffer(3, 3, 0)",
                                        "LockVertexBuffer(3)", "UnlockVertexBuffer(3)"}));
    EXPECT_EQ(memcmp(vb->renderer_handle->data, vertices.data(), vertices.size()), 0);
    EXPECT_EQ(vb->state, 0);
    ASSERT_NE(vb->data, nullptr);  // the record keeps its copy for a renderer restart
    EXPECT_EQ(memcmp(vb->data, vertices.data(), vertices.size()), 0);

    // Lock on a worker: a CPU copy of the whole buffer (not read back), uploaded whole.
    renderer->ClearLog();
    OnWorker([&] {
        // An ASSERT inside a lambda returns from the lambda only; the test body carries on after
        // the join.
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
    // Byte 71 is the last of the 72, so finding the new value there shows that the upload reached
    // the end of the buffer.
    EXPECT_EQ(static_cast<uint8_t*>(vb->renderer_handle->data)[71], 0x22);
    EXPECT_EQ(static_cast<uint16_t*>(ib->renderer_handle->data)[2], 2);

    // Frees from a worker wait for the frame unless the renderer allows them anywhere.
    renderer->ClearLog();
    OnWorker([&] { BX_Graphics_FreeVertexBuffer(vb); });
    EXPECT_EQ(renderer->live_vertex_buffers(), 1);
    // The capability is switched on between the two frees: the vertex buffer freed before it stays
    // alive until the queues are processed, while the index buffer freed after it goes at once.
    renderer->threading_capabilities = RENDERER_THREADING_BUFFER_FREES;
    OnWorker([&] { BX_Graphics_FreeIndexBuffer(ib); });
    EXPECT_EQ(renderer->live_index_buffers(), 0);
    BXI_ProcessBufferQueues();
    EXPECT_EQ(renderer->live_vertex_buffers(), 0);
}

TEST_F(BufferTest, QueueProcessingOrderIsFreeCreateUpload) {
    // The sizes 2, 5 and 3 differ so that each log entry can be traced to its buffer.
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
    // Creates run ahead of uploads for both kinds together: the index upload comes after the
    // vertex create, even though index work goes first within a step.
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
    // Of all the worker's calls a single free remains. The new buffer's create and free cancel
    // out, and the pending upload of the existing buffer must not run on a record that is being
    // freed.
    EXPECT_EQ(renderer->Calls(), std::vector<std::string>{"FreeVertexBuffer(8)"});
    EXPECT_EQ(BXI_GetVertexBufferMemory(), 0);
}

TEST_F(BufferTest, RangeDrawsStartAtTheirFirstIndexAndRefuseRangesOutside) {
    // Nine indices make three triangles over four vertices.
    std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3, 3, 1, 0};
    VertexBufferRecord* vb = BX_Graphics_CreateVertexBuffer(7, nullptr, 4, 0);
    IndexBufferRecord* ib = BX_Graphics_CreateIndexBuffer(indices.data(), 9, 0);
    renderer->ClearLog();
    // The expected call lists vertex count, triangle count and first index: first 3 and count 6
    // give 6 / 3 = 2 triangles from index 3. The range 6+4 ends at 10, past the nine indices, and
    // a negative start or count is refused too.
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
        // The bare name counts draws whatever their arguments, so a refused range that was drawn
        // in some clipped form would also be caught.
        EXPECT_EQ(renderer->CountCalls("DrawIndexedTriangles"), c.call ? 1 : 0) << c.first << "+" << c.count;
        // The first draw is preceded by the batch state it is drawn with.
        if (c.call) EXPECT_GE(renderer->FindCall(c.call), 0);
    }
    renderer->ClearLog();
    BX_Graphics_DrawVertexBufferRange(vb, ib, &cases[0].first, &cases[0].count);
    ASSERT_EQ(renderer->Draws().size(), 1u);
    // Positions 3 to 8 of the index list, which shows that the offset is applied to the indices
    // that are actually drawn.
    EXPECT_EQ(renderer->Draws()[0].indices, (std::vector<uint16_t>{2, 1, 3, 3, 1, 0}));

    // Missing buffers and a null start pointer must simply be put up with. The log is cleared
    // afterwards so that the next comparison covers one draw alone.
    BX_Graphics_DrawVertexBuffer(vb, nullptr);
    BX_Graphics_DrawVertexBuffer(nullptr, ib);
    BX_Graphics_DrawVertexBufferRange(vb, ib, nullptr, &cases[0].count);
    renderer->ClearLog();
    BX_Graphics_DrawVertexBuffer(vb, ib);
    // Only the draw is logged this time, since the batch state was already applied by the earlier
    // draws.
    EXPECT_EQ(renderer->Calls(), std::vector<std::string>{"DrawIndexedTriangles(4, 3, 0)"});

    // Instanced draws without the feature: the renderer's popup once per call, nothing drawn.
    for (int i = 0; i < 2; ++i) BX_Graphics_DrawVertexBufferInstanced(vb, ib, 5);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "Renderer 'Recording' does not support instanced drawing."), 2);
    renderer->feature_flags = RENDERER_FEATURE_INSTANCING;
    renderer->ClearLog();
    BX_Graphics_DrawVertexBufferInstanced(vb, ib, 5);
    // Four vertices, three triangles and five instances.
    EXPECT_EQ(renderer->Calls(), std::vector<std::string>{"DrawIndexedTrianglesInstanced(4, 3, 5)"});

    // Targets marked unbound: nothing drawn.
    BXI_GetGraphicsState().targets_unbound = true;
    renderer->ClearLog();
    BX_Graphics_DrawVertexBuffer(vb, ib);
    EXPECT_TRUE(renderer->Calls().empty());
    // The flag lives in shared graphics state, so it is put back before the buffers are freed and
    // the fixture finishes.
    BXI_GetGraphicsState().targets_unbound = false;

    BX_Graphics_FreeVertexBuffer(vb);
    BX_Graphics_FreeIndexBuffer(ib);
}

// A full renderer restart, as a re-initialisation makes one: the renderer holds none of the
// program's buffers while it is down, and the same handles work afterwards with their contents.
class BufferRestartTest : public BufferTest {
protected:
    // Shuts the renderer down and checks that the program's buffers are gone from the device and
    // from the memory counts. The records themselves stay valid, and the tests go on using them.
    void ShutDown() {
        BXI_ShutdownRenderer();
        EXPECT_EQ(renderer->live_vertex_buffers(), 0);
        EXPECT_EQ(renderer->live_index_buffers(), 0);
        EXPECT_EQ(BXI_GetVertexBufferMemory(), 0);
        EXPECT_EQ(BXI_GetIndexBufferMemory(), 0);
        // Nothing of the program's was left for the renderer's own shutdown.
        const std::vector<std::string> calls = renderer->Calls();
        // Calling back() on an empty vector is undefined, so the log must be known to hold
        // something first.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "Shutdown()");
    }
    void BringUp() {
        // After this the log covers the restart only, which lets a test count how often each
        // buffer was made again. No new size is requested; the parameters already in the renderer
        // state are used.
        renderer->ClearLog();
        ASSERT_TRUE(BXI_InitializeRenderer());
    }
    // Copies raw memory into a vector so that EXPECT_EQ can compare it and print the difference.
    // The caller has to know that n bytes are readable at p.
    static std::vector<uint8_t> Bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + n);
    }
};

TEST_F(BufferRestartTest, BuffersComeBackWithTheirContentsUnderTheSameHandles) {
    const int64_t memory_before = BXI_GetVertexBufferMemory();
    std::vector<uint8_t> quad(4 * 24), worker_bytes(3 * 12, 0x5A);
    // The product passes 255 and wraps, for example 95 * 3 = 285 becomes 29. The 96 values still
    // all differ, because 3 shares no factor with 256.
    for (size_t i = 0; i < quad.size(); ++i) quad[i] = static_cast<uint8_t>(i * 3);
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    VertexBufferRecord* vb = BX_Graphics_CreateVertexBuffer(7, quad.data(), 4, 1);
    IndexBufferRecord* ib = BX_Graphics_CreateIndexBuffer(indices.data(), 6, 1);
    // A buffer that never had contents must come back as well, although there is nothing to
    // compare in it.
    VertexBufferRecord* empty = BX_Graphics_CreateVertexBuffer(1, nullptr, 2, 0);
    VertexBufferRecord* from_worker = nullptr;
    OnWorker([&] { from_worker = BX_Graphics_CreateVertexBuffer(1, worker_bytes.data(), 3, 0); });
    // Without this the worker's buffer would still be waiting in a queue at the shutdown instead
    // of existing in the renderer.
    BXI_ProcessBufferQueues();
    ASSERT_TRUE(vb && ib && empty && from_worker);
    const int64_t vertex_memory = BXI_GetVertexBufferMemory();
    // 96 bytes for the quad, 24 for the empty buffer and 36 for the worker's, 156 in all.
    EXPECT_EQ(vertex_memory - memory_before, 4 * 24 + 2 * 12 + 3 * 12);

    ShutDown();
    // The shutdown clears the link to the device buffer but not the record, which is what lets the
    // restart attach a new one.
    EXPECT_EQ(vb->renderer_handle, nullptr);
    EXPECT_EQ(ib->renderer_handle, nullptr);
    BringUp();
    EXPECT_EQ(renderer->live_vertex_buffers(), 3);
    EXPECT_EQ(renderer->live_index_buffers(), 1);
    EXPECT_EQ(BXI_GetVertexBufferMemory(), vertex_memory);
    EXPECT_EQ(BXI_GetIndexBufferMemory(), 12);
    ASSERT_TRUE(vb->renderer_handle && ib->renderer_handle && empty->renderer_handle && from_worker->renderer_handle);
    EXPECT_EQ(Bytes(vb->renderer_handle->data, quad.size()), quad);
    EXPECT_EQ(Bytes(ib->renderer_handle->data, 12), Bytes(indices.data(), 12));
    EXPECT_EQ(Bytes(from_worker->renderer_handle->data, worker_bytes.size()), worker_bytes);
    // The original format, count and last argument are used again, and just once: a second create
    // would leave a device buffer that no record owns.
    EXPECT_EQ(renderer->CountCalls("CreateVertexBuffer(7, 4, 1)"), 1);
    EXPECT_EQ(renderer->CountCalls("CreateIndexBuffer(6, 1)"), 1);

    // The handles draw and take new contents as before.
    renderer->ClearLog();
    BX_Graphics_DrawVertexBuffer(vb, ib);
    ASSERT_EQ(renderer->Draws().size(), 1u);
    EXPECT_EQ(renderer->Draws()[0].vertices, quad);
    EXPECT_EQ(renderer->Draws()[0].indices, indices);
    ASSERT_TRUE(BX_Graphics_LockVertexBuffer(vb));
    memset(vb->data, 0x77, quad.size());
    BX_Graphics_UnlockVertexBuffer(vb);
    EXPECT_EQ(Bytes(vb->renderer_handle->data, quad.size()), std::vector<uint8_t>(quad.size(), 0x77));
    renderer->ClearLog();
    BX_Graphics_FreeVertexBuffer(vb);
    BX_Graphics_FreeIndexBuffer(ib);
    BX_Graphics_FreeVertexBuffer(empty);
    BX_Graphics_FreeVertexBuffer(from_worker);
    EXPECT_EQ(renderer->CountCalls("FreeVertexBuffer"), 3);
    EXPECT_EQ(renderer->CountCalls("FreeIndexBuffer"), 1);
    EXPECT_EQ(BXI_GetVertexBufferMemory(), memory_before);
}

// A buffer locked across the restart keeps its pointer (the record's copy, never renderer
// memory); what was written before and after the restart reaches the new buffer at the unlock.
TEST_F(BufferRestartTest, ABufferLockedAcrossTheRestartIsUploadedByItsUnlock) {
    struct Case {
        const char* name;
        bool worker;          // locked, written and unlocked on another thread
        bool unlock_before;   // unlocked before the restart, its upload still waiting for a frame
    } const cases[] = {{"main thread", false, false}, {"worker", true, false}, {"worker, upload waiting", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr size_t kBytes = 6 * 12;
        std::vector<uint8_t> old_bytes(kBytes, 0x11);
        VertexBufferRecord* vb = BX_Graphics_CreateVertexBuffer(1, old_bytes.data(), 6, 1);
        ASSERT_NE(vb, nullptr);
        // Runs the step on the thread the case asks for, so that one test body covers both locking
        // paths.
        auto on_thread = [&](auto f) {
            if (c.worker)
                OnWorker(f);
            else
                f();
        };
        uint8_t* locked = nullptr;
        on_thread([&] {
            ASSERT_TRUE(BX_Graphics_LockVertexBuffer(vb));
            locked = static_cast<uint8_t*>(vb->data);
            // The first half is written before the restart. The second half follows either after
            // it or, when the unlock comes early, right here, since the pointer is not written to
            // after an unlock.
            memset(locked, 0x22, kBytes / 2);
            if (c.unlock_before) {
                memset(locked + kBytes / 2, 0x33, kBytes / 2);
                BX_Graphics_UnlockVertexBuffer(vb);
            }
        });
        // A failed assertion in the lambda above doesn't end the test, so this check stops it
        // before the pointer is used.
        ASSERT_NE(locked, nullptr);
        ShutDown();
        // Written between shutdown and start-up, while no device buffer exists, through the
        // pointer obtained before. This runs on the main thread in the worker case too.
        if (!c.unlock_before) memset(locked + kBytes / 2, 0x33, kBytes / 2);  // still writable
        BringUp();
        ASSERT_NE(vb->renderer_handle, nullptr);
        if (!c.unlock_before) {
            on_thread([&] {
                EXPECT_EQ(vb->data, locked);
                BX_Graphics_UnlockVertexBuffer(vb);
            });
        }
        // A worker's unlock only queues the upload, so the bytes arrive here. The main thread's
        // unlock has uploaded already.
        BXI_ProcessBufferQueues();
        // The expected bytes are 36 times 0x22 and then 36 times 0x33. A 0x11 left anywhere would
        // mean that the original contents came back over the newer writes.
        std::vector<uint8_t> expected(kBytes, 0x22);
        std::fill(expected.begin() + kBytes / 2, expected.end(), 0x33);
        EXPECT_EQ(Bytes(vb->renderer_handle->data, kBytes), expected);
        EXPECT_EQ(vb->state & (BUFFER_STATE_LOCKED | BUFFER_STATE_PENDING), 0);
        BX_Graphics_FreeVertexBuffer(vb);
    }
}

TEST_F(BufferRestartTest, ABufferTheNewRendererRefusesIsReportedAndStillFreed) {
    VertexBufferRecord* vb = BX_Graphics_CreateVertexBuffer(1, nullptr, 2, 0);
    IndexBufferRecord* ib = BX_Graphics_CreateIndexBuffer(nullptr, 3, 0);
    ShutDown();
    // Set only after the shutdown, so the original creates succeed and the refusal hits the
    // attempt to make the buffers again.
    renderer->refuse_buffers = true;
    // The helper asserts success: buffers that can't be made again are reported, but they don't
    // make the initialisation fail.
    BringUp();
    EXPECT_EQ(vb->renderer_handle, nullptr);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "could not make the program's vertex buffer of 2 vertices again"), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "could not make the program's index buffer of 3 indices again"), 1);
    // Both records are now without a device buffer, and freeing them must still work and leave no
    // vertex memory counted.
    BX_Graphics_FreeVertexBuffer(vb);
    BX_Graphics_FreeIndexBuffer(ib);
    EXPECT_EQ(BXI_GetVertexBufferMemory(), 0);
}

}  // namespace
