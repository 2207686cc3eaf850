// Loading by name: the format probing order, manifests, http:// bitmaps through the cache
// against the scripted servers, numbered frames and sequence files, and the upload queue.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/bitmap_test_env.h"
#include "filesystem/file_api.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "filesystem/virtual_paths.h"
#include "image/bitmap_packer.h"
#include "image/image_loader.h"
#include "support/http_test_env.h"

using bitmap_test::BitmapTest;

namespace {

// Loads bitmaps by name from files that the tests write themselves, then checks the returned
// record, the recorded messages and the texture count of the recording renderer. Names resolve
// through extension probing, manifests, search paths, http addresses with a cache file, or
// numbered frames. Calls on the test's own thread upload before they return. Calls from a worker
// leave entries in a queue, which the test drains by hand in place of the frame loop. The two http
// tests skip themselves when no scripted server runs.
class BitmapLoadingTest : public BitmapTest {
protected:
    // Callers pass just the node elements; the wrapper supplies the root and the IMAGES array
    // around them. The text is pasted in unescaped, so the nodes must already be valid XML.
    void PutManifest(const std::string& relative, const std::string& nodes) {
        Put(SCHEME_RES, relative, "<?xml version=\"1.0\"?>\n<root>\n<array id=\"IMAGES\">\n" + nodes + "</array>\n</root>\n");
    }
};

class DeveloperLoadingTest : public BitmapTest {
protected:
    // The flag goes to the base fixture's constructor, so it is set before the test body runs. The
    // popups about a manifest disagreeing with its source are checked under this fixture.
    DeveloperLoadingTest() : BitmapTest(true) {}
};

}  // namespace

TEST_F(BitmapLoadingTest, NameWithoutExtensionProbesPngFirst) {
    PutImage("pic.png", 4, 4);
    PutImage("pic.jpg", 8, 8);  // PNG bytes under .jpg: never read, since .png comes first
    // The folder name holds a dot, so a search for the last dot in the whole path would take
    // "v2/pic" for an extension and skip the probing.
    PutImage("folder.v2/pic.png", 2, 2);
    BitmapRecord* pic = BX_Graphics_GetBitmap("pic");
    EXPECT_STREQ(pic->source_path, "pic.png");
    EXPECT_EQ(pic->width, 4);
    EXPECT_TRUE(pic->hardware.loaded);
    BitmapRecord* nested = BX_Graphics_GetBitmap("folder.v2/pic");
    EXPECT_STREQ(nested->source_path, "folder.v2/pic.png");
    EXPECT_EQ(nested->width, 2);

    // A name that matches no file still yields a record, so callers have to look at pixels or
    // hardware.loaded rather than at the pointer.
    BitmapRecord* missing = BX_Graphics_GetBitmap("missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "Unable to load bitmap 'missing' without extension. Tried all image formats but found no "
                              "source files."),
              1);
    EXPECT_EQ(missing->pixels, nullptr);
    EXPECT_FALSE(missing->hardware.loaded);

    // A broken file: a ready, empty record and a clear message.
    Put(SCHEME_RES, "broken.png", "\x89PNG\r\n\x1a\n truncated");
    // The eight signature bytes are correct and the data after them is not, so the file is
    // recognisable as a PNG yet cannot be decoded. READY therefore means that loading has
    // finished, not that there is an image.
    BitmapRecord* broken = BX_Graphics_GetBitmap("broken.png");
    EXPECT_EQ(broken->state, BITMAP_STATE_READY);
    EXPECT_EQ(broken->pixels, nullptr);
    EXPECT_FALSE(broken->hardware.loaded);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Unable to load bitmap 'broken.png'."), 1);
    // The two textures belong to pic and folder.v2/pic; the missing and the broken bitmap never
    // reach the renderer.
    EXPECT_EQ(renderer_->live_textures(), 2);
}

