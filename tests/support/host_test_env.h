// The extension host's test fixture: the engine's own root table (so that module libraries
// reach the host as they would in the program), developer mode with every line logged, popups
// logged in order as "[POPUP] <text>", res:// at the executable's folder where the test module
// libraries are, and the host shut down after every test. Recording modules and
// implementations for in-process tests live here too.
#pragma once

#include <string>
#include <vector>

#include "braxo/braxo.h"
#include "core/engine_state.h"
#include "extensions/extension_host.h"
#include "support/fs_test_env.h"

class ExtensionHostTest : public fs_test::FileSystemTest {
public:
    // A posted event as the program saw it; texts copied.
    struct SeenEvent {
        int type, success, total, filter, first_rank, count;
        bool has_category, has_error, has_scores;
        std::string category, error;
        std::vector<int> points;
    };

protected:
    ExtensionHostTest() : FileSystemTest(true) {}
    void SetUp() override;
    void TearDown() override;

    static BraxoState& State() { return BXI_GetEngineState(); }
    // Replaces the first feature list.
    static void SetFeatures(const char* words);
    // The lines printed so far, in order (popups as "[POPUP] <text>").
    std::vector<std::string> Lines() const;
    // The lines that contain the fragment, in order.
    std::vector<std::string> LinesWith(const std::string& fragment) const;
    // True when the fragments appear in this order, each in a later line than the one before.
    bool InOrder(const std::vector<std::string>& fragments) const;
    // The events posted so far, taken through a frame's dispatch (the host frees their blocks
    // afterwards).
    static std::vector<SeenEvent> TakeEvents();
};

// Records every call as "<name>.<call>" into a shared list; the tests set what it answers.
extern std::vector<std::string> g_calls;

// An in-process module: offers the implementations a test gives it, and records its calls.
class RecordingModule : public ExtensionModule {
public:
    explicit RecordingModule(const char* name) : name_(name) {}
    ~RecordingModule() override { g_calls.push_back(name_ + ".delete"); }
    const char* GetName() override { return name_.c_str(); }
    bool Initialize(BX_Interface*) override {
        g_calls.push_back(name_ + ".Initialize");
        return initialize_answer;
    }
    void Shutdown() override { g_calls.push_back(name_ + ".Shutdown"); }
    bool IsPausingProgram() override {
        g_calls.push_back(name_ + ".IsPausingProgram");
        return pauses;
    }
    void Update(float seconds) override { g_calls.push_back(name_ + ".Update " + std::to_string(seconds)); }
    const char* CallFunction(const char* command, const char* argument) override {
        g_calls.push_back(name_ + ".CallFunction " + (command ? command : "<null>") + " " +
                          (argument ? argument : "<null>"));
        return answer;
    }
    BaseImplementation* GetImplementation(int type) override {
        return type >= 0 && type < 9 ? offered[type] : nullptr;
    }

    bool initialize_answer = true;
    bool pauses = false;
    const char* answer = nullptr;
    BaseImplementation* offered[9] = {};

private:
    std::string name_;
};
