// Bitmap sequence files: what the writer makes is what the format description says (a python
// reader and pngcheck agree), reads back into the same frames, and damaged files fail cleanly.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "filesystem/schemes.h"
#include "image/bitmap_packer.h"
#include "image/bitmap_sequence_file.h"
#include "image/image_loader.h"
#include "image_test_env.h"

using namespace image_test;

namespace {

// Five frames of different sizes and colours; frame 3 duplicates frame 1.
void MakeSequence(BitmapRecord* bitmap) {
    // Starting from zero leaves the atlas and the unused pointers null, which FreeSequence relies
    // on. The name and the frame array come from the C allocator because they are released with
    // C-style frees.
    std::memset(static_cast<void*>(bitmap), 0, sizeof(*bitmap));
    bitmap->name = strdup("walk.bms");
    bitmap->frame_count = 5;
    bitmap->frames = static_cast<BitmapRecord*>(std::calloc(5, sizeof(BitmapRecord)));
    for (int i = 0; i < 5; ++i) {
        BitmapRecord& f = bitmap->frames[i];
        // Sizes run from 20x10 to 24x18. The largest colour product, 0x102030 * 5 = 0x50A0F0,
        // stays within 24 bits, so the alpha of 0xFF is not disturbed.
        f = MakeRecord(20 + i, 10 + 2 * i, 0xFF000000u | uint32_t(0x102030 * (i + 1)), true, "frame");
        SetPixel(f, 1, 1, 0x00000000u);  // one transparent pixel
        f.current_frame = 100 + i;
        f.rate = 30.0f;
    }
    // The frame's own pixels are freed before it borrows those of frame 1. From here on two frames
    // share one buffer, and only frame 1 may free it.
    FreeRecord(bitmap->frames[3]);
    bitmap->frames[3].duplicate_of = &bitmap->frames[1];
    bitmap->frames[3].pixels = bitmap->frames[1].pixels;
}

// Accepts a record that was never filled: with null frames both loops are skipped. Duplicates and
// frames placed in an atlas are left out of the first loop, since their pixels may not be theirs
// to free. The second loop clears the pointers so that BXI_DeleteSequenceRecords does not meet
// freed or shared memory.
void FreeSequence(BitmapRecord* bitmap) {
    for (int i = 0; bitmap->frames && i < bitmap->frame_count; ++i)
        if (!bitmap->frames[i].duplicate_of && !bitmap->frames[i].atlas) FreeRecord(bitmap->frames[i]);
    for (int i = 0; bitmap->frames && i < bitmap->frame_count; ++i) {
        std::free(bitmap->frames[i].name);
        bitmap->frames[i].name = nullptr;
        bitmap->frames[i].pixels = nullptr;
        bitmap->frames[i].atlas = nullptr;
        bitmap->frames[i].duplicate_of = nullptr;
    }
    BXI_DeleteSequenceRecords(bitmap);
    std::free(bitmap->name);
    bitmap->name = nullptr;
}

// Size, frame number and rate come from the frame itself, but the atlas area comes from a second
// record, because a duplicate is expected to use the area of the frame it repeats. For other
// frames both arguments are the same record.
std::string FrameLine(const BitmapRecord& f, const BitmapRecord& area) {
    char line[200];
    std::snprintf(line, sizeof(line), "frame %d %d %d %.3f %.6f %.6f %.6f %.6f", f.width, f.height, f.current_frame,
                  double(f.rate), double(area.hardware.left), double(area.hardware.top), double(area.hardware.right),
                  double(area.hardware.bottom));
    return line;
}

class SequenceFileTest : public ImageTest {
protected:
    void TearDown() override {
        FreeSequence(&written_);
        FreeSequence(&read_);
        ImageTest::TearDown();
    }
    std::string WritePath() const { return Root(SCHEME_USER) + "/walk.bms"; }
    BitmapRecord written_{};
    BitmapRecord read_{};
};

}  // namespace

