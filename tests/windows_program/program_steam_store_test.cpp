// The Steam store of a program whose Steam overlay is off. The program is started through the
// calls WinMain makes, with the feature STEAM, on the sample game beside this executable, where
// its build also put the Steam module (addon-steam.dll) and the steam_api stand-in, scripted to
// report the overlay off. The module's "OpenStoreWithAppId" then asks the host's "OpenURL" for
// the store link, which the program's own platform calls hand to the shell's "open": the only
// piece replaced is that last call into the system, recorded here instead.
// Built twice: with braxo-gl.exe's back ends and with braxo-d3d11.exe's.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/interface_tables.h"
#include "core/log/log.h"
#include "lifecycle/lifecycle.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "windows_backends/platform_calls/windows_platform_call.h"
#include "windows_program/back_ends.h"
#include "windows_program/window.h"

namespace {

std::vector<std::string> g_opened;
intptr_t RecordShellOpen(const char* target) {
    g_opened.push_back(target ? target : "<null>");
    return 42;  // what ShellExecuteA answers above 32 on success
}

class ProgramSteamStore : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The stand-in's folder: the overlay is off for the whole run.
        standin_root_ = std::filesystem::temp_directory_path() /
                        ("braxo-steam-store-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(standin_root_);
        std::ofstream(standin_root_ / "scenario.txt") << "overlay_enabled 0\n";
        _putenv_s("BRAXO_STEAM_STANDIN_ROOT", standin_root_.string().c_str());
        // As WinMain, with the Steam module asked for; nothing may wait for a button.
        BXI_RestrictLibrarySearch();
        BXI_SetCommandLine("--features NO_POPUPS,ALLOW_MULTIPLE_PROGRAM_INSTANCES,STEAM");
        BXI_InstallWindowsLayer();
        BXI_InstallBackEnds();
        started_ = BXI_PreInitialize();
        if (!started_) return;
        BXI_GetWindowsLayerState().instance = GetModuleHandleA(nullptr);
        started_ = BXI_InitializeCore();
        for (int frame = 0; started_ && frame < 3; ++frame) BXI_RunFrame();
    }
    static void TearDownTestSuite() {
        BXI_Shutdown();
        _putenv_s("BRAXO_STEAM_STANDIN_ROOT", "");
        std::error_code ignored;
        std::filesystem::remove_all(standin_root_, ignored);
    }
    void SetUp() override {
        ASSERT_TRUE(started_) << "the program did not start";
        g_opened.clear();
    }
    void TearDown() override { BXI_SetShellOpen(nullptr); }

    static std::string CallLog() {
        std::ifstream in(standin_root_ / "calls.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The program's log as it stands (each line reaches the file as it is written).
    static std::string Log() {
        const char* path = BXI_GetInterface()->BX_CallFunction("ConvertStaticPathToNativeOSPath",
                                                                BXI_GetConsole().path);
        std::ifstream in(path ? path : "");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static bool started_;
    static std::filesystem::path standin_root_;
};
bool ProgramSteamStore::started_ = false;
std::filesystem::path ProgramSteamStore::standin_root_;

TEST_F(ProgramSteamStore, StoreLinkReachesTheShellsOpenWhileTheOverlayIsOff) {
    // The program opens links with the system's shell (the seam's default); only this test puts
    // a recorder in its place.
    const BXShellOpen program_open = BXI_SetShellOpen(nullptr);
    const BXShellOpen system_open = BXI_SetShellOpen(RecordShellOpen);
    EXPECT_EQ(program_open, system_open);
    ASSERT_NE(CallLog().find("SteamAPI_Init -> 1"), std::string::npos) << "the Steam module did not start:\n"
                                                                          << CallLog();

    BX_Interface* bx = BXI_GetInterface();
    // The module answers nothing, and no later handler knows the command.
    EXPECT_EQ(bx->BX_CallFunction("OpenStoreWithAppId", "480"), nullptr);
    EXPECT_EQ(bx->BX_CallFunction("OpenStoreWithAppId", ""), nullptr);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"steam://purchase/480", "steam://purchase/"}));
    const std::string calls = CallLog();
    EXPECT_NE(calls.find("ISteamUtils::IsOverlayEnabled"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("ActivateGameOverlayToStore"), std::string::npos) << calls;
    // A call into a slot the module never uses would mean a declaration out of place.
    EXPECT_EQ(calls.find("# unexpected call"), std::string::npos) << calls;

    // Other links the game names still stop before the shell, the client's other steam: commands
    // too, each with its line in the program's log.
    g_opened.clear();
    for (const char* link : {"file:///C:/windows/notepad.exe", "steam://run/480//-probe"}) {
        EXPECT_STREQ(bx->BX_CallFunction("OpenURL", link), "OK") << link;
        EXPECT_NE(Log().find("OpenURL refused '" + std::string(link) + "'"), std::string::npos) << link << "\n"
                                                                                             << Log();
    }
    EXPECT_TRUE(g_opened.empty());
}

}  // namespace