TEST_F(BitmapLoadingTest, ManifestsGiveSizeAndPackMode) {
    PutImage("a.png", 16, 8);
    PutImage("b.png", 16, 8);
    PutImage("c.png", 16, 8);
    PutImage("d.png", 16, 8);
    // Node ids are written both with and without an extension and match the name as it is
    // requested below. The trailing blank in the pack mode of "d" is deliberate: trimming it would
    // make that node behave like "c.png".
    PutManifest("old.xml", "<node id=\"a\" w=\"100\" h=\"50\"/>\n<node id=\"c.png\" pack_mode=\"PAD_EXPAND\"/>\n"
                           "<node id=\"d\" pack_mode=\"PAD_EXPAND \" w=\"8\" h=\"4\"/>\n");
    PutManifest("new.xml", "<node id=\"a\" w=\"200\" h=\"100\"/>\n<node id=\"b\" pack_mode=\"NO_PADDING\"/>\n");
    BXI_AddImageManifest("res://old.xml");
    BXI_AddImageManifest("res://new.xml");
    BXI_AddImageManifest("res://new.xml");  // registered once
    // This file does not exist, so no "Added manifest" line may appear for it.
    BXI_AddImageManifest("res://none.xml");
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Added manifest 'res://new.xml'."), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Added manifest 'res://none.xml'."), 0);

    struct Case {
        const char* name;
        int width, height, pack_mode;
    } cases[] = {
        {"a", 200, 100, PAD_TRANSPARENT},   // the newest manifest wins
        {"b", 32, 32, NO_PADDING},          // no w and h: 32 x 32
        {"c.png", 32, 32, PAD_TRANSPARENT}, // "PAD_EXPAND" without its blank changes nothing
        {"d", 8, 4, PAD_EXPAND},
    };
    // All four images are 16 x 8. The manifest changes width and height, the logical size, while
    // pixel_width keeps telling the real size of the source.
    for (const Case& c : cases) {
        BitmapRecord* b = BX_Graphics_LoadBitmap(c.name, CACHE_SYSTEM_MEMORY);
        EXPECT_EQ(b->width, c.width) << c.name;
        EXPECT_EQ(b->height, c.height) << c.name;
        EXPECT_EQ(b->pixel_width, 16) << c.name;
        EXPECT_EQ(b->pack_mode, c.pack_mode) << c.name;
    }
    // Saving a manifest-scaled bitmap writes its pixels, not its logical size.
    BitmapRecord* a = BX_Graphics_GetBitmap("a");
    ASSERT_TRUE(BX_Graphics_SaveBitmap(a, "user://a.tga", 0));
    // An uncompressed TGA has an 18-byte header, and 16 x 8 pixels of 4 bytes add 512, which makes
    // 530 bytes. Writing the logical 200 x 100 would give 80018.
    EXPECT_EQ(fs_test::ReadNativeFile(Root(SCHEME_USER) + "/a.tga").size(), 18u + 16 * 8 * 4);
}

// Two kinds of mismatch are told apart. 8x4 against 16x8 keeps the ratio of 2 to 1, so the message
// is about dimensions; 8x8 against 16x8 changes the ratio, so it is about aspect ratios.
TEST_F(DeveloperLoadingTest, ManifestDisagreeingWithItsSourceIsReported) {
    PutImage("data/pic.png", 16, 8);
    PutImage("art/pic2.png", 16, 8);
    BX_FileSystem_AddSearchPath("res://data/", false);
    BX_FileSystem_AddSearchPath("res://art/", false);
    Put(SCHEME_RES, "m.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"IMAGES\"><node id=\"pic.png\" w=\"8\" h=\"4\"/>"
        "<node id=\"pic2\" w=\"8\" h=\"8\"/></array></root>\n");
    BXI_AddImageManifest("res://m.xml");
    BX_Graphics_LoadBitmap("pic.png", CACHE_SYSTEM_MEMORY);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "Manifest data and source have different dimensions for bitmap 'pic.png' (8x4 vs 16x8) "
                              "(source: 'res://data/pic.png')"),
              1);
    BX_Graphics_LoadBitmap("pic2", CACHE_SYSTEM_MEMORY);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "Manifest data and source have different aspect ratios for bitmap 'pic2' (8x8 vs 16x8)"),
              1);
}

