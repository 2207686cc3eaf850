/*
 * Gives each test a freshly reset engine whose program callback records what it is sent, and
 * builds the events that tests post. A dispatched event goes through the callback into the
 * received list, and then on_event, if set, supplies the program's answer.
 */
#include "input_test_env.h"

#include "core/input/events.h"
#include "core/input/input_hooks.h"
#include "base/threading/mutex.h"

std::vector<BX_Event> EventTest::received;
std::function<int(const BX_Event&)> EventTest::on_event;

// The engine calls this as a plain function without an object, which is why the list and the
// handler are static. The event is recorded first, so it is listed even while on_event runs.
int BX_CALL EventTest::RecordEvent(BX_Event event) {
    received.push_back(event);
    return on_event ? on_event(event) : 0;
}

void EventTest::SetUp() {
    BXI_CreateCoreMutexes();
    ResetEngine();
}

void EventTest::ResetEngine() {
    BXI_ResetEngineState();
    BXI_SetInputHooks(nullptr);
    BXI_ShutdownEvents();
    received.clear();
    on_event = nullptr;
    State().program->event = RecordEvent;
}

void EventTest::TearDown() {
    BXI_ShutdownEvents();
    BXI_SetInputHooks(nullptr);
    on_event = nullptr;
    BXI_ResetEngineState();
}

void EventTest::FinishCoreInitialization() {
    State().core_initialized = true;
    State().event_queueing = true;
}

BX_Event MakeEvent(int type) {
    BX_Event event;
    BXI_InitEvent(&event, type);
    return event;
}

BX_Event KeyEvent(int type, int code) {
    BX_Event event = MakeEvent(type);
    event.payload.key.code = code;
    return event;
}

BX_Event PointerEvent(int type, int pointer, int x, int y, int button) {
    BX_Event event = MakeEvent(type);
    event.payload.pointer.pointer = static_cast<uint8_t>(pointer);
    event.payload.pointer.x = x;
    event.payload.pointer.y = y;
    event.payload.pointer.button = static_cast<uint16_t>(button);
    event.payload.pointer.device = BX_POINTER_DEVICE_MOUSE;
    return event;
}
