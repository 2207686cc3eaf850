// The Steam module: the library's entry point and the module object the host drives.
//
// Rules:
// - The module object is made once by the entry point (guarded against concurrent first calls)
//   and deleted by the host through its destructor; the entry point makes a new one only after
//   that, so it never hands out a deleted object.
// - The service implementations are made only after Steam started and live until the process
//   ends: the module never deletes them (a host that shut them down may still hold them), and
//   the library keeps every one it made.
// - The module's own copy of the engine's utilities reports through the host's log.
#include <mutex>
#include <vector>

#include "base/report.h"
#include "braxo/extension_module.h"
#include "steam_achievements.h"
#include "steam_api.h"
#include "steam_host.h"
#include "steam_leaderboards.h"
#include "steam_manager.h"
#include "steam_workshop.h"

BX_Interface* g_bx = nullptr;

namespace {

const int kUpdaterStopWaitMs = 5000;

void ReportPrint(int level, const char* text) { g_bx->BX_Print(level, "%s", text); }
void ReportPrintDebug(const char* text) { g_bx->BX_PrintDebug("%s", text); }
void ReportPopup(int level, const char* text) { g_bx->BX_Popup(level, "%s", text); }

// Every implementation the library made, reachable until the process ends.
std::vector<BaseImplementation*>& MadeImplementations() {
    static auto* list = new std::vector<BaseImplementation*>();
    return *list;
}

template <class T>
T* Make() {
    T* implementation = new T();
    MadeImplementations().push_back(implementation);
    return implementation;
}

class ExtensionAddonSteam;
std::mutex g_module_lock;
ExtensionAddonSteam* g_module = nullptr;

class ExtensionAddonSteam : public ExtensionModule {
public:
    ~ExtensionAddonSteam() override {
        std::lock_guard<std::mutex> guard(g_module_lock);
        if (g_module == this) g_module = nullptr;
    }

    int GetInterfaceVersion() override { return 1; }
    const char* GetName() override { return "Steam"; }

    bool Initialize(BX_Interface* bx) override {
        g_bx = bx;
        BXReportHandlers handlers = {ReportPrint, ReportPrintDebug, ReportPopup, nullptr};
        BXI_SetReportHandlers(&handlers);
        if (!SteamManager::Initialize()) return false;
        leaderboards_ = Make<SteamLeaderboardsImplementation>();
        cloud_ = Make<CloudImplementationSteam>();
        achievements_ = Make<AchievementImplementationSteam>();
        ugc_ = Make<UGCImplementationSteam>();
        return true;
    }

    void Shutdown() override {
        if (SteamAchievements* achievements = SteamManager::achievements) {
            if (achievements->StopUpdater(kUpdaterStopWaitMs)) {
                achievements->UnregisterCallbacks();
                SteamManager::achievements = nullptr;
                delete achievements;
            } else {
                // Still in use by its thread: kept, with its callbacks, rather than freed under it.
                g_bx->BX_Print(BX_LOG_ERROR, "Steam: the statistics updater thread did not end; its state is kept.");
            }
        }
        if (SteamManager::initialised) SteamAPI_Shutdown();
        SteamManager::initialised = false;
    }

    bool IsPausingProgram() override { return SteamManager::overlay_active; }

    void Update(float) override {
        if (SteamManager::initialised) SteamAPI_RunCallbacks();
    }

    const char* CallFunction(const char* command, const char* argument) override {
        return SteamManager::CallFunction(command, argument);
    }

    BaseImplementation* GetImplementation(int type) override {
        switch (type) {
        case IMPLEMENTATION_TYPE_CLOUD: return cloud_;
        case IMPLEMENTATION_TYPE_LEADERBOARDS: return leaderboards_;
        case IMPLEMENTATION_TYPE_ACHIEVEMENT: return achievements_;
        case IMPLEMENTATION_TYPE_UGC: return ugc_;
        default: return nullptr;
        }
    }

private:
    SteamLeaderboardsImplementation* leaderboards_ = nullptr;
    CloudImplementationSteam* cloud_ = nullptr;
    AchievementImplementationSteam* achievements_ = nullptr;
    UGCImplementationSteam* ugc_ = nullptr;
};

}  // namespace

extern "C" BX_PROGRAM_EXPORT ExtensionModule* BX_CALL BX_GetExtensionModuleInterface(void) {
    std::lock_guard<std::mutex> guard(g_module_lock);
    if (!g_module) g_module = new ExtensionAddonSteam();
    return g_module;
}
