// Virtual paths: schemes, validity, normalisation and the conversions to and from native paths.
#include <gtest/gtest.h>

#include <string>

#include "filesystem/file_api.h"
#include "filesystem/virtual_paths.h"
#include "support/fs_test_env.h"

namespace {

using fs_test::FileSystemTest;

TEST(VirtualPaths, SchemeOfPath) {
    struct Case {
        const char* path;
        bool developer_mode;
        BXScheme expected;
    } cases[] = {
        {"gfx/a.png", false, SCHEME_NONE},
        {"", false, SCHEME_NONE},
        {"res://gfx/a.png", false, SCHEME_RES},
        {"cache://x", false, SCHEME_CACHE},
        {"ugc://", false, SCHEME_UGC},
        {"x://y", false, SCHEME_UNKNOWN},
        {"a/b://c", false, SCHEME_UNKNOWN},
        {"RES://a", false, SCHEME_UNKNOWN},
        {"project://a", false, SCHEME_UNKNOWN},
        {"project://a", true, SCHEME_PROJECT},
    };
    for (const Case& c : cases) {
        // The recorder carries the row's developer mode into the lookup, so it has to be built
        // before the call and live until after it.
        ReportRecorder recorder(c.developer_mode);
        EXPECT_EQ(BXI_GetSchemeIndex(c.path), c.expected) << c.path;
    }
    EXPECT_STREQ(BXI_GetSchemeName(SCHEME_SAVE), "save");
    // Neither special value has a name, and both give an empty string instead of null, so a caller
    // can print the result unchecked.
    EXPECT_STREQ(BXI_GetSchemeName(SCHEME_NONE), "");
    EXPECT_STREQ(BXI_GetSchemeName(SCHEME_UNKNOWN), "");
    // The length includes the separator: 7 characters of 'project' plus 3 of '://' make 10, the
    // offset where the rest of the path begins.
    EXPECT_EQ(BXI_GetSchemeLength("project://a"), 10);
}

TEST(VirtualPaths, Validity) {
    const std::string long_rest(505, 'a');  // "res://" + 505 = 511 characters
    struct Case {
        std::string path;
        bool require_scheme;
        bool allow_empty;
        bool valid;
    } cases[] = {
        {"gfx/a.png", false, false, true},
        {"gfx/a.png", true, false, false},
        {"res://gfx/My File (2)@x-y_z.png", false, false, true},
        {"res://a//b", false, false, false},
        {"res://../x", false, false, false},
        {"res://a/../x", false, false, false},
        {"res://a..b", false, false, false},
        {"res:///x", false, false, false},
        {"/x", false, false, false},
        {"res://a\\b", false, false, false},
        {"res://a:b", false, false, false},
        {"res://C:/x", false, false, false},
        {"res://a*b", false, false, false},
        {"res://a?b", false, false, false},
        {"res://a\xe9", false, false, false},
        {"x://y", false, false, false},
        {"res://", false, false, false},
        {"res://", true, true, true},
        {"res://", false, true, true},
        {"", false, true, false},
        {"res://" + long_rest, false, false, true},
        {"res://" + long_rest + "a", false, false, false},
    };
    // The last two rows sit on the length limit: 6 + 505 = 511 characters pass, and one more 'a'
    // makes 512 and fails.
    for (const Case& c : cases) {
        EXPECT_EQ(BXI_IsPathValid(c.path.c_str(), c.require_scheme, c.allow_empty), c.valid)
            << c.path << " " << c.require_scheme << c.allow_empty;
    }
    // Null is refused even with allow_empty set, so a null path never counts as an empty one.
    EXPECT_FALSE(BXI_IsPathValid(nullptr, false, true));
    // The public check takes no flags and refuses a bare scheme, as the internal one does with
    // allow_empty off.
    EXPECT_FALSE(BX_FileSystem_IsPathValid("res://"));
    EXPECT_TRUE(BX_FileSystem_IsPathValid("res://a.txt"));
}

// Backslashes become '/', and each '..' takes away the segment before it: 'a/b/c/../../d' loses c,
// then b, and leaves 'a/d'. A '..' at the very start has nothing to take away, so '/../x' gives
// '/x'. When the first segment goes, its separator stays, so 'a/../b' gives '/b'.
TEST(VirtualPaths, Normalisation) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\b\\..\\c", "a/c"},   {"a/b/../c", "a/c"},       {"a/../b", "/b"},
        {"/../x", "/x"},          {"/..x", "x"},             {"a/b/c/../../d", "a/d"},
        {"C:\\Game\\x", "C:/Game/x"}, {"plain", "plain"},    {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        // The text is rewritten in place and may get shorter, but the std::string keeps its old
        // length. The comparison therefore reads c_str() up to the new terminator; comparing the
        // string object itself would include leftover characters.
        BXI_NormalizePath(&text[0]);
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
}

TEST(VirtualPaths, HttpCacheName) {
    ReportRecorder recorder;
    // This is a reference to the live global state, so each Set below changes what the next call
    // sees.
    BXString& cache_root = BXI_FileSystemState().roots[SCHEME_CACHE];
    cache_root.Set("/tmp/cache-root");
    BXString out;
    BXI_GetHTTPCachePath(out, "http://h:80/a?b=1", false);
    EXPECT_STREQ(out.text, "cache://http___h_80_a_b_1");
    BXI_GetHTTPCachePath(out, "http://host/a/b.png", true);
    EXPECT_STREQ(out.text, "/tmp/cache-root/http___host_a_b.png");
    // Without a cache root there is no native name; the result has to be empty, not a file name at
    // the top of the disk.
    cache_root.Set("");
    BXI_GetHTTPCachePath(out, "http://host/a/b.png", true);
    EXPECT_STREQ(out.text, "");
}

class Conversions : public FileSystemTest {};

TEST_F(Conversions, StaticToNative) {
    const std::string res = Root(SCHEME_RES);
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"res://gfx/a.png", res + "/gfx/a.png"},
        {"res://", res + "/"},
        {"save://slot1.dat", Root(SCHEME_SAVE) + "/slot1.dat"},
        // Nothing outside a root, and nothing without a scheme or a root.
        {"res://../x", ""},
        {"res://a/../../x", ""},
        {"res://C:/Windows", ""},
        {"res:///etc/passwd", ""},
        {"res://a\\..\\..\\x", ""},
        {"gfx/a.png", ""},
        {"x://y", ""},
        {"project://a", ""},
    };
    for (const Case& c : cases) {
        BXString out;
        BX_ConvertStaticPathToNativeOSPath(out, c.path);
        EXPECT_STREQ(out.text, c.expected.c_str()) << c.path;
    }
    // The scheme is still a known one here, only its root is gone. Joining blindly would give
    // '/a.txt', an absolute path outside every root.
    BXI_FileSystemState().roots[SCHEME_UGC].Set("");
    BXString out;
    BX_ConvertStaticPathToNativeOSPath(out, "ugc://a.txt");
    EXPECT_STREQ(out.text, "");
}

