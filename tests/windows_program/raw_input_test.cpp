// The Direct3D 11 build's window layer under Wine: Raw Input registration, the keyboard part of
// the window procedure with Raw Input on and off, and the gate around the modal dialogs.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "core/api/api_hooks.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/input_states.h"
#include "dialog_driver.h"
#include "lifecycle/lifecycle.h"
#include "support/report_recorder.h"
#include "window_test_env.h"
#include "windows_backends/platform_calls/edit_dialogs.h"
#include "windows_program/back_ends.h"
#include "windows_program/raw_input.h"
#include "windows_program/window.h"

namespace {

std::vector<BX_Event> g_events;
int g_reinit_requests = 0;

int BX_CALL RecordEvent(BX_Event event) {
    g_events.push_back(event);
    return 0;
}

bool RecordReinit(const BX_VideoParameters*) {
    ++g_reinit_requests;
    return true;
}

BOOL WINAPI RefuseRegistration(PCRAWINPUTDEVICE, UINT, UINT) { return FALSE; }

class RawInputTest : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_reinit_requests = 0;
        BXT_SetUpWindowLayerEngine("Raw Input Test", RecordEvent);
        BXApiHooks api = {};
        api.reinitialize_with_parameters = RecordReinit;
        BXI_SetApiHooks(&api);
        BXI_InstallRawInputKeyboard();
    }
    void TearDown() override {
        BXI_DestroyWindow();
        BXI_SetRawInputRegistration(nullptr);
        BXI_SetWindowVariant(nullptr);
        BXI_SetApiHooks(nullptr);
        BXI_GetEngineState().core_initialized = false;
    }
    static HWND Window() { return BXI_GetWindowsLayerState().main_window; }
    // The window with Raw Input registered, in the foreground with the keyboard's focus, so that
    // keys typed on the keyboard come to it.
    static HWND FocusedWindow() {
        if (!BXI_CreateWindow() || !BXI_IsRawInputRegistered()) return nullptr;
        HWND window = Window();
        SetForegroundWindow(window);
        SetFocus(window);
        Pump();
        return window;
    }
    // The key events' codes in order, as "down"/"up" and the code.
    static std::vector<std::pair<int, int>> KeyEvents() {
        std::vector<std::pair<int, int>> out;
        for (const BX_Event& e : g_events)
            if (e.type == BX_EVENT_KEY_DOWN || e.type == BX_EVENT_KEY_UP) out.push_back({e.type, e.payload.key.code});
        return out;
    }
    // Answers how many of the messages handled were Raw Input records.
    static int Pump() {
        int records = 0;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            records += message.message == WM_INPUT;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return records;
    }
    // Types a key on the keyboard (down, or up with KEYEVENTF_KEYUP) and handles messages until
    // its record has been handled.
    static bool TypeAndHandle(WORD vk, WORD scan, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = scan;
        input.ki.dwFlags = flags;
        if (SendInput(1, &input, sizeof(INPUT)) != 1) return false;
        // The key comes back through the X server: wait for its record, not for a set time.
        const ULONGLONG deadline = GetTickCount64() + 30000;
        while (GetTickCount64() < deadline) {
            if (Pump() > 0) return true;
            Sleep(10);
        }
        return false;
    }
};

TEST_F(RawInputTest, RegistrationFollowsTheWindow) {
    ReportRecorder reports;
    EXPECT_FALSE(BXI_IsRawInputRegistered());
    ASSERT_TRUE(BXI_CreateWindow());
    // The structure sizes of this build: the system accepts them.
    EXPECT_TRUE(BXI_IsRawInputRegistered());
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Failed to initialize Raw Input."), 0);
    RAWINPUTDEVICE device = {};
    UINT count = 1;
    ASSERT_EQ(GetRegisteredRawInputDevices(&device, &count, sizeof(device)), 1u);
    EXPECT_EQ(device.usUsagePage, 1);
    EXPECT_EQ(device.usUsage, 6);
    EXPECT_EQ(device.hwndTarget, Window());
    BXI_DestroyWindow();
    EXPECT_FALSE(BXI_IsRawInputRegistered());
    BXI_DestroyWindow();  // without a window: still clear
    EXPECT_FALSE(BXI_IsRawInputRegistered());

    BXI_SetRawInputRegistration(RefuseRegistration);
    ASSERT_TRUE(BXI_CreateWindow());
    EXPECT_FALSE(BXI_IsRawInputRegistered());
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Failed to initialize Raw Input."), 1);
}

