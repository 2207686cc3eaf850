// The built-in module of local fallbacks: the services of last resort, asked after every
// other module. It offers only the local leaderboards, made with the feature
// LOCAL_LEADERBOARDS; the cloud and social slots stay empty. The module owns what it makes
// and deletes it in Shutdown (or, should Shutdown never come, in its destructor).
#include "extensions/extension_host.h"
#include "extensions/local_leaderboards.h"

namespace {

class ExtensionModuleLocalFallbacks : public ExtensionModule {
public:
    ~ExtensionModuleLocalFallbacks() override { DeleteLeaderboards(); }

    const char* GetName() override { return "Local Fallbacks"; }

    bool Initialize(BX_Interface* bx) override {
        if (bx && !leaderboards_ && bx->BX_HasFeature("LOCAL_LEADERBOARDS"))
            leaderboards_ = new LocalLeaderboardsImplementation(bx);
        return true;
    }

    void Shutdown() override { DeleteLeaderboards(); }
    void Update(float) override {}

    BaseImplementation* GetImplementation(int type) override {
        switch (type) {
        case IMPLEMENTATION_TYPE_CLOUD: return cloud_;
        case IMPLEMENTATION_TYPE_LEADERBOARDS: return leaderboards_;
        case IMPLEMENTATION_TYPE_SOCIAL: return social_;
        default: return nullptr;
        }
    }

private:
    void DeleteLeaderboards() {
        delete leaderboards_;
        leaderboards_ = nullptr;
    }

    CloudImplementation* cloud_ = nullptr;  // never made locally
    LocalLeaderboardsImplementation* leaderboards_ = nullptr;
    SocialImplementation* social_ = nullptr;  // never made locally
};

}  // namespace

ExtensionModule* BXI_CreateLocalFallbacksModule() { return new ExtensionModuleLocalFallbacks(); }
