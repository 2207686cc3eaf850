// The file API: refusals and their messages, the open-file list, FindFiles, Mount.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem/file_api.h"
#include "support/fs_test_env.h"

namespace {

using fs_test::FileSystemTest;

// Drives the public file calls and judges each by its answer, by the reports that recorder_
// caught, and in places by what native helpers find on disk. Most tests run a table of cases
// through one loop, and the loops that count messages clear the recorder before each case so that
// a count belongs to that case alone. Behaviour that depends on engine state is reached by writing
// to BXI_FileSystemState(): write permission, initialisation flags, scheme roots and the storage
// behind a scheme. Tests of reports that build up over several calls clear the recorder once and
// count by message text.
class FileApi : public FileSystemTest {};

TEST_F(FileApi, InterfaceSlotsCallTheApi) {
    BX_FileSystemInterface table = {};
    BXI_FillFileSystemInterface(&table);
    // The table is walked as an array of pointers, which holds only while the struct consists of
    // nothing but pointer-sized slots. It starts zeroed, so a slot the fill function forgets stays
    // null and fails with its index.
    auto** slots = reinterpret_cast<void**>(&table);
    for (size_t i = 0; i < sizeof(table) / sizeof(void*); ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
    Put(SCHEME_RES, "t.txt", "abc");
    EXPECT_TRUE(table.BX_FileSystem_FileExists("res://t.txt"));
    BX_FileHandle* handle = table.BX_FileSystem_OpenFile("res://t.txt", "r");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->size, 3);
    EXPECT_STREQ(handle->path, "res://t.txt");
    char buffer[4] = {};
    EXPECT_EQ(table.BX_FileSystem_ReadFile(buffer, 3, handle), 3);
    // The position follows the read: three bytes asked for, three delivered, position 3.
    EXPECT_EQ(table.BX_FileSystem_GetFilePosition(handle), 3);
    table.BX_FileSystem_CloseFile(handle);
}

TEST_F(FileApi, OpenRefusals) {
    Put(SCHEME_RES, "a.txt", "A");
    struct Case {
        const char* path;
        const char* mode;
        bool opens;
        const char* message;  // expected popup, or null for none
    } cases[] = {
        {"res://a.txt", "x", false, "File System OpenFile: mode is invalid, see OpenFile() for more info."},
        {"res://a.txt", "", false, "File System OpenFile: mode is invalid, see OpenFile() for more info."},
        {"res://a.txt", "rb", true, nullptr},
        {"res://a.txt", "r+", true, nullptr},
        {"res://../a.txt", "r", false, "File System OpenFile: path 'res://../a.txt' is invalid, see IsPathValid() for more info."},
        {"res://a:b", "r", false, "File System OpenFile: path 'res://a:b' is invalid, see IsPathValid() for more info."},
        {"nowhere.txt", "r", false, nullptr},
        {"nowhere.txt", "w", false, nullptr},
        {"res://missing.txt", "r", false, nullptr},
        {"x://a.txt", "r", false, "File System OpenFile: path 'x://a.txt' is invalid, see IsPathValid() for more info."},
    };
    for (const Case& c : cases) {
        recorder_.Clear();
        BX_FileHandle* handle = BX_FileSystem_OpenFile(c.path, c.mode);
        EXPECT_EQ(handle != nullptr, c.opens) << c.path << " " << c.mode;
        // Runs for refused cases too, so closing a null handle has to be harmless.
        BX_FileSystem_CloseFile(handle);
        if (c.message) {
            EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.message), 1) << c.path << " " << c.mode;
        } else {
            // Without an expected message the case must be silent altogether: a debug or print
            // line would fail it just as a popup would. A missing file is thus an ordinary null
            // answer, while a bad mode or a malformed path is reported.
            EXPECT_TRUE(recorder_.Entries().empty()) << c.path << " " << c.mode;
        }
    }
    EXPECT_EQ(BX_FileSystem_OpenFile(nullptr, "r"), nullptr);
    EXPECT_FALSE(fs_test::NativeExists(Root(SCHEME_RES) + "/nowhere.txt"));
}