TEST_F(BitmapLoadingTest, HttpBitmapsGoThroughTheCache) {
    if (http_test::Port() == 0) GTEST_SKIP() << http_test::kMissingServer;
    http_test::HostHooks hooks;
    PutImage("served.png", 5, 3);
    const std::string png = fs_test::ReadNativeFile(Root(SCHEME_RES) + "/served.png");
    // The same bytes are served under a name with an extension and one without, so a difference in
    // the result comes from the naming and not from the image.
    fs_test::WriteNativeFile(http_test::ServedFolder() + "/pic.png", png);
    fs_test::WriteNativeFile(http_test::ServedFolder() + "/pic", png);

    // An address without an image extension takes its type from the answer.
    const std::string typed = http_test::Url("/typed/png/pic");
    BitmapRecord* remote = BX_Graphics_GetBitmap(typed.c_str());
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->width, 5);
    EXPECT_TRUE(remote->hardware.loaded);
    BXString cache;
    // The address has no extension, so the computed cache path has none either. The loader adds
    // the one that belongs to the answered type, and the test has to append ".png" to get the
    // stored name.
    BXI_GetHTTPCachePath(cache, typed.c_str(), false);
    const std::string stored = std::string(cache.text) + ".png";
    EXPECT_STREQ(remote->source_path, stored.c_str());
    EXPECT_EQ(stored.find_first_of("/:?", std::string("cache://").size()), std::string::npos);
    EXPECT_TRUE(BX_FileSystem_FileExists(stored.c_str()));

    // A second bitmap of the same address reads the cache; a refresh downloads again.
    const std::string files = http_test::Url("/files/pic.png");
    BitmapRecord* first = BX_Graphics_LoadBitmap(files.c_str(), CACHE_GPU_MEMORY);
    ASSERT_TRUE(first->hardware.loaded);
    // Dropping everything and asking for the texture again forces a reload. The server's count is
    // still 1 afterwards, so the reload came from the cache file.
    BX_Graphics_SetBitmapCacheMode(first, CACHE_NOTHING);
    BX_Graphics_SetBitmapCacheMode(first, CACHE_GPU_MEMORY);
    EXPECT_TRUE(first->hardware.loaded);
    // Asks the server how often it has served a path. The question goes to an address under
    // /count, so it does not raise the number it reads. A body that is not a number turns into 0
    // and fails the comparison.
    auto served = [](const std::string& path) {
        http_test::Response r;
        BXI_HttpRequest(2, http_test::Url("/count" + path).c_str(), "", "", 0, &r.header, &r.body, nullptr);
        return std::atoi(r.BodyText().c_str());
    };
    EXPECT_EQ(served("/files/pic.png"), 1);
    // A refresh must not be satisfied by the cache file, so the count goes from 1 to 2.
    BX_Graphics_RefreshBitmap(first);
    EXPECT_TRUE(first->hardware.loaded);
    EXPECT_EQ(served("/files/pic.png"), 2);

    // An incomplete answer is not stored.
    const std::string short_body = http_test::Url("/short-body");
    BitmapRecord* cut = BX_Graphics_GetBitmap(short_body.c_str());
    EXPECT_EQ(cut->pixels, nullptr);
    EXPECT_FALSE(cut->hardware.loaded);
    // The client refuses the short body itself (a negative answer), which the message shows.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Download not complete ("), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "done, ret -"), 1);
    BXI_GetHTTPCachePath(cache, short_body.c_str(), false);
    // The address has no extension, so a wrongly kept file could carry the bare cache name or one
    // with an added type; both forms are tried.
    for (const char* extension : {"", ".png", ".jpg"})
        EXPECT_FALSE(BX_FileSystem_FileExists((std::string(cache.text) + extension).c_str()));

    // In a file name the asterisk stands for the frame number, as in anim_*.png below. In an http
    // address it is refused with a popup.
    BX_Graphics_GetBitmap(http_test::Url("/files/a*.png").c_str());
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Asterisk character ('*') isn't allowed"), 1);
}

