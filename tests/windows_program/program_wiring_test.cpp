// What a program holds in each seam after start-up. The program is started through the calls
// WinMain makes (its window layer, its back ends, pre-initialisation, core initialisation) on
// the sample game beside this executable, then every replaceable part the engine offers is
// read back: each must hold the program's own implementation, never the default kept for a
// build without that part nor a stand-in that only tests install.
// Built twice: with BRAXO_WIRING_D3D11 for braxo-d3d11.exe's back ends, else braxo-gl.exe's.
// Each renderer's header first: the OpenGL one gives up windows.h's LoadBitmap name, the
// Direct3D 11 one keeps it, and the renderer interface must see the same name as the renderer.
#ifdef BRAXO_WIRING_D3D11
#include <windows.h>

#include "renderer/d3d11/d3d11_renderer.h"
#include "shadertool/hlsl_compiler/hlsl_compiler.h"
#else
#include "renderer/opengl/gl_renderer.h"
// After the renderer: windows.h must not rename its LoadBitmap.
#include "renderer/opengl/context_wgl.h"
#endif

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/threading/threads.h"
#include "core/api/api_hooks.h"
#include "core/api/interface_tables.h"
#include "core/config/configuration.h"
#include "core/engine_state.h"
#include "core/input/input_hooks.h"
#include "devtools/devtools.h"
#include "filesystem/http_client.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/display.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "platform/clock.h"
#include "platform/popup.h"
#include "platform/process.h"
#include "renderer/window_link/window_link.h"
#include "shadertool/shader_xml/shader_xml_reader.h"
#include "windows_backends/platform_calls/windows_platform_call.h"
#include "windows_backends/sound/sound_imp_velm.h"
#include "windows_backends/xinput/input_imp_xinput.h"
#include "windows_program/back_ends.h"
#include "windows_program/raw_input.h"
#include "windows_program/startup_prefetch.h"
#include "windows_program/window.h"
namespace {

// The slots of a table of function pointers, for comparing whole tables.
template <typename T>
std::vector<uintptr_t> Slots(const T& table) {
    static_assert(sizeof(T) % sizeof(uintptr_t) == 0, "a table of pointers");
    std::vector<uintptr_t> slots(sizeof(T) / sizeof(uintptr_t));
    std::memcpy(slots.data(), &table, sizeof(T));
    return slots;
}

// The indices of the slots that still hold the table's default.
template <typename T>
std::vector<int> DefaultSlots(const T& current, const T& defaults, std::vector<int> skipped = {}) {
    const std::vector<uintptr_t> now = Slots(current), plain = Slots(defaults);
    std::vector<int> same;
    for (size_t i = 0; i < now.size(); ++i) {
        bool skip = false;
        for (int s : skipped) skip = skip || s == static_cast<int>(i);
        if (!skip && now[i] == plain[i]) same.push_back(static_cast<int>(i));
    }
    return same;
}

// A seam's defaults: what its setter restores from null; the program's set is put back after.
template <typename T>
T DefaultsOf(const T& (*get)(), void (*set)(const T*)) {
    const T installed = get();
    set(nullptr);
    const T defaults = get();
    set(&installed);
    return defaults;
}

// A seam set by exchange: true when it holds its default (the system's part).
template <typename T>
bool HoldsDefault(T (*exchange)(T)) {
    const T installed = exchange(nullptr);
    const T defaults = exchange(installed);
    return installed == defaults;
}

HWND MainWindow() { return BXI_GetWindowsLayerState().main_window; }

class ProgramWiring : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // As WinMain: the command line, this program's layers, then start-up. Two programs may
        // run side by side on the test display, and nothing may wait for a button.
        BXI_SetCommandLine("--features NO_POPUPS,ALLOW_MULTIPLE_PROGRAM_INSTANCES");
        BXI_InstallWindowsLayer();
        BXI_InstallBackEnds();
        BXI_StartStartupPrefetch();
        started_ = BXI_PreInitialize();
        if (!started_) return;
        BXI_DecideSoundPrefetch(!BXI_GetEngineState().program->video.no_sound);
        BXI_GetWindowsLayerState().instance = GetModuleHandleA(nullptr);
        started_ = BXI_InitializeCore();
        BXI_FinishStartupPrefetch();
        for (int frame = 0; started_ && frame < 3; ++frame) BXI_RunFrame();
    }
    static void TearDownTestSuite() { BXI_Shutdown(); }
    void SetUp() override { ASSERT_TRUE(started_) << "the program did not start"; }

    static bool started_;
};
bool ProgramWiring::started_ = false;

