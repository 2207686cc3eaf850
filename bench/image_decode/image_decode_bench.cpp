// Image decoding through the engine's readers to RGBA pixel memory against libpng's and
// libjpeg-turbo's own RGBA output on the same bytes, in the same run; and shelf-packing 1000
// frames of mixed sizes into one atlas against copying the same pixel bytes. Prints the ratios
// (anchor time / engine time, higher is better), the atlas size and its occupancy.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include "base/report.h"
#include "image/bitmap_packer.h"
#include "image/image_loader.h"
#include "support/short_mode.h"

namespace {

constexpr int kSide = 1024;
// Encoded test images, filled by Prepare() and then only read, so the engine and the library
// decode the same bytes.
std::vector<uint8_t> g_png, g_jpeg;
// Mean seconds per iteration, indexed by the slot each benchmark writes. A slot stays 0 when its
// benchmark is filtered out or stops early, and main() tests for that before dividing.
double g_seconds[6] = {};  // engine PNG, libpng, engine JPEG, libjpeg, packing, copying

void Quiet(int, const char*) {}
void QuietDebug(const char*) {}

// A picture with smooth areas, edges and some noise, as game art has.
std::vector<uint8_t> MakePixels() {
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    // The fixed seed makes the picture, and so the encoded bytes, repeat from run to run.
    std::mt19937 random(7);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kSide + size_t(x)) * 4];
            const int noise = int(random() % 9);
            // A left-to-right ramp plus noise of 0 to 8. The mask makes it wrap near the right
            // edge: x = 1023 gives 254, and with noise 8 the sum 262 becomes 6.
            p[0] = uint8_t((x * 255 / kSide + noise) & 0xFF);
            // A checkerboard of 64-pixel squares gives the hard edges. The brighter squares reach
            // at most 208, so this sum needs no mask.
            p[1] = uint8_t(((x / 64 + y / 64) % 2 ? 200 : 40) + noise);
            p[2] = uint8_t((y * 255 / kSide) ^ (x & 0x30));
            // Opaque inside a circle of radius 400 around (512, 512). Outside it alpha follows the
            // low byte of x, so the alpha channel varies too.
            p[3] = uint8_t(((x - 512) * (x - 512) + (y - 512) * (y - 512)) < 400 * 400 ? 255 : x & 0xFF);
        }
    return pixels;
}

// Reads a whole file into memory. A file that cannot be opened and a short read both come back as
// an empty vector, which Prepare() takes as failure.
std::vector<uint8_t> ReadBack(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
    return bytes;
}

// Makes the test images through the engine's own writers, using temporary files in the current
// directory. A filled g_png marks the work as done, so the repeated calls from the benchmarks
// return at once.
bool Prepare() {
    if (!g_png.empty()) return true;
    BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
    BXI_SetReportHandlers(&handlers);
    std::vector<uint8_t> pixels = MakePixels();
    BitmapRecord image{};
    image.width = image.pixel_width = kSide;
    image.height = image.pixel_height = kSide;
    // The record only borrows the vector's memory, so it is not freed through the record.
    image.pixels = pixels.data();
    const std::string png_path = "bench-image-decode.png", jpeg_path = "bench-image-decode.jpg";
    FILE* out = std::fopen(png_path.c_str(), "wb");
    if (!out || !WritePNG(&image, out)) return false;
    // Closing flushes the buffered output. ReadBack() opens the file by name and could otherwise
    // see it cut short.
    std::fclose(out);
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    // Drops alpha by copying three of every four bytes: pixel 2 moves from bytes 8-10 to bytes
    // 6-8.
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) std::memcpy(&rgb[i * 3], &pixels[i * 4], 3);
    if (!BXI_SaveJPG(jpeg_path.c_str(), rgb.data(), kSide, kSide, 90)) return false;
    g_png = ReadBack(png_path);
    g_jpeg = ReadBack(jpeg_path);
    std::remove(png_path.c_str());
    std::remove(jpeg_path.c_str());
    return !g_png.empty() && !g_jpeg.empty();
}

