// The shader upload queue: a shader requested on a worker reaches the renderer in the main
// thread's next queue processing, and the worker's validity check waits for it.
#include <atomic>
#include <thread>

#include "base/threading/sleep.h"
#include "filesystem/schemes.h"
#include "graphics/core/shader_record.h"
#include "shader_test_env.h"
#include "shadertool/descriptions/shader_description.h"

namespace shader_test {
namespace {

using ShaderQueue = ShaderTest;

const char kSources[] = "<node type=\"vertex\" target=\"ALL\" file=\"a.vs\" />"
                        "<node type=\"pixel\" target=\"ALL\" file=\"a.ps\" />";

TEST_F(ShaderQueue, AWorkersShaderIsUploadedByTheMainThreadAndValidityWaitsForIt) {
    Put(SCHEME_RES, "shaders/worker.xml", ShaderXML("", kSources));
    Put(SCHEME_RES, "shaders/GLSL21/worker.vertex", "v");
    Put(SCHEME_RES, "shaders/GLSL21/worker.pixel", "p");
    std::atomic<ShaderRecord*> shader{nullptr};
    std::atomic<bool> valid{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ShaderRecord* record = BX_Graphics_GetShader("shaders/worker.xml");
        shader = record;
        valid = BX_Graphics_IsShaderValid(record);
        done = true;
    });
    // The main loop: frames drain the queue until the worker has its answer. The deadline only
    // tells a hang: translating under the sanitizers on a loaded machine takes its time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        BXI_ProcessShaderQueue();
        BX_Threading_Sleep(1);
    }
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(valid);
    ASSERT_NE(shader.load(), nullptr);
    EXPECT_EQ(renderer_.created.size(), 1u);
    EXPECT_EQ(shader.load()->vertex_format, 7);
}

TEST_F(ShaderQueue, TwoUploadsOfOneRecordBeforeAFrameGiveOneWithTheFirstCode) {
    ShaderRecord* shader = BXI_GetShaderRecord("shaders/queued.xml", nullptr);
    ShaderTool::ShaderDescription description;
    BXByteBuffer first[5], second[5];
    first[0].WriteString("first vertex");
    first[1].WriteString("first pixel");
    second[0].WriteString("second vertex");
    second[1].WriteString("second pixel");
    BXI_QueueShaderUpload(shader, &description, first);
    BXI_QueueShaderUpload(shader, &description, second);
    EXPECT_TRUE(renderer_.created.empty());
    BXI_ProcessShaderQueue();
    ASSERT_EQ(renderer_.created.size(), 1u);
    EXPECT_EQ(renderer_.created[0].vertex, std::string("first vertex", 13));
    EXPECT_NE(shader->flags & SHADER_FLAG_UPLOADED, 0);
    BXI_ProcessShaderQueue();
    EXPECT_EQ(renderer_.created.size(), 1u);

    // Requests still queued are freed with the queue (a leak shows under LeakSanitizer).
    BXI_QueueShaderUpload(shader, &description, second);
    BXI_ClearShaderQueue();
    BXI_ProcessShaderQueue();
    EXPECT_EQ(renderer_.created.size(), 1u);
}

}  // namespace
}  // namespace shader_test
