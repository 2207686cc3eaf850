// Search paths: the list, its messages, image manifests, scheme-less lookups and the ring of
// resolved paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filesystem/file_api.h"
#include "filesystem/search_paths.h"
#include "support/fs_test_env.h"

namespace {

using fs_test::FileSystemTest;

// The manifest hook is a plain function without a context argument, so what it receives is
// collected in a global. It outlives each test and is cleared in SetUp.
std::vector<std::string> g_manifests;
void RecordManifest(const char* path) { g_manifests.emplace_back(path); }

// Copies the list in priority order, entry 0 being searched first.
std::vector<std::string> SearchPaths() {
    std::vector<std::string> paths;
    for (int i = 0; i < BX_FileSystem_GetNumSearchPaths(); ++i) paths.emplace_back(BX_FileSystem_GetSearchPath(i));
    return paths;
}

class SearchPathsTest : public FileSystemTest {
protected:
    SearchPathsTest() : FileSystemTest(true) {}
    void SetUp() override {
        FileSystemTest::SetUp();
        g_manifests.clear();
        // The hook goes in after the base set-up, so that set-up cannot replace it.
        BXI_FileSystemState().add_image_manifest = RecordManifest;
    }
};

TEST_F(SearchPathsTest, AddMovesAndKeepsOneEntry) {
    BX_FileSystem_AddSearchPath("res://hd", false);
    BX_FileSystem_AddSearchPath("docs://", false);
    BX_FileSystem_AddSearchPath("res://hd", false);
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"docs://", "res://hd/"}));
    BX_FileSystem_AddSearchPath("res://hd/", true);
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://hd/", "docs://"}));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, "Adding search path 'res://hd/'..."), 3);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, "Search path priority #1: 'res://hd/'."), 3);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, "Search path priority #2: 'docs://'."), 2);
    EXPECT_TRUE(BX_FileSystem_SearchPathExists("res://hd"));
    EXPECT_FALSE(BX_FileSystem_SearchPathExists("res://h"));
    EXPECT_FALSE(BX_FileSystem_SearchPathExists(nullptr));
    // With two entries the valid indices are 0 and 1, and either side of that range gives null.
    EXPECT_EQ(BX_FileSystem_GetSearchPath(-1), nullptr);
    EXPECT_EQ(BX_FileSystem_GetSearchPath(2), nullptr);
}

// A well-formed path with a scheme that may not be searched gets a different message from a
// malformed one. 'hd' is malformed here because a search path needs a scheme.
TEST_F(SearchPathsTest, RefusedPathsLeaveTheListAlone) {
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"save://x",
         "File System AddSearchPath: path prefix is invalid in path 'save://x', see AddSearchPath() for more info."},
        {"user://", "File System AddSearchPath: path prefix is invalid in path 'user://', see AddSearchPath() for more info."},
        {"hd", "File System AddSearchPath: path 'hd' is invalid, see IsPathValid() for more info."},
        {"res://../x", "File System AddSearchPath: path 'res://../x' is invalid, see IsPathValid() for more info."},
    };
    for (const Case& c : cases) {
        // Clearing per row ties the single popup to this path and not to an earlier one.
        recorder_.Clear();
        BX_FileSystem_AddSearchPath(c.path, true);
        EXPECT_EQ(BX_FileSystem_GetNumSearchPaths(), 0) << c.path;
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.message), 1) << c.path;
    }
    recorder_.Clear();
    BX_FileSystem_AddSearchPath("res://a", false);
    // Removing an unknown path is reported and changes nothing; the entry added just before has to
    // survive.
    BX_FileSystem_RemoveSearchPath("res://zz/");
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "File System RemoveSearchPath: path 'res://zz/' was not found in added search paths."),
              1);
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://a/"}));
    // Removal completes the trailing '/' as adding does. The message counts from 1, not from 0.
    BX_FileSystem_RemoveSearchPath("res://a");
    EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, "Removed search path #1: 'res://a/'."), 1);
    EXPECT_EQ(BX_FileSystem_GetNumSearchPaths(), 0);
}

// The number in the message is a warning threshold, not a capacity: all 129 paths are in the list,
// and the warning comes once.
TEST_F(SearchPathsTest, ManySearchPathsWarnButAreAdded) {
    for (int i = 0; i < 129; ++i) BX_FileSystem_AddSearchPath(("res://p" + std::to_string(i)).c_str(), false);
    EXPECT_EQ(BX_FileSystem_GetNumSearchPaths(), 129);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "File System AddSearchPath: 128 search paths exist."), 1);
}

TEST_F(SearchPathsTest, ImageManifests) {
    BX_FileSystem_AddSearchPath("ugc://a/b/", false);
    BX_FileSystem_AddSearchPath("docs://", false);
    BX_FileSystem_AddSearchPath("res://packages/hd", false);
    EXPECT_EQ(g_manifests, (std::vector<std::string>{"ugc://manifest-a-b.xml", "res://manifest-packages-hd.xml"}));
}

