// Codecs: every fixture decodes like ImageMagick's decode of it, in both pixel orders; damaged
// and truncated input stays inside its bytes; saving writes files other tools accept.
#include <cstdlib>
#include <cstring>
#include <string>

#include "filesystem/file_api.h"
#include "image/image_loader.h"
#include "image_test_env.h"

using namespace image_test;

namespace {

struct DecodeCase {
    const char* file;
    int tolerance;  // per byte, against ImageMagick's decode
    bool has_alpha;
};

// The four TGA rows expect the alpha flag whatever their pixel depth. Each file here needs a
// second fixture, its name plus ".rgba", holding the raw reference pixels.
const DecodeCase kDecodeCases[] = {
    {"rgb.png", 0, false},         {"rgba.png", 0, true},       {"grey.png", 0, false},
    {"grey1.png", 0, false},       {"greyalpha.png", 0, true},  {"palette.png", 0, true},
    {"rgba16.png", 1, true},       {"interlaced.png", 0, false}, {"tga24.tga", 0, true},
    {"tga32.tga", 0, true},        {"tga24rle.tga", 0, true},   {"tga32rle.tga", 0, true},
    {"rgb.jpg", 3, false},         {"grey.jpg", 3, false},      {"progressive.jpg", 3, false},
    {"cmyk.jpg", 3, false},
};

// Returns the largest byte difference. The reference is R, G, B, A; with bgr set, channels 0 and 2
// trade places, so reference byte 4 is compared with record byte 6 and byte 6 with byte 4. The
// reference alone sets the loop's length, so the record must hold at least as many bytes.
int MaxDifference(const BitmapRecord& record, const std::string& reference, bool bgr) {
    int worst = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        size_t channel = i % 4;
        size_t source = bgr && channel != 1 && channel != 3 ? i - channel + (2 - channel) : i;
        int d = std::abs(int(record.pixels[source]) - int(uint8_t(reference[i])));
        if (d > worst) worst = d;
    }
    return worst;
}

// Load replaces the one shared record and TearDown frees it. A test that copies record_ to keep
// its pixels must reset it, or they would be freed twice.
class CodecTest : public ImageTest {
protected:
    void TearDown() override {
        FreeRecord(record_);
        ImageTest::TearDown();
    }
    // The old record is freed before its pointers are wiped, so repeated loads do not leak and a
    // refused load starts from null pixels. Pointers into the previous pixels are dead afterwards.
    bool Load(const std::string& path) {
        FreeRecord(record_);
        std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
        return BXI_GetImageLoader()->LoadImage(&record_, path.c_str());
    }
    BitmapRecord record_{};
};

}  // namespace

TEST_F(CodecTest, DecodesLikeImageMagickInBothPixelOrders) {
    for (int order = 0; order <= 1; ++order) {
        BXI_SetImagePixelOrder(order);
        for (const DecodeCase& c : kDecodeCases) {
            SCOPED_TRACE(std::string(c.file) + " order " + std::to_string(order));
            ASSERT_TRUE(Load(PutFixture(c.file)));
            std::string reference = ReadFixture(std::string(c.file) + ".rgba");
            ASSERT_EQ(record_.width, 16);
            ASSERT_EQ(record_.height, 12);
            EXPECT_EQ(record_.pixel_width, 16);
            EXPECT_EQ(record_.pixel_height, 12);
            // A short reference would let MaxDifference pass without looking at every pixel, so
            // its 768 bytes are checked first.
            ASSERT_EQ(reference.size(), size_t(16 * 12 * 4));
            EXPECT_LE(MaxDifference(record_, reference, order == 1), c.tolerance);
            EXPECT_EQ((record_.flags & BITMAP_FLAG_ALPHA) != 0, c.has_alpha);
            EXPECT_NE(record_.flags & BITMAP_FLAG_FILE_BACKED, 0);
        }
    }
}

// Top-down and right-to-left files are the same picture as the bottom-up fixture.
TEST_F(CodecTest, TgaOriginAndDirectionBits) {
    std::string bottom_up = ReadFixture("tga32.tga");
    std::string reference = ReadFixture("tga32.tga.rgba");
    const size_t row = 16 * 4;
    // The header is 18 bytes and the pixels follow at once. One copy stores the rows from 11 down
    // to 0, the other reverses the 16 pixels of each row.
    std::string top_down = bottom_up.substr(0, 18), mirrored = bottom_up.substr(0, 18);
    for (int y = 11; y >= 0; --y) top_down += bottom_up.substr(18 + size_t(y) * row, row);
    for (int y = 0; y < 12; ++y)
        for (int x = 15; x >= 0; --x) mirrored += bottom_up.substr(18 + size_t(y) * row + size_t(x) * 4, 4);
    // In header byte 17, bit 0x20 says that the first row is the top one and 0x10 that rows run
    // right to left. Moved pixels and bit cancel out, so one reference fits both files.
    top_down[17] = char(top_down[17] | 0x20);
    mirrored[17] = char(mirrored[17] | 0x10);
    for (const std::string& bytes : {top_down, mirrored}) {
        Put(SCHEME_RES, "crafted.tga", bytes);
        ASSERT_TRUE(Load("res://crafted.tga"));
        EXPECT_EQ(MaxDifference(record_, reference, false), 0);
    }
}

