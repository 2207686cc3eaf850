// Refreshing a bitmap sequence drawn through the batch renderer: the atlas's shared texture is
// freed once, and nothing keeps claiming a freed texture.
#include <cstdio>
#include <set>
#include <string>

#include "drawn_bitmap_test_env.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"

using bitmap_test::DrawnBitmapTest;

namespace {

// Judges the renderer by its recorded call log alone: a free is the logged text of the call, so a
// handle is matched by printing it the same way. The log starts again at ClearLog, so each
// question below covers the calls made since then.
class SequenceRefreshTest : public DrawnBitmapTest {
protected:
    // Every texture handle the renderer was asked to free, with the number of times.
    std::multiset<std::string> Frees() const {
        std::multiset<std::string> frees;
        for (const std::string& call : started_->Calls())
            if (call.rfind("FreeBitmap(", 0) == 0) frees.insert(call);
        return frees;
    }
    // Must print exactly what the recording renderer logs, or the counts silently become 0. The
    // handle is only printed, so a freed one may be passed.
    static std::string FreeOf(const void* texture) {
        char text[64];
        std::snprintf(text, sizeof text, "FreeBitmap(%p)", texture);
        return text;
    }
    // A record that says loaded with a texture the renderer has freed.
    bool ClaimsFreedTexture(const BitmapRecord* record) const {
        // A stale handle alone is no claim: a record whose loaded flag is clear may still hold the
        // old pointer.
        return record->hardware.loaded && Frees().count(FreeOf(record->hardware.texture)) > 0;
    }
};

TEST_F(SequenceRefreshTest, RefreshFreesTheSharedTextureOnceAndLeavesNoClaimOnIt) {
    fs_test::MakeNativeFolders(Root(SCHEME_RES) + "/data");
    BX_FileSystem_AddSearchPath("res://data/", true);
    const struct {
        const char* name;
        int mode;
        bool drawn;  // pixels kept in system memory go to the GPU again
    } cases[] = {{"keep", CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY, true}, {"gpu", CACHE_GPU_MEMORY, false}};
    for (const auto& c : cases) {
        const std::string name = c.name;
        // The colours are 0xFF0000FF, 0xFF000100 and 0xFF000101: adding 1 carries out of the
        // lowest byte, which still leaves three different frames.
        for (int i = 0; i < 3; ++i) PutImage(name + "-000" + std::to_string(i) + ".png", 6, 4, 0xFF0000FFu + i);
        BitmapRecord* sequence = BX_Graphics_GetBitmapWithCacheMode((name + ".bms").c_str(), c.mode);
        ASSERT_NE(sequence, nullptr) << name;
        ASSERT_EQ(sequence->frame_count, 3) << name;
        ASSERT_NE(sequence->atlas, nullptr) << name;
        ASSERT_TRUE(sequence->hardware.loaded) << name;
        // Read before the refresh, since the atlas may hold another handle afterwards.
        const void* shared = sequence->atlas->hardware.texture;
        ASSERT_EQ(sequence->hardware.texture, shared) << name;
        started_->ClearLog();
        recorder_.Clear();

        BX_Graphics_RefreshBitmap(sequence);
        // Counted before the draw, so the free must come from the refresh itself and not from the
        // flush.
        EXPECT_EQ(Frees().count(FreeOf(shared)), 1u) << name;
        const float x = 0, y = 0;
        BX_Graphics_DrawBitmap(sequence, &x, &y);
        BXI_FlushBatchRenderer();

        const auto frees = Frees();
        // A multiset keeps repeats, so a handle freed twice counts 2 here.
        for (const std::string& freed : frees) EXPECT_EQ(frees.count(freed), 1u) << name << " " << freed;
        EXPECT_FALSE(ClaimsFreedTexture(sequence)) << name;
        EXPECT_FALSE(ClaimsFreedTexture(sequence->atlas)) << name;
        for (int i = 0; i < sequence->frame_count; ++i) EXPECT_FALSE(ClaimsFreedTexture(&sequence->frames[i])) << name << i;
        for (const auto& draw : started_->Draws())
            EXPECT_EQ(frees.count(FreeOf(draw.textures[0])), 0u) << name << ": a draw used a freed texture";
        // Without pixels in system memory the draw has nothing to load again: the record stays
        // unloaded, no draw reaches the renderer, and one popup reports it.
        EXPECT_EQ(sequence->hardware.loaded != 0, c.drawn) << name;
        EXPECT_EQ(started_->Draws().size(), c.drawn ? 1u : 0u) << name;
        if (c.drawn) {
            EXPECT_EQ(started_->Draws()[0].textures[0], sequence->atlas->hardware.texture) << name;
        } else {
            EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "missing pixels"), 1) << name;
        }
    }
}

}  // namespace