TEST_F(SearchPathsTest, SchemeLessLookupFollowsPriority) {
    Put(SCHEME_RES, "hd/gfx/a.png", "hd");
    Put(SCHEME_RES, "gfx/a.png", "base");
    Put(SCHEME_DOCS, "gfx/b.png", "docs");
    BX_FileSystem_AddSearchPath("res://", false);
    BX_FileSystem_AddSearchPath("docs://", false);
    EXPECT_EQ(ReadThroughApi("gfx/a.png"), "base");
    BX_FileSystem_AddSearchPath("res://hd", true);
    EXPECT_EQ(ReadThroughApi("gfx/a.png"), "hd");
    // Neither res entry holds b.png, so the search goes on to the last entry.
    EXPECT_EQ(ReadThroughApi("gfx/b.png"), "docs");
    BXScheme scheme = SCHEME_NONE;
    BXString native = BXI_FindInSearchPaths("gfx/b.png", &scheme);
    EXPECT_STREQ(native.text, (Root(SCHEME_DOCS) + "/gfx/b.png").c_str());
    EXPECT_EQ(scheme, SCHEME_DOCS);
    // A failed search gives a null text, not an empty one, so callers have to test for null.
    EXPECT_EQ(BXI_FindInSearchPaths("gfx/none.png", &scheme).text, nullptr);
    // A search path whose scheme has no storage is skipped.
    BXI_FileSystemState().systems[SCHEME_RES] = nullptr;
    EXPECT_EQ(ReadThroughApi("gfx/a.png"), "<missing>");
}

// Results are returned as pointers into a ring of 32 buffers. A caller who keeps one across many
// later calls has to copy it.
TEST_F(SearchPathsTest, ResolvedPathRing) {
    Put(SCHEME_RES, "fonts/a.ttf", "font");
    BX_FileSystem_AddSearchPath("res://fonts", false);
    const char* first = BXI_ResolveFilePath("a.ttf", true);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "res://fonts/a.ttf");
    // With the first call these 31 fill all 32 slots, and none of them may reuse the first
    // pointer. The comparison is on addresses, not text.
    for (int i = 0; i < 31; ++i) EXPECT_NE(BXI_ResolveFilePath("res://fonts/a.ttf", true), first);
    // Call 33 wraps round and hands out the first slot again.
    EXPECT_EQ(BXI_ResolveFilePath("res://fonts/a.ttf", true), first);

    struct Case {
        std::string name;
        bool must_exist;
        const char* expected;  // null: no result
    } cases[] = {
        {"missing.ttf", true, nullptr},
        {"res://fonts/missing.ttf", true, nullptr},
        {"res://fonts/new.ttf", false, "res://fonts/new.ttf"},
        {"new.ttf", false, "res://fonts/new.ttf"},
        // Names that do not fit a 260-character buffer are refused, not cut.
        {"res://" + std::string(254, 'n'), false, nullptr},
        {std::string(250, 'n'), false, nullptr},
    };
    for (const Case& c : cases) {
        const char* resolved = BXI_ResolveFilePath(c.name.c_str(), c.must_exist);
        if (c.expected) {
            EXPECT_STREQ(resolved, c.expected) << c.name;
        } else {
            EXPECT_EQ(resolved, nullptr) << c.name;
        }
    }
    // The creation test leaves nothing behind.
    EXPECT_FALSE(fs_test::NativeExists(Root(SCHEME_RES) + "/fonts/new.ttf"));
}

TEST_F(SearchPathsTest, ResolvingNeverDestroysAnExistingFile) {
    // A file that exists but does not open (here: too large for 32-bit sizes; elsewhere a
    // sharing conflict) must survive a probe that may create files.
    const std::string path = Root(SCHEME_USER) + "/big.dat";
    fs_test::WriteNativeFile(path, "x");
    // 3ull << 30 is 3221225472 bytes, above the signed 32-bit maximum of 2147483647, so the file
    // exists but cannot be opened through the API.
    std::filesystem::resize_file(path, 3ull << 30);
    EXPECT_EQ(BXI_ResolveFilePath("user://big.dat", false), nullptr);
    EXPECT_FALSE(BXI_CanCreateFile("user://big.dat"));
    // An unchanged size shows that the probe neither truncated nor recreated the file.
    EXPECT_EQ(std::filesystem::file_size(path), 3ull << 30);
    // A readable existing file resolves, and the creation test leaves it as it is.
    Put(SCHEME_USER, "keep.dat", "precious");
    EXPECT_STREQ(BXI_ResolveFilePath("user://keep.dat", false), "user://keep.dat");
    EXPECT_TRUE(BXI_CanCreateFile("user://keep.dat"));
    EXPECT_EQ(fs_test::ReadNativeFile(Root(SCHEME_USER) + "/keep.dat"), "precious");
}

TEST_F(SearchPathsTest, CreateDirectoryTreeRespectsTheWriteGuard) {
    // Missing parents are created along the way, and a trailing '/' is accepted.
    EXPECT_TRUE(BXI_CreateDirectoryTree("res://a/b/"));
    EXPECT_TRUE(fs_test::NativeExists(Root(SCHEME_RES) + "/a/b"));
    BXI_FileSystemState().resources_writable = false;
    EXPECT_FALSE(BXI_CreateDirectoryTree("res://c"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "File System CreateDirectory: attempted to modify path 'res://c', which is not writable."),
              1);
    EXPECT_FALSE(fs_test::NativeExists(Root(SCHEME_RES) + "/c"));
    EXPECT_TRUE(BXI_CreateDirectoryTree("user://c/d"));
}

}  // namespace
