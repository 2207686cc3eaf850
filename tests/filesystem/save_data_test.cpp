// save:// through the file API over real folders: nothing before Mount, old content kept until
// Unmount, each buffered file replacing its old file whole at Unmount.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filesystem/file_api.h"
#include "filesystem/safe_write.h"
#include "filesystem/save_data.h"
#include "support/fs_test_env.h"

namespace {

using BXFileSystem::MountSystem;

class SaveData : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        // The base set-up runs first because the new system is built on its folder_system_.
        save_ = new MountSystem(folder_system_);
        BXI_FileSystemState().systems[SCHEME_SAVE] = save_;
    }
    void TearDown() override {
        // Handles are closed while their system still exists. Closing takes the handle out of the
        // list, so the loop works on entry 0 until none is left. Only then is the system deleted
        // and its pointer cleared, before the base class tears down the rest.
        BXFileSystemState& state = BXI_FileSystemState();
        while (state.open_files.Count() > 0) BX_FileSystem_CloseFile(state.open_files[0]);
        delete save_;
        state.systems[SCHEME_SAVE] = nullptr;
        fs_test::FileSystemTest::TearDown();
    }

    std::string SavePath(const char* name) const { return Root(SCHEME_SAVE) + "/" + name; }

    static bool Write(const char* path, const char* mode, const std::string& bytes) {
        BX_FileHandle* handle = BX_FileSystem_OpenFile(path, mode);
        if (!handle) return false;
        bool written = BX_FileSystem_WriteFile(bytes.data(), int(bytes.size()), handle) == int(bytes.size());
        BX_FileSystem_CloseFile(handle);
        return written;
    }

    // Names in the save folder (temporary files of a write end with '~' and a suffix).
    std::vector<std::string> SaveFolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Root(SCHEME_SAVE)))
            names.push_back(entry.path().filename().string());
        return names;
    }

    MountSystem* save_ = nullptr;
};

// The same six operations run unmounted, after a refused mount, mounted, and unmounted again, and
// must give all false or all true each time.
TEST_F(SaveData, NothingIsReachableWhileUnmounted) {
    Put(SCHEME_SAVE, "a.txt", "abc");
    BXFileSystem::System* save = save_;
    const BXString native = SavePath("a.txt").c_str();
    const BXString folder = SavePath("sub").c_str();
    BX_FileInfo info{};
    // Three answers come through the file API and three from the system itself with native paths,
    // which shows that the system guards itself. The folder is created before it is deleted, so a
    // mounted round leaves no folder behind and the sequence can be repeated.
    auto reachable = [&]() {
        std::vector<bool> answers;
        answers.push_back(BX_FileSystem_FileExists("save://a.txt"));
        answers.push_back(ReadThroughApi("save://a.txt") == "abc");
        BX_FileHandle* handle = BX_FileSystem_OpenFile("save://b.txt", "w");
        answers.push_back(handle != nullptr);
        // While unmounted the handle is null, so this close is also reached with null.
        BX_FileSystem_CloseFile(handle);
        answers.push_back(save->GetFileInfo(SCHEME_SAVE, native, &info));
        answers.push_back(save->CreateDirectory(SCHEME_SAVE, folder));
        answers.push_back(save->DeleteDirectory(SCHEME_SAVE, folder, false));
        return answers;
    };
    const std::vector<bool> none(6, false);
    const std::vector<bool> all(6, true);

    EXPECT_EQ(none, reachable());
    // Index 1 is refused, and the refusal must not leave the scheme half mounted.
    EXPECT_FALSE(BX_FileSystem_Mount("save", 1));
    EXPECT_EQ(none, reachable());
    ASSERT_TRUE(BX_FileSystem_Mount("save", 0));
    EXPECT_EQ(all, reachable());
    BX_FileSystem_Unmount("save");
    EXPECT_EQ(none, reachable());
    // Deletion is tested apart from the six because a successful delete in the mounted round would
    // remove the a.txt that the other checks need.
    EXPECT_FALSE(save->DeleteFile(SCHEME_SAVE, native));
    EXPECT_TRUE(fs_test::NativeExists(SavePath("a.txt")));
}

