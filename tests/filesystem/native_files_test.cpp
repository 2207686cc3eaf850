// The folder systems on real folders: opening, existence, times, folders and listings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filesystem/file_api.h"
#include "filesystem/posix_file.h"
#include "filesystem/posix_system.h"
#include "support/fs_test_env.h"

namespace {

using BXFileSystem::File;

// Runs the folder system against real directories, one root per scheme: opening in each mode, file
// times, creating and removing folders, and wildcard listings. Apart from a Windows-only check,
// the tests call the system objects directly with native paths, while Put, stat and
// std::filesystem prepare or inspect the disk independently. Listings pass through one helper that
// turns the results into a plain vector, so a comparison covers order and duplicates as well as
// names.
class NativeFiles : public fs_test::FileSystemTest {
protected:
    BXString Native(int scheme, const std::string& relative) { return BXString((Root(scheme) + "/" + relative).c_str()); }
    std::vector<std::string> Find(BXFileSystem::System& system, BXScheme scheme, const char* virtual_folder,
                                  const std::string& native_folder, std::vector<const char*> patterns, bool recursive) {
        BXArray<BXString> wildcards;
        for (const char* p : patterns) wildcards.Push(BXString(p));
        BXArray<BXString> results;
        system.FindFiles(scheme, BXString(virtual_folder), BXString(native_folder.c_str()), wildcards, recursive, results);
        std::vector<std::string> out;
        for (int i = 0; i < results.Count(); ++i) out.emplace_back(results[i].text);
        return out;
    }
};

TEST_F(NativeFiles, OpenModes) {
    BXFileSystem::System& system = *folder_system_;
    EXPECT_EQ(system.Open(SCHEME_USER, Native(SCHEME_USER, "missing.txt"), BXFileSystem::OPEN_READ), nullptr);

    File* created = system.Open(SCHEME_USER, Native(SCHEME_USER, "new.txt"), BXFileSystem::OPEN_WRITE);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->size, 0);
    EXPECT_TRUE(created->writable);
    EXPECT_EQ(created->scheme, SCHEME_USER);
    EXPECT_EQ(created->Write("hello", 5), 5);
    EXPECT_EQ(created->Write("x", -1), 0);
    EXPECT_TRUE(system.Close(created));
    // The content is checked on disk only after Close, so the result does not depend on buffering.
    EXPECT_EQ(fs_test::ReadNativeFile(Root(SCHEME_USER) + "/new.txt"), "hello");

    File* appended = system.Open(SCHEME_USER, Native(SCHEME_USER, "new.txt"), BXFileSystem::OPEN_APPEND);
    ASSERT_NE(appended, nullptr);
    // The size of an appended file starts at its existing 5 bytes; the 4 added below make the 9
    // that the later read sees.
    EXPECT_EQ(appended->size, 5);
    appended->Write(" you", 4);
    system.Close(appended);

    File* read = system.Open(SCHEME_USER, Native(SCHEME_USER, "new.txt"), BXFileSystem::OPEN_READ);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->size, 9);
    EXPECT_FALSE(read->writable);
    char buffer[16] = {};
    EXPECT_EQ(read->Read(buffer, -3), 0);
    // Seek on a native file answers 0 for success, unlike MemoryFile, which answers an offset; the
    // position has to come from Tell. From 6 of 9 bytes, a 16-byte read then gives 3.
    EXPECT_EQ(read->Seek(6, 0), 0);
    EXPECT_EQ(read->Tell(), 6);
    EXPECT_EQ(read->Read(buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "you");
    EXPECT_EQ(read->Write("no", 2), 0);
    system.Close(read);

    // The file exists by now, so the null comes from the mode value 3 and not from a missing file.
    EXPECT_EQ(system.Open(SCHEME_USER, Native(SCHEME_USER, "new.txt"), 3), nullptr);
    fs_test::MakeNativeFolders(Root(SCHEME_USER) + "/folder");
    // POSIX systems let a directory be opened for reading, so a null result here has to be ensured
    // by the folder system.
    EXPECT_EQ(system.Open(SCHEME_USER, Native(SCHEME_USER, "folder"), BXFileSystem::OPEN_READ), nullptr);
}

