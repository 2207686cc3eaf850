// The bitmap table: names, limits, reference counts, hibernation, cache modes, creation and
// validation, frames, and the renderer calls, against the recording renderer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/bitmap_test_env.h"
#include "filesystem/schemes.h"
#include "graphics/core/graphics_state.h"

using bitmap_test::BitmapTest;

namespace {

// Drives the bitmap table through its public calls and checks records, messages and renderer calls
// after each step. A record is found or made by name, loaded according to its cache mode, counted,
// and on release either emptied for a later reload or freed for another name. File-backed bitmaps
// start from images the test writes; created ones start from a parameter block and have no file to
// return to. Calls on the test's thread reach the renderer directly, while a worker's wait until
// the queues are processed.
class BitmapManagerTest : public BitmapTest {};

// Fields not set here are zero through the braces. The defaults describe a plain 2D colour bitmap
// with one mip level, so a test names just what it changes.
BitmapCreateParameters Parameters(int width, int height, int format = BX_TEXTURE_FORMAT_RGBA8,
                                  int type = BX_TEXTURE_TYPE_2D, bool render_target = false) {
    BitmapCreateParameters p{};
    p.format = format;
    p.texture_type = type;
    p.mip_levels = 1;
    p.width = width;
    p.height = height;
    p.depth = 1;
    p.render_target = render_target ? 1 : 0;
    return p;
}

}  // namespace

TEST_F(BitmapManagerTest, PlaceholderAndSlashNames) {
    // A null name gives a shared placeholder record instead of a null pointer, and later requests
    // for it return the same pointer.
    BitmapRecord* none = BX_Graphics_GetBitmap(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none->name, "!NONE");
    EXPECT_EQ(BX_Graphics_LoadBitmap("", CACHE_GPU_MEMORY), none);
    EXPECT_EQ(BX_Graphics_GetBitmap(""), none);
    EXPECT_EQ(none->reference_count, 1);  // the creation; placeholders are never counted up
    EXPECT_EQ(none->pixels, nullptr);
    EXPECT_EQ(renderer_->CountCalls("LoadBitmap"), 0);

    PutImage("a.png", 4, 4);
    BitmapRecord* a = BX_Graphics_GetBitmap("//a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "a.png");
    // Leading slashes are taken off one at a time with a popup for each, first for '//a.png' and
    // then for '/a.png'. The record ends up under the clean name.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "name path starting with '/'. Not allowed."), 2);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Bitmap '//a.png' name path"), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Bitmap '/a.png' name path"), 1);
}

TEST_F(BitmapManagerTest, TableHoldsLoadedAndCreatedBitmapsUpTo3072) {
    // CACHE_NOTHING registers a name without reading a file, so the table can be filled with names
    // that have no image. One slot stays free for the created bitmap, which shows that both kinds
    // share the same table.
    for (int i = 0; i < BX_MAX_BITMAPS - 1; ++i)
        ASSERT_NE(BX_Graphics_GetBitmapWithCacheMode(("b" + std::to_string(i)).c_str(), CACHE_NOTHING), nullptr);
    BitmapCreateParameters p = Parameters(8, 8);
    ASSERT_NE(BX_Graphics_CreateBitmap("created", &p), nullptr);
    EXPECT_EQ(BX_Graphics_GetNumBitmaps(), BX_MAX_BITMAPS);
    EXPECT_EQ(BX_Graphics_GetBitmapWithCacheMode("one-more", CACHE_NOTHING), nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, " ! Braxo out of free bitmaps."), 1);
    EXPECT_EQ(BX_Graphics_CreateBitmap("created-too", &p), nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Failed to create bitmap 'created-too': Braxo is out of free bitmaps."), 1);
    // A freed record is reused, and the used count stays.
    BitmapRecord* created = BX_Graphics_GetBitmap("created");
    // Freeing the record opens the last slot, and "again" moves into it: it is found at index
    // BX_MAX_BITMAPS - 1. The used count is therefore a high-water mark that does not fall when a
    // record is freed.
    BX_Graphics_RemoveBitmapHandle(created);
    EXPECT_NE(BX_Graphics_CreateBitmap("again", &p), nullptr);
    EXPECT_EQ(BX_Graphics_GetNumBitmaps(), BX_MAX_BITMAPS);
    int index = BX_MAX_BITMAPS - 1;
    EXPECT_STREQ(BX_Graphics_GetBitmapByIndex(&index)->name, "again");
    // Valid indices end at BX_MAX_BITMAPS - 1; the first one past the end gives null.
    index = BX_MAX_BITMAPS;
    EXPECT_EQ(BX_Graphics_GetBitmapByIndex(&index), nullptr);
}

TEST_F(BitmapManagerTest, LoadCountsEveryCallUpTo4096GetCountsOnce) {
    PutImage("hero.png", 8, 8);
    BitmapRecord* hero = nullptr;
    // The first 4096 calls raise the count to the cap, and the remaining 904 each report it and
    // leave it there. The texture is uploaded once for all of them.
    for (int i = 0; i < 5000; ++i) hero = BX_Graphics_LoadBitmap("hero.png", CACHE_GPU_MEMORY);
    EXPECT_EQ(hero->reference_count, 4096);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Bitmap 'hero.png' reference count suspiciously high: capping at 4096."),
              5000 - 4096);
    EXPECT_EQ(renderer_->CountCalls("LoadBitmap"), 1);

    PutImage("tile.png", 8, 8);
    for (int i = 0; i < 10; ++i) BX_Graphics_GetBitmap("tile.png");
    EXPECT_EQ(BX_Graphics_GetBitmap("tile.png")->reference_count, 1);
    // 70000 is 65536 + 4464, so 4464 is added and the count becomes 8560, well above the cap that
    // loading keeps to.
    uint32_t amount = 70000;  // its low 16 bits, without the cap
    BX_Graphics_IncreaseBitmapReferenceCount(hero, &amount);
    EXPECT_EQ(hero->reference_count, int16_t(uint16_t(4096 + (70000 & 0xFFFF))));
}