TEST_F(SequenceFileTest, WrittenFileMatchesTheFormatAndReadsBack) {
    // The whole round trip runs once for each pixel order. Both sequences are freed at the top
    // because the second round would otherwise overwrite the pointers of the first; in the first
    // round they are still empty.
    for (int order = 0; order <= 1; ++order) {
        SCOPED_TRACE(order);
        BXI_SetImagePixelOrder(order);
        FreeSequence(&written_);
        FreeSequence(&read_);
        MakeSequence(&written_);
        ASSERT_TRUE(BXI_SaveBitmapSequence(&written_, WritePath().c_str()));
        ASSERT_NE(written_.atlas, nullptr);

        // The outside check runs only where native programs can be started; the engine's own read
        // below runs regardless.
        if (CanRunNative()) {
            std::string listing = Root(SCHEME_USER) + "/listing.txt", png = Root(SCHEME_USER) + "/atlas.png";
            ASSERT_EQ(RunNative("python3 '" BRAXO_IMAGE_TESTS "/bms_reader.py' '" + WritePath() + "' '" + png + "' > '" +
                                listing + "'"),
                      0);
            // The listing is read in order: the frame count, one line per frame, then the atlas
            // line, of which only the start is compared.
            std::istringstream lines(ReadNative(listing));
            std::string line;
            std::getline(lines, line);
            EXPECT_EQ(line, "frames 5");
            for (int i = 0; i < 5; ++i) {
                const BitmapRecord& f = written_.frames[i];
                std::getline(lines, line);
                EXPECT_EQ(line, FrameLine(f, f.duplicate_of ? *f.duplicate_of : f));
            }
            std::getline(lines, line);
            EXPECT_EQ(line.rfind("atlas PNG ", 0), 0u) << line;
            EXPECT_EQ(RunNative("pngcheck -q '" + png + "'"), 0);
        }

        ASSERT_TRUE(BXI_LoadBitmapSequenceFile(&read_, "user://walk.bms"));
        ASSERT_EQ(read_.frame_count, 5);
        ASSERT_NE(read_.atlas, nullptr);
        EXPECT_STREQ(read_.atlas->name, "atlas:user://walk.bms");
        EXPECT_EQ(read_.atlas->state, 3);
        EXPECT_EQ(read_.atlas->width, written_.atlas->width);
        // PNG is lossless, so the atlas has to come back byte for byte.
        EXPECT_EQ(std::memcmp(read_.atlas->pixels, written_.atlas->pixels,
                              size_t(read_.atlas->width) * size_t(read_.atlas->height) * 4),
                  0);
        for (int i = 0; i < 5; ++i) {
            const BitmapRecord& r = read_.frames[i];
            const BitmapRecord& w = written_.frames[i];
            const BitmapRecord& area = w.duplicate_of ? *w.duplicate_of : w;
            EXPECT_EQ(r.width, w.width);
            EXPECT_EQ(r.current_frame, w.current_frame);
            EXPECT_EQ(r.atlas, read_.atlas);
            EXPECT_FLOAT_EQ(r.hardware.left, area.hardware.left);
            EXPECT_FLOAT_EQ(r.hardware.bottom, area.hardware.bottom);
            // The frame's pixels sit at its area in the atlas.
            int x = int(r.hardware.left * float(read_.atlas->width) + 0.5f);
            // Adding 0.5 before the cut rounds to the nearest pixel; a product of 53.9999 gives 54
            // and not 53.
            int y = int(r.hardware.top * float(read_.atlas->height) + 0.5f);
            // Pixel (2, 2) carries the frame's own colour and (1, 1) the transparent spot set by
            // MakeSequence, so a shift by one pixel shows up as well as a wrong frame.
            EXPECT_EQ(PixelAt(*read_.atlas, x + 2, y + 2), PixelAt(area, 2, 2));
            EXPECT_EQ(PixelAt(*read_.atlas, x + 1, y + 1), PixelAt(area, 1, 1));
        }
    }
}