TEST_F(FileApi, ResourcesWriteGuard) {
    EXPECT_EQ(ReadThroughApi("res://a.txt", "w"), "");  // opens, creates, reads nothing back
    BXI_FileSystemState().resources_writable = false;
    // The content is put there after the guard is on, so the later checks for "A" show that no
    // refused call truncated or removed the file.
    Put(SCHEME_RES, "a.txt", "A");
    recorder_.Clear();
    EXPECT_EQ(BX_FileSystem_OpenFile("res://a.txt", "w"), nullptr);
    EXPECT_EQ(BX_FileSystem_OpenFile("res://a.txt", "a"), nullptr);
    // One line for "w" and one for "a". A refused open is expected as a print, whereas the refused
    // deletions below are expected as popups.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint,
                              "File System OpenFile: attempted to modify path 'res://a.txt', which is not writable."),
              2);
    EXPECT_EQ(ReadThroughApi("res://a.txt"), "A");
    // Found through a search path under res:// is still res://.
    BX_FileSystem_AddSearchPath("res://", false);
    EXPECT_EQ(BX_FileSystem_OpenFile("a.txt", "w"), nullptr);
    EXPECT_FALSE(BX_FileSystem_DeleteFile("res://a.txt"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "File System DeleteFile: attempted to modify path 'res://a.txt', which is not writable."),
              1);
    // The folder must exist, and is empty, so that write permission is the only ground for
    // refusing to delete it.
    fs_test::MakeNativeFolders(Root(SCHEME_RES) + "/d");
    EXPECT_FALSE(BX_FileSystem_DeleteDirectory("res://d", false));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "File System DeleteDirectory: attempted to modify path 'res://d', which is not writable."),
              1);
    // Read natively, past the API, after every refused write and delete has had its chance to do
    // damage.
    EXPECT_EQ(fs_test::ReadNativeFile(Root(SCHEME_RES) + "/a.txt"), "A");
}

TEST_F(FileApi, NegativeSizesDoNothing) {
    BX_FileHandle* handle = BX_FileSystem_OpenFile("user://n.bin", "w");
    ASSERT_NE(handle, nullptr);
    // A negative size answers 0 and writes nothing. Of the four calls here only the second reaches
    // the file, which the read of 8 bytes further down confirms by getting 3.
    EXPECT_EQ(BX_FileSystem_WriteFile("abc", -1, handle), 0);
    EXPECT_EQ(BX_FileSystem_WriteFile("abc", 3, handle), 3);
    EXPECT_EQ(BX_FileSystem_WriteFile(nullptr, 3, handle), 0);
    EXPECT_EQ(BX_FileSystem_WriteFile("abc", 3, nullptr), 0);
    BX_FileSystem_CloseFile(handle);
    handle = BX_FileSystem_OpenFile("user://n.bin", "r");
    ASSERT_NE(handle, nullptr);
    char buffer[8] = {};
    // This is the smallest int, spelled as a subtraction because 2147483648 does not fit an int
    // and so cannot simply be negated as one. Such a size must not turn into a huge unsigned
    // count.
    EXPECT_EQ(BX_FileSystem_ReadFile(buffer, -2147483647 - 1, handle), 0);
    EXPECT_EQ(BX_FileSystem_ReadFile(buffer, 8, nullptr), 0);
    EXPECT_EQ(BX_FileSystem_ReadFile(nullptr, 8, handle), 0);
    // The refused reads must leave the position at the start; otherwise the next read would not
    // deliver all three bytes.
    EXPECT_EQ(BX_FileSystem_GetFilePosition(handle), 0);
    EXPECT_EQ(BX_FileSystem_ReadFile(buffer, 8, handle), 3);
    EXPECT_EQ(BX_FileSystem_SeekFile(nullptr, 1, 0), 0);
    EXPECT_EQ(BX_FileSystem_GetFilePosition(nullptr), 0);
    // Neither call has an answer to check; coming back from a null handle is the whole test.
    BX_FileSystem_FlushFile(nullptr);
    BX_FileSystem_CloseFile(nullptr);
    BX_FileSystem_CloseFile(handle);
}