// A download whose cache file cannot be written whole (the disk fills up part way) leaves no
// cache file behind, so the next request downloads it again instead of trusting a cut file.
TEST_F(BitmapLoadingTest, HttpCacheFileIsWrittenWholeOrNotAtAll) {
    if (http_test::Port() == 0) GTEST_SKIP() << http_test::kMissingServer;
    if (!fs_test::CutWrites::Available()) GTEST_SKIP() << "this build cannot make a write fail part way";
    http_test::HostHooks hooks;
    PutImage("served.png", 7, 5, 0xFF30A050u);
    const std::string png = fs_test::ReadNativeFile(Root(SCHEME_RES) + "/served.png");
    // The write is cut at 64 bytes. A smaller image would fit whole, and the test would pass
    // through without a failed write.
    ASSERT_GT(png.size(), 64u);
    fs_test::WriteNativeFile(http_test::ServedFolder() + "/cut-cache.png", png);
    const std::string url = http_test::Url("/files/cut-cache.png");
    BXString cache;
    // This address ends in .png, so the cache path is already complete and nothing is appended,
    // unlike the typed address in the test above.
    BXI_GetHTTPCachePath(cache, url.c_str(), false);
    auto served = [] {
        http_test::Response r;
        const std::string count = http_test::Url("/count/files/cut-cache.png");
        BXI_HttpRequest(2, count.c_str(), "", "", 0, &r.header, &r.body, nullptr);
        return std::atoi(r.BodyText().c_str());
    };

    BitmapRecord* remote = nullptr;
    {
        // The limit lasts as long as this object, so the block has to close before the second
        // request, which needs to write the whole file.
        fs_test::CutWrites full_disk(64);
        remote = BX_Graphics_GetBitmap(url.c_str());
    }
    ASSERT_NE(remote, nullptr);
    // The download itself succeeded once; what failed was storing it. The bitmap stays empty all
    // the same, since the image is not taken from the downloaded bytes in memory.
    EXPECT_EQ(served(), 1);
    EXPECT_FALSE(remote->hardware.loaded);
    EXPECT_FALSE(BX_FileSystem_FileExists(cache.text));
    // The whole cache folder must be empty, which also rules out a leftover under a temporary
    // name.
    EXPECT_EQ(fs_test::NativeFolderNames(Root(SCHEME_CACHE)), std::vector<std::string>{});
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Unable to write '" + std::string(cache.text) + "' (" +
                                                          std::to_string(png.size()) + " bytes) to the cache"),
              1);

    // The next request downloads again and keeps the whole file.
    BX_Graphics_RemoveBitmapHandle(remote);
    // The old record was removed just before, because a lookup that found it would not prove that
    // a new request downloads again.
    remote = BX_Graphics_GetBitmap(url.c_str());
    EXPECT_EQ(served(), 2);
    EXPECT_TRUE(remote->hardware.loaded);
    EXPECT_EQ(remote->width, 7);
    EXPECT_STREQ(remote->source_path, cache.text);
    BXString native;
    BX_ConvertStaticPathToNativeOSPath(native, cache.text);
    // Comparing all bytes catches a file that has the right size or header but damaged contents.
    EXPECT_EQ(fs_test::ReadNativeFile(native.text), png);
}

// Frames walk-0000 to walk-0009 (with repeats) become a sequence, written to res://data/ and
// read back from there; the python reader of the format agrees with the written file.
TEST_F(BitmapLoadingTest, NumberedFramesBuildAndWriteASequence) {
    // Frames 0, 2 and 6 are equal, and so are 1, 4 and 8; with 3, 5, 7 and 9 that makes six
    // different images for ten frames. The atlas checks below rely on these repeats.
    const uint32_t colours[10] = {0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u,
                                  0xFF123456u, 0xFF0000FFu, 0xFF654321u, 0xFF00FF00u, 0xFFABCDEFu};
    for (int i = 0; i < 10; ++i) PutImage("walk-000" + std::to_string(i) + ".png", 6, 4, colours[i]);
    // The folder has to exist before the load, because walk.bms is written into it.
    fs_test::MakeNativeFolders(Root(SCHEME_RES) + "/data");
    BX_FileSystem_AddSearchPath("res://data/", true);
    // No walk.bms exists yet, so this request falls back to the numbered files and builds the
    // sequence from them.
    BitmapRecord* walk = BX_Graphics_GetBitmap("walk.bms");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->frame_count, 10);
    ASSERT_NE(walk->atlas, nullptr);
    EXPECT_EQ(std::string(walk->atlas->name), "atlas:walk.bms");
    const std::string written = Root(SCHEME_RES) + "/data/walk.bms";
    ASSERT_TRUE(fs_test::NativeExists(written));
    // Equal frames share their area in the atlas; all frames share one texture.
    EXPECT_FLOAT_EQ(walk->frames[6].hardware.left, walk->frames[0].hardware.left);
    EXPECT_FLOAT_EQ(walk->frames[8].hardware.top, walk->frames[1].hardware.top);
    // Two areas in one row share their top and two in one column share their left, so neither
    // coordinate alone would show that the frames differ.
    EXPECT_NE(walk->frames[5].hardware.left + walk->frames[5].hardware.top,
              walk->frames[0].hardware.left + walk->frames[0].hardware.top);
    EXPECT_EQ(walk->frames[9].hardware.texture, walk->frames[0].hardware.texture);
    EXPECT_EQ(walk->frames[3].current_frame, 3);
    EXPECT_EQ(renderer_->live_textures(), 1);
