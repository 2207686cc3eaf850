#include "image_test_env.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "filesystem/schemes.h"
#include "image/image_loader.h"
#include "support/native_command.h"

namespace image_test {

std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFixture(const std::string& name) {
    std::string bytes = ReadNative(std::string(BRAXO_IMAGE_FIXTURES) + "/" + name);
    // A missing file does not stop the test: the failure is recorded and the caller gets an empty
    // string.
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
    return bytes;
}

BitmapRecord MakeRecord(int width, int height, uint32_t fill, bool alpha, const char* name) {
    BitmapRecord record;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.name = name ? strdup(name) : nullptr;
    record.width = record.pixel_width = width;
    record.height = record.pixel_height = height;
    // The extra byte keeps the request above zero when a side is 0.
    record.pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4 + 1));
    for (int i = 0; i < width * height; ++i) std::memcpy(record.pixels + size_t(i) * 4, &fill, 4);
    record.flags = alpha ? BITMAP_FLAG_ALPHA : 0;
    return record;
}

void FreeRecord(BitmapRecord& record) {
    std::free(record.pixels);
    std::free(record.name);
    record.pixels = nullptr;
    record.name = nullptr;
}

uint32_t PixelAt(const BitmapRecord& record, int x, int y) {
    uint32_t value;
    // Rows are pixel_width apart, whatever the logical width; x and y must lie inside the pixel
    // size.
    std::memcpy(&value, record.pixels + (size_t(y) * size_t(record.pixel_width) + size_t(x)) * 4, 4);
    return value;
}

void SetPixel(BitmapRecord& record, int x, int y, uint32_t value) {
    std::memcpy(record.pixels + (size_t(y) * size_t(record.pixel_width) + size_t(x)) * 4, &value, 4);
}

bool CanRunNative() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

int RunNative(const std::string& command) { return RunNativeCommand(command + " 2>/dev/null"); }

void ImageTest::SetUp() {
    fs_test::FileSystemTest::SetUp();
    BXI_SetImagePixelOrder(0);
}

void ImageTest::TearDown() {
    BXI_SetImagePixelOrder(0);
    fs_test::FileSystemTest::TearDown();
}

std::string ImageTest::PutFixture(const std::string& name, const std::string& as) {
    std::string target = as.empty() ? name : as;
    Put(SCHEME_RES, target, ReadFixture(name));
    return "res://" + target;
}

}  // namespace image_test