TEST_F(BitmapManagerTest, ReleaseHibernatesAndGetLoadsAgain) {
    PutImage("door.png", 8, 4);
    BitmapRecord* door = BX_Graphics_GetBitmap("door.png");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->state, BITMAP_STATE_READY);
    EXPECT_TRUE(door->hardware.loaded);
    EXPECT_EQ(door->pixels, nullptr);  // the default mode keeps only the texture
    EXPECT_EQ(renderer_->live_textures(), 1);

    // The first fetch counted 1, so this release brings it to 0. The popup about too many releases
    // already appears here, not just on a release below 0.
    BX_Graphics_ReleaseBitmap(door);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Releasing bitmap 'door.png' too many times"), 1);
    EXPECT_EQ(door->reference_count, 0);
    EXPECT_STREQ(door->name, "door.png");  // the record and its handle stay
    EXPECT_EQ(door->state, BITMAP_STATE_NOT_LOADED);
    EXPECT_EQ(renderer_->live_textures(), 0);

    // The emptied record is found by name and filled again, so pointers held from before the
    // release stay valid.
    EXPECT_EQ(BX_Graphics_GetBitmap("door.png"), door);
    EXPECT_TRUE(door->hardware.loaded);
    EXPECT_EQ(door->reference_count, 0);  // counted once for the record's whole life
    // The count is already 0. The release is reported and the count stays at 0 instead of going
    // negative.
    BX_Graphics_ReleaseBitmap(door);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Bitmap 'door.png' reference count less than zero."), 1);
    EXPECT_EQ(door->reference_count, 0);

    // A record that is not file-backed is freed at 0, and its slot is taken again.
    BitmapCreateParameters p = Parameters(4, 4);
    BitmapRecord* canvas = BX_Graphics_CreateBitmap("canvas", &p);
    // The index has to be read before the release, because the record is cleared by it. A null
    // name is the mark of a free record.
    const int slot = canvas->index;
    BX_Graphics_ReleaseBitmap(canvas);
    EXPECT_EQ(canvas->name, nullptr);
    EXPECT_EQ(BX_Graphics_CreateBitmap("canvas2", &p)->index, slot);
}

