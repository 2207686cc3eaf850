// A batch renderer bound to the recording renderer, with stand-ins for the graphics state the
// batch reads through the API table (alpha, depth-write state, transform peeks) and for the
// bitmap manager's create, refresh and release of the white texture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "braxo/braxo.h"
#include "graphics/batch_renderer.h"
#include "graphics/bitmap_record.h"
#include "support/recording_renderer.h"
#include "support/report_recorder.h"

namespace batch_test {

// The graphics state the stand-ins answer with.
struct GraphicsState {
    float alpha = 1.0f;
    bool depth_write = false;
    float world[16];
    float view[16];
    float projection[16];
    int created_bitmaps = 0;
    int released_bitmaps = 0;
    int refreshed_bitmaps = 0;
};
GraphicsState& State();

// A ready bitmap with a loaded texture of its own, texture area (0, 0)-(1, 1) unless set.
struct TestBitmap {
    BitmapRecord record{};
    explicit TestBitmap(int width = 32, int height = 16, const char* name = "test");
    ~TestBitmap();
};

// One vertex of the batch format, as the renderer received it.
BX_BatchVertex VertexOf(const RecordingRenderer::Draw& draw, int index);

class BatchTest : public ::testing::Test {
protected:
    explicit BatchTest(bool developer_mode = false) : recorder_(developer_mode) {}
    void SetUp() override;
    void TearDown() override;

    // Draws made since the log was last cleared.
    std::vector<RecordingRenderer::Draw> Draws() const { return renderer_.Draws(); }
    // Collected work is drawn, as the frame's end does.
    void Flush() { BXI_FlushBatchRenderer(); }

    RecordingRenderer renderer_;
    ReportRecorder recorder_;
    BX_GraphicsInterface table_{};
    BX_GraphicsInterface* saved_table_ = nullptr;
};

}  // namespace batch_test
