// Shared set-up of the event and input tests: a fresh engine state with the core locks, a
// program record whose event callback records each event it sees, default hooks, and the
// engine's reports recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "braxo/braxo.h"
#include "core/engine_state.h"
#include "support/report_recorder.h"

class EventTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh engine state with the recording program record; nothing queued, no hooks.
    static void ResetEngine();
    // The switches as core initialisation leaves them: callback on, events queued.
    static void FinishCoreInitialization();

    // What the program's event callback saw, in order (the event as passed by value).
    static std::vector<BX_Event> received;
    // Run inside the callback for each event; its answer is the program's answer.
    static std::function<int(const BX_Event&)> on_event;

    static BraxoState& State() { return BXI_GetEngineState(); }

    ReportRecorder reports;

private:
    static int BX_CALL RecordEvent(BX_Event event);
};

BX_Event MakeEvent(int type);
BX_Event KeyEvent(int type, int code);
BX_Event PointerEvent(int type, int pointer, int x, int y, int button = 0);