#ifndef _WIN32
    {
        std::string listing = Root(SCHEME_USER) + "/walk.txt";
        // The listing goes to a file because std::system returns just the exit status, where 0
        // means that the reader accepted the format.
        ASSERT_EQ(std::system(("python3 '" BRAXO_IMAGE_TESTS "/bms_reader.py' '" + written + "' > '" + listing + "'").c_str()), 0);
        std::string text = fs_test::ReadNativeFile(listing);
        // Searching backwards from position 0 can match at the very start alone, so this is a test
        // for a prefix.
        EXPECT_EQ(text.rfind("frames 10\n", 0), 0u) << text;
        EXPECT_NE(text.find("atlas PNG "), std::string::npos);
    }
#endif

    // Walking on: the next request of the name reads walk.bms itself.
    BX_Graphics_ReleaseBitmap(walk);
    EXPECT_EQ(walk->frame_count, 0);
    EXPECT_EQ(renderer_->live_textures(), 0);
    // With the source frames gone, the next load can succeed only from walk.bms. The pointer stays
    // usable after the release because the record keeps its place and is filled again.
    for (int i = 0; i < 10; ++i) fs_test::RemoveTree(Root(SCHEME_RES) + "/walk-000" + std::to_string(i) + ".png");
    BX_Graphics_GetBitmap("walk.bms");
    EXPECT_EQ(walk->frame_count, 10);
    EXPECT_TRUE(walk->hardware.loaded);
}

// One missing number is bridged, so 0, 2, 4 gives three frames. The six missing numbers between 3
// and 10 end the scan, which leaves four. A run may also begin above 0, as 3, 4, 5 does.
TEST_F(BitmapLoadingTest, NumberedFrameScanAllowsGapsOnlyOnceFound) {
    struct Case {
        std::vector<int> files;
        int frames;
    } cases[] = {{{0, 2, 4}, 3}, {{0, 1, 2, 3, 10}, 4}, {{3, 4, 5}, 3}};
    int run = 0;
    for (const Case& c : cases) {
        // Every case gets its own prefix, so files and records of an earlier case cannot add
        // frames to a later one.
        const std::string prefix = "run" + std::to_string(run++) + "_";
        for (int n : c.files) {
            char name[32];
            std::snprintf(name, sizeof(name), "%s%.4d.png", prefix.c_str(), n);
            PutImage(name, 2, 2, 0xFF000000u | uint32_t(n));
        }
        BitmapRecord* b = BX_Graphics_LoadBitmap((prefix + "*.png").c_str(), CACHE_SYSTEM_MEMORY);
        ASSERT_EQ(b->frame_count, c.frames) << prefix;
        // The current_frame of a frame record keeps the number from the file name and not its
        // position: for 0, 2, 4 the frame at index 2 holds 4.
        EXPECT_EQ(b->frames[c.frames - 1].current_frame, c.files[size_t(c.frames - 1)]);
    }
    BX_Graphics_LoadBitmap("nothing_*.png", CACHE_SYSTEM_MEMORY);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Bitmap files 'nothing_*.png' not found."), 1);
}

