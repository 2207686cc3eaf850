// File-system set-up against the real shell folders and executable (a temporary HOME natively,
// the test's WINEPREFIX under Wine), and shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/threading/mutex.h"
#include "filesystem/file_api.h"
#include "filesystem/file_system_setup.h"
#include "filesystem/schemes.h"
#include "support/fs_test_env.h"
#include "platform/shell_folders.h"

namespace {

// Turns a null text into an empty string, because a std::string must not be built from a null
// pointer.
std::string Text(const BXString& s) { return s.text ? s.text : ""; }

#ifndef _WIN32
// Points HOME at a fresh folder and clears the XDG variables for the test's life.
class TemporaryHome {
public:
    // Each variable is saved together with whether it was set, since unset and empty are different
    // states to restore. All three are cleared first; an empty argument then leaves HOME unset,
    // which the shell folder test relies on.
    explicit TemporaryHome(const std::string& home) {
        for (const char* name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? value : "", value != nullptr);
            unsetenv(name);
        }
        if (!home.empty()) setenv("HOME", home.c_str(), 1);
    }
    // Variables that were absent are removed again, not set to "". Objects can nest: an inner one
    // puts back what the outer one had set.
    ~TemporaryHome() {
        for (const Saved& s : saved_) {
            if (s.present) {
                setenv(s.name.c_str(), s.value.c_str(), 1);
            } else {
                unsetenv(s.name.c_str());
            }
        }
    }

private:
    struct Saved {
        Saved(std::string n, std::string v, bool p) : name(std::move(n)), value(std::move(v)), present(p) {}
        std::string name, value;
        bool present;
    };
    std::vector<Saved> saved_;
};
#endif

// Runs the real set-up, so under Windows folders appear in the actual application data folder.
// Everything made there stays below one developer folder that belongs to this test, and TearDown
// deletes just that folder.
class SetUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        BXI_CreateCoreMutexes();
        fs_test::ResetFileSystemState();
        temporary_ = fs_test::MakeTemporaryFolder();
        // The name is derived from the temporary folder to keep tests apart. The remainder is at
        // most 1000000006, ten digits, so with 'BxTest' the name has at most 16 characters and is
        // not cut by the 31-character limit on developer folders.
        developer_ = "BxTest" + std::to_string(std::hash<std::string>()(temporary_) % 1000000007u);
#ifndef _WIN32
        // HOME has to change before RunSetUp asks for the shell folders, or the test would write
        // into the user's own home.
        home_ = std::make_unique<TemporaryHome>(temporary_ + "/home");
#endif
    }
    void TearDown() override {
        // The file systems go first, because files they still hold open could not be deleted under
        // Windows.
        BXI_DestroyFileSystems();
        // The path is empty if set-up never got as far as reading it; without the check the
        // removal would aim at a folder at the top of the disk.
        if (!application_data_.empty()) fs_test::RemoveTree(application_data_ + "/" + developer_);
        fs_test::ResetFileSystemState();
        BXI_DestroyNamedMutexes();
#ifndef _WIN32
        home_.reset();
#endif
        fs_test::RemoveTree(temporary_);
    }

    // Set-up as pre-initialisation runs it, up to the user folders.
    void RunSetUp(const char* title, bool forget_documents = false) {
        // An ASSERT in a helper leaves only the helper, not the test that called it. The order of
        // the steps is fixed: base paths, then the systems, then the user folders built from both
        // names.
        ASSERT_TRUE(BXI_SetUpSchemePaths());
        // Kept for the expected paths and for TearDown, which needs it after the state has been
        // cleared.
        application_data_ = Text(BXI_FileSystemState().base_paths[SCHEME_USER]);
        // Clearing the base path between the steps imitates a machine whose documents folder is
        // unknown.
        if (forget_documents) BXI_FileSystemState().base_paths[SCHEME_DOCS].Set("");
        ASSERT_TRUE(BXI_CreateFileSystems());
        BXString developer_folder, title_folder;
        BXI_MakeFolderNames(developer_.c_str(), title, developer_folder, title_folder);
        BXI_SetUpUserFolders(developer_folder.text, title_folder.text);
    }

    std::string Root(int scheme) { return Text(BXI_FileSystemState().roots[scheme]); }

    ReportRecorder recorder_;
    std::string temporary_;
    std::string developer_;
    std::string application_data_;
#ifndef _WIN32
    std::unique_ptr<TemporaryHome> home_;
#endif
};

