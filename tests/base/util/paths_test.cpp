// Path helpers: extensions, directory parts and the collapsing of parent references, the last
// also against posixpath.normpath on generated paths (collapse_cases.inc).
#include "base/util/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, FileExtensionPointsIntoThePath) {
    struct Case {
        const char* path;
        int offset;  // of the extension in path; -1: null
    } cases[] = {
        {"dir/file.tar.gz", 13},
        {"dir.old/file", -1},
        {"name.", 5},  // the empty text after the dot
        {"file.png", 5},
        {".hidden", 1},
        {"a/b/c", -1},
        {"a.b/", -1},        // the last component is empty
        {"x.y\\file", 2},    // '\' is no separator
        {"", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases) {
        const char* extension = BXI_GetFileExtension(c.path);
        if (c.offset < 0) {
            EXPECT_EQ(extension, nullptr) << c.path;
        } else {
            EXPECT_EQ(extension, c.path + c.offset) << c.path;
        }
    }
}

TEST(Paths, DirectoryPartIsEverythingBeforeTheLastSlash) {
    struct Case {
        const char* path;
        const char* directory;
    } cases[] = {
        {"a/b/c.png", "a/b"},
        {"c.png", ""},
        {"/x", ""},
        {"a/b/", "a/b"},
        {"a\\b\\c", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        BXString directory = BXI_GetDirectoryPart(c.path);
        EXPECT_STREQ(directory.text, c.directory) << (c.path ? c.path : "(null)");
    }
}

TEST(Paths, CollapseParentDirsPerComponent) {
    struct Case {
        const char* path;
        const char* collapsed;
    } cases[] = {
        {"a/b/../c", "a/c"},
        {"a/../../b", "../b"},
        {"b/../ab/../c", "c"},  // a match of "b/../" inside "ab" is not a parent reference
        {"a/../xa/../b", "b"},
        {"../a", "../a"},
        {"../../a/b/../../c", "../../c"},
        {"a/b/c/../../d", "a/d"},
        {"x/.../../y", "x/y"},  // "..." is a name
        {"a../../b", "b"},
        {"a/../", ""},
        {"a/b/..", "a/b/.."},   // a final ".." without '/' stays
        {"a/..", "a/.."},
        {"/a/../b", "/b"},
        {"/../a", "/../a"},     // nothing above the root to cancel
        {"a//../b", "a//../b"}, // an empty component is not a name
        {"a/./../b", "a/./../b"},
        {"a\\b/../c", "c"},
        {"abc", "abc"},
        {"", ""},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        BXString collapsed = BXI_CollapseParentDirs(c.path);
        EXPECT_STREQ(collapsed.text, c.collapsed) << (c.path ? c.path : "(null)");
    }
}

// Generated relative paths of names and "..", without "." components, "//" or a leading '/',
// whose last component is a name, some with a trailing '/'. Expected: posixpath.normpath of the
// path, with the trailing '/' kept where the path had one.
TEST(Paths, CollapseParentDirsAgreesWithNormpath) {
    struct Case {
        const char* path;
        const char* collapsed;
    } cases[] = {
#include "collapse_cases.inc"
    };
    ASSERT_GE(sizeof cases / sizeof cases[0], 4000u);
    for (const Case& c : cases) {
        BXString collapsed = BXI_CollapseParentDirs(c.path);
        EXPECT_STREQ(collapsed.text, c.collapsed) << c.path;
    }
}

}  // namespace
