/*
 * Gives tests a file system of their own: helpers that work on native paths, a guard that makes
 * writes fail part way, and a fixture that points the engine's global file-system state at a
 * temporary folder. SetUp resets that state, creates the folder and then fills in the roots and
 * systems, so a test can place files natively and read them back through the engine's API.
 * TearDown closes open handles while their system still exists, then deletes the system, resets
 * the state and removes the folder.
 */
#include "support/fs_test_env.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include "base/threading/mutex.h"
#include "filesystem/file_api.h"
#include "filesystem/posix_system.h"

namespace fs = std::filesystem;

namespace fs_test {

namespace {

// Indexed by scheme number, so the order has to follow the scheme constants.
const char* const kRootNames[BX_SCHEME_COUNT] = {"cache", "docs", "", "logs", "project", "res", "save", "user", "ugc"};

}  // namespace

const char* RootName(int scheme) { return kRootNames[scheme]; }

std::string MakeTemporaryFolder() {
    // The counter keeps names apart when two calls read the same clock value; it is atomic so that
    // threads may call this together.
    static std::atomic<unsigned> counter{0};
    auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    fs::path folder = fs::temp_directory_path() /
                      ("bxfs-" + std::to_string(stamp % 1000000007ull) + "-" + std::to_string(counter++));
    fs::create_directories(folder);
    return folder.generic_string();
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(fs::path(path), ignored);
}

void WriteNativeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadNativeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool NativeExists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::path(path), ignored);
}

void MakeNativeFolders(const std::string& path) { fs::create_directories(fs::path(path)); }

std::vector<std::string> NativeFolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // Both the constructor and increment report through error, so a missing folder gives an empty
    // list and a failure part way ends the loop without throwing.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().generic_string());
    // Directory iteration has no fixed order; sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
// The limit and the signal handler belong to the whole process, so while this object lives they
// also affect files the test does not mean to cut, such as logs. Objects should end in the reverse
// order of their creation, because each restores what it found.
CutWrites::CutWrites(long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    saved_[0] = limit.rlim_cur;
    saved_[1] = limit.rlim_max;
    // Past the limit a write fails with EFBIG instead of ending the process.
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without special rights.
    limit.rlim_cur = rlim_t(bytes);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

CutWrites::~CutWrites() {
    rlimit limit{rlim_t(saved_[0]), rlim_t(saved_[1])};
    // The limit is restored before the handler, so no write can meet the low limit while the
    // signal's earlier action is back in force.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, saved_handler_);
}

bool CutWrites::Available() { return true; }
#else
CutWrites::CutWrites(long) {}
CutWrites::~CutWrites() {}
bool CutWrites::Available() { return false; }
#endif

// Forgets the systems and open files without deleting or closing them; whoever created them has to
// do that.
void ResetFileSystemState() {
    BXFileSystemState& state = BXI_FileSystemState();
    for (int i = 0; i < BX_SCHEME_COUNT; ++i) {
        state.base_paths[i].Set("");
        state.roots[i].Set("");
        state.systems[i] = nullptr;
    }
    state.resources_writable = false;
    state.search_paths.Clear();
    state.open_files.Clear();
    state.api_table_set = false;
    state.core_initialized = false;
    state.save_mounted_once = false;
    state.resolved_index = 0;
}

void FileSystemTest::SetUp() {
    BXI_CreateCoreMutexes();
    ResetFileSystemState();
    base_ = MakeTemporaryFolder();
    BXFileSystemState& state = BXI_FileSystemState();
    folder_system_ = new BXFileSystem::WindowsPOSIXSystem();
    for (int scheme = 0; scheme < BX_SCHEME_COUNT; ++scheme) {
        if (scheme == SCHEME_HTTP) {
            // The http root is a URL prefix, so no folder is made for it and its system stays
            // null.
            state.roots[scheme].Set("http://");
            continue;
        }
        state.roots[scheme].Set(Root(scheme).c_str());
        MakeNativeFolders(Root(scheme));
        if (scheme != SCHEME_SAVE) state.systems[scheme] = folder_system_;
    }
    state.resources_writable = true;
}

void FileSystemTest::TearDown() {
    BXFileSystemState& state = BXI_FileSystemState();
    // Handles a failed test left open would keep files busy under Windows.
    while (state.open_files.Count() > 0) BX_FileSystem_CloseFile(state.open_files[0]);
    // The system has to outlive the loop above, which closes files that it may have opened.
    delete folder_system_;
    folder_system_ = nullptr;
    ResetFileSystemState();
    // The archive lock of the deleted system; nothing else of these tests holds a named lock.
    BXI_DestroyNamedMutexes();
    RemoveTree(base_);
}

std::string FileSystemTest::Root(int scheme) const { return base_ + "/" + kRootNames[scheme]; }

void FileSystemTest::Put(int scheme, const std::string& relative, const std::string& bytes) {
    WriteNativeFile(Root(scheme) + "/" + relative, bytes);
}

// Reads in chunks of 64 bytes until a read returns 0: a file of 150 bytes arrives as 64, 64 and
// 22.
std::string FileSystemTest::ReadThroughApi(const char* path, const char* mode) {
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path, mode);
    if (!handle) return "<missing>";
    std::string bytes;
    char chunk[64];
    while (int got = BX_FileSystem_ReadFile(chunk, sizeof(chunk), handle)) bytes.append(chunk, static_cast<size_t>(got));
    BX_FileSystem_CloseFile(handle);
    return bytes;
}

std::vector<std::string> FileSystemTest::List(BX_StringList* list) {
    std::vector<std::string> items;
    if (!list) return items;
    for (int i = 0; i < list->count; ++i) items.emplace_back(list->items[i]);
    // The items were copied above, so the result stays valid once the list is gone. A null list
    // has already returned as empty.
    BXI_DestroyStringList(list);
    return items;
}

}  // namespace fs_test
