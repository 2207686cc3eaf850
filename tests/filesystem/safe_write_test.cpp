// Whole-file writes through a temporary file and a rename.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "filesystem/safe_write.h"
#include "support/fs_test_env.h"

namespace {

// Counts files and folders directly inside the folder, so a temporary file left beside the target
// shows up as one entry too many.
int CountEntries(const std::string& folder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

// The rows run in order on one target, so each replaces the content of the row before: a longer
// text, then nothing, then 100000 bytes. That last content is what the failing writes below must
// leave untouched.
TEST(SafeWrite, ReplacesWholeFilesAndLeavesNothingBehind) {
    const std::string folder = fs_test::MakeTemporaryFolder();
    const std::string target = folder + "/scores.xml";
    struct Case {
        std::string bytes;
        bool done;
    } cases[] = {{"first", true}, {"second, longer", true}, {"", true}, {std::string(100000, 'x'), true}};
    for (const Case& c : cases) {
        EXPECT_EQ(BXI_WriteFileSafely(target.c_str(), c.bytes.data(), static_cast<int>(c.bytes.size())), c.done);
        EXPECT_EQ(fs_test::ReadNativeFile(target), c.bytes);
        EXPECT_EQ(CountEntries(folder), 1);
    }
    // Failures leave the old file, and no temporary file.
    EXPECT_FALSE(BXI_WriteFileSafely(target.c_str(), "x", -1));
    EXPECT_FALSE(BXI_WriteFileSafely(target.c_str(), nullptr, 3));
    EXPECT_FALSE(BXI_WriteFileSafely((folder + "/missing/f.txt").c_str(), "x", 1));
    // A rename cannot replace a folder that holds a file, so this write has to fail and clean up
    // after itself.
    fs_test::MakeNativeFolders(folder + "/taken");
    fs_test::WriteNativeFile(folder + "/taken/inside.txt", "i");
    EXPECT_FALSE(BXI_WriteFileSafely((folder + "/taken").c_str(), "x", 1));
    EXPECT_EQ(fs_test::ReadNativeFile(target), std::string(100000, 'x'));
    // The two entries are scores.xml and taken; a leftover temporary file would make three.
    EXPECT_EQ(CountEntries(folder), 2);
    fs_test::RemoveTree(folder);
}

}  // namespace