TEST_F(FileApi, OpenFilesAreListedAfterCoreInitialisation) {
    BXFileSystemState& state = BXI_FileSystemState();
    std::vector<BX_FileHandle*> handles;
    // Before core initialisation nothing is listed.
    handles.push_back(BX_FileSystem_OpenFile("user://early.txt", "w"));
    EXPECT_EQ(state.open_files.Count(), 0);
    // Files opened from here on are listed. The handle opened earlier stays unlisted although it
    // is still open, so the counts below leave it out.
    state.api_table_set = true;
    state.core_initialized = true;
    for (int i = 0; i < 14; ++i)
        handles.push_back(BX_FileSystem_OpenFile(("user://f" + std::to_string(i) + ".txt").c_str(), "w"));
    // The log is never listed, so this is not the 16th.
    handles.push_back(BX_FileSystem_OpenFile("logs://braxo-log.txt", "w"));
    handles.push_back(BX_FileSystem_OpenFile("logs://run.log", "w"));
    EXPECT_EQ(state.open_files.Count(), 14);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "files are open at the same time"), 0);
    handles.push_back(BX_FileSystem_OpenFile("user://f15.txt", "w"));
    handles.push_back(BX_FileSystem_OpenFile("user://f16.txt", "w"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "File System OpenFile: 16 files are open at the same time, last file opened is "
                              "'user://f16.txt'."),
              1);
    for (BX_FileHandle* handle : handles) ASSERT_NE(handle, nullptr);

    BX_FileSystem_CloseFile(handles[3]);
    recorder_.Clear();
    BXI_ReportOpenFiles();
    // 16 listed files less the closed one. The early file and the two logs are still open but are
    // not part of the count.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, "15 files left open.."), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "File 'user://f15.txt' left open."), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "File 'user://f2.txt' left open."), 0);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "File 'user://early.txt' left open."), 0);
    // Index 3 was closed above and its handle must not be used again.
    for (size_t i = 0; i < handles.size(); ++i)
        if (i != 3) BX_FileSystem_CloseFile(handles[i]);
    EXPECT_EQ(state.open_files.Count(), 0);
}

TEST_F(FileApi, FolderOperations) {
    struct Case {
        const char* path;
        bool created;
        const char* message;
    } cases[] = {
        {"user://a/b/c", true, nullptr},
        {"user://a/b/c", true, nullptr},
        {"a/b", false, "File System CreateDirectory: path 'a/b' is invalid, see IsPathValid() for more info."},
        {"user://", false, "File System CreateDirectory: path 'user://' is invalid, see IsPathValid() for more info."},
        {"user://../x", false, "File System CreateDirectory: path 'user://../x' is invalid, see IsPathValid() for more info."},
    };
    for (const Case& c : cases) {
        recorder_.Clear();
        EXPECT_EQ(BX_FileSystem_CreateDirectory(c.path), c.created) << c.path;
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.message ? c.message : "File System"), c.message ? 1 : 0)
            << c.path;
    }
    EXPECT_FALSE(BX_FileSystem_CreateDirectory(nullptr));
    EXPECT_TRUE(fs_test::NativeExists(Root(SCHEME_USER) + "/a/b/c"));

    Put(SCHEME_USER, "a/b/c/f.txt", "f");
    // The folder holds f.txt, so it is refused with either value of the flag.
    EXPECT_FALSE(BX_FileSystem_DeleteDirectory("user://a/b/c", false));
    // Cleared between the two deletions, so the single popup counted below belongs to the call
    // with true.
    recorder_.Clear();
    EXPECT_FALSE(BX_FileSystem_DeleteDirectory("user://a/b/c", true));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "File System DeleteDirectory: deleting directory 'user://a/b/c' with existing files is "
                              "not allowed."),
              1);
    // The refusal must come before anything is removed: the file inside is still there.
    EXPECT_TRUE(BX_FileSystem_FileExists("user://a/b/c/f.txt"));
    EXPECT_TRUE(BX_FileSystem_DeleteFile("user://a/b/c/f.txt"));
    EXPECT_FALSE(BX_FileSystem_FileExists("user://a/b/c/f.txt"));
    // Now that the folder is empty the deletion succeeds, and the trailing slash is accepted.
    EXPECT_TRUE(BX_FileSystem_DeleteDirectory("user://a/b/c/", false));
    EXPECT_FALSE(fs_test::NativeExists(Root(SCHEME_USER) + "/a/b/c"));
    recorder_.Clear();
    EXPECT_FALSE(BX_FileSystem_DeleteFile("a.txt"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "File System DeleteFile: path 'a.txt' is invalid"), 1);
}

