// Helpers of the image library's tests: fixtures, records made in memory, and the native
// checkers (pngcheck, the python .bms reader), which run only in the native build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/fs_test_env.h"
#include "image/bitmap_record.h"

namespace image_test {

std::string ReadFixture(const std::string& name);
std::string ReadNative(const std::string& path);

// A record with its own pixel memory (malloc'd, freed by FreeRecord).
BitmapRecord MakeRecord(int width, int height, uint32_t fill = 0, bool alpha = false, const char* name = nullptr);
void FreeRecord(BitmapRecord& record);
uint32_t PixelAt(const BitmapRecord& record, int x, int y);
void SetPixel(BitmapRecord& record, int x, int y, uint32_t value);

// Runs a shell command natively (its standard error dropped); its exit code, or -1 where commands cannot run (under Wine).
int RunNative(const std::string& command);
bool CanRunNative();

// The file-system fixture with the pixel order reset around each test.
class ImageTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Copies a fixture into res:// and answers its virtual path.
    std::string PutFixture(const std::string& name, const std::string& as = "");
};

}  // namespace image_test