// The title becomes 'My_Game__2': the space, the colon and the space after it each turn into one
// '_'. The save folder is expected to be absent at first, because only a mount creates it.
TEST_F(SetUpTest, FirstRunLayout) {
    RunSetUp("My Game: 2");
    const std::string user = application_data_ + "/" + developer_ + "/My_Game__2";
    struct Case {
        int scheme;
        std::string root;
        bool exists;
    } cases[] = {
        {SCHEME_USER, user, true},
        {SCHEME_CACHE, user + "/cache", true},
        {SCHEME_LOGS, user + "/logs", true},
        {SCHEME_SAVE, user + "/save", false},  // made by the first mount
        {SCHEME_HTTP, "http://", false},
        {SCHEME_UGC, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Root(c.scheme), c.root) << BXI_GetSchemeName(c.scheme);
        if (!c.root.empty() && c.scheme != SCHEME_HTTP) {
            EXPECT_EQ(std::filesystem::is_directory(c.root), c.exists) << c.root;
        }
    }
    // The documents folder is known, so docs:// is not moved below the user folder.
    EXPECT_FALSE(std::filesystem::exists(user + "/documents"));
    EXPECT_FALSE(Root(SCHEME_DOCS).empty());
    EXPECT_TRUE(std::filesystem::is_directory(Root(SCHEME_DOCS)));
#ifndef _WIN32
    EXPECT_EQ(Root(SCHEME_DOCS), temporary_ + "/home/Documents");
    EXPECT_EQ(application_data_, temporary_ + "/home/.local/share");
#endif

    // res:// is the executable's folder, with '/' separators (and a drive under Windows).
    const std::string res = Root(SCHEME_RES);
    EXPECT_EQ(res.find('\\'), std::string::npos);
#ifdef _WIN32
    // The length is asserted before the drive colon is read at index 1.
    ASSERT_GE(res.size(), 3u);
    EXPECT_EQ(res[1], ':');
    EXPECT_TRUE(std::filesystem::is_regular_file(res + "/filesystem_tests.exe")) << res;
#else
    EXPECT_TRUE(std::filesystem::is_regular_file(res + "/filesystem_tests")) << res;
#endif
    // Both results are right, depending on whether the test program runs inside a development
    // tree; ProjectFolderIsTheDevelopmentTree covers the choice itself.
    EXPECT_TRUE(Root(SCHEME_PROJECT) == res || Root(SCHEME_PROJECT) == res + "/..");
    EXPECT_TRUE(BXI_FileSystemState().resources_writable);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "File System"), 0);

    EXPECT_TRUE(BX_FileSystem_Mount("save", 0));
    // The folder listed as absent in the table above now exists.
    EXPECT_TRUE(std::filesystem::is_directory(user + "/save"));
    BX_FileSystem_Unmount("save");

    // The schemes reach their folders through the file API.
    BX_FileHandle* log = BX_FileSystem_OpenFile("logs://run.txt", "w");
    ASSERT_NE(log, nullptr);
    BX_FileSystem_CloseFile(log);
    EXPECT_TRUE(std::filesystem::is_regular_file(user + "/logs/run.txt"));
}

TEST_F(SetUpTest, UnknownDocumentsFolderMovesBelowTheUserFolder) {
    RunSetUp("T", true);
    const std::string user = application_data_ + "/" + developer_ + "/T";
    EXPECT_EQ(Root(SCHEME_DOCS), user + "/documents");
    EXPECT_TRUE(std::filesystem::is_directory(user + "/documents"));
}

#ifndef _WIN32
// An XDG variable wins over HOME. Without HOME and XDG_DOCUMENTS_DIR the documents path is empty,
// while XDG_DATA_HOME still works alone and loses its trailing '/'.
TEST_F(SetUpTest, ShellFoldersFromTheEnvironment) {
    struct Case {
        const char* home;
        const char* documents;
        const char* data;
        std::string expected_documents;
        std::string expected_data;
    } cases[] = {
        {"h1", nullptr, nullptr, "/h1/Documents", "/h1/.local/share"},
        {"h2", "/docs2", "/data2", "/docs2", "/data2"},
        {nullptr, nullptr, "/data3/", "", "/data3"},
    };
    for (const Case& c : cases) {
        // Each row starts from cleared variables, and the fixture's own HOME comes back at the end
        // of the row.
        TemporaryHome clean(c.home ? temporary_ + "/" + c.home : "");
        if (c.documents) setenv("XDG_DOCUMENTS_DIR", (temporary_ + c.documents).c_str(), 1);
        if (c.data) setenv("XDG_DATA_HOME", (temporary_ + c.data).c_str(), 1);
        BXString documents, data;
        BXI_GetShellFolderPath(documents, BX_SHELL_FOLDER_DOCUMENTS);
        BXI_GetShellFolderPath(data, BX_SHELL_FOLDER_APPDATA);
        std::string want_documents = c.expected_documents.empty() ? "" : temporary_ + c.expected_documents;
        EXPECT_EQ(Text(documents), want_documents);
        EXPECT_EQ(Text(data), temporary_ + c.expected_data);
        // The test makes none of these folders, so the lookup itself must have created them.
        if (!want_documents.empty()) EXPECT_TRUE(std::filesystem::is_directory(want_documents));
    }
}
#endif

