#include "support/bitmap_test_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "data/data_manager.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "image/image_loader.h"

namespace bitmap_test {

RecordingRenderer* BitmapTest::renderer_ = nullptr;
bool BitmapTest::bound_ = true;

void BitmapTest::SetUp() {
    fs_test::FileSystemTest::SetUp();
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    renderer_ = new RecordingRenderer();
    bound_ = true;
    BXBitmapHostHooks hooks{};
    hooks.renderer = []() -> RendererImplementation* { return bound_ ? renderer_ : nullptr; };
    BXI_SetBitmapHostHooks(&hooks);
    BXI_SetImagePixelOrder(0);
    // Scheme-less names are found below res://, as the start-up's last search path does.
    BX_FileSystem_AddSearchPath("res://", false);
}

void BitmapTest::TearDown() {
    BXI_ClearBitmapQueues();
    BXI_ResetBitmapTable();
    BXI_ClearImageManifests();
    BXI_FreeAllDatabases();
    // The hook is removed before the renderer it hands out is deleted.
    BXI_SetBitmapHostHooks(nullptr);
    delete renderer_;
    renderer_ = nullptr;
    BXI_ResetEngineState();
    fs_test::FileSystemTest::TearDown();
}

void BitmapTest::PutImage(const std::string& relative, int width, int height, uint32_t colour) {
    BitmapRecord image;
    std::memset(static_cast<void*>(&image), 0, sizeof(image));
    image.width = image.pixel_width = width;
    image.height = image.pixel_height = height;
    image.pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    // The colour is copied as it lies in memory: on a little-endian machine 0xFF2040A0 becomes A0
    // 40 20 FF, which is R 160, G 64, B 32, A 255.
    for (int i = 0; i < width * height; ++i) std::memcpy(image.pixels + size_t(i) * 4, &colour, 4);
    std::string native = Root(SCHEME_RES) + "/" + relative;
    fs_test::WriteNativeFile(native, "");  // makes the folders
    // Mode wb truncates the empty file just made.
    FILE* out = std::fopen(native.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(WritePNG(&image, out));
    std::fclose(out);
    std::free(image.pixels);
}

void BitmapTest::SetFeatures(const char* features) { BXI_SetStateString(BXI_GetEngineState().features[2], features); }

}  // namespace bitmap_test
