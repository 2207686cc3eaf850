// The bitmap manager's test set-up: a temporary res:// and user:// (the file-system fixture),
// the recording renderer bound through the host hooks, this thread as the main thread, and
// everything the manager holds cleared afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "support/fs_test_env.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "support/recording_renderer.h"

namespace bitmap_test {

class BitmapTest : public fs_test::FileSystemTest {
protected:
    explicit BitmapTest(bool developer_mode = false) : fs_test::FileSystemTest(developer_mode) {}
    void SetUp() override;
    void TearDown() override;

    // A PNG of one colour (0xAABBGGRR as stored bytes R, G, B, A) below res://.
    void PutImage(const std::string& relative, int width, int height, uint32_t colour = 0xFF2040A0u);
    // Adds a feature as if the command line gave it.
    static void SetFeatures(const char* features);

    static RecordingRenderer* renderer_;
    static bool bound_;             // the hook answers the renderer only while this is set
};

}  // namespace bitmap_test
