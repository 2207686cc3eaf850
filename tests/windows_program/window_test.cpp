// The window layer under Wine: placement, the window procedure's events and answers, cursors,
// and message boxes through a recording sink.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "core/api/api_hooks.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/input_states.h"
#include "lifecycle/lifecycle.h"
#include "platform/popup.h"
#include "support/report_recorder.h"
#include "window_test_env.h"
#include "windows_program/window.h"

#include <shlobj.h>

namespace {

std::vector<BX_Event> g_events;
int g_close_answer = 0;
int g_w_at_activation = -1;  // the state of 'W' when the program heard of the last focus change

int BX_CALL RecordEvent(BX_Event event) {
    g_events.push_back(event);
    if (event.type == BX_EVENT_ACTIVATION) g_w_at_activation = BXI_GetEngineState().input_states[int{'W'}];
    return event.type == BX_EVENT_CLOSE_REQUEST ? g_close_answer : 0;
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_close_answer = 0;
        BXT_SetUpWindowLayerEngine("Window Test", RecordEvent);
    }
    void TearDown() override {
        BXI_DestroyWindow();
        BXI_FreeCursors();
        BXI_SetApiHooks(nullptr);
        BXI_GetEngineState().core_initialized = false;
    }
    static HWND Window() { return BXI_GetWindowsLayerState().main_window; }
};

TEST_F(WindowTest, PlacementFollowsTheDesktopAndMode) {
    const int dw = GetSystemMetrics(SM_CXSCREEN), dh = GetSystemMetrics(SM_CYSCREEN);
    WindowPlacement p;
    BXI_GetWindowPlacement(dw, dh, &p, true);
    EXPECT_EQ(p.style, static_cast<uint32_t>(WS_POPUP));
    EXPECT_EQ(p.ex_style, 0x00040100u);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    BXI_GetWindowPlacement(dw - 1, dh - 1, &p, true);
    EXPECT_EQ(p.style, 0x00CB0000u);
    RECT rect = {0, 0, dw - 1, dh - 1};
    AdjustWindowRectEx(&rect, p.style, FALSE, p.ex_style);
    EXPECT_EQ(p.width, rect.right - rect.left);
    EXPECT_EQ(p.x, (dw - p.width) / 2);
    // Taller than the screen: a negative y, lowered by half a caption more.
    const int centred = (dh - p.height) / 2;
    ASSERT_LT(centred, 0);
    EXPECT_EQ(p.y, centred - GetSystemMetrics(SM_CYCAPTION) / 2);
    BXI_GetWindowPlacement(640, 480, &p, false);
    EXPECT_EQ(p.style, 0x80000008u);
    EXPECT_EQ(p.ex_style, 0x00040000u);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST_F(WindowTest, MessagesBecomeEventsWithTheirAnswers) {
    ASSERT_TRUE(BXI_CreateWindow());
    HWND window = Window();
    char title[64] = {};
    GetWindowTextA(window, title, sizeof(title));
    EXPECT_STREQ(title, "Window Test");
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);

    g_events.clear();
    EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_CHAR, 'a', 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_KEYUP, 'A', 0), 0);
    // Alt+Enter asks for a re-initialisation and sends no key event; Alt+letters are handled.
    EXPECT_EQ(SendMessageA(window, WM_SYSKEYDOWN, VK_RETURN, 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_SYSKEYDOWN, 'Q', 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(5, 6)), 0);
    struct Expected {
        int type, value;
    } const expected[] = {{BX_EVENT_KEY_DOWN, 'A'}, {BX_EVENT_CHARACTER, 'a'}, {BX_EVENT_KEY_UP, 'A'},
                          {BX_EVENT_KEY_DOWN, 'Q'}, {BX_EVENT_POINTER_DOWN, 514}};
    ASSERT_EQ(g_events.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < g_events.size(); ++i) {
        EXPECT_EQ(g_events[i].type, expected[i].type) << i;
        const int value = g_events[i].type == BX_EVENT_POINTER_DOWN ? g_events[i].payload.pointer.button
                          : g_events[i].type == BX_EVENT_CHARACTER ? static_cast<int>(g_events[i].payload.character.character)
                                                                   : g_events[i].payload.key.code;
        EXPECT_EQ(value, expected[i].value) << i;
    }
    EXPECT_EQ(g_events.back().payload.pointer.device, BX_POINTER_DEVICE_MOUSE);

    // The close request: 2 keeps the window and the run, anything else ends the run.
    g_close_answer = 2;
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(BXI_GetEngineState().quit_requested.load());
    g_close_answer = 0;
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(BXI_GetEngineState().quit_requested.load());
    EXPECT_TRUE(IsWindow(window));
}

