// Fixture of the graphics core tests: a fresh engine and graphics state on the main thread, the
// core locks, reports recorded, and a recording renderer handed over through the renderer
// factory.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/recording_renderer.h"
#include "support/report_recorder.h"

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Binds the prepared renderer (BXI_LoadRendererImplementation).
    bool BindRenderer();
    // Binds it and brings it up windowed at width x height with the render-target base entry.
    bool StartRenderer(int width = 1280, int height = 720);
    void SetFeatures(const char* list);
    // Hands the recording renderer over through the renderer factory again.
    void UseRecordingFactory();

    RecordingRenderer* renderer = nullptr;  // deleted by the engine (BXI_DeleteRenderer)
    std::unique_ptr<ReportRecorder> reports;
};