// Unwanted characters become '_' one for one, so '../evil' turns into '___evil' and cannot climb
// out of its parent. A developer name may keep its spaces, a title may not. Null and "" give the
// same defaults. Long names are cut, the developer to 31 characters and the title to 34.
TEST_F(SetUpTest, FolderNames) {
    struct Case {
        const char* developer;
        const char* title;
        const char* developer_folder;
        const char* title_folder;
    } cases[] = {
        {"Acme", "My Game: 2", "Acme", "My_Game__2"},
        {"", "", "Vexlor", "unknown"},
        {nullptr, nullptr, "Vexlor", "unknown"},
        {"A-B Games", "Caf\xe9-1", "A-B Games", "Caf_-1"},
        {"../evil", "x/y", "___evil", "x_y"},
        {"a\\b:c", "t", "a_b_c", "t"},
        {"0123456789012345678901234567890123", "0123456789012345678901234567890123456789",
         "0123456789012345678901234567890", "0123456789012345678901234567890123"},
    };
    for (const Case& c : cases) {
        BXString developer_folder, title_folder;
        BXI_MakeFolderNames(c.developer, c.title, developer_folder, title_folder);
        EXPECT_STREQ(developer_folder.text, c.developer_folder);
        EXPECT_STREQ(title_folder.text, c.title_folder);
    }
}

// The project folder is the parent of the given folder if that parent holds src/include/braxo.h as
// a regular file; otherwise it is the given folder itself. The parent is returned as bin + '/..',
// unresolved.
TEST_F(SetUpTest, ProjectFolderIsTheDevelopmentTree) {
    const std::string bin = temporary_ + "/tree/bin";
    fs_test::MakeNativeFolders(bin);
    BXString project;
    BXI_FindProjectFolder(project, bin.c_str());
    EXPECT_EQ(Text(project), bin);
    fs_test::WriteNativeFile(temporary_ + "/tree/src/include/braxo.h", "//");
    BXI_FindProjectFolder(project, bin.c_str());
    EXPECT_EQ(Text(project), bin + "/..");
    // A folder of that name is not the header.
    fs_test::RemoveTree(temporary_ + "/tree/src/include/braxo.h");
    fs_test::MakeNativeFolders(temporary_ + "/tree/src/include/braxo.h");
    BXI_FindProjectFolder(project, bin.c_str());
    EXPECT_EQ(Text(project), bin);
}

// Leaves a finished but unwritten save and an opened archive behind, then shuts down without
// Unmount.
TEST_F(SetUpTest, ShutdownClosesArchivesAndDropsUnwrittenSaves) {
    RunSetUp("Shutdown");
    const std::string user = application_data_ + "/" + developer_ + "/Shutdown";
    ASSERT_TRUE(BX_FileSystem_Mount("save", 0));
    // The old content is written past the API, into the folder that the mount has just created.
    fs_test::WriteNativeFile(user + "/save/slot.dat", "old");
    BX_FileHandle* save = BX_FileSystem_OpenFile("save://slot.dat", "w");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(BX_FileSystem_WriteFile("new", 3, save), 3);
    BX_FileSystem_CloseFile(save);

    // An archive in the documents folder, registered by a lookup.
    const std::string archive = Root(SCHEME_DOCS) + "/bxtest" + developer_ + ".pak";
    // The explicit lengths are needed because both literals contain zero bytes, at which a plain
    // conversion would stop. Together they make a file of 8 + 12 = 20 bytes.
    fs_test::WriteNativeFile(archive, std::string("PAK\0V11\0", 8) + std::string("\x10\0\0\0\x14\0\0\0\0\0\0\0", 12));
    // The file asked for does not exist; the lookup matters because its folder name leads to the
    // archive of the same name, which is then opened.
    EXPECT_FALSE(BX_FileSystem_FileExists(("docs://bxtest" + developer_ + "/x.txt").c_str()));

    // TearDown calls this a second time, so it has to cope with systems that are already gone.
    BXI_DestroyFileSystems();
    for (int scheme = 0; scheme < BX_SCHEME_COUNT; ++scheme) EXPECT_EQ(BXI_FileSystemState().systems[scheme], nullptr);
    // The closed handle's 'new' was only buffered, and shutdown drops it instead of writing it
    // back.
    EXPECT_EQ(fs_test::ReadNativeFile(user + "/save/slot.dat"), "old");
    // Under Windows an archive still open could not be deleted.
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(archive, error)) << error.message();
}

}  // namespace