TEST_F(ProgramWiring, LifecycleLinksAreTheWindowsLayersAndTheEngines) {
    const BXWindowLayer& window = BXI_GetWindowLayer();
    EXPECT_EQ(window.create_window, &BXI_CreateWindow);
    EXPECT_EQ(window.destroy_window, &BXI_DestroyWindow);
    EXPECT_EQ(window.claim_single_instance, &BXI_ClaimSingleInstance);
    EXPECT_EQ(window.release_single_instance, &BXI_ReleaseSingleInstance);
    EXPECT_EQ(window.release_cursors, &BXI_FreeCursors);
    EXPECT_TRUE(window.has_window());
    int32_t width = 0, height = 0;
    window.get_desktop_size(&width, &height);
    EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(height, GetSystemMetrics(SM_CYSCREEN));

    EXPECT_EQ(Slots(BXI_GetGraphicsLink()), Slots(BXI_GetEngineGraphicsLink()));
    EXPECT_EQ(BXI_GetInputLink().xinput, &BXI_GetXInputImplementation);
    EXPECT_EQ(BXI_GetInputLink().delete_xinput, &BXI_DeleteXInputImplementation);
    EXPECT_EQ(BXI_GetSoundBackEndFactory(), &BXI_CreateSoundImpVELM);
    ASSERT_NE(BXI_GetSoundWindowSource(), nullptr);
    EXPECT_EQ(BXI_GetSoundWindowSource()(), static_cast<void*>(MainWindow()));
}

TEST_F(ProgramWiring, TheProgramsOwnRendererRunsOnItsWindow) {
    EXPECT_EQ(BXI_GetRendererFactory(), &BRAXO_RendImp_GetInterface);
    ASSERT_NE(BXI_GetRenderer(), nullptr);
    EXPECT_EQ(BXI_GetRenderer(), BRAXO_RendImp_GetInterface());
    EXPECT_TRUE(BXI_GetRenderer()->IsReadyToRender());
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_EQ(BXI_GetRendererWindow(), MainWindow());
    EXPECT_EQ(BXI_GetPopupOwnerWindow(), static_cast<void*>(MainWindow()));
#ifdef BRAXO_WIRING_D3D11
    EXPECT_EQ(BXI_GetShaderToolSetup(), &ShaderTool::SetupTranslationContext);
#else
    EXPECT_EQ(BXI_GetShaderToolSetup(), nullptr);  // translation only: no compiler in this build
#endif
    EXPECT_TRUE(DefaultSlots(BXI_GetRendererResourceHooks(),
                             DefaultsOf(BXI_GetRendererResourceHooks, BXI_SetRendererResourceHooks))
                    .empty());
    EXPECT_TRUE(DefaultSlots(BXI_GetBatchHooks(), DefaultsOf(BXI_GetBatchHooks, BXI_SetBatchHooks)).empty());
    // The font upload's default (slot 3) is the engine's own.
    const BXBitmapHostHooks bitmap_defaults = DefaultsOf(BXI_GetBitmapHostHooks, BXI_SetBitmapHostHooks);
    EXPECT_EQ(DefaultSlots(BXI_GetBitmapHostHooks(), bitmap_defaults), std::vector<int>{3});
    // Shader descriptions find the bitmaps their textures name through the bitmap manager.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShaderTool::GetBitmapLookup()),
              reinterpret_cast<uintptr_t>(&BX_Graphics_GetBitmap));
}

TEST_F(ProgramWiring, StartUpPrefetchLoadsThisProgramsLibraries) {
#ifdef BRAXO_WIRING_D3D11
    EXPECT_EQ(BXI_GetPrefetchWork(BX_PREFETCH_GRAPHICS_DRIVER), nullptr);  // no driver is loaded ahead
#else
    EXPECT_EQ(BXI_GetPrefetchWork(BX_PREFETCH_GRAPHICS_DRIVER), &BXGL_PrefetchDriver);
#endif
    EXPECT_EQ(BXI_GetPrefetchWork(BX_PREFETCH_GAME_PADS), &BXI_PrefetchXInput);
    EXPECT_EQ(BXI_GetPrefetchWork(BX_PREFETCH_CURSORS), &BXI_PrefetchCursors);
    // The sound step loads the library the sound back end opens: DirectSound.
    const BXPrefetchWork sound = BXI_GetPrefetchWork(BX_PREFETCH_SOUND_DEVICES);
    ASSERT_NE(sound, nullptr);
    const HMODULE library = sound();
    EXPECT_NE(library, nullptr);
    EXPECT_EQ(library, GetModuleHandleA("DSOUND.DLL"));
    if (library) FreeLibrary(library);
}

