// The shader-tool step of renderer initialisation in a build with a run-time compiler: what the
// set-up is given, under which lock, and what its failure does to the initialisation.
#include <gtest/gtest.h>

#include <string>

#include "base/threading/mutex.h"
#include "data/data_manager.h"
#include "graphics/core/renderer_setup.h"
#include "shader_test_env.h"
#include "shadertool/descriptions/shader_types.h"

namespace shader_test {
namespace {

// What the recording hook saw in its last call. The path starts as "(null)", which is also what a
// null path is recorded as, so only the count tells "not called" from "called without a folder".
struct SetupCall {
    int count = 0;
    uint32_t targets = 0, levels = 0;
    std::string path = "(null)";
    bool developer = false;
    bool lock_held = false;
};
// RecordSetup is a free function without a context argument, so it reports through these globals.
// The fixture's SetUp resets them, which keeps one test's calls out of the next.
SetupCall g_call;
bool g_answer = true;
int g_translation_hook_calls = 0;

bool RecordSetup(uint32_t targetMask, uint32_t levelMask, const BXString& outputPath, bool developerMode) {
    ++g_call.count;
    g_call.targets = targetMask;
    g_call.levels = levelMask;
    g_call.path = outputPath.text ? outputPath.text : "(null)";
    g_call.developer = developerMode;
    // The lock has to be examined during the call, as it is free again once initialisation
    // returns. A null mutex or one of another name counts as not held.
    BXMutex* lock = BXI_GetRendererState().translator_mutex;
    g_call.lock_held = lock && std::string(lock->name) == "ShaderTranslator" && lock->held.load();
    return g_answer;
}

// TEST_F default-constructs its fixture, so the developer mode is a template argument, and each
// mode gets an alias to name in the tests.
template <bool Developer>
class CompilerSetup : public ShaderTest {
protected:
    CompilerSetup() : ShaderTest(Developer) {}
    void SetUp() override {
        ShaderTest::SetUp();
        g_call = SetupCall{};
        g_answer = true;
        g_translation_hook_calls = 0;
        // Only the translation hook is filled in. It counts its calls, so a test can tell whether
        // the plain set-up ran although a shader-tool set-up is registered.
        BXRendererResourceHooks hooks{};
        hooks.initialize_shader_translation = [] {
            ++g_translation_hook_calls;
            return true;
        };
        BXI_SetRendererResourceHooks(&hooks);
        BXI_SetShaderToolSetup(RecordSetup);
        // The values RecordSetup should get back as its target and level masks.
        renderer_.shader_targets = ShaderTool::HLSL11;
        renderer_.shader_profile = ShaderTool::HLSL11_LOW;
        BXI_GetRendererState().requested_width = 800;
        BXI_GetRendererState().requested_height = 600;
        BXI_GetRendererState().requested_windowed = true;
    }
    void TearDown() override {
        // Both registrations are global and are withdrawn before the base fixture tears down, so
        // no later test reaches these recorders.
        BXI_SetShaderToolSetup(nullptr);
        BXI_SetRendererResourceHooks(nullptr);
        ShaderTest::TearDown();
    }
    void PutDeveloperXML(const char* debug_shaders) {
        // A database that is already loaded would hide the new text, so it is dropped before the
        // file is replaced. The developer test depends on this when it goes from "true" to "yes".
        BXI_UnloadDatabase("res://developer.xml");
        Put(SCHEME_RES, "developer.xml",
            std::string("<?xml version=\"1.0\"?>\n<root><array id=\"PARAMETERS\"><node id=\"DEVELOPER\" "
                        "debug_shaders=\"") +
                debug_shaders + "\" /></array></root>\n");
    }
};
using DeveloperCompilerSetup = CompilerSetup<true>;
using PlayerCompilerSetup = CompilerSetup<false>;

TEST_F(DeveloperCompilerSetup, GetsTheRendererTargetsProfileAndTheDebugFolderUnderTheLock) {
    PutDeveloperXML("true");
    ASSERT_TRUE(BXI_InitializeRenderer());
    EXPECT_EQ(g_call.count, 1);
    EXPECT_EQ(g_call.targets, static_cast<uint32_t>(ShaderTool::HLSL11));
    EXPECT_EQ(g_call.levels, static_cast<uint32_t>(ShaderTool::HLSL11_LOW));
    EXPECT_EQ(g_call.path, "user://shaders");
    EXPECT_TRUE(g_call.developer);
    EXPECT_TRUE(g_call.lock_held);
    // The counterpart of lock_held: taken during the set-up, released by the time initialisation
    // has returned.
    EXPECT_FALSE(BXI_GetRendererState().translator_mutex->held.load());
    EXPECT_TRUE(fs_test::NativeExists(Root(SCHEME_USER) + "/shaders"));
    // In place of the plain set-up, not beside it.
    EXPECT_EQ(g_translation_hook_calls, 0);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Renderer ready."), 1);

    // Without "debug_shaders" asking for files there is no output folder.
    BXI_ShutdownRenderer();
    // "yes" does not count as true. The shutdown before it lets the second initialisation run the
    // set-up again, so the count goes to 2.
    PutDeveloperXML("yes");
    ASSERT_TRUE(BXI_InitializeRenderer());
    EXPECT_EQ(g_call.count, 2);
    EXPECT_EQ(g_call.path, "(null)");
}

TEST_F(PlayerCompilerSetup, AFailedSetUpFailsTheInitialisationBeforeItsLaterSteps) {
    PutDeveloperXML("1");  // read in developer mode only
    g_answer = false;
    // The set-up is called once and not retried. Its false answer must surface as a popup and a
    // false result, with neither of the two completion messages printed and FinishInitialization
    // not reached.
    EXPECT_FALSE(BXI_InitializeRenderer());
    EXPECT_EQ(g_call.count, 1);
    EXPECT_EQ(g_call.path, "(null)");
    EXPECT_FALSE(g_call.developer);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Failed to initialize the shader translator."), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Renderer Initialization done."), 0);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Renderer ready."), 0);
    EXPECT_EQ(renderer_.CountCalls("FinishInitialization"), 0);
    EXPECT_FALSE(BXI_IsRendererReady());
    // Without developer mode the "1" in developer.xml has no effect, so no folder is created
    // either.
    EXPECT_FALSE(fs_test::NativeExists(Root(SCHEME_USER) + "/shaders"));
}

}  // namespace
}  // namespace shader_test