TEST_F(FileApi, ExistenceIsSilent) {
    Put(SCHEME_DOCS, "d.txt", "d");
    BX_FileSystem_AddSearchPath("docs://", false);
    recorder_.Clear();
    struct Case {
        const char* path;
        bool exists;
    } cases[] = {
        {"docs://d.txt", true}, {"d.txt", true},      {"docs://", false}, {"", false},
        {"docs://../d.txt", false}, {"e.txt", false}, {"q://d.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(BX_FileSystem_FileExists(c.path), c.exists) << c.path;
    EXPECT_FALSE(BX_FileSystem_FileExists(nullptr));
    EXPECT_TRUE(recorder_.Entries().empty());
}

TEST_F(FileApi, FileInfoOnlyForSearchableSchemes) {
    Put(SCHEME_RES, "i.txt", "i");
    Put(SCHEME_USER, "x", "x");
    BX_FileSystem_AddSearchPath("res://", false);
    BX_FileInfo info = {};
    EXPECT_TRUE(BX_FileSystem_GetFileInfo("res://i.txt", &info));
    EXPECT_NE(info.modification_time, 0);
    EXPECT_TRUE(BX_FileSystem_GetFileInfo("i.txt", &info));
    EXPECT_FALSE(BX_FileSystem_GetFileInfo("res://i.txt", nullptr));
    EXPECT_FALSE(BX_FileSystem_GetFileInfo("none.txt", &info));
    EXPECT_FALSE(BX_FileSystem_GetFileInfo("user://x", &info));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "File System GetFileInfo: path prefix is invalid in path 'user://x', see GetFileInfo() "
                              "for more info."),
              1);
    EXPECT_FALSE(BX_FileSystem_GetFileInfo("res://a//b", &info));
    // The scheme is accepted here but the doubled slash is not, so the message is about the path
    // and not about the prefix.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "File System GetFileInfo: path 'res://a//b' is invalid"), 1);
}

TEST_F(FileApi, FindFilesRefusals) {
    struct Case {
        const char* folder;
        const char* wildcards;
        const char* message;  // null: no message
    } cases[] = {
        {nullptr, "*", nullptr},
        {"res://", nullptr, nullptr},
        {"user://x", "*", "File System FindFiles: path prefix is invalid in path 'user://x', see FindFiles() for more info."},
        {"save://", "*", "File System FindFiles: path prefix is invalid in path 'save://', see FindFiles() for more info."},
        {"res://a//b", "*", "File System FindFiles: path 'res://a//b' is invalid, see IsPathValid() for more info."},
        {"res://", "a|b", "File System FindFiles: wildcards (a|b) are invalid, see FindFiles() for more info."},
        {"res://", "../*", "File System FindFiles: wildcards (../*) are invalid, see FindFiles() for more info."},
        {"res://", "*.png;sub/*", "File System FindFiles: wildcards (*.png;sub/*) are invalid, see FindFiles() for more info."},
        {"res://", "C:*", "File System FindFiles: wildcards (C:*) are invalid, see FindFiles() for more info."},
    };
    // Both files would match some of the wildcards below, so an empty list means the request was
    // refused and not that nothing was found.
    Put(SCHEME_RES, "a.png", "");
    Put(SCHEME_RES, "sub/b.png", "");
    for (const Case& c : cases) {
        recorder_.Clear();
        BX_StringList* list = BX_FileSystem_FindFiles(c.folder, c.wildcards, true);
        // A refusal still answers a list, with count 0 and null items, so callers can read and
        // destroy it without testing for null. The test owns each list and destroys it in every
        // round.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, 0) << (c.folder ? c.folder : "null") << " " << (c.wildcards ? c.wildcards : "null");
        EXPECT_EQ(list->items, nullptr);
        BXI_DestroyStringList(list);
        if (c.message) {
            EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.message), 1) << c.message;
        } else {
            EXPECT_TRUE(recorder_.Entries().empty());
        }
    }
}

TEST_F(FileApi, FindFilesListsVirtualPaths) {
    Put(SCHEME_RES, "gfx/r.png", "");
    Put(SCHEME_RES, "hd/gfx/h.png", "");
    Put(SCHEME_RES, "hd/gfx/shared.png", "");
    Put(SCHEME_DOCS, "gfx/shared.png", "");
    Put(SCHEME_DOCS, "gfx/d.jpg", "");
    Put(SCHEME_DOCS, "top.png", "");
    BX_FileSystem_AddSearchPath("res://", false);
    BX_FileSystem_AddSearchPath("res://hd", false);
    BX_FileSystem_AddSearchPath("docs://", false);
    struct Case {
        const char* folder;
        const char* wildcards;
        bool recursive;
        std::vector<std::string> expected;
    } cases[] = {
        {"res://gfx", "*.png", false, {"res://gfx/r.png"}},
        {"res://gfx/", "*.png", false, {"res://gfx/r.png"}},
        {"res://", "*.png", true, {"res://gfx/r.png", "res://hd/gfx/h.png", "res://hd/gfx/shared.png"}},
        // Scheme-less: every search path but "res://", each name once, at its first place.
        {"gfx", "*.png;*.jpg", false, {"gfx/h.png", "gfx/shared.png", "gfx/d.jpg"}},
        {"", "*.png", false, {"top.png"}},
        {"", "*.png", true, {"gfx/h.png", "gfx/shared.png", "top.png"}},
    };
    // The vectors are compared whole, so a wrong order or a repeated name fails as well as a
    // missing one.
    for (const Case& c : cases)
        EXPECT_EQ(List(BX_FileSystem_FindFiles(c.folder, c.wildcards, c.recursive)), c.expected) << c.folder;
    // Every name found resolves again.
    for (const std::string& name : List(BX_FileSystem_FindFiles("", "*", true)))
        EXPECT_TRUE(BX_FileSystem_FileExists(name.c_str())) << name;
}

