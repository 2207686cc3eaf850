// Posting window input: coordinate mapping, the posting functions, focus loss, back-end
// error reports.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/input/events.h"
#include "core/input/input_hooks.h"
#include "core/input/input_imp.h"
#include "core/input/input_states.h"
#include "core/input/window_input.h"
#include "input_test_env.h"

namespace {

using WindowInput = EventTest;

void HalveAndShift(int* x, int* y) {
    *x = *x / 2 + 100;
    *y = *y / 2 + 100;
}

TEST_F(WindowInput, PointerPositionsMapThroughAutoscaleThenOverlayZoom) {
    struct Case {
        bool autoscale;
        float zoom;
        int offset_x, offset_y;
        int x, y;
        int mapped_x, mapped_y;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {false, 1.0f, 250, 250, 500, 40, 500, 40},          // no zoom: offsets unused
        {false, 1.0000001f, 250, 250, 500, 40, 500, 40},    // within 1e-6 of 1
        {false, 0.5f, 250, 100, 500, 100, 500, 0},          // 1000-wide window at zoom 0.5
        {false, 0.5f, 250, 100, 251, 99, 2, -2},
        {false, 2.0f, -500, -300, 0, 0, 250, 150},
        {false, 0.3f, 0, 0, 10, 10, 33, 33},                // truncated
        {false, 0.0f, 250, 250, 500, 40, 500, 40},          // not a usable zoom: unmapped
        {false, -0.5f, 250, 250, 500, 40, 500, 40},
        {false, nan, 250, 250, 500, 40, 500, 40},
        {true, 1.0f, 0, 0, 400, 200, 300, 200},
        {true, 0.5f, 250, 100, 400, 200, 100, 200},         // autoscale first, then zoom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " autoscale " << c.autoscale << " at " << c.x);
        BXInputHooks hooks{};
        BXI_SetInputHooks(nullptr);
        if (c.autoscale) {
            hooks.autoscale_pointer = HalveAndShift;
            BXI_SetInputHooks(&hooks);
        }
        State().overlay_zoom = c.zoom;
        State().overlay_offset_x = c.offset_x;
        State().overlay_offset_y = c.offset_y;
        int x = c.x, y = c.y;
        BXI_MapPointerToProgram(&x, &y);
        EXPECT_EQ(x, c.mapped_x);
        EXPECT_EQ(y, c.mapped_y);
    }
}

TEST_F(WindowInput, PointerEventsAreMappedAndPointer10IsDropped) {
    FinishCoreInitialization();
    State().overlay_zoom = 0.5f;
    State().overlay_offset_x = 250;
    State().overlay_offset_y = 0;
    struct Case {
        int pointer;
        bool arrives;
    };
    const Case cases[] = {{0, true}, {9, true}, {10, false}, {255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        received.clear();
        BX_Event e = PointerEvent(BX_EVENT_POINTER_MOVE, c.pointer, 500, 30);
        BXI_PostPointerEvent(&e);
        EXPECT_EQ(BXI_DispatchPendingEvents(), c.arrives ? 1 : 0);
        ASSERT_EQ(received.size(), c.arrives ? 1u : 0u);
        if (!c.arrives) continue;
        EXPECT_EQ(received[0].payload.pointer.x, 500);
        EXPECT_EQ(received[0].payload.pointer.y, 60);
    }
}

TEST_F(WindowInput, MouseAndSimpleEventsCarryOnlyTheirFields) {
    FinishCoreInitialization();
    BXI_PostMouseEvent(BX_EVENT_POINTER_DOWN, BX_INPUT_MOUSE_BUTTON_MIDDLE, 12.9f, -3.7f);
    BXI_PostSimpleEvent(BX_EVENT_ACTIVATION, 1);
    BXI_PostSimpleEvent(BX_EVENT_KEY_UP, 'W');
    ASSERT_EQ(BXI_DispatchPendingEvents(), 3);
    ASSERT_EQ(received.size(), 3u);

    BX_Event mouse = PointerEvent(BX_EVENT_POINTER_DOWN, 0, 12, -3, BX_INPUT_MOUSE_BUTTON_MIDDLE);
    EXPECT_EQ(std::memcmp(&received[0], &mouse, sizeof(BX_Event)), 0) << "pointer 0, device 2, the rest zero";

    BX_Event activation = MakeEvent(BX_EVENT_ACTIVATION);
    activation.payload.activation.inactive = 1;
    EXPECT_EQ(std::memcmp(&received[1], &activation, sizeof(BX_Event)), 0);

    BX_Event key = KeyEvent(BX_EVENT_KEY_UP, 'W');  // the dispatcher then sets changed: 'W' was up
    EXPECT_EQ(std::memcmp(&received[2], &key, sizeof(BX_Event)), 0);
}

TEST_F(WindowInput, FocusLossReleasesKeysAndPadsButNotTheMouse) {
    struct Case {
        int code;
        int state_after;
    };
    const Case cases[] = {
        {1, 0}, {'A', 0}, {254, 0}, {255, 3}, {BX_INPUT_MENU, 3},
        {BX_INPUT_MOUSE_BUTTON_LEFT, 3}, {BX_INPUT_POINTER_LEFT, 3}, {BX_INPUT_MOUSE_X, 3},
        {800, 3}, {801, 0}, {863, 0}, {864, 3}, {865, 0}, {BX_INPUT_GAMEPAD_BUTTON_Y + 3 * 64, 0}, {1055, 0},
        {1056, 3}, {1057, 3}, {BX_INPUT_ACCELEROMETER_X, 3},
    };
    for (const Case& c : cases) BXI_SetInputState(c.code, 3);
    BXI_ReleaseAllKeys();
    for (const Case& c : cases) EXPECT_EQ(State().input_states[c.code], c.state_after) << "code " << c.code;
}

// A key-down queued before a focus change (an auto-repeat handled in the same message pass, a
// pad button the frame's poll saw) was pressed before it: after the next frame's dispatch the
// key reads up until a fresh key-down. The program still gets the early event, before the news
// of the focus change, and never sees the release itself.
TEST_F(WindowInput, KeyDownsQueuedBeforeAReleaseLeaveTheKeyUp) {
    FinishCoreInitialization();
    struct Case {
        int code;
        bool held;  // already down before the queued key-down (a repeat)
    };
    const Case cases[] = {{'W', true}, {'W', false}, {BX_INPUT_GAMEPAD_BUTTON_A + 64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.held) State().input_states[c.code] = 3;
        received.clear();
        BXI_PostSimpleEvent(BX_EVENT_KEY_DOWN, c.code);  // as WM_KEYDOWN does
        BXI_ReleaseAllKeys();                              // as WM_ACTIVATE does,
        BXI_PostSimpleEvent(BX_EVENT_ACTIVATION, 1);      // then tells the program
        EXPECT_EQ(State().input_states[c.code], 0);
        EXPECT_EQ(BXI_DispatchPendingEvents(), 2);  // as the next frame does
        EXPECT_EQ(State().input_states[c.code], 0);
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[0].type, BX_EVENT_KEY_DOWN);
        EXPECT_EQ(received[0].payload.key.code, c.code);
        EXPECT_EQ(received[1].type, BX_EVENT_ACTIVATION);

        BXI_PostSimpleEvent(BX_EVENT_KEY_DOWN, c.code);
        BXI_DispatchPendingEvents();
        EXPECT_EQ(State().input_states[c.code], 3) << "a fresh press after the change";
        State().input_states[c.code] = 0;
    }
    // Before events are queued key-downs are dispatched at once: the release is at once only, and a
    // key pressed after it stays down through the next dispatch.
    State().event_queueing = false;
    BXI_ReleaseAllKeys();
    BXI_PostSimpleEvent(BX_EVENT_KEY_DOWN, 'W');
    BXI_DispatchPendingEvents();
    EXPECT_EQ(State().input_states[int{'W'}], 3);
}

TEST_F(WindowInput, BackEndErrorCodesArePoppedUpWithTheirCategory) {
    struct Case {
        unsigned code;
        const char* text;
    };
    const Case cases[] = {
        {0, "No category error: no error (0x00000000, platform error 0)."},
        {0x40000, "XInput error: failed to load library (0x00040000, platform error 0)."},
        {0x40001, "XInput error: failed to load functions (0x00040001, platform error 0)."},
        {0x40002, "XInput error: unknown error (0x00040002, platform error 0)."},
        {0xFFFF, "No category error: unknown error (0x0000FFFF, platform error 0)."},
        {0x50000, "Unknown category error: unknown error (0x00050000, platform error 0)."},
    };
    for (const Case& c : cases) {
        reports.Clear();
        BXI_ReportErrorCode(c.code);
        const auto entries = reports.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kind, ReportRecorder::kPopup);
        EXPECT_EQ(entries[0].level, BX_LOG_ERROR);
        EXPECT_EQ(entries[0].text, c.text);
    }
}

}  // namespace