TEST_F(Conversions, NativeToStatic) {
    const std::string res = Root(SCHEME_RES);
    struct Case {
        std::string native;
        const char* expected;
    } cases[] = {
        {res + "/gfx/a.png", "res://gfx/a.png"},
        {res, "res://"},
        {res + "/gfx/../a.png", "res://a.png"},
        {Root(SCHEME_USER) + "/x.cfg", "user://x.cfg"},
        {Root(SCHEME_CACHE) + "/f.png", "cache://f.png"},
        // The root must end at a separator.
        {res + "Data/x", ""},
        {base_ + "/elsewhere/x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        BXString out;
        BX_ConvertNativeOSPathToStaticPath(out, c.native.c_str());
        EXPECT_STREQ(out.text, c.expected) << c.native;
    }
#ifdef _WIN32
    BXString out;
    // Only the part after the root is written with backslashes, so the root comparison has to
    // treat both separators as equal.
    std::string backslashed = res + "\\gfx\\a.png";
    BX_ConvertNativeOSPathToStaticPath(out, backslashed.c_str());
    EXPECT_STREQ(out.text, "res://gfx/a.png");
#endif
}

// The project root equals the res root without a development tree: res names those files, and
// only paths that no other root holds become project:// (in developer mode).
class ProjectConversions : public FileSystemTest {
protected:
    ProjectConversions() : FileSystemTest(true) {}
};

TEST_F(ProjectConversions, ResWinsOverProject) {
    BXFileSystemState& state = BXI_FileSystemState();
    state.roots[SCHEME_PROJECT] = state.roots[SCHEME_RES];
    BXString out;
    BX_ConvertNativeOSPathToStaticPath(out, (Root(SCHEME_RES) + "/a.png").c_str());
    EXPECT_STREQ(out.text, "res://a.png");
    // The project root is now the parent of the res root, written with an unresolved '..'. It
    // matches only if the root is normalised too: res + '/..' comes down to base_, and base_ +
    // '/src/x.h' then lies below it but outside res.
    state.roots[SCHEME_PROJECT].Set((Root(SCHEME_RES) + "/..").c_str());
    BX_ConvertNativeOSPathToStaticPath(out, (base_ + "/src/x.h").c_str());
    EXPECT_STREQ(out.text, "project://src/x.h");
}

}  // namespace