// Two loads are followed by a single release, and the record is freed nevertheless. With this
// feature set, one owner's release takes the bitmap away from all others.
TEST_F(BitmapManagerTest, WithoutReferenceCountingEveryReleaseFrees) {
    SetFeatures("DISABLE_REFERENCE_COUNTING");
    PutImage("gem.png", 4, 4);
    BitmapRecord* gem = BX_Graphics_LoadBitmap("gem.png", CACHE_GPU_MEMORY);
    BX_Graphics_LoadBitmap("gem.png", CACHE_GPU_MEMORY);
    const int slot = gem->index;
    BX_Graphics_ReleaseBitmap(gem);
    EXPECT_EQ(gem->name, nullptr);
    EXPECT_EQ(renderer_->live_textures(), 0);
    EXPECT_EQ(BX_Graphics_LoadBitmap("gem.png", CACHE_GPU_MEMORY)->index, slot);
}

TEST_F(BitmapManagerTest, CacheModes) {
    PutImage("sky.png", 6, 3);
    // This makes a record with nothing behind it: no count, no pixels, no texture. The later plain
    // fetch finds the same record, counts it for the first time and loads it.
    BitmapRecord* sky = BX_Graphics_GetBitmapWithCacheMode("sky.png", CACHE_NOTHING);
    EXPECT_EQ(sky->reference_count, 0);
    EXPECT_EQ(sky->pixels, nullptr);
    EXPECT_FALSE(sky->hardware.loaded);
    EXPECT_EQ(BX_Graphics_GetBitmapWithCacheMode("sky.png", CACHE_FIND_ONLY), sky);
    // CACHE_FIND_ONLY is a pure lookup. An unknown name gives null and no new record.
    EXPECT_EQ(BX_Graphics_GetBitmapWithCacheMode("nothing.png", CACHE_FIND_ONLY), nullptr);

    EXPECT_EQ(BX_Graphics_GetBitmap("sky.png"), sky);
    EXPECT_EQ(sky->reference_count, 1);
    EXPECT_TRUE(sky->hardware.loaded);
    EXPECT_EQ(sky->pixels, nullptr);

    // The pixels were dropped after the upload, so asking for them now means reading the file
    // again.
    BX_Graphics_SetBitmapCacheMode(sky, CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY);
    ASSERT_NE(sky->pixels, nullptr);
    EXPECT_EQ(sky->width, 6);
    // Leaving out the GPU flag frees the texture right away on this thread, and the pixels stay.
    BX_Graphics_SetBitmapCacheMode(sky, CACHE_SYSTEM_MEMORY);
    EXPECT_FALSE(sky->hardware.loaded);
    EXPECT_NE(sky->pixels, nullptr);
    EXPECT_EQ(renderer_->live_textures(), 0);

    BitmapCreateParameters p = Parameters(4, 4);
    BitmapRecord* canvas = BX_Graphics_CreateBitmap("canvas", &p);
    // Without pixels and without a file there is nothing to rebuild this bitmap from, so the mode
    // change is refused. The pointer is cleared after the free so that later cleanup does not free
    // it twice.
    std::free(canvas->pixels);
    canvas->pixels = nullptr;
    BX_Graphics_SetBitmapCacheMode(canvas, CACHE_NOTHING);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Bitmap 'canvas' not reloadable, can't change cache mode."), 1);
}