// Every prefix of a run-length and an uncompressed file decodes within its bytes: the pixel
// memory always has the header's size and what the input lacks is transparent black.
TEST_F(CodecTest, TruncatedTgaStaysInsideItsInput) {
    for (const char* name : {"tga32rle.tga", "tga24.tga"}) {
        std::string bytes = ReadFixture(name);
        for (size_t n = 0; n < bytes.size(); ++n) {
            BitmapRecord r{};
            // The copy holds exactly n bytes, so a read past the prefix leaves the buffer, where a
            // memory checker can catch it; in bytes it would go unnoticed.
            std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + long(n));
            bool ok = BXI_DecodeTGA(&r, copy.data(), copy.size());
            ASSERT_EQ(ok, n >= 18) << name << " at " << n;
            if (ok) {
                ASSERT_NE(r.pixels, nullptr);
                EXPECT_EQ(r.width * r.height, 16 * 12);
                if (n == 18) EXPECT_EQ(PixelAt(r, 0, 0), 0u);  // nothing decoded: cleared
            }
            std::free(r.pixels);
        }
    }
}

// A file cut in half keeps what it holds and is named in a warning; a whole one says nothing.
TEST_F(CodecTest, CutTgaIsReportedWithItsName) {
    for (const char* name : {"tga32rle.tga", "tga24.tga"}) {
        const std::string bytes = ReadFixture(name);
        for (const bool cut : {true, false}) {
            SCOPED_TRACE(std::string(name) + (cut ? " cut" : " whole"));
            Put(SCHEME_RES, "cut.tga", cut ? bytes.substr(0, bytes.size() / 2) : bytes);
            // Without this the whole file, loaded after the cut one under the same name, would
            // count the earlier warning.
            recorder_.Clear();
            ASSERT_TRUE(Load("res://cut.tga"));
            EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "TGA file 'res://cut.tga' ends before its 16x12 pixels: "),
                      cut ? 1 : 0);
        }
    }
}

TEST_F(CodecTest, RunLengthPacketPastTheImageStopsWithTheOverrunMessage) {
    // 2 x 2, 24-bit RLE: one run of 3 red pixels, then a raw packet claiming 4.
    const uint8_t header[18] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
    std::vector<uint8_t> bytes(header, header + 18);
    // In 0x82 the high bit marks a run and the low seven bits plus 1 give 3 pixels. The colour
    // follows as B, G, R, so 0, 0, 255 is red.
    bytes.insert(bytes.end(), {0x82, 0, 0, 255});
    // Without the high bit, 0x03 announces 3 + 1 = 4 raw pixels, here blue. Only one of the
    // image's four places is left, so the first lands at (1,1) and the rest must be dropped, while
    // the decode still returns true.
    bytes.insert(bytes.end(), {0x03, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0});
    for (int order = 0; order <= 1; ++order) {
        BXI_SetImagePixelOrder(order);
        recorder_.Clear();
        BitmapRecord r{};
        ASSERT_TRUE(BXI_DecodeTGA(&r, bytes.data(), bytes.size()));
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, order == 0 ? "TGA buffer overrun #2: (3)" : "TGA buffer overrun #4: (3)"), 1);
        // PixelAt reads the four bytes as one little-endian number, so red is 0xFF0000FF when
        // stored R, G, B, A and 0xFFFF0000 when stored B, G, R, A.
        uint32_t red = order == 0 ? 0xFF0000FFu : 0xFFFF0000u, blue = order == 0 ? 0xFFFF0000u : 0xFF0000FFu;
        // PixelAt steps rows by pixel_width; with 2, (1,1) is pixel 1 * 2 + 1 = 3, the last one.
        r.pixel_width = 2;
        EXPECT_EQ(PixelAt(r, 0, 0), red);
        EXPECT_EQ(PixelAt(r, 1, 1), blue);
        std::free(r.pixels);
    }
    // The same with a run packet.
    BXI_SetImagePixelOrder(0);
    // Keeps the header and the 4 bytes of the red run; 0x83 then asks for 4 green pixels with one
    // place left.
    bytes.resize(22);
    bytes.insert(bytes.end(), {0x83, 0, 255, 0});
    BitmapRecord r{};
    ASSERT_TRUE(BXI_DecodeTGA(&r, bytes.data(), bytes.size()));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "TGA buffer overrun #1: (3)"), 1);
    std::free(r.pixels);
}