TEST_F(RawInputTest, WithRawInputTheLegacyKeyMessagesGetDefaultProcessingOnly) {
    ASSERT_TRUE(BXI_CreateWindow());
    ASSERT_TRUE(BXI_IsRawInputRegistered());
    HWND window = Window();
    g_events.clear();
    SendMessageA(window, WM_KEYDOWN, 'A', 0);
    SendMessageA(window, WM_KEYUP, 'A', 0);
    SendMessageA(window, WM_SYSKEYDOWN, VK_RETURN, 0);  // Alt+Enter: no display switch here
    SendMessageA(window, WM_SYSKEYDOWN, 'Q', 0);
    EXPECT_TRUE(KeyEvents().empty());
    EXPECT_EQ(g_reinit_requests, 0);
    EXPECT_EQ(BXI_GetInputState('Q'), 0);
    // Characters still come from WM_CHAR.
    EXPECT_EQ(SendMessageA(window, WM_CHAR, 'a', 0), 0);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].type, BX_EVENT_CHARACTER);
    EXPECT_EQ(g_events[0].payload.character.character, static_cast<uint32_t>('a'));
}

TEST_F(RawInputTest, WithoutRawInputTheKeyboardWorksAsInTheOpenGLBuild) {
    BXI_SetRawInputRegistration(RefuseRegistration);
    ASSERT_TRUE(BXI_CreateWindow());
    HWND window = Window();
    g_events.clear();
    EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_KEYUP, 'A', 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_SYSKEYDOWN, VK_RETURN, 0), 0);
    EXPECT_EQ(g_reinit_requests, 1);
    EXPECT_EQ(SendMessageA(window, WM_SYSKEYDOWN, 'Q', 0), 0);
    EXPECT_EQ(BXI_GetInputState('Q'), 3);
    const std::vector<std::pair<int, int>> expected = {
        {BX_EVENT_KEY_DOWN, 'A'}, {BX_EVENT_KEY_UP, 'A'}, {BX_EVENT_KEY_DOWN, 'Q'}};
    EXPECT_EQ(KeyEvents(), expected);
}

// Keys typed on the keyboard reach the game as Raw Input records, left and right told apart.
TEST_F(RawInputTest, KeyboardRecordsBecomeSpecificAndGenericKeyEvents) {
    HWND window = FocusedWindow();
    ASSERT_TRUE(window);
    g_events.clear();
    auto key = [](WORD vk, WORD scan, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = scan;
        input.ki.dwFlags = flags;
        return input;
    };
    INPUT inputs[] = {
        key(VK_RCONTROL, 0x1D, KEYEVENTF_EXTENDEDKEY), key(VK_RCONTROL, 0x1D, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP),
        key(VK_LSHIFT, 0x2A, 0),                       key(VK_LSHIFT, 0x2A, KEYEVENTF_KEYUP),
        key('B', 0x30, 0),                             key('B', 0x30, KEYEVENTF_KEYUP),
    };
    ASSERT_EQ(SendInput(6, inputs, sizeof(INPUT)), 6u);
    // The keys come back through the X server: wait for all ten events, not for a set time.
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (KeyEvents().size() < 10 && GetTickCount64() < deadline) {
        Pump();
        Sleep(10);
    }
    const std::vector<std::pair<int, int>> expected = {
        {BX_EVENT_KEY_DOWN, 0xA3}, {BX_EVENT_KEY_DOWN, 0x11}, {BX_EVENT_KEY_UP, 0xA3}, {BX_EVENT_KEY_UP, 0x11},
        {BX_EVENT_KEY_DOWN, 0xA0}, {BX_EVENT_KEY_DOWN, 0x10}, {BX_EVENT_KEY_UP, 0xA0}, {BX_EVENT_KEY_UP, 0x10},
        {BX_EVENT_KEY_DOWN, 'B'},  {BX_EVENT_KEY_UP, 'B'}};
    EXPECT_EQ(KeyEvents(), expected);
}

