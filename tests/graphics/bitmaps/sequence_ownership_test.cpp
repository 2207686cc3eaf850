// Sequences free what they own and nothing more: a sequence whose .bms file is not written or
// does not read back keeps frames that own their pixels, and a resize of a sequence leaves its
// frames alone. Each is drawn, hibernated, taken again and removed; AddressSanitizer sees any
// pixels freed twice or used after they were freed.
#include <cstdio>
#include <string>
#include <vector>

#include "drawn_bitmap_test_env.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"

using bitmap_test::DrawnBitmapTest;

namespace {

const uint32_t kColours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};

class SequenceOwnershipTest : public DrawnBitmapTest {
protected:
    // Frames <prefix>0000 .. <prefix>0003.png of 6 x 4 pixels, one colour each.
    void PutFrames(const std::string& prefix) {
        for (int i = 0; i < 4; ++i) PutImage(prefix + "000" + std::to_string(i) + ".png", 6, 4, kColours[i]);
    }
    // Every frame drawn in turn shows its own colour at its own size.
    void ExpectFramesDrawn(BitmapRecord* sequence, const std::string& label) {
        ASSERT_EQ(sequence->frame_count, 4) << label;
        for (int i = 0; i < 4; ++i) {
            BX_Graphics_SetBitmapFrame(sequence, i);
            const Drawn drawn = Draw(sequence);
            ASSERT_TRUE(drawn.drawn) << label << " frame " << i;
            EXPECT_TRUE(drawn.sampled) << label << " frame " << i;
            EXPECT_EQ(drawn.colour, kColours[i]) << label << " frame " << i;
            EXPECT_EQ(drawn.width, 6.0f) << label << " frame " << i;
            EXPECT_EQ(drawn.height, 4.0f) << label << " frame " << i;
        }
    }
};

}  // namespace

// Frames walk-0000 .. walk-0003 whose walk.bms cannot be written (no data folder, as in an
// installed game), is written where the search paths do not lead, or is cut short by a write
// that fails part way: the bitmap keeps its frames, which own their pixels, and no atlas; it
// draws and is removed, or hibernates, is taken and drawn again and then removed.
TEST_F(SequenceOwnershipTest, SequenceNotWrittenOrNotReadBackKeepsItsOwnFrames) {
    struct Case {
        const char* name;
        bool data_folder;
        bool searched;  // res://data/ is a search path
        long cut_at;    // > 0: writes fail after this many bytes
        ReportRecorder::Kind kind;
        const char* message;
    } cases[] = {
        {"unwritable", false, false, 0, ReportRecorder::kPopup,
         "Unable to save bitmap sequence 'unwritable.bms' to file '"},
        {"unread", true, false, 0, ReportRecorder::kPrint, "Bitmap sequence 'unread.bms' was written to '"},
        // Last, as it adds the search path.
        {"cut", true, true, 100, ReportRecorder::kPopup, "Unable to save bitmap sequence 'cut.bms' to file '"},
    };
    const int own_textures = started_->live_textures();  // the batch renderer's
    for (const Case& c : cases) {
        if (c.cut_at > 0 && !fs_test::CutWrites::Available()) {
            std::printf("skipped '%s': this build cannot make a write fail part way\n", c.name);
            continue;
        }
        PutFrames(std::string(c.name) + "-");
        if (c.data_folder) fs_test::MakeNativeFolders(Root(SCHEME_RES) + "/data");
        if (c.searched) BX_FileSystem_AddSearchPath("res://data/", true);
        const std::string file = std::string(c.name) + ".bms";
        // Removed at once, or released (it hibernates) and taken again first.
        for (const bool hibernated : {false, true}) {
            const std::string name = std::string(c.name) + (hibernated ? " hibernated" : " removed");
            recorder_.Clear();
            BitmapRecord* sequence = nullptr;
            if (c.cut_at > 0) {
                fs_test::CutWrites full_disk(c.cut_at);
                sequence = BX_Graphics_GetBitmap(file.c_str());
            } else {
                sequence = BX_Graphics_GetBitmap(file.c_str());
            }
            ASSERT_NE(sequence, nullptr) << name;
            EXPECT_EQ(recorder_.Count(c.kind, c.message), 1) << name;
            EXPECT_EQ(sequence->atlas, nullptr) << name;
            for (int i = 0; i < sequence->frame_count; ++i) EXPECT_EQ(sequence->frames[i].atlas, nullptr) << name << i;
            EXPECT_EQ(started_->live_textures(), own_textures + 4) << name;
            if (c.cut_at > 0) {
                // Neither a cut file nor a temporary one is left behind.
                for (const std::string& entry : fs_test::NativeFolderNames(Root(SCHEME_RES) + "/data"))
                    EXPECT_NE(entry.rfind(file, 0), 0u) << entry;
            }
            ExpectFramesDrawn(sequence, name);

            if (hibernated) {
                BX_Graphics_ReleaseBitmap(sequence);
                EXPECT_EQ(sequence->state, BITMAP_STATE_NOT_LOADED) << name;
                EXPECT_EQ(sequence->pixels, nullptr) << name;
                EXPECT_EQ(sequence->frames, nullptr) << name;
                EXPECT_EQ(sequence->atlas, nullptr) << name;
                EXPECT_FALSE(sequence->hardware.loaded) << name;
                EXPECT_EQ(started_->live_textures(), own_textures) << name;
                // Taken again it loads again (the file is written now when it can be).
                ASSERT_EQ(BX_Graphics_GetBitmap(file.c_str()), sequence) << name;
                ExpectFramesDrawn(sequence, name + " and taken again");
            }
            BX_Graphics_RemoveBitmapHandle(sequence);
            EXPECT_EQ(sequence->name, nullptr) << name;
            EXPECT_EQ(started_->live_textures(), own_textures) << name;
        }
    }
}

// A resize of a sequence is refused with a line naming it: the frames (their own pixels, or
// areas of the atlas read back from the .bms file) keep their size and colours.
TEST_F(SequenceOwnershipTest, ResizingASequenceLeavesItsFramesAlone) {
    fs_test::MakeNativeFolders(Root(SCHEME_RES) + "/data");
    BX_FileSystem_AddSearchPath("res://data/", true);
    PutFrames("run_");
    PutFrames("walk-");
    const int own_textures = started_->live_textures();  // the batch renderer's
    struct Case {
        const char* name;
        bool atlas;
    } cases[] = {{"run_*.png", false}, {"walk.bms", true}};
    for (const Case& c : cases) {
        BitmapRecord* sequence = BX_Graphics_LoadBitmap(c.name, CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY);
        ASSERT_NE(sequence, nullptr) << c.name;
        ASSERT_EQ(sequence->frame_count, 4) << c.name;
        EXPECT_EQ(sequence->atlas != nullptr, c.atlas) << c.name;
        recorder_.Clear();

        BX_Graphics_ResizeBitmap(sequence, 8, 8);
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "BX_Graphics_ResizeBitmap: bitmap '" + std::string(c.name) +
                                                              "' is a sequence of 4 frames, which cannot be resized"),
                  1)
            << c.name;
        BX_Graphics_SetBitmapFrame(sequence, 0);
        EXPECT_EQ(sequence->pixels, sequence->frames[0].pixels) << c.name;
        EXPECT_EQ(sequence->width, 6) << c.name;
        ExpectFramesDrawn(sequence, c.name);
        BX_Graphics_RemoveBitmapHandle(sequence);
    }
    EXPECT_EQ(started_->live_textures(), own_textures);
}
