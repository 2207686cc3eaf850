/*
 * Runs each test against a reset engine whose folder schemes lie in a new temporary folder and
 * whose popups, exits and image manifests end up in static vectors. SetUp creates the locks and
 * resets the engine state, then builds the file system, then installs the recorders. TearDown
 * closes the log and frees the databases before it takes the file system away beneath them. The
 * recorders are plain functions without an object, so their vectors are shared between tests and
 * have to be cleared for each one.
 */
#include "support/engine_files_env.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "core/config/configuration.h"
#include "core/input/events.h"
#include "core/input/input_hooks.h"
#include "core/log/log.h"
#include "data/data_manager.h"
#include "support/fs_test_env.h"
#include "filesystem/posix_system.h"
#include "filesystem/schemes.h"
#include "platform/process.h"

namespace fs = std::filesystem;

std::vector<EngineFilesTest::Popup> EngineFilesTest::popups;
std::vector<int> EngineFilesTest::exit_codes;
std::vector<std::string> EngineFilesTest::manifests;
BXPopupButton EngineFilesTest::popup_answer = BX_POPUP_OK;

BXPopupButton EngineFilesTest::RecordPopup(BXPopupButtons buttons, const char* caption, const char* text) {
    popups.push_back({buttons, caption, text});
    return popup_answer;
}

void EngineFilesTest::RecordExit(int code) { exit_codes.push_back(code); }

void EngineFilesTest::RecordManifest(const char* path) { manifests.emplace_back(path); }

void EngineFilesTest::SetUp() {
    // Other suites destroy the named locks between tests: forget the log's lock and stop the
    // log before anything could use it.
    BXI_GetConsole().mutex = nullptr;
    BXI_CloseLog();
    BXI_InitializeMainThread();
    BXI_CreateThreadRegistryLock();
    BXI_CreateCoreMutexes();
    BXI_ResetEngineState();
    State().device_info.platform_id = 1;
    State().device_info.screen_class = 2;

    // This empties the roots and systems, so it has to come before the loop that fills them.
    fs_test::ResetFileSystemState();
    base_ = fs_test::MakeTemporaryFolder();
    system_ = new BXFileSystem::WindowsPOSIXSystem();
    BXFileSystemState& files = BXI_FileSystemState();
    for (int scheme = 0; scheme < BX_SCHEME_COUNT; ++scheme) {
        // HTTP has no folder, so its root and system stay as the reset left them, empty and null.
        if (scheme == SCHEME_HTTP) continue;
        files.roots[scheme].Set(Root(scheme).c_str());
        fs::create_directories(Root(scheme));
        files.systems[scheme] = system_;
    }
    files.resources_writable = true;
    // Kept for TearDown, because ResetFileSystemState does not touch this receiver.
    saved_manifest_receiver_ = files.add_image_manifest;
    files.add_image_manifest = RecordManifest;

    popups.clear();
    exit_codes.clear();
    manifests.clear();
    popup_answer = BX_POPUP_OK;
    BXI_SetPopupSink(RecordPopup);
    BXI_SetProcessExitHandler(RecordExit);
    BXI_SetPopupsDisabled(false);
    BXI_SetCommandLine("");
    BXI_SetConfigurationHooks(nullptr);
    reports.Clear();
}

void EngineFilesTest::TearDown() {
    BXI_CloseLog();
    BXI_FreeAllDatabases();
    BXFileSystemState& files = BXI_FileSystemState();
    files.add_image_manifest = saved_manifest_receiver_;
    // Clears the system table before the object its entries point to is deleted.
    fs_test::ResetFileSystemState();
    delete system_;
    system_ = nullptr;
    std::error_code ignored;
    // With an error_code a failed removal does not throw, so the rest of the tear-down still runs.
    fs::remove_all(fs::path(base_), ignored);

    BXI_SetPopupSink(nullptr);
    BXI_SetProcessExitHandler(nullptr);
    BXI_SetPopupsDisabled(false);
    BXI_SetPopupTitleSource(nullptr);
    BXI_SetCommandLine(nullptr);
    BXI_SetConfigurationHooks(nullptr);
    BXI_ResetEngineState();
    // The locks that the log, the databases and the folder system asked for by name.
    BXI_DestroyNamedMutexes();
    // The console would otherwise keep a pointer to a lock that has just been destroyed.
    BXI_GetConsole().mutex = nullptr;
    // The registry entries of the threads that logged, once the engine threads have ended.
    for (int wait = 0; wait < 1000 && BXI_GetLiveThreadCount() > 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait gives up after 1000 sleeps of at least a millisecond. If a thread is still alive
    // then, the registry stays, since that thread may yet use its entry.
    if (BXI_GetLiveThreadCount() == 0) BXI_FreeThreadRegistry();
}

std::string EngineFilesTest::Root(int scheme) const { return base_ + "/" + fs_test::RootName(scheme); }

void EngineFilesTest::Put(int scheme, const std::string& relative, const std::string& bytes) const {
    fs::path path = fs::path(Root(scheme) + "/" + relative);
    fs::create_directories(path.parent_path());
    // Replaces an earlier file of the same name; binary mode keeps the line breaks as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void EngineFilesTest::PutFixture(const std::string& fixture, const std::string& as) const {
    std::string bytes = ReadNative(std::string(BRAXO_CORE_CONFIG_FIXTURES) + "/" + fixture);
    // ReadNative gives the empty text for a file it cannot open, so this catches a missing fixture
    // as well as an empty one.
    ASSERT_FALSE(bytes.empty()) << "fixture " << fixture;
    Put(SCHEME_RES, as.empty() ? fixture : as, bytes);
}

std::vector<std::string> EngineFilesTest::ListRoot(int scheme) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Root(scheme))) names.push_back(entry.path().filename().string());
    return names;
}

std::string EngineFilesTest::ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool EngineFilesTest::NativeExists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::path(path), ignored);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A break at the end adds no extra line, but an empty line in the middle is kept: "a\n\nb\n"
    // gives "a", "" and "b", and the empty text gives no lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void EngineFilesTest::QueueEventsTo(int(BX_CALL* record_event)(BX_Event)) {
    // Hooks and waiting events go before the new callback is set, so it does not receive events
    // queued earlier. State().program must already point to a program, as it is written through
    // here.
    BXI_SetInputHooks(nullptr);
    BXI_ShutdownEvents();
    State().program->event = record_event;
    State().core_initialized = true;
    State().event_queueing = true;
}