// A key-down record queued before a focus change reads up after the next frame's dispatch,
// losing the focus and regaining it; the program still gets the key-down, then the activation.
TEST_F(RawInputTest, KeysQueuedBeforeAFocusChangeReadUpAfterIt) {
    HWND window = FocusedWindow();
    ASSERT_TRUE(window);
    BXI_GetEngineState().event_queueing = true;
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
    BXI_DispatchPendingEvents();
    for (WPARAM change : {WPARAM(WA_INACTIVE), WPARAM(WA_ACTIVE)}) {
        SCOPED_TRACE(change);
        g_events.clear();
        ASSERT_TRUE(TypeAndHandle('B', 0x30, 0));
        SendMessageA(window, WM_ACTIVATE, change, 0);
        BXI_DispatchPendingEvents();
        EXPECT_EQ(BXI_GetInputState('B'), 0);
        const std::vector<std::pair<int, int>> expected = {{BX_EVENT_KEY_DOWN, 'B'}};
        EXPECT_EQ(KeyEvents(), expected);
        ASSERT_FALSE(g_events.empty());
        EXPECT_EQ(g_events.back().type, BX_EVENT_ACTIVATION);

        ASSERT_TRUE(TypeAndHandle('B', 0x30, KEYEVENTF_KEYUP));
        ASSERT_TRUE(TypeAndHandle('B', 0x30, 0));
        BXI_DispatchPendingEvents();
        EXPECT_EQ(BXI_GetInputState('B'), 3) << "a fresh press after the change";
        ASSERT_TRUE(TypeAndHandle('B', 0x30, KEYEVENTF_KEYUP));
        BXI_DispatchPendingEvents();
    }
}

// While a dialog runs the gate is closed; afterwards keys and mouse buttons read as up.
TEST_F(RawInputTest, DialogsCloseTheGateAndLeaveEveryKeyUp) {
    ASSERT_TRUE(BXI_CreateWindow());
    BXI_GetWindowsLayerState().instance = GetModuleHandleA(nullptr);
    BXI_InstallPlatformCalls();  // the dialogs reach the window as the programs install it
    const int held[] = {VK_SHIFT, 0xA0, 255, 510, 513, 517};
    for (int code : held) BXI_SetInputState(code, 3);
    BXI_SetInputState(518, 3);  // not a key or mouse button: kept
    std::atomic<int> gate_during{-1};
    DialogDriver driver("EditValue gate", [&](HWND dialog) {
        gate_during = BXI_IsRawInputGateOpen() ? 1 : 0;
        DialogDriver::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(BXI_RunEditCommand("EditValue gate", "abc"), nullptr);
    driver.Join();
    ASSERT_TRUE(driver.found());
    EXPECT_EQ(gate_during.load(), 0);
    EXPECT_TRUE(BXI_IsRawInputGateOpen());
    for (int code : held) EXPECT_EQ(BXI_GetInputState(code), 0) << code;
    EXPECT_EQ(BXI_GetInputState(518), 3);

    // A record arriving while the gate is closed is not even read.
    ReportRecorder reports;
    BXI_GetWindowVariant().modal_dialog_opening();
    g_events.clear();
    EXPECT_EQ(SendMessageA(Window(), WM_INPUT, RIM_INPUT, 0), 0);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Failed to get Raw Input data."), 0);
    BXI_GetWindowVariant().modal_dialog_closed();
    // Open again, a record that cannot be read is reported and dropped.
    EXPECT_EQ(SendMessageA(Window(), WM_INPUT, RIM_INPUT, 0), 0);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Failed to get Raw Input data."), 1);
    EXPECT_TRUE(g_events.empty());
}

}  // namespace
