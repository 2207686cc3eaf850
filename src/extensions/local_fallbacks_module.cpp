// The built-in module of local fallbacks.
#include "extensions/extension_host.h"

namespace {

class ExtensionModuleLocalFallbacks : public ExtensionModule {
public:
    const char* GetName() override { return "Local Fallbacks"; }
    bool Initialize(BX_Interface*) override { return true; }
    void Shutdown() override {}
    void Update(float) override {}
    BaseImplementation* GetImplementation(int) override { return nullptr; }
};

}  // namespace

ExtensionModule* BXI_CreateLocalFallbacksModule() { return new ExtensionModuleLocalFallbacks(); }