TEST_F(BitmapManagerTest, CreateClampsValidatesAndFallsBack) {
    // The limit is read when a bitmap is created, so it is lowered first. Width 4000 is cut to
    // 1024 and height 10 already fits; the message quotes the sizes as requested.
    renderer_->maximum_texture_size = 1024;
    BitmapCreateParameters p = Parameters(4000, 10);
    BitmapRecord* wide = BX_Graphics_CreateBitmap("wide", &p);
    EXPECT_EQ(wide->width, 1024);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "BX_Graphics_CreateBitmap: bitmap 'wide' has too large dimension(s) (4000, 10), each "
                              "dimension is clamped to 1024."),
              1);
    EXPECT_NE(wide->pixels, nullptr);
    EXPECT_EQ(wide->state, BITMAP_STATE_READY);
    EXPECT_EQ(wide->cache_mode, CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY);

    // A cube map is one image with six square faces stacked downwards, so the height must be six
    // times the width. 64 x 384 fits, 64 x 320 does not, and 48 x 288 has the right shape but 48
    // is not a power of two.
    struct Cube {
        int width, height;
        const char* message;
    } cubes[] = {{64, 384, nullptr},
                 {64, 320, "The width and height of cube map 'sky_CUBE.png' do not match."},
                 {48, 288, "Cube map 'sky_CUBE.png' must have power of two dimensions."}};
    for (const Cube& c : cubes) {
        recorder_.Clear();
        BitmapRecord r{};
        // The record lives on the stack and its name points at a literal, so it must not be passed
        // to a call that releases or renames it.
        r.name = const_cast<char*>("sky_CUBE.png");
        r.texture_type = BXI_GetTextureTypeFromName(r.name);
        r.depth = 1;
        r.pixel_width = c.width;
        r.pixel_height = c.height;
        EXPECT_EQ(BXI_ValidateBitmap(&r), c.message == nullptr) << c.height;
        if (c.message) EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.message), 1);
    }
    BitmapCreateParameters depth_3d = Parameters(16, 16, BX_TEXTURE_FORMAT_D16_FLOAT, BX_TEXTURE_TYPE_3D);
    // Creation refuses a depth format in a 3D texture but still returns a record. Its state tells
    // the failure, not the pointer.
    BitmapRecord* refused = BX_Graphics_CreateBitmap("depth3d", &depth_3d);
    EXPECT_EQ(refused->state, BITMAP_STATE_NOT_LOADED);
    EXPECT_EQ(refused->pixels, nullptr);

    // The renderer lacks 32-bit depth: the target ends with 24 bits.
    BitmapCreateParameters depth = Parameters(32, 32, BX_TEXTURE_FORMAT_D32_FLOAT, BX_TEXTURE_TYPE_2D, true);
    BitmapRecord* target = BX_Graphics_CreateBitmap("depth", &depth);
    EXPECT_EQ(target->format, BX_TEXTURE_FORMAT_D24_FLOAT);
    EXPECT_TRUE(target->hardware.loaded);
    EXPECT_EQ(target->pixels, nullptr);
}

// The marker counts when it stands directly before the last dot. "a_3D.b_CUBE.png" is therefore a
// cube map and "a_CUBE.b_2D.png" is not. A name without an extension and a marker in lower case
// both fall back to 2D.
TEST_F(BitmapManagerTest, TextureTypeFromName) {
    struct Case {
        const char* name;
        int type;
    } cases[] = {{"sky_CUBE.png", BX_TEXTURE_TYPE_CUBE}, {"vol_3D.tga", BX_TEXTURE_TYPE_3D},
                 {"plain.png", BX_TEXTURE_TYPE_2D},      {"sky_CUBE", BX_TEXTURE_TYPE_2D},
                 {"a_3D.b_CUBE.png", BX_TEXTURE_TYPE_CUBE}, {"a_CUBE.b_2D.png", BX_TEXTURE_TYPE_2D},
                 {"sky_cube.png", BX_TEXTURE_TYPE_2D}};
    for (const Case& c : cases) EXPECT_EQ(BXI_GetTextureTypeFromName(c.name), c.type) << c.name;
}

TEST_F(BitmapManagerTest, SetBitmapFrameWrapsAndClamps) {
    // Both the sequence and its frames are local to the test and belong to no table, so no cleanup
    // call may see them.
    BitmapRecord sequence{};
    sequence.frame_count = 5;
    BitmapRecord frames[5] = {};
    for (int i = 0; i < 5; ++i) {
        frames[i].width = 10 + i;
        frames[i].hardware.left = float(i);
    }
    sequence.frames = frames;
    // Negative requests clamp to 0, while those past the end wrap around: 7 of 5 frames gives 2,
    // and 5 gives 0. Selecting a frame also copies its size and texture area into the sequence
    // record.
    struct Case {
        int asked, selected;
    } cases[] = {{-3, 0}, {7, 2}, {4, 4}, {5, 0}};
    for (const Case& c : cases) {
        BX_Graphics_SetBitmapFrame(&sequence, c.asked);
        EXPECT_EQ(sequence.current_frame, c.selected);
        EXPECT_EQ(sequence.width, 10 + c.selected);
        EXPECT_FLOAT_EQ(sequence.hardware.left, float(c.selected));
    }
}

