// A file-system state for tests: every folder scheme rooted in a fresh temporary folder, one
// folder system serving them, and everything put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "braxo/braxo.h"
#include "filesystem/file_system.h"
#include "filesystem/schemes.h"
#include "support/report_recorder.h"

namespace fs_test {

// The scheme roots below the temporary folder: "<tmp>/res", "<tmp>/user", ...
const char* RootName(int scheme);

// A fresh folder below the system's temporary folder, '/'-separated, removed by Remove.
std::string MakeTemporaryFolder();
void RemoveTree(const std::string& path);

void WriteNativeFile(const std::string& path, const std::string& bytes);
// The file's bytes; the empty text when it cannot be read.
std::string ReadNativeFile(const std::string& path);
bool NativeExists(const std::string& path);
void MakeNativeFolders(const std::string& path);
// The names in a folder (not below it), sorted; empty when it cannot be listed.
std::vector<std::string> NativeFolderNames(const std::string& folder);

// While one lives, every file this process writes ends after `bytes` bytes, as on a disk that
// fills up part way through a write: the bytes up to the limit are written, the rest of that
// write and every later one fail. Native builds only (a file-size limit of the process, with
// its signal ignored); Available() is false where the build has none.
class CutWrites {
public:
    explicit CutWrites(long bytes);
    ~CutWrites();
    CutWrites(const CutWrites&) = delete;
    CutWrites& operator=(const CutWrites&) = delete;
    static bool Available();

private:
    unsigned long long saved_[2] = {};  // the limit before, soft and hard
    void (*saved_handler_)(int) = nullptr;
};

// Clears roots, base paths, the system table, search paths, open files and flags.
void ResetFileSystemState();

// All folder schemes (cache, docs, logs, project, res, save, user, ugc) rooted below a
// temporary folder and served by one WindowsPOSIXSystem; http has its root but no system;
// save has its root but no system unless a test installs one. Reports are recorded.
class FileSystemTest : public ::testing::Test {
protected:
    explicit FileSystemTest(bool developer_mode = false) : recorder_(developer_mode) {}
    void SetUp() override;
    void TearDown() override;

    // "<tmp>/res" and so on.
    std::string Root(int scheme) const;
    // Writes a file below a scheme root, creating its folders.
    void Put(int scheme, const std::string& relative, const std::string& bytes);
    // Reads a whole file through the file API; "<missing>" when it does not open.
    static std::string ReadThroughApi(const char* path, const char* mode = "r");
    static std::vector<std::string> List(BX_StringList* list);  // releases the list

    std::string base_;
    BXFileSystem::System* folder_system_ = nullptr;
    ReportRecorder recorder_;
};

}  // namespace fs_test