TEST_F(CodecTest, RefusedTgaHeaders) {
    struct Case {
        int offset;
        uint8_t value;
    } cases[] = {{1, 1}, {2, 1}, {2, 3}, {16, 16}, {16, 8}, {12, 0}};  // colour map, types, depths, width 0
    std::string bytes = ReadFixture("tga24.tga");
    for (const Case& c : cases) {
        std::string broken = bytes;
        broken[size_t(c.offset)] = char(c.value);
        // The width takes two bytes, low one first, so both must be cleared to make it 0.
        if (c.offset == 12) broken[13] = 0;
        BitmapRecord r{};
        EXPECT_FALSE(BXI_DecodeTGA(&r, reinterpret_cast<const uint8_t*>(broken.data()), broken.size())) << c.offset;
        EXPECT_EQ(r.pixels, nullptr);
    }
}

TEST_F(CodecTest, ExtensionPicksTheDecoder) {
    std::string jpeg = ReadFixture("rgb.jpg");
    // The same JPEG bytes go under two names, so only the extension can make the results differ.
    Put(SCHEME_RES, "photo.png", jpeg);
    Put(SCHEME_RES, "photo.jpg", jpeg);
    EXPECT_FALSE(Load("res://photo.png"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "PNG ERROR: Image 'res://photo.png' not proper png."), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Unable to load image 'res://photo.png'"), 1);
    EXPECT_EQ(record_.pixels, nullptr);
    EXPECT_TRUE(Load("res://photo.jpg"));

    // Loading accepts capitals in the extension, while SaveImage refuses .PNG in
    // SavedFilesReadBack.
    EXPECT_TRUE(Load(PutFixture("rgba.png", "CAPS.PNG")));
    Put(SCHEME_RES, "anim.gif", "GIF89a");
    EXPECT_FALSE(Load("res://anim.gif"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Unsupported image format in file 'res://anim.gif'"), 1);
    EXPECT_FALSE(Load("res://missing.png"));
    // With no record to fill the loader answers true, although this test puts no x.png.
    EXPECT_TRUE(BXI_GetImageLoader()->LoadImage(nullptr, "res://x.png"));
}

TEST_F(CodecTest, BrokenPngAndJpegFailCleanly) {
    std::string png = ReadFixture("rgba.png");
    std::string jpeg = ReadFixture("rgb.jpg");
    Put(SCHEME_RES, "cut.png", png.substr(0, png.size() / 2));
    EXPECT_FALSE(Load("res://cut.png"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "PNG ERROR: Image 'res://cut.png' load failed."), 1);

    // The first four bytes keep the start-of-image marker and the marker after it. The filler then
    // reads as a segment length of 0x5555 = 21845, far beyond the 200 bytes there are.
    std::string garbage = jpeg.substr(0, 4) + std::string(200, '\x55');
    Put(SCHEME_RES, "garbage.jpg", garbage);
    EXPECT_FALSE(Load("res://garbage.jpg"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Load JPG - setjmp failed for 'res://garbage.jpg'."), 1);

    // A truncated JPEG is decoded as far as it goes and reported as warnings.
    EXPECT_TRUE(Load(PutFixture("truncated.jpg")));
    EXPECT_EQ(record_.width, 16);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "warnings while loading JPEG 'res://truncated.jpg'."), 1);
}

TEST_F(CodecTest, DimensionsWithoutPixels) {
    for (const char* name : {"tga32.tga", "rgba.png", "rgb.jpg"}) {
        BitmapRecord r{};
        ASSERT_TRUE(BXI_GetImageLoader()->GetImageDimensions(&r, PutFixture(name).c_str())) << name;
        EXPECT_EQ(r.width, 16);
        EXPECT_EQ(r.height, 12);
        EXPECT_EQ(r.pixels, nullptr);
    }
    BitmapRecord r{};
    Put(SCHEME_RES, "fake.png", "not a png at all");
    EXPECT_FALSE(BXI_GetImageLoader()->GetImageDimensions(&r, "res://fake.png"));
}

TEST_F(CodecTest, AllocateImagePixelsReportsOddSizes) {
    BitmapRecord r{};
    ImageLoaderImp* loader = BXI_GetImageLoader();
    loader->AllocateImagePixels(&r, 4, 3);
    ASSERT_NE(r.pixels, nullptr);
    EXPECT_EQ(r.pixel_width, 4);
    // The record still holds its 4 x 3 pixels, so this call raises both popups, one for the size
    // and one for the memory. It carries on all the same and limits the height to 65536.
    loader->AllocateImagePixels(&r, 0, 70000);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "dimensions (070000) seem weird."), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "bitmap already has pixels allocated!"), 1);
    EXPECT_EQ(r.pixels, nullptr);  // no memory for a side of 0
    EXPECT_EQ(r.height, 65536);
    loader->FreeImagePixels(nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "ImageLoader trying to free null bitmap."), 1);
}