// A destroyed window leaves no WM_QUIT behind that would close the next message box.
TEST_F(WindowTest, DestroyingAWindowPostsNoQuit) {
    ASSERT_TRUE(BXI_CreateWindow());
    HWND window = Window();
    BXI_DestroyWindow();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Window(), nullptr);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(WindowTest, CursorsByName) {
    // Before the table is filled an unknown name changes nothing and does not recurse.
    BXI_SetMouseCursor("nonsense");
    BXI_InitializeCursors();
    struct Case {
        const char* name;
        LPCSTR system;  // null: hidden
    } const cases[] = {{"IBEAM", IDC_IBEAM}, {"nonsense", IDC_ARROW}, {"HELP", IDC_HELP}, {"NULL", nullptr},
                       {nullptr, nullptr},   {"ibeam", IDC_ARROW}};
    for (const Case& c : cases) {
        BX_SetMouseCursor(c.name);
        EXPECT_EQ(GetCursor(), c.system ? LoadCursorA(nullptr, c.system) : nullptr) << (c.name ? c.name : "(null)");
    }
    BXI_GetEngineState().hide_cursor = true;
    BX_SetMouseCursor("IBEAM");
    EXPECT_EQ(GetCursor(), nullptr);
}

struct Box {
    int buttons;
    std::string caption;
};
std::vector<Box> g_boxes;
BXPopupButton g_answer = BX_POPUP_OK;
BXPopupButton RecordBox(BXPopupButtons buttons, const char* caption, const char*) {
    g_boxes.push_back({buttons, caption});
    return g_answer;
}
bool AllowForErrors(int kind) { return kind >= 2; }

TEST_F(WindowTest, MessageBoxCaptionsButtonsAndAnswers) {
    BXI_SetPopupSink(RecordBox);
    BXI_SetPopupTitleSource([]() -> const char* { return "Window Test"; });
    struct Case {
        int kind, buttons;
        BXPopupButton pressed;
        int answer;
        int shown_buttons;  // 0: no box
        const char* caption;
    } const cases[] = {
        {2, 0, BX_POPUP_OK, 1, 2, "Window Test - Error"},      {3, 0, BX_POPUP_YES, 5, 3, "Window Test - Error"},
        {0, 0, BX_POPUP_OK, 1, 1, "Window Test"},              {1, 0, BX_POPUP_OK, 1, 2, "Window Test - Warning"},
        {2, 4, BX_POPUP_TRY_AGAIN, 3, 4, "Window Test - Error"}, {3, 4, BX_POPUP_CONTINUE, 4, 4, "Window Test - Error"},
        {1, 4, BX_POPUP_OK, 0, 0, ""},                         {2, 5, BX_POPUP_OK, 0, 0, ""},
    };
    const BXPopupPolicy policy = {nullptr, AllowForErrors, nullptr};
    BXI_SetPopupPolicy(&policy);
    for (const Case& c : cases) {
        g_boxes.clear();
        g_answer = c.pressed;
        EXPECT_EQ(BXI_ShowMessageBox(c.kind, c.buttons, "text"), c.answer) << c.kind << "/" << c.buttons;
        if (c.shown_buttons == 0) {
            EXPECT_TRUE(g_boxes.empty());
            continue;
        }
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].buttons, c.shown_buttons);
        EXPECT_EQ(g_boxes[0].caption, c.caption);
    }
    // The popup switch (NO_POPUPS) shuts every box, the callers' own button sets included.
    BXI_SetPopupsDisabled(true);
    g_boxes.clear();
    EXPECT_EQ(BXI_ShowMessageBox(2, 4, "text"), 0);
    EXPECT_EQ(BXI_ShowMessageBox(2, 0, "text"), 0);
    EXPECT_EQ(BXI_ShowPopup(2, "text"), 4);
    EXPECT_TRUE(g_boxes.empty());
    BXI_SetPopupsDisabled(false);
    // Without the policy's consent explicit button sets never show.
    BXI_SetPopupPolicy(nullptr);
    g_boxes.clear();
    EXPECT_EQ(BXI_ShowMessageBox(2, 4, "text"), 0);
    EXPECT_TRUE(g_boxes.empty());
    BXI_SetPopupSink(nullptr);
    BXI_SetPopupTitleSource(nullptr);
}