// Each row writes once and looks at the file before and after Unmount. Where no file existed, the
// read in between gives "" and not '<missing>', so opening for writing already leaves an empty
// file under that name.
TEST_F(SaveData, OldContentStaysUntilUnmountReplacesIt) {
    struct Case {
        const char* name;
        const char* old;  // null: no file before
        const char* mode;
        std::string written;
        std::string before_unmount;  // what a read sees between the write and Unmount
        std::string after_unmount;
        int handle_size;
    } cases[] = {
        {"write new", nullptr, "w", "fresh", "", "fresh", 0},
        {"write over", "old content", "w", "new", "old content", "new", 0},
        {"write nothing over", "old content", "w", "", "old content", "", 0},
        {"append", "abc", "a", "def", "abc", "abcdef", 3},
        {"append new", nullptr, "a", "xyz", "", "xyz", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("save://") + c.name;
        if (c.old) Put(SCHEME_SAVE, c.name, c.old);
        ASSERT_TRUE(BX_FileSystem_Mount("save", 0));
        BX_FileHandle* handle = BX_FileSystem_OpenFile(path.c_str(), c.mode);
        ASSERT_NE(nullptr, handle);
        // Appending starts from the old content: 'abc' gives size 3 and position 3, and 'def'
        // lands behind it. Until Unmount a reader still sees 'abc', afterwards 'abcdef'. Mode 'w'
        // starts at 0 whatever the old file holds.
        EXPECT_EQ(c.handle_size, handle->size);
        EXPECT_EQ(c.handle_size, BX_FileSystem_GetFilePosition(handle));
        EXPECT_EQ(int(c.written.size()), BX_FileSystem_WriteFile(c.written.data(), int(c.written.size()), handle));
        BX_FileSystem_CloseFile(handle);
        EXPECT_EQ(c.before_unmount, ReadThroughApi(path.c_str()));
        // The disk is read as well as the API, so a buffer shown to readers too early and a file
        // written too early would both be noticed.
        EXPECT_EQ(c.before_unmount, fs_test::ReadNativeFile(SavePath(c.name)));
        BX_FileSystem_Unmount("save");
        EXPECT_EQ(c.after_unmount, fs_test::ReadNativeFile(SavePath(c.name)));
    }
    for (const std::string& name : SaveFolderNames()) EXPECT_EQ(std::string::npos, name.find('~')) << name;
    // Successful write-backs may leave debug messages only; anything louder fails the test with
    // its text.
    for (const ReportRecorder::Entry& e : recorder_.Entries())
        if (e.kind != ReportRecorder::kDebug) ADD_FAILURE() << e.text;
}

// Each open for writing gets its own buffer, and the order of the opens decides which one reaches
// the disk. Neither the last write nor the last close counts.
TEST_F(SaveData, NewestOfTwoWriteOpensWins) {
    Put(SCHEME_SAVE, "s.dat", "old");
    ASSERT_TRUE(BX_FileSystem_Mount("save", 0));
    BX_FileHandle* first = BX_FileSystem_OpenFile("save://s.dat", "w");
    BX_FileHandle* second = BX_FileSystem_OpenFile("save://s.dat", "w");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The older buffer is written last and closed last: still the newer open wins.
    EXPECT_EQ(6, BX_FileSystem_WriteFile("second", 6, second));
    EXPECT_EQ(5, BX_FileSystem_WriteFile("first", 5, first));
    BX_FileSystem_CloseFile(second);
    BX_FileSystem_CloseFile(first);
    BX_FileSystem_Unmount("save");
    EXPECT_EQ("second", fs_test::ReadNativeFile(SavePath("s.dat")));
}

// The inner system is destroyed while still mounted, with a finished write in its buffer.
// Destruction must not write back; only Unmount does.
TEST_F(SaveData, BuffersWithoutUnmountAreDropped) {
    Put(SCHEME_SAVE, "keep.txt", "kept");
    {
        MountSystem other(folder_system_);
        BXI_FileSystemState().systems[SCHEME_SAVE] = &other;
        ASSERT_TRUE(BX_FileSystem_Mount("save", 0));
        EXPECT_TRUE(Write("save://keep.txt", "w", "lost"));
        // The state gets its lasting system back before 'other' leaves the scope, or it would
        // point at a destroyed object during TearDown.
        BXI_FileSystemState().systems[SCHEME_SAVE] = save_;
    }
    EXPECT_EQ("kept", fs_test::ReadNativeFile(SavePath("keep.txt")));
}

// One buffer that cannot be written must not keep the others from reaching the disk, nor stop the
// scheme from becoming unmounted.
TEST_F(SaveData, FailedWriteBackKeepsTheOldFileAndSaysSo) {
    Put(SCHEME_SAVE, "good.txt", "good old");
    Put(SCHEME_SAVE, "bad.txt", "bad old");
    ASSERT_TRUE(BX_FileSystem_Mount("save", 0));
    EXPECT_TRUE(Write("save://bad.txt", "w", "bad new"));
    EXPECT_TRUE(Write("save://good.txt", "w", "good new"));
    // A folder now stands where bad.txt was: nothing can replace it.
    std::filesystem::remove(SavePath("bad.txt"));
    // The file inside makes bad.txt a folder with content, which a rename cannot replace.
    fs_test::WriteNativeFile(SavePath("bad.txt") + "/inside", "x");
    BX_FileSystem_Unmount("save");
    EXPECT_TRUE(std::filesystem::is_directory(SavePath("bad.txt")));
    EXPECT_EQ("x", fs_test::ReadNativeFile(SavePath("bad.txt") + "/inside"));
    EXPECT_EQ("good new", fs_test::ReadNativeFile(SavePath("good.txt")));
    const std::string message = "File System Unmount: unable to write save file '" + SavePath("bad.txt") + "'";
    EXPECT_EQ(1, recorder_.Count(ReportRecorder::kPrint, message));
    for (const std::string& name : SaveFolderNames()) EXPECT_EQ(std::string::npos, name.find('~')) << name;
    EXPECT_FALSE(save_->IsMounted());
}

// A kill during Unmount leaves a temporary file beside the save; the next Mount removes such
// files, and only files of exactly the engine's temporary naming.
TEST_F(SaveData, MountRemovesTemporariesOfKilledWrites) {
    // Taking one name from the writer itself ties the clean-up to the real naming: if the writer's
    // format changes and the recogniser does not, this row fails.
    const std::string made = BXI_SafeWriteTemporaryName("slot.sav").text;
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {made, true},
        {"a.txt~1f2e-0-abc", true},
        {"sub/deeper/b.sav~ffffffff-12345678-ffffff", true},
        {"a.txt", false},
        {"notes~", false},
        {"x~1-2", false},
        {"x~1-2-3-4", false},
        {"~1-2-3", false},
        {"y~123456789-1-1", false},  // a part longer than the writer makes
        {"z~1-2-3g", false},
        {"z~1-2-3A", false},
        {"w~1~1-2-3", false},
        {"sub/keep.sav", false},
    };
    // The accepted form is a name, one '~' and exactly three parts of lower-case hex digits joined
    // by '-'. 'x~1-2' has too few parts, 'x~1-2-3-4' too many, '~1-2-3' no name, and 'A' or 'g' is
    // no such digit. A part of 8 digits passes and one of 9 does not. Rows with 'sub/' show that
    // subfolders are searched too.
    for (const Case& c : cases) Put(SCHEME_SAVE, c.name, "bytes");
    fs_test::MakeNativeFolders(SavePath("folder~1-2-3"));  // a folder is never removed
    EXPECT_TRUE(BXI_IsSafeWriteTemporaryName(made.c_str())) << made;

    ASSERT_TRUE(BX_FileSystem_Mount("save", 0));
    for (const Case& c : cases) EXPECT_EQ(!c.removed, fs_test::NativeExists(SavePath(c.name.c_str()))) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(SavePath("folder~1-2-3")));
    // Three rows are marked as removed, and the folder with a matching name is not counted.
    EXPECT_EQ(1, recorder_.Count(ReportRecorder::kPrint, "File System Mount: removed 3 unfinished temporary file(s)"));

    // Nothing left: no second line.
    BX_FileSystem_Unmount("save");
    // The first mount's message is dropped here so that the count below covers the second mount
    // alone.
    recorder_.Clear();
    ASSERT_TRUE(BX_FileSystem_Mount("save", 0));
    EXPECT_EQ(0, recorder_.Count(ReportRecorder::kPrint, "File System Mount"));
}

}  // namespace