// Saving: PNG passes pngcheck and reads back exactly, TGA is B,G,R,A bottom-up in both pixel
// orders, JPEG drops the alpha, and a bitmap drawn at another size saves its pixel size.
TEST_F(CodecTest, SavedFilesReadBack) {
    ASSERT_TRUE(Load(PutFixture("rgba.png")));
    // source takes over the pixels, and the reset below keeps the next Load and TearDown from
    // freeing them; the test does so at its end.
    BitmapRecord source = record_;
    record_ = BitmapRecord{};
    source.width = source.height = 32;  // as a manifest would: logical size above the pixel size
    ImageLoaderImp* loader = BXI_GetImageLoader();
    std::string reference = ReadFixture("rgba.png.rgba");

    ASSERT_TRUE(loader->SaveImage(&source, "user://saved.png", 90));
    ASSERT_TRUE(Load("user://saved.png"));
    EXPECT_EQ(record_.width, 16);
    EXPECT_EQ(MaxDifference(record_, reference, false), 0);
    if (CanRunNative()) EXPECT_EQ(RunNative("pngcheck -q '" + Root(SCHEME_USER) + "/saved.png'"), 0);

    std::string tga_bytes[2];
    for (int order = 0; order <= 1; ++order) {
        BXI_SetImagePixelOrder(order);
        // Loaded anew each round, so memory holds R first in one and B first in the other, while
        // the saved bytes must be the same.
        ASSERT_TRUE(Load("res://rgba.png"));
        record_.width = 32;
        ASSERT_TRUE(loader->SaveImage(&record_, "user://saved.tga", 0));
        tga_bytes[order] = fs_test::ReadNativeFile(Root(SCHEME_USER) + "/saved.tga");
        // The pixel size gives 18 + 16 * 12 * 4 = 786 bytes; the logical width of 32 would give
        // 1554.
        ASSERT_EQ(tga_bytes[order].size(), 18u + 16 * 12 * 4);
        EXPECT_EQ(uint8_t(tga_bytes[order][12]), 16);
        // Eight alpha bits, with both origin bits clear: rows run from the bottom up and left to
        // right.
        EXPECT_EQ(uint8_t(tga_bytes[order][17]), 0x08);
        // The bottom row's first pixel, as B, G, R, A.
        const char* p = tga_bytes[order].data() + 18;
        // Row 11 starts at byte 11 * 16 * 4 = 704, so the file's first byte, blue, is compared
        // with reference byte 706 and its third, red, with 704.
        const size_t bottom = size_t(11 * 16) * 4;
        EXPECT_EQ(uint8_t(p[0]), uint8_t(reference[bottom + 2]));
        EXPECT_EQ(uint8_t(p[2]), uint8_t(reference[bottom + 0]));
        EXPECT_EQ(uint8_t(p[3]), uint8_t(reference[bottom + 3]));
    }
    EXPECT_EQ(tga_bytes[0], tga_bytes[1]);
    // source was loaded with R first and the comparison below expects that order too.
    BXI_SetImagePixelOrder(0);
    ASSERT_TRUE(Load("user://saved.tga"));
    EXPECT_EQ(MaxDifference(record_, reference, false), 0);

    ASSERT_TRUE(loader->SaveImage(&source, "user://saved.jpg", 95));
    ASSERT_TRUE(Load("user://saved.jpg"));
    EXPECT_EQ(record_.width, 16);
    EXPECT_EQ(record_.flags & BITMAP_FLAG_ALPHA, 0);
    for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(record_.pixels[i * 4 + 3], 255);

    EXPECT_FALSE(loader->SaveImage(&source, "user://upper.PNG", 90));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "SaveImage - file format for 'user://upper.PNG' not supported. Use .png format."),
              1);
    EXPECT_FALSE(fs_test::NativeExists(Root(SCHEME_USER) + "/upper.PNG"));
    std::free(source.pixels);
}