// Losing the focus or being minimised tells the program once and releases every held key;
// coming back tells it once.
TEST_F(WindowTest, ActivationChangesAreQueuedOnceAndReleaseKeys) {
    ASSERT_TRUE(BXI_CreateWindow());
    HWND window = Window();
    BXI_DispatchPendingEvents();
    struct Case {
        WPARAM wparam;
        int events;    // ACTIVATION events expected
        int inactive;  // their byte
    } const cases[] = {
        {WA_ACTIVE, -1, 0},                  // settles the start state, whatever creation left
        {WA_INACTIVE, 1, 1},
        {WA_INACTIVE, 0, 0},
        {WA_ACTIVE, 1, 0},
        {WA_CLICKACTIVE, 0, 0},
        {MAKEWPARAM(WA_ACTIVE, 1), 1, 1},    // minimised
    };
    for (const Case& c : cases) {
        BXI_SetInputState('A', 1);
        g_events.clear();
        SendMessageA(window, WM_ACTIVATE, c.wparam, 0);
        BXI_DispatchPendingEvents();
        if (c.events < 0) continue;
        std::vector<BX_Event> activations;
        for (const BX_Event& e : g_events)
            if (e.type == BX_EVENT_ACTIVATION) activations.push_back(e);
        ASSERT_EQ(static_cast<int>(activations.size()), c.events) << c.wparam;
        if (c.events) {
            EXPECT_EQ(activations[0].payload.activation.inactive, c.inactive) << c.wparam;
            EXPECT_EQ(BXI_GetInputState('A'), 0) << c.wparam;
        } else {
            EXPECT_EQ(BXI_GetInputState('A'), 1) << c.wparam;
        }
    }
}

// A key-down queued before a focus change (an auto-repeat handled in the same message pass, Alt
// whose state the message also sets at once) reads up after the next frame's dispatch, losing the
// focus and regaining it; the program still gets the key-downs, then the activation event, by
// which time the keys read up.
TEST_F(WindowTest, KeysQueuedBeforeAFocusChangeReadUpAfterIt) {
    ASSERT_TRUE(BXI_CreateWindow());
    HWND window = Window();
    BXI_GetEngineState().event_queueing = true;
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
    BXI_DispatchPendingEvents();
    for (WPARAM change : {WPARAM(WA_INACTIVE), WPARAM(WA_ACTIVE)}) {
        SCOPED_TRACE(change);
        g_events.clear();
        SendMessageA(window, WM_KEYDOWN, 'W', 0);
        SendMessageA(window, WM_SYSKEYDOWN, VK_MENU, 0);
        SendMessageA(window, WM_ACTIVATE, change, 0);
        BXI_DispatchPendingEvents();
        EXPECT_EQ(BXI_GetInputState('W'), 0);
        EXPECT_EQ(BXI_GetInputState(VK_MENU), 0);
        ASSERT_EQ(g_events.size(), 3u);
        EXPECT_EQ(g_events[0].type, BX_EVENT_KEY_DOWN);
        EXPECT_EQ(g_events[1].type, BX_EVENT_KEY_DOWN);
        EXPECT_EQ(g_events[2].type, BX_EVENT_ACTIVATION);
        EXPECT_EQ(g_events[2].payload.activation.inactive, change == WA_INACTIVE ? 1 : 0);
        EXPECT_EQ(g_w_at_activation, 0) << "the keys are up when the program hears of the change";

        SendMessageA(window, WM_KEYDOWN, 'W', 0);
        BXI_DispatchPendingEvents();
        EXPECT_EQ(BXI_GetInputState('W'), 3) << "a fresh press after the change";
        SendMessageA(window, WM_KEYUP, 'W', 0);
        SendMessageA(window, WM_SYSKEYUP, VK_MENU, 0);
        BXI_DispatchPendingEvents();
    }
}