// Times decode() alone and stores the mean in g_seconds[slot]. The library may call this several
// times with growing iteration counts, and the last call's mean is the one kept. decode() must
// release its own output and return false on failure.
template <typename Decode>
void Measure(benchmark::State& state, int slot, Decode decode) {
    if (!Prepare()) return state.SkipWithError("cannot make the test images");
    std::vector<uint8_t> warm(size_t(kSide) * kSide * 4, 1);  // first-touch faults before timing
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!decode()) state.SkipWithError("decode failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_seconds[slot] = total / double(state.iterations());
    // Items are pixels, so the reported rate is pixels per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_EnginePng(benchmark::State& state) {
    Measure(state, 0, [] {
        BitmapRecord b{};
        bool ok = BXI_DecodePNG(&b, g_png.data(), g_png.size(), "bench.png") && b.width == kSide;
        // The release falls inside the timed call here and in the three other decoders, so both
        // sides of each ratio pay for it.
        std::free(b.pixels);
        return ok;
    });
}

void BM_LibPng(benchmark::State& state) {
    Measure(state, 1, [] {
        // libpng's simplified API needs the structure zeroed and its version set before the first
        // call.
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, g_png.data(), g_png.size())) return false;
        // Set after the header is read, which fills in the file's own format, and before
        // PNG_IMAGE_SIZE, which depends on it: 1024 x 1024 x 4 = 4194304 bytes.
        image.format = PNG_FORMAT_RGBA;
        uint8_t* pixels = static_cast<uint8_t*>(std::malloc(PNG_IMAGE_SIZE(image)));
        bool ok = pixels && png_image_finish_read(&image, nullptr, pixels, 0, nullptr) && image.width == kSide;
        std::free(pixels);
        png_image_free(&image);
        return ok;
    });
}

void BM_EngineJpeg(benchmark::State& state) {
    Measure(state, 2, [] {
        BitmapRecord b{};
        bool ok = BXI_DecodeJPG(&b, g_jpeg.data(), g_jpeg.size(), "bench.jpg") && b.width == kSide;
        std::free(b.pixels);
        return ok;
    });
}

void BM_LibJpeg(benchmark::State& state) {
    Measure(state, 3, [] {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error manager must be in place before jpeg_create_decompress(), which can already
        // report errors through it.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, g_jpeg.data(), (unsigned long)g_jpeg.size());
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header() sets a default output colour space, so the choice has to come after
        // it and before jpeg_start_decompress(). JCS_EXT_RGBA is a libjpeg-turbo extension.
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        // The output dimensions are settled by jpeg_start_decompress(), so the buffer is sized
        // only now.
        const size_t stride = size_t(info.output_width) * 4;
        uint8_t* pixels = static_cast<uint8_t*>(std::malloc(stride * info.output_height));
        // jpeg_read_scanlines() advances output_scanline, which both ends the loop and selects the
        // next destination row.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        const bool ok = info.output_width == kSide;
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return ok;
    });
}

// 1000 frames of 8 to 64 pixels a side.
struct Frames {
    std::vector<BitmapRecord> records;
    std::vector<BitmapRecord*> list;
    double area = 0;
    Frames() {
        std::mt19937 random(11);
        // Sized once before the loop, because list keeps pointers into records and a later
        // reallocation would leave them dangling.
        records.resize(1000);
        for (BitmapRecord& r : records) {
            r = BitmapRecord{};
            // The remainder is 0 to 56, which gives sides of 8 to 64.
            r.width = r.pixel_width = 8 + int(random() % 57);
            r.height = r.pixel_height = 8 + int(random() % 57);
            r.pixels = static_cast<uint8_t*>(std::malloc(size_t(r.width) * size_t(r.height) * 4));
            std::memset(r.pixels, 0x5A, size_t(r.width) * size_t(r.height) * 4);
            area += double(r.width) * r.height;
            list.push_back(&r);
        }
    }
    // The frames own their pixel blocks. Copying a Frames would free them twice and leave the
    // copy's list pointing at the original's records.
    ~Frames() {
        for (BitmapRecord& r : records) std::free(r.pixels);
    }
};