TEST_F(NativeFiles, ExistenceAndTimes) {
    Put(SCHEME_RES, "a/file.txt", "x");
    BXFileSystem::System& system = *folder_system_;
    EXPECT_TRUE(system.FileExists(SCHEME_RES, Native(SCHEME_RES, "a/file.txt")));
    EXPECT_FALSE(system.FileExists(SCHEME_RES, Native(SCHEME_RES, "a")));
    EXPECT_FALSE(system.FileExists(SCHEME_RES, Native(SCHEME_RES, "a/none.txt")));

    BX_FileInfo info = {};
    ASSERT_TRUE(system.GetFileInfo(SCHEME_RES, Native(SCHEME_RES, "a/file.txt"), &info));
    struct stat status;
    ASSERT_EQ(stat((Root(SCHEME_RES) + "/a/file.txt").c_str(), &status), 0);
    EXPECT_EQ(info.modification_time, static_cast<int32_t>(status.st_mtime));
    EXPECT_EQ(info.access_time, static_cast<int32_t>(status.st_atime));
    // On POSIX st_ctime is the time of the last status change, not of creation, so creation_time
    // carries that meaning there.
    EXPECT_EQ(info.creation_time, static_cast<int32_t>(status.st_ctime));
    EXPECT_FALSE(system.GetFileInfo(SCHEME_RES, Native(SCHEME_RES, "a/none.txt"), &info));
}

TEST_F(NativeFiles, FoldersAreCreatedAndRemoved) {
    BXFileSystem::System& system = *folder_system_;
    // One call makes the missing parents too, and repeating it on an existing folder still counts
    // as success.
    EXPECT_TRUE(system.CreateDirectory(SCHEME_USER, Native(SCHEME_USER, "x/y/z")));
    EXPECT_TRUE(std::filesystem::is_directory(Root(SCHEME_USER) + "/x/y/z"));
    EXPECT_TRUE(system.CreateDirectory(SCHEME_USER, Native(SCHEME_USER, "x/y/z")));
    // A file in the way of a folder stops the creation.
    Put(SCHEME_USER, "f", "");
    EXPECT_FALSE(system.CreateDirectory(SCHEME_USER, Native(SCHEME_USER, "f/g")));

    Put(SCHEME_USER, "x/y/z/keep.txt", "k");
    // With false as the last argument a folder that still holds a file is refused; the same call
    // succeeds below once keep.txt is gone.
    EXPECT_FALSE(system.DeleteDirectory(SCHEME_USER, Native(SCHEME_USER, "x/y/z"), false));
    EXPECT_TRUE(system.DeleteFile(SCHEME_USER, Native(SCHEME_USER, "x/y/z/keep.txt")));
    EXPECT_FALSE(system.DeleteFile(SCHEME_USER, Native(SCHEME_USER, "x/y/z/keep.txt")));
    // DeleteFile refuses folders as well as missing files.
    EXPECT_FALSE(system.DeleteFile(SCHEME_USER, Native(SCHEME_USER, "x/y")));
    EXPECT_TRUE(system.DeleteDirectory(SCHEME_USER, Native(SCHEME_USER, "x/y/z"), false));
    EXPECT_FALSE(std::filesystem::exists(Root(SCHEME_USER) + "/x/y/z"));

    // The root has to be gone first, or the call below would succeed without creating anything.
    std::filesystem::remove_all(Root(SCHEME_SAVE));
    EXPECT_TRUE(system.CreateRootDirectory(SCHEME_SAVE));
    EXPECT_TRUE(std::filesystem::is_directory(Root(SCHEME_SAVE)));
    EXPECT_TRUE(system.CreateRootDirectory(SCHEME_SAVE));
}

// Subfolders come before the files of their parent. Within a folder the wildcards are taken in the
// order given, with names sorted under each, and a name matched twice keeps its first place: "*"
// then "*.txt" lists y.txt once. "*.jpg" then "*.png" gives b/k.jpg from the subfolder, then
// j.jpg, then p.png.
TEST_F(NativeFiles, ListingsGoDepthFirstInWildcardOrder) {
    Put(SCHEME_RES, "a/y.txt", "");
    Put(SCHEME_RES, "a/b/x.txt", "");
    Put(SCHEME_RES, "a/b/c/w.txt", "");
    Put(SCHEME_RES, "a/p.png", "");
    Put(SCHEME_RES, "a/j.jpg", "");
    Put(SCHEME_RES, "a/b/k.jpg", "");
    BXFileSystem::System& system = *folder_system_;
    const std::string a = Root(SCHEME_RES) + "/a";
    struct Case {
        std::vector<const char*> patterns;
        bool recursive;
        std::vector<std::string> expected;
    } cases[] = {
        {{"*.txt"}, true, {"res://a/b/c/w.txt", "res://a/b/x.txt", "res://a/y.txt"}},
        {{"*.txt"}, false, {"res://a/y.txt"}},
        {{"*.png", "*.jpg"}, false, {"res://a/p.png", "res://a/j.jpg"}},
        {{"*.jpg", "*.png"}, true, {"res://a/b/k.jpg", "res://a/j.jpg", "res://a/p.png"}},
        {{"*", "*.txt"}, false, {"res://a/j.jpg", "res://a/p.png", "res://a/y.txt"}},
        {{"*.*"}, false, {"res://a/j.jpg", "res://a/p.png", "res://a/y.txt"}},
        {{"none*"}, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(system, SCHEME_RES, "res://a/", a, c.patterns, c.recursive), c.expected) << c.patterns[0];
    }
    // Listing a missing folder lists nothing.
    EXPECT_TRUE(Find(system, SCHEME_RES, "res://none/", Root(SCHEME_RES) + "/none", {"*"}, true).empty());
}

