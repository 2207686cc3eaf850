#include "steam_test_env.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/threading/threads.h"
#include "core/api/interface_tables.h"
#include "core/input/events.h"
#include "support/fs_test_env.h"

std::atomic<uint32_t> SteamModuleTest::fake_ms{0};
std::atomic<int> SteamModuleTest::worker_clock_reads{0};

namespace {

std::vector<SteamModuleTest::LoginEvent> g_logins;
const char* (BX_CALL* g_host_call_function)(const char*, const char*) = nullptr;

int BX_CALL RecordLogin(BX_Event event) {
    if (event.type == BX_EVENT_LOGIN) {
        const BX_EventLogin& p = event.payload.login;
        g_logins.push_back({p.success, p.player_id ? p.player_id : "", p.error ? p.error : "", p.player_id != nullptr,
                            p.error != nullptr});
    }
    return 0;
}

std::thread::id g_test_thread;

uint32_t BX_CALL FakeMilliseconds() {
    if (std::this_thread::get_id() != g_test_thread) ++SteamModuleTest::worker_clock_reads;
    return SteamModuleTest::fake_ms.load();
}

const char* BX_CALL RecordingCallFunction(const char* command, const char* argument) {
    if (command && std::strcmp(command, "OpenURL") == 0) {
        SteamModuleTest::OpenedUrls().push_back(argument ? argument : "<null>");
        return "OK";
    }
    return g_host_call_function(command, argument);
}

void SetRoot(const std::string& root) {
#if defined(_WIN32)
    _putenv_s("BRAXO_STEAM_STANDIN_ROOT", root.c_str());
#else
    if (root.empty())
        unsetenv("BRAXO_STEAM_STANDIN_ROOT");
    else
        setenv("BRAXO_STEAM_STANDIN_ROOT", root.c_str(), 1);
#endif
}

}  // namespace

std::vector<std::string>& SteamModuleTest::OpenedUrls() {
    static std::vector<std::string> urls;
    return urls;
}

void SteamModuleTest::SetUp() {
    ExtensionHostTest::SetUp();
    // The engine threads the module starts register under this lock; it stays for the process,
    // as a thread's last steps after the module let go of it still take it.
    BXI_CreateThreadRegistryLock();
    State().host_program.event = RecordLogin;
    g_logins.clear();
    OpenedUrls().clear();
    fake_ms = 1000;
    worker_clock_reads = 0;
    g_test_thread = std::this_thread::get_id();
    BX_Interface* bx = BXI_GetInterface();
    bx->BX_GetMilliseconds = FakeMilliseconds;
    g_host_call_function = bx->BX_CallFunction;
    bx->BX_CallFunction = RecordingCallFunction;
    standin_root_ = fs_test::MakeTemporaryFolder();
    SetRoot(standin_root_);
}

void SteamModuleTest::TearDown() {
    // The engine threads the module started end with its shutdown; their last steps in the
    // engine's thread registry are waited for here, as the program's shutdown does.
    BXI_ShutdownExtensionModules();
    // A call the stand-in did not expect, or a record the object it went to does not take,
    // means a declaration of steam_api.h is out of place.
    for (const char* fault : {"# unexpected call", "# call"})
        EXPECT_TRUE(CallsWith(fault).empty()) << CallsWith(fault)[0];
    EXPECT_TRUE(WaitUntil(UpdaterEnded)) << BXI_GetLiveThreadCount() << " engine threads still live";
    ExtensionHostTest::TearDown();
    // A session ends with the module's shutdown; one a test left open (no module) ends here.
    SteamAPI_Shutdown();
    SetRoot("");
    fs_test::RemoveTree(standin_root_);
}

void SteamModuleTest::StartHost(const std::vector<std::string>& scenario, const char* features) {
    std::string text;
    for (const std::string& line : scenario) text += line + "\n";
    fs_test::WriteNativeFile(standin_root_ + "/scenario.txt", text);
    SetFeatures(features);
    BXI_InitializeExtensionModules();
}

float SteamModuleTest::RunFrame(float seconds) {
    BXI_RunExtensionModuleFrame(&seconds);
    return seconds;
}

std::vector<std::string> SteamModuleTest::CallLog() const {
    std::vector<std::string> lines;
    std::istringstream in(fs_test::ReadNativeFile(standin_root_ + "/calls.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> SteamModuleTest::CallsWith(const std::string& fragment) const {
    std::vector<std::string> found;
    for (const std::string& line : CallLog())
        if (line.find(fragment) != std::string::npos) found.push_back(line);
    return found;
}

void SteamModuleTest::ClearCallLog() const { fs_test::WriteNativeFile(standin_root_ + "/calls.log", ""); }

int SteamModuleTest::CountPrints(int level, const std::string& fragment) const {
    int count = 0;
    for (const ReportRecorder::Entry& entry : recorder_.Entries())
        if (entry.kind != ReportRecorder::kPopup && entry.level == level && entry.text.find(fragment) != std::string::npos)
            ++count;
    return count;
}

std::vector<SteamModuleTest::LoginEvent> SteamModuleTest::TakeLogins() {
    BXI_DispatchPendingEvents();
    std::vector<LoginEvent> logins;
    logins.swap(g_logins);
    return logins;
}

bool SteamModuleTest::WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool SteamModuleTest::UpdaterReadsClock(int count) {
    const int reads = worker_clock_reads.load();
    return WaitUntil([&] { return worker_clock_reads.load() >= reads + count; });
}

bool SteamModuleTest::UpdaterEnded() {
    if (BXI_GetLiveThreadCount() > 0) return false;
    for (const ThreadListing& thread : BXI_ListRegisteredThreads())
        if (thread.name.text && std::strcmp(thread.name.text, "SteamStats_Updater") == 0) return false;
    return true;
}

size_t SteamModuleTest::AdvanceClockUntilStored() {
    const size_t before = StoreCount();
    // The updater's first read is its starting time; every later store time is a time the
    // clock showed, so the store is due 20 s after the clock's time now at the latest.
    if (!WaitUntil([] { return worker_clock_reads.load() > 0; })) return before;
    fake_ms += 20001;
    if (!WaitUntil([&] { return StoreCount() != before; })) return before;
    // The call log has the store before the stand-in posts its records; the thread's next read
    // of the clock comes after the store returned.
    UpdaterReadsClock(1);
    return StoreCount();
}