// A run-length atlas (read, never written by the engine) and every damaged prefix of both
// encodings: a file that cannot be read leaves no frames behind.
TEST_F(SequenceFileTest, RunLengthAtlasAndDamagedFiles) {
    MakeSequence(&written_);
    ASSERT_TRUE(BXI_SaveBitmapSequence(&written_, WritePath().c_str()));
    std::string png_file = ReadNative(WritePath());
    // 33 bytes come before the frame table and each of the five frames takes 32, so the encoding
    // tag starts at 193.
    const size_t table_end = 33 + 5 * 32;
    std::string rle_path = Root(SCHEME_USER) + "/rle.bms";
    FILE* out = std::fopen(rle_path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The header and the table are reused unchanged, which works because the same atlas follows
    // and the frame areas stay valid. Only the encoding tag and the pixel data differ.
    std::fwrite(png_file.data(), 1, table_end, out);
    std::fwrite("rle\0", 1, 4, out);  // the tag is matched in any case
    ASSERT_TRUE(BXI_WriteSequenceRLE(written_.atlas, out));
    // Closing flushes the buffered bytes, so it has to come before the file is read back.
    std::fclose(out);
    std::string rle_file = ReadNative(rle_path);
    if (CanRunNative())
        EXPECT_EQ(RunNative("python3 '" BRAXO_IMAGE_TESTS "/bms_reader.py' '" + rle_path + "' >/dev/null"), 0);

    ASSERT_TRUE(BXI_LoadBitmapSequenceFile(&read_, "user://rle.bms"));
    ASSERT_EQ(read_.atlas->width, written_.atlas->width);
    EXPECT_EQ(std::memcmp(read_.atlas->pixels, written_.atlas->pixels,
                          size_t(read_.atlas->width) * size_t(read_.atlas->height) * 4),
              0);

    for (const std::string* file : {&png_file, &rle_file}) {
        // Every length up to 209 is tried, covering the header, the table and the start of the
        // atlas data; after that every seventh is enough. The loop starts with an empty file and
        // stops short of the full size, which would load.
        for (size_t n = 0; n < file->size(); n += (n < table_end + 16 ? 1 : 7)) {
            std::vector<uint8_t> prefix(file->begin(), file->begin() + long(n));
            ASSERT_FALSE(BXI_ParseBitmapSequence(&read_, prefix.data(), prefix.size(), "cut.bms")) << n;
            // On the first pass read_ still holds the sequence loaded above, so the checks also
            // demand that a failed parse leaves none of the old frames.
            ASSERT_EQ(read_.frame_count, 0);
            ASSERT_EQ(read_.frames, nullptr);
            ASSERT_EQ(read_.atlas, nullptr);
        }
    }

    struct Damage {
        size_t offset;
        std::string bytes;
        const char* message;
    } damages[] = {
        {0, "BX_Bm_Seq_v2", "Bad header in bitmap sequence 'damaged.bms'"},
        {21, "ATLAZ", "unimplemented chunk: 'ATLAZ'"},
        {13, "\xff\xff\xff\x0f", "is damaged: its frame table ends early."},
        {table_end, "GIF", "encoding: 'GIF'"},
        {table_end + 4, "\xff\xff\xff\xff", "unimplemented chunk: 'ATLAS'"},  // PNG byte count past the end
    };
    for (const Damage& d : damages) {
        std::string broken = png_file;
        // Bytes are overwritten in place, so the length and the later offsets stay as they were.
        // "GIF" replaces three bytes and keeps the tag's closing zero.
        broken.replace(d.offset, d.bytes.size(), d.bytes);
        // Cleared for each damage, so the single popup counted below belongs to this one.
        recorder_.Clear();
        EXPECT_FALSE(BXI_ParseBitmapSequence(&read_, reinterpret_cast<const uint8_t*>(broken.data()), broken.size(),
                                             "damaged.bms"));
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, d.message), 1) << d.message;
        EXPECT_EQ(read_.frame_count, 0);
    }
}

TEST_F(SequenceFileTest, NothingToSaveOrNoRoomInTheAtlas) {
    BitmapRecord empty{};
    EXPECT_FALSE(BXI_SaveBitmapSequence(&empty, WritePath().c_str()));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "BXI_SaveBitmapSequence: trying to save invalid bitmap"), 1);
    MakeSequence(&written_);
    // Frame 0 can be swapped because no other frame borrows its pixels; replacing frame 1 would
    // leave frame 3 pointing at freed memory.
    FreeRecord(written_.frames[0]);
    written_.frames[0] = MakeRecord(3000, 10, 0, false, "huge");
    EXPECT_FALSE(BXI_SaveBitmapSequence(&written_, WritePath().c_str()));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "bitmaps didn't fit into atlas, not creating file"), 1);
    // The failed save must not leave even an empty file behind.
    EXPECT_FALSE(fs_test::NativeExists(WritePath()));
}