TEST_F(NativeFiles, ListingNamesIgnoreCase) {
    Put(SCHEME_RES, "m/Upper.PNG", "");
    Put(SCHEME_RES, "m/lower.png", "");
    // The order ignores case too: by byte value 'U' sorts before 'l', which would put Upper.PNG
    // first.
    EXPECT_EQ(Find(*folder_system_, SCHEME_RES, "res://m/", Root(SCHEME_RES) + "/m", {"*.png"}, false),
              (std::vector<std::string>{"res://m/lower.png", "res://m/Upper.PNG"}));
#ifdef _WIN32
    // Windows itself finds files whatever the case of their names.
    EXPECT_EQ(ReadThroughApi("res://M/UPPER.png"), "");
    EXPECT_TRUE(BX_FileSystem_FileExists("res://m/LOWER.PNG"));
#endif
}

// The files exist on disk and match "*", yet a plain POSIXSystem must leave them out of its
// listings.
TEST_F(NativeFiles, PlainPosixSystemListsOnlyArchives) {
    BXFileSystem::POSIXSystem plain;
    Put(SCHEME_RES, "a/y.txt", "");
    Put(SCHEME_LOGS, "l.txt", "");
    EXPECT_TRUE(Find(plain, SCHEME_RES, "res://a/", Root(SCHEME_RES) + "/a", {"*"}, true).empty());
    EXPECT_TRUE(Find(plain, SCHEME_LOGS, "logs://", Root(SCHEME_LOGS), {"*"}, true).empty());
}

TEST_F(NativeFiles, RecursionStopsSixtyFourLevelsDown) {
    std::string relative;
    // Levels 0 to 70 each get an f.txt, 71 in all, so the six at levels 65 to 70 lie beyond the
    // limit and must be missing from the result.
    for (int level = 0; level <= 70; ++level) {
        Put(SCHEME_RES, "deep/" + relative + "f.txt", "");
        relative += "d/";
    }
    std::vector<std::string> found =
        Find(*folder_system_, SCHEME_RES, "res://deep/", Root(SCHEME_RES) + "/deep", {"*.txt"}, true);
    ASSERT_EQ(found.size(), 65u);  // the folder itself and 64 levels below it
    std::string deepest = "res://deep/";
    for (int level = 0; level < 64; ++level) deepest += "d/";
    // Depth-first order puts the deepest folder reached at the front and the starting folder's own
    // file at the back.
    EXPECT_EQ(found.front(), deepest + "f.txt");
    EXPECT_EQ(found.back(), "res://deep/f.txt");
}

#ifndef _WIN32
// The link leads back to its own parent, so each level finds f.txt again and only a limit ends the
// walk. The count is a range because the operating system may refuse a path with too many links
// before the 64 levels are used up; at least one pass through the link is required.
TEST_F(NativeFiles, FolderLinkLoopsEnd) {
    Put(SCHEME_RES, "loop/f.txt", "");
    std::filesystem::create_directory_symlink(Root(SCHEME_RES) + "/loop", Root(SCHEME_RES) + "/loop/again");
    std::vector<std::string> found =
        Find(*folder_system_, SCHEME_RES, "res://loop/", Root(SCHEME_RES) + "/loop", {"*.txt"}, true);
    EXPECT_GE(found.size(), 2u);
    EXPECT_LE(found.size(), 65u);
    EXPECT_EQ(found.back(), "res://loop/f.txt");
}
#endif

}  // namespace
