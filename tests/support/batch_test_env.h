// A recording renderer brought up through the renderer set-up, so the batch renderer is
// initialised by its hooks with the real graphics state and bitmap manager, and shut down the
// same way afterwards (every texture, buffer and program must then be gone).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "braxo/braxo.h"
#include "graphics/batch/batch_renderer.h"
#include "image/bitmap_record.h"
#include "support/recording_renderer.h"
#include "support/report_recorder.h"

namespace batch_test {

// A ready bitmap with a loaded texture of its own, texture area (0, 0)-(1, 1) unless set.
struct TestBitmap {
    BitmapRecord record{};
    explicit TestBitmap(int width = 32, int height = 16, const char* name = "test");
    ~TestBitmap();
};

// One vertex of the batch format, as the renderer received it.
BX_BatchVertex VertexOf(const RecordingRenderer::Draw& draw, int index);
// Projection x view x world from the tops of the transform stacks.
void WorldViewProjectionOfStacks(float out[16]);

class BatchTest : public ::testing::Test {
protected:
    explicit BatchTest(bool developer_mode = false) : developer_mode_(developer_mode) {}
    void SetUp() override;
    void TearDown() override;

    std::vector<RecordingRenderer::Draw> Draws() const { return renderer_->Draws(); }
    // Collected work is drawn, as the frame's end does.
    void Flush() { BXI_FlushBatchRenderer(); }
    // Shuts the renderer down and brings it up again.
    void Restart();

    bool developer_mode_;
    RecordingRenderer* renderer_ = nullptr;  // deleted by the engine
    std::unique_ptr<ReportRecorder> recorder_;
};

}  // namespace batch_test