// A mountable storage for save://, standing in for the save-data system.
class MountableStandIn : public BXFileSystem::System {
public:
    MountableStandIn() { mountable = true; }
    bool Close(BXFileSystem::File*) override { return false; }
    BXFileSystem::File* Open(BXScheme, const BXString&, int) override { return nullptr; }
    // The call is counted before the mode is judged, so the test can tell a mode this storage
    // turned down from one that never reached it.
    bool Mount(int mode) override {
        ++mounts;
        return mode == 0;
    }
    void Unmount() override { ++unmounts; }
    // Succeeds for the save scheme alone, so asking for another scheme's root would count as a
    // failure.
    bool CreateRootDirectory(BXScheme scheme) override {
        ++root_creations;
        return scheme == SCHEME_SAVE;
    }
    int mounts = 0;
    int unmounts = 0;
    int root_creations = 0;
};

TEST_F(FileApi, MountOnlyTheSaveStorage) {
    MountableStandIn save;
    // The state now points to a local object. Putting folder_system_ back at the end of the test
    // removes that pointer before save is destroyed.
    BXI_FileSystemState().systems[SCHEME_SAVE] = &save;
    struct Case {
        const char* name;
        int mode;
        bool mounted;
    } cases[] = {
        {"save", 1, false}, {"other", 0, false}, {nullptr, 0, false}, {"save", 4, false},
        {"save", 0, true},  {"save", 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(BX_FileSystem_Mount(c.name, c.mode), c.mounted) << (c.name ? c.name : "null");
    // Mode 4 and the names "other" and null are refused before the storage is asked; mode 1
    // reaches it and is turned down there.
    EXPECT_EQ(save.mounts, 3);  // "save" with modes 1, 0, 0
    // Two of the three calls succeed, yet the root folder is asked for once in all: mounting again
    // does not create it anew.
    EXPECT_EQ(save.root_creations, 1);
    // An unknown name and null must leave the storage alone, which the counter still at 0 shows.
    BX_FileSystem_Unmount("other");
    BX_FileSystem_Unmount(nullptr);
    EXPECT_EQ(save.unmounts, 0);
    BX_FileSystem_Unmount("save");
    EXPECT_EQ(save.unmounts, 1);
    // The folder system cannot be mounted.
    BXI_FileSystemState().systems[SCHEME_SAVE] = folder_system_;
    // Same name and mode as the calls that succeeded above; only the storage behind the scheme
    // differs.
    EXPECT_FALSE(BX_FileSystem_Mount("save", 0));
}

TEST_F(FileApi, EmptyUgcRootHasNoStorage) {
    BXI_FileSystemState().roots[SCHEME_UGC].Set("");
    Put(SCHEME_UGC, "u.txt", "u");
    BX_FileSystem_AddSearchPath("ugc://", false);
    EXPECT_EQ(BX_FileSystem_OpenFile("ugc://u.txt", "w"), nullptr);
    EXPECT_FALSE(BX_FileSystem_FileExists("u.txt"));
    EXPECT_FALSE(BX_FileSystem_CreateDirectory("ugc://new"));
    EXPECT_TRUE(List(BX_FileSystem_FindFiles("ugc://", "*", true)).empty());
    // Bare names are looked up in the working directory. A file or folder would land there if the
    // scheme were stripped and the rest used as a native path.
    EXPECT_FALSE(fs_test::NativeExists("u.txt"));
    EXPECT_FALSE(fs_test::NativeExists("new"));
}

}  // namespace
