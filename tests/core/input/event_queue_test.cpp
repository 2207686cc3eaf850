// The pending queue and the frame's event step: when posted events reach the program.
#include <string>
#include <vector>

#include "core/input/events.h"
#include "core/input/input_states.h"
#include "core/input/window_input.h"
#include "input_test_env.h"

namespace {

using EventQueue = EventTest;

std::vector<int> Codes(const std::vector<BX_Event>& events) {
    std::vector<int> codes;
    for (const BX_Event& e : events) codes.push_back(e.payload.key.code);
    return codes;
}

TEST_F(EventQueue, PostedEventsArriveInTheNextFrameInOrder) {
    // The callback posts 100 + code for codes below 3, so re-posted events arrive one frame
    // after the event that posted them.
    on_event = [](const BX_Event& e) {
        if (e.payload.key.code < 3) {
            BX_Event again = KeyEvent(BX_EVENT_KEY_DOWN, 100 + e.payload.key.code);
            BXI_QueueEvent(&again);
        }
        return 0;
    };
    FinishCoreInitialization();
    struct Frame {
        std::vector<int> posted_before;
        std::vector<int> dispatched;
    };
    const Frame frames[] = {
        {{}, {}},
        {{1, 2, 7}, {1, 2, 7}},
        {{}, {101, 102}},
        {{5}, {5}},
        {{}, {}},
    };
    int index = 0;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << index++);
        received.clear();
        for (int code : frame.posted_before) {
            BX_Event e = KeyEvent(BX_EVENT_KEY_DOWN, code);
            ASSERT_TRUE(BXI_QueueEvent(&e));
        }
        EXPECT_TRUE(received.empty()) << "queued events must wait for the frame";
        EXPECT_EQ(BXI_DispatchPendingEvents(), static_cast<int>(frame.dispatched.size()));
        EXPECT_EQ(Codes(received), frame.dispatched);
    }
}

TEST_F(EventQueue, WindowInputIsDispatchedAtOnceUntilQueueingIsSwitchedOn) {
    // Before core initialisation the states change at once and the program hears nothing;
    // afterwards the same posts wait for the frame and then reach the program.
    struct Post {
        const char* what;
        void (*post)();
        int code;  // input code whose state the event sets
    };
    const Post posts[] = {
        {"simple key-down", [] { BXI_PostSimpleEvent(BX_EVENT_KEY_DOWN, 'K'); }, 'K'},
        {"mouse button down", [] { BXI_PostMouseEvent(BX_EVENT_POINTER_DOWN, BX_INPUT_MOUSE_BUTTON_RIGHT, 5, 6); },
         BX_INPUT_MOUSE_BUTTON_RIGHT},
        {"pointer down", [] {
             BX_Event e = PointerEvent(BX_EVENT_POINTER_DOWN, 4, 1, 2, BX_INPUT_MOUSE_BUTTON_LEFT);
             BXI_PostPointerEvent(&e);
         },
         BX_INPUT_POINTER_LEFT + 4 * BX_INPUT_POINTER_STRIDE},
    };
    for (const Post& p : posts) {
        SCOPED_TRACE(p.what);
        ResetEngine();

        p.post();
        EXPECT_EQ(State().input_states[p.code], 3) << "dispatched at once";
        EXPECT_TRUE(received.empty()) << "the program is not called before core initialisation";
        EXPECT_EQ(BXI_DispatchPendingEvents(), 0) << "nothing was queued";

        State().input_states[p.code] = 0;
        FinishCoreInitialization();
        p.post();
        EXPECT_EQ(State().input_states[p.code], 0) << "queued";
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(BXI_DispatchPendingEvents(), 1);
        EXPECT_EQ(State().input_states[p.code], 3);
        EXPECT_EQ(received.size(), 1u);
    }
}

TEST_F(EventQueue, QueuedEventsWaitForCoreInitialisationToReachTheProgram) {
    // The root slot always queues; a frame before core initialisation keeps the states but
    // does not call the program.
    BX_Event e = KeyEvent(BX_EVENT_KEY_DOWN, 'Q');
    BXI_QueueEvent(&e);
    EXPECT_EQ(State().input_states[int{'Q'}], 0);
    EXPECT_EQ(BXI_DispatchPendingEvents(), 1);
    EXPECT_EQ(State().input_states[int{'Q'}], 3);
    EXPECT_TRUE(received.empty());
}

TEST_F(EventQueue, TheFrameStepDoesNothingFromInsideTheCallback) {
    FinishCoreInitialization();
    int nested = -1;
    on_event = [&nested](const BX_Event&) {
        BX_Event e = KeyEvent(BX_EVENT_KEY_DOWN, 'N');
        BXI_QueueEvent(&e);
        nested = BXI_DispatchPendingEvents();
        return 0;
    };
    BX_Event e = KeyEvent(BX_EVENT_KEY_DOWN, 'M');
    BXI_QueueEvent(&e);
    EXPECT_EQ(BXI_DispatchPendingEvents(), 1);
    EXPECT_EQ(nested, 0);
    ASSERT_EQ(received.size(), 1u);
    on_event = nullptr;
    EXPECT_EQ(BXI_DispatchPendingEvents(), 1) << "the event posted inside arrives next frame";
}

}  // namespace