// A dropped path reaches the program whole or not at all: one that does not fit the 512-byte path
// buffer with its terminating zero is logged as too long and no event is dispatched.
TEST_F(WindowTest, DroppedPathsTooLongForTheBufferAreRefusedWhole) {
    ASSERT_TRUE(BXI_CreateWindow());
    for (size_t length : {300u, 511u, 512u, 700u}) {
        SCOPED_TRACE(length);
        std::string path = "C:";
        while (path.size() + 6 < length) path += "\\d";
        path.resize(length - 6);
        path.back() = 'd';
        path += "\\a.txt";
        ASSERT_EQ(path.size(), length);
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
        ASSERT_NE(memory, nullptr);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
        GlobalUnlock(memory);
        ReportRecorder reports(true);
        g_events.clear();
        SendMessageA(Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
        std::string normalised = path;
        for (char& c : normalised)
            if (c == '\\') c = '/';
        if (length <= 511) {
            ASSERT_EQ(g_events.size(), 1u);
            EXPECT_EQ(std::string(g_events[0].payload.file_drop.path), normalised);
            EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Dragged and dropped file '" + normalised + "'."), 1);
        } else {
            EXPECT_TRUE(g_events.empty());
            const std::string refused = "Dropped file '" + path + "' ignored: its path of " + std::to_string(length) +
                                        " characters is longer than 511.";
            EXPECT_EQ(reports.Count(ReportRecorder::kPrint, refused), 1);
            EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Dragged and dropped file"), 0);
        }
    }
}

// A drop built in this process: the program gets the path with '/' separators and the drop
// point; the drop handle is released by the window procedure.
TEST_F(WindowTest, DroppedFileReachesTheProgramWithANormalisedPath) {
    ASSERT_TRUE(BXI_CreateWindow());
    ReportRecorder reports(true);
    const char path[] = "C:\\games\\level 1.txt";
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof(path) + 1);
    ASSERT_NE(memory, nullptr);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt.x = 7;
    drop->pt.y = 9;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path, sizeof(path));
    GlobalUnlock(memory);
    g_events.clear();
    SendMessageA(Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].type, BX_EVENT_FILE_DROP);
    EXPECT_STREQ(g_events[0].payload.file_drop.path, "C:/games/level 1.txt");
    EXPECT_EQ(g_events[0].payload.file_drop.x, 7);
    EXPECT_EQ(g_events[0].payload.file_drop.y, 9);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Dragged and dropped file 'C:/games/level 1.txt'."), 1);
}

// NO_POPUPS: nothing is shown and nothing logged. NON_BLOCKING_POPUPS after start-up: the box
// goes to a thread of its own owned by the desktop, and the main thread goes on at once.
HANDLE g_release_box = nullptr;
std::atomic<DWORD> g_box_thread{0};
std::atomic<int> g_boxes_shown{0};
BXPopupButton BlockingBox(BXPopupButtons, const char*, const char*) {
    g_box_thread.store(GetCurrentThreadId());
    WaitForSingleObject(g_release_box, 10000);
    g_boxes_shown.fetch_add(1);
    return BX_POPUP_OK;
}

TEST_F(WindowTest, PopupsOffOrOnTheirOwnThread) {
    BXI_InstallHostHooks();
    BXI_SetPopupSink(BlockingBox);
    g_release_box = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        ReportRecorder reports(true);
        SetEvent(g_release_box);
        BXI_SetPopupsDisabled(true);
        EXPECT_EQ(BXI_ShowPopup(BX_LOG_ERROR, "silenced box"), 4);
        BXI_SetPopupsDisabled(false);
        EXPECT_EQ(g_boxes_shown.load(), 0);
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "silenced box"), 0);
        ResetEvent(g_release_box);
    }
    BXI_SetStateString(BXI_GetEngineState().features[0], "NON_BLOCKING_POPUPS");
    EXPECT_TRUE(BXI_IsPopupOwnedByDesktop());
    // The box waits for its release; the call must come back before that.
    EXPECT_EQ(BXI_ShowPopup(BX_LOG_ERROR, "box on its own thread"), 1);
    EXPECT_EQ(g_boxes_shown.load(), 0);
    SetEvent(g_release_box);
    // Ends when the box thread has run; the bound only tells a hang on a loaded machine.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (g_boxes_shown.load() == 0 && GetTickCount64() < deadline) Sleep(10);
    EXPECT_EQ(g_boxes_shown.load(), 1);
    EXPECT_NE(g_box_thread.load(), GetCurrentThreadId());
    BXI_SetStateString(BXI_GetEngineState().features[0], nullptr);
    BXI_SetPopupSink(nullptr);
    BXI_SetPopupPolicy(nullptr);
    CloseHandle(g_release_box);
}

}  // namespace