// A 25-frame sequence queued from a worker is uploaded in one call; 25 bitmaps take three
// frames of ten each.
TEST_F(BitmapLoadingTest, WorkerUploadsDrainTenPerFrame) {
    for (int i = 0; i < 25; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "anim_%.4d.png", i);
        PutImage(name, 3, 3, 0xFF000000u | uint32_t(i * 1000));
        PutImage("single" + std::to_string(i) + ".png", 3, 3);
    }
    // The vector gets its full size before the thread starts, so the worker assigns elements and
    // never reallocates. Joining the worker makes its writes visible here.
    std::vector<BitmapRecord*> singles(25);
    BitmapRecord* anim = nullptr;
    std::thread worker([&] {
        anim = BX_Graphics_GetBitmap("anim_*.png");
        for (int i = 0; i < 25; ++i) singles[size_t(i)] = BX_Graphics_GetBitmap(("single" + std::to_string(i) + ".png").c_str());
    });
    worker.join();
    ASSERT_EQ(anim->frame_count, 25);
    // The sequence takes one entry however many frames it has, and the 25 single bitmaps take one
    // each.
    EXPECT_EQ(BXI_GetBitmapUploadQueueCount(), 26);
    EXPECT_EQ(renderer_->CountCalls("LoadBitmap"), 0);
    int frames = 0;
    // The limit of 10 rounds keeps a queue that never empties from hanging the test. The 26
    // entries go in rounds of 10, 10 and 6.
    while (BXI_GetBitmapUploadQueueCount() > 0 && frames < 10) {
        BXI_ProcessBitmapResourceQueues();
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(anim->hardware.loaded);
    for (BitmapRecord* b : singles) {
        EXPECT_TRUE(b->hardware.loaded);
        EXPECT_EQ(b->pixels, nullptr);  // the default mode keeps only the texture
    }
    EXPECT_EQ(renderer_->live_textures(), 50);  // the sequence's frames have no atlas: one texture each

    // Released from a worker: the textures wait in the GPU free queue for the frame.
    std::thread releaser([&] {
        for (BitmapRecord* b : singles) BX_Graphics_ReleaseBitmap(b);
    });
    releaser.join();
    EXPECT_EQ(BXI_GetBitmapGPUFreeQueueCount(), 25);
    // The 25 waiting textures need three rounds as well, 10, 10 and 5. The textures left
    // afterwards are those of the sequence.
    for (int i = 0; i < 3; ++i) BXI_ProcessBitmapResourceQueues();
    EXPECT_EQ(BXI_GetBitmapGPUFreeQueueCount(), 0);
    EXPECT_EQ(renderer_->live_textures(), 25);

    // The frame removes a queue entry only after its upload: a worker that releases the bitmap
    // in between still frees the texture.
    BitmapRecord* uploaded = singles[0];
    std::thread loader([&] { uploaded = BX_Graphics_LoadBitmap("single0.png", CACHE_GPU_MEMORY); });
    loader.join();
    BXI_ProcessBitmapResourceQueues();
    ASSERT_TRUE(uploaded->hardware.loaded);
    // Queueing a bitmap that is already loaded recreates the moment between the upload and the
    // removal of its entry, without depending on thread timing.
    BXI_QueueBitmapUpload(uploaded);
    std::thread late_releaser([&] { BX_Graphics_ReleaseBitmap(uploaded); });
    late_releaser.join();
    // The release takes the bitmap out of the upload queue and clears its loaded flag at once. The
    // texture itself goes in the next round, which brings the count from 26 back to 25.
    EXPECT_EQ(BXI_GetBitmapUploadQueueCount(), 0);
    EXPECT_FALSE(uploaded->hardware.loaded);
    BXI_ProcessBitmapResourceQueues();
    EXPECT_EQ(renderer_->live_textures(), 25);
}

// Without a bound renderer the load blocks for a while and then returns a record with no texture.
// The lower limit proves the wait, and the wide upper limit proves that it ends, even on a slow
// machine.
TEST_F(BitmapLoadingTest, UploadWithoutRendererWaitsThenDrops) {
    PutImage("late.png", 2, 2);
    bound_ = false;
    const auto start = std::chrono::steady_clock::now();
    BitmapRecord* late = BX_Graphics_GetBitmap("late.png");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_FALSE(late->hardware.loaded);
    EXPECT_EQ(renderer_->CountCalls("LoadBitmap"), 0);
}