// Results of the last packing, kept for main() and for BM_CopyFrames, which sizes its block from
// them.
int g_atlas_width = 0, g_atlas_height = 0;
double g_occupancy = 0;

void BM_PackAtlas(benchmark::State& state) {
    Prepare();
    Frames frames;
    double total = 0;
    for (auto _ : state) {
        BitmapRecord atlas{};
        auto start = std::chrono::steady_clock::now();
        const bool ok = BXI_PackBitmaps(&atlas, frames.list.data(), 1000, 4096, 4096);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) state.SkipWithError("the frames did not fit");
        g_atlas_width = atlas.width;
        g_atlas_height = atlas.height;
        // Share of the atlas covered by frame pixels. It is worked out after the clock has been
        // read, so it adds nothing to the packing time.
        g_occupancy = frames.area / (double(atlas.width) * atlas.height);
        std::free(atlas.pixels);
        std::free(atlas.name);
    }
    g_seconds[4] = total / double(state.iterations());
}

// The floor of any packer: a cleared block of the atlas's size, every page of it touched, and
// the frames' pixel rows copied into it.
void BM_CopyFrames(benchmark::State& state) {
    Frames frames;
    double total = 0;
    // The fallback size applies when no packing result exists, for instance when a filter selects
    // only this benchmark.
    const size_t side = size_t(g_atlas_width > 0 ? g_atlas_width : 2048);
    const size_t height = size_t(g_atlas_height > 0 ? g_atlas_height : 2048);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint8_t* block = static_cast<uint8_t*>(std::calloc(side * height, 4));
        std::memset(block, 0, side * height * 4);
        size_t at = 0;
        for (const BitmapRecord& r : frames.records)
            for (int row = 0; row < r.height; ++row) {
                // Rows are laid end to end, not at atlas positions. The remainder keeps each one
                // inside the block: the largest start is side * height - 65, and a row has at most
                // 64 pixels.
                std::memcpy(block + (at % (side * height - 64)) * 4, r.pixels + size_t(row) * size_t(r.width) * 4,
                            size_t(r.width) * 4);
                at += size_t(r.width);
            }
        // Keeps the compiler from discarding the copies, whose result is never read.
        benchmark::DoNotOptimize(block);
        std::free(block);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_seconds[5] = total / double(state.iterations());
}

BENCHMARK(BM_EnginePng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));
BENCHMARK(BM_LibPng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));
BENCHMARK(BM_EngineJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));
BENCHMARK(BM_LibJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));
// Registered ahead of BM_CopyFrames, since benchmarks run in registration order by default and the
// copy takes its block size from the packing result.
BENCHMARK(BM_PackAtlas)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));
BENCHMARK(BM_CopyFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));

}  // namespace

int main(int argc, char** argv) {
    bench_short::Initialize(&argc, argv);
    bench_short::CheckedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The decode line needs all four means, so a filtered run that lacks one prints no ratio.
    if (g_seconds[0] > 0 && g_seconds[1] > 0 && g_seconds[2] > 0 && g_seconds[3] > 0)
        std::printf("Image decode to RGBA, library time / engine time: PNG %.2f, JPEG %.2f (%dx%d, PNG %zu KiB, JPEG %zu KiB)\n",
                    g_seconds[1] / g_seconds[0], g_seconds[3] / g_seconds[2], kSide, kSide, g_png.size() >> 10,
                    g_jpeg.size() >> 10);
    if (g_seconds[4] > 0 && g_seconds[5] > 0)
        std::printf("Atlas of 1000 frames: %dx%d, occupancy %.1f%%, %.2f ms; copy time / packing time %.2f\n",
                    g_atlas_width, g_atlas_height, g_occupancy * 100, g_seconds[4] * 1000, g_seconds[5] / g_seconds[4]);
    return bench_short::Finish("bench_image_decode");
}