TEST_F(BitmapManagerTest, WorkerCreatesRenderTargetThroughTheQueue) {
    BitmapCreateParameters p = Parameters(64, 32, BX_TEXTURE_FORMAT_RGBA8, BX_TEXTURE_TYPE_2D, true);
    BitmapRecord* target = nullptr;
    // A worker may not call the renderer, so creating the target leaves an entry in the upload
    // queue, and the texture appears when this thread processes it.
    std::thread worker([&] { target = BX_Graphics_CreateBitmap("target", &p); });
    worker.join();
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->hardware.loaded);
    EXPECT_EQ(BXI_GetBitmapUploadQueueCount(), 1);
    EXPECT_EQ(renderer_->CountCalls("CreateBitmap"), 0);
    BXI_ProcessBitmapResourceQueues();
    EXPECT_EQ(renderer_->CountCalls("CreateBitmap(target)"), 1);
    EXPECT_TRUE(target->hardware.loaded);
    EXPECT_EQ(BXI_GetBitmapUploadQueueCount(), 0);

    // Releasing a bound render target unbinds every target first.
    RenderTargetSet bound{};
    bound.color[0] = target;
    BXI_SetRenderTargets(&bound);
    // The target must really be bound before the release, otherwise the unbinding checked below
    // would prove nothing.
    ASSERT_EQ(BXI_GetGraphicsState().bound_targets.color[0], target);
    BX_Graphics_ReleaseBitmap(target);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "releasing current render target bitmap 'target' is not allowed"), 1);
    EXPECT_EQ(BXI_GetGraphicsState().bound_targets.color[0], nullptr);
    EXPECT_EQ(target->name, nullptr);
    EXPECT_EQ(renderer_->live_textures(), 0);
}

TEST_F(BitmapManagerTest, ResizeSaveAndRefresh) {
    BitmapCreateParameters p = Parameters(4, 4);
    BitmapRecord* canvas = BX_Graphics_CreateBitmap("canvas", &p);
    // 4 x 4 and 8 x 2 both take 64 bytes. All bytes are equal, so the last one, at index 63, must
    // still read 0x7F whichever way the pixels are resized.
    std::memset(canvas->pixels, 0x7F, 4 * 4 * 4);
    BX_Graphics_ResizeBitmap(canvas, 8, 2);
    EXPECT_EQ(canvas->pixel_width, 8);
    EXPECT_EQ(canvas->pixel_height, 2);
    EXPECT_EQ(canvas->pixels[8 * 2 * 4 - 1], 0x7F);
    // The resized pixels are not on the GPU until the refresh. The single upload counted after it
    // shows that neither creating nor resizing had sent any.
    EXPECT_FALSE(canvas->hardware.loaded);
    BX_Graphics_RefreshBitmap(canvas);
    EXPECT_TRUE(canvas->hardware.loaded);
    EXPECT_EQ(renderer_->CountCalls("LoadBitmap(canvas)"), 1);

    EXPECT_TRUE(BX_Graphics_SaveBitmap(canvas, "user://canvas.png", 90));
    EXPECT_TRUE(fs_test::NativeExists(Root(SCHEME_USER) + "/canvas.png"));
    BitmapCreateParameters t = Parameters(8, 8, BX_TEXTURE_FORMAT_RGBA8, BX_TEXTURE_TYPE_2D, true);
    BitmapRecord* target = BX_Graphics_CreateBitmap("rt", &t);
    // A render target keeps no pixels in system memory, so there is nothing to save until its
    // contents have been copied back.
    EXPECT_FALSE(BX_Graphics_SaveBitmap(target, "user://rt.png", 90));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "No pixel data present. Call  bx->graphics->CopyBitmapRenderTargetDataToPixels"), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Unable to save bitmap as pixels data is null."), 1);

    // Re-creating a render target at another size frees and creates its texture.
    BX_Graphics_ResizeBitmap(target, 16, 16);
    EXPECT_EQ(target->width, 16);
    // One creation comes from making the target and one from resizing it. Two live textures, the
    // canvas and the new target, show that the old one was freed.
    EXPECT_EQ(renderer_->CountCalls("CreateBitmap(rt)"), 2);
    EXPECT_EQ(renderer_->live_textures(), 2);
}
