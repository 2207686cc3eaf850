// The built-in module of simulated services.
#include "extensions/extension_host.h"

namespace {

class ExtensionModuleSimulated : public ExtensionModule {
public:
    const char* GetName() override { return "Simulation"; }
    bool Initialize(BX_Interface*) override { return true; }
    void Shutdown() override {}
    void Update(float) override {}
    BaseImplementation* GetImplementation(int) override { return nullptr; }
};

}  // namespace

ExtensionModule* BXI_CreateSimulatedModule() { return new ExtensionModuleSimulated(); }
