// A small extension-module library for the host tests, built several times under the names
// the host loads. It reaches the host only through the table Initialize receives and reports
// every call it gets as a SYSTEM line "module <name>: <call>", so that tests read the order
// from the log. Features steer it: <NAME>_INIT_FAILS, <NAME>_PAUSES.
//
// Build definitions: TEST_MODULE_NAME (its name), TEST_MODULE_UPPER (the feature prefix),
// TEST_MODULE_NO_EXPORT (no entry point), TEST_MODULE_ANSWERS_NULL (the entry point answers
// null), TEST_MODULE_VERSION (the interface version it answers; 1 unless set).
#include <string>

#include "braxo/extension_module.h"

#ifndef TEST_MODULE_VERSION
#define TEST_MODULE_VERSION 1
#endif

namespace {

class TestModule : public ExtensionModule {
public:
    ~TestModule() override { Report("deleted"); }
    int GetInterfaceVersion() override { return TEST_MODULE_VERSION; }
    const char* GetName() override { return TEST_MODULE_NAME; }
    bool Initialize(BX_Interface* bx) override {
        bx_ = bx;
        Report("Initialize");
        return !bx_->BX_HasFeature(Feature("_INIT_FAILS").c_str());
    }
    void Shutdown() override { Report("Shutdown"); }
    bool IsPausingProgram() override {
        Report("IsPausingProgram");
        return bx_->BX_HasFeature(Feature("_PAUSES").c_str());
    }
    void Update(float seconds) override { Report(("Update " + std::to_string(seconds)).c_str()); }
    const char* CallFunction(const char* command, const char*) override {
        if (command && std::string(command) == "TestModuleName") return TEST_MODULE_NAME;
        return nullptr;
    }
    BaseImplementation* GetImplementation(int) override { return nullptr; }

private:
    static std::string Feature(const char* suffix) { return std::string(TEST_MODULE_UPPER) + suffix; }
    void Report(const char* call) {
        if (bx_) bx_->BX_Print(BX_LOG_SYSTEM, "module %s: %s", TEST_MODULE_NAME, call);
    }
    BX_Interface* bx_ = nullptr;
};

}  // namespace

#ifndef TEST_MODULE_NO_EXPORT
extern "C" BX_PROGRAM_EXPORT ExtensionModule* BX_CALL BX_GetExtensionModuleInterface(void) {
#if defined(TEST_MODULE_ANSWERS_NULL)
    return nullptr;
#elif TEST_MODULE_VERSION != 1
    // Refused by the host and never deleted: one object for the life of the process.
    static TestModule refused;
    return &refused;
#else
    return new TestModule();
#endif
}
#else
// Exports something, so that only the entry point is missing.
extern "C" BX_PROGRAM_EXPORT int BX_CALL TestModuleWithoutEntryPoint(void) { return 1; }
#endif