TEST_F(ProgramWiring, DisplayAndDrawingSeamsAreTheHosts) {
    EXPECT_NE(BXI_GetDesktopSizeProvider(), nullptr);
    const DeviceScreenState& screen = BXI_GetDeviceScreenState();
    EXPECT_EQ(screen.desktop_width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(screen.desktop_height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(BXI_GetResolutionCheck(), &BXI_CheckResolutionSupport);
    EXPECT_EQ(BXI_GetRectangleDrawer(), &BX_Graphics_DrawRectangle);
}

TEST_F(ProgramWiring, HostHooksReachTheRunningHost) {
    const BXApiHooks api = BXI_GetApiHooks();
    EXPECT_TRUE(DefaultSlots(api, DefaultsOf(BXI_GetApiHooks, BXI_SetApiHooks)).empty());
    EXPECT_EQ(api.set_mouse_cursor, &BXI_SetMouseCursor);
    EXPECT_TRUE(DefaultSlots(BXI_GetReportHandlers(), DefaultsOf(BXI_GetReportHandlers, BXI_SetReportHandlers)).empty());
    EXPECT_TRUE(
        DefaultSlots(BXI_GetConfigurationHooks(), DefaultsOf(BXI_GetConfigurationHooks, BXI_SetConfigurationHooks))
            .empty());
    EXPECT_TRUE(DefaultSlots(BXI_GetInputHooks(), DefaultsOf(BXI_GetInputHooks, BXI_SetInputHooks)).empty());
    EXPECT_TRUE(DefaultSlots(BXI_GetPopupPolicy(), DefaultsOf(BXI_GetPopupPolicy, BXI_SetPopupPolicy)).empty());
    const BXHttpHostHooks http = BXI_GetHttpHostHooks();
    EXPECT_TRUE(DefaultSlots(http, BXHttpHostHooks{}).empty());
    EXPECT_NE(BXI_GetPopupTitleSource(), nullptr);
    // The Windows platform calls answer behind BX_CallFunction.
    EXPECT_EQ(BXI_GetWindowsPlatformCallHandler(), &BXI_WindowsPlatformCall);
    const BXPlatformCallWindowLink& calls_window = BXI_GetPlatformCallWindowLink();
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_EQ(calls_window.main_window(), MainWindow());
    EXPECT_EQ(calls_window.instance(), BXI_GetWindowsLayerState().instance);
    EXPECT_EQ(calls_window.clip_cursor, &BXI_ClipCursorToWindow);
    const char* native = BXI_GetInterface()->BX_CallFunction("ConvertStaticPathToNativeOSPath", "res://prog.xml");
    ASSERT_NE(native, nullptr);
    EXPECT_NE(std::string(native).find("prog.xml"), std::string::npos) << native;
}

TEST_F(ProgramWiring, TestStandInsAreNotInstalled) {
    // Popups, process exit and threads go to the system; the clocks are the system's.
    EXPECT_TRUE(HoldsDefault(BXI_SetPopupSink));
    EXPECT_TRUE(HoldsDefault(BXI_SetProcessExitHandler));
    EXPECT_TRUE(HoldsDefault(BXI_SetThreadLauncher));
    // Each reading of the program's clock is bracketed by the system's, so that a thread
    // preempted between two readings widens the bounds instead of failing them.
    const DWORD system_before_start = GetTickCount();
    const uint32_t before = BXI_GetSystemMilliseconds();
    const DWORD system_after_start = GetTickCount();
    Sleep(50);
    const DWORD system_before_end = GetTickCount();
    const uint32_t passed = BXI_GetSystemMilliseconds() - before;
    const DWORD system_after_end = GetTickCount();
    EXPECT_GE(passed + 30, system_before_end - system_after_start);
    EXPECT_LE(passed, system_after_end - system_before_start + 30);
}

TEST_F(ProgramWiring, KeyboardIsThePrograms) {
    const BXWindowVariant& variant = BXI_GetWindowVariant();
#ifdef BRAXO_WIRING_D3D11
    EXPECT_EQ(variant.handle_keyboard_message, &BXI_HandleKeyboardMessage);
    // The window's creation registered the keyboard with the system.
    EXPECT_TRUE(BXI_IsRawInputRegistered());
#else
    EXPECT_EQ(variant.handle_keyboard_message, &BXI_HandleLegacyKeyboardMessage);
#endif
}

}  // namespace
