// The built-in module "Simulation": the simulated cloud, leaderboards and social services, each
// made only when its feature is set. Registered last, it is asked first, so a simulated service
// wins over every other module's service of the same type.
//
// Rules: Shutdown deletes only the leaderboards (their delivery threads end with them); the
// cloud and social services live until the host deletes the module.
#include <cstring>

#include "extensions/extension_host.h"
#include "extensions/simulated_services.h"

namespace {

class ExtensionModuleSimulated : public ExtensionModule {
public:
    ~ExtensionModuleSimulated() override {
        delete leaderboards_;
        delete cloud_;
        delete social_;
    }

    const char* GetName() override { return "Simulation"; }

    bool Initialize(BX_Interface* bx) override {
        if (bx->BX_HasFeature("SIMULATED_CLOUD")) cloud_ = new SimulatedCloudImplementation(bx);
        if (bx->BX_HasFeature("SIMULATED_LEADERBOARDS")) {
            leaderboards_ = new SimulatedLeaderboardsImplementation(bx);
            leaderboards_created_ = true;
        }
        if (bx->BX_HasFeature("SIMULATED_SOCIAL")) social_ = new SimulatedSocialImplementation(bx);
        return true;
    }

    void Shutdown() override {
        delete leaderboards_;
        leaderboards_ = nullptr;
    }

    void Update(float) override {}

    const char* CallFunction(const char* command, const char* /*argument*/) override {
        if (command && std::strcmp(command, "GetPlayerOnlineID") == 0 && leaderboards_created_)
            return "SimulatedPlayer";
        return nullptr;
    }

    BaseImplementation* GetImplementation(int type) override {
        switch (type) {
        case IMPLEMENTATION_TYPE_CLOUD: return cloud_;
        case IMPLEMENTATION_TYPE_LEADERBOARDS: return leaderboards_;
        case IMPLEMENTATION_TYPE_SOCIAL: return social_;
        default: return nullptr;
        }
    }

private:
    SimulatedCloudImplementation* cloud_ = nullptr;
    SimulatedLeaderboardsImplementation* leaderboards_ = nullptr;
    SimulatedSocialImplementation* social_ = nullptr;
    bool leaderboards_created_ = false;
};

}  // namespace

ExtensionModule* BXI_CreateSimulatedModule() { return new ExtensionModuleSimulated(); }
