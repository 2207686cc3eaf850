// Shared set-up of the root-table and program-library tests: a fresh engine state with the
// core locks and this thread as the main thread, popups going to a recording sink, the
// process ending going to a recorder, default API hooks and system clocks, and the engine's
// reports recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "braxo/braxo.h"
#include "core/engine_state.h"
#include "platform/popup.h"
#include "support/report_recorder.h"

struct ShownPopup {
    BXPopupButtons buttons;
    std::string caption;
    std::string text;
};

class ApiTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static BraxoState& State() { return BXI_GetEngineState(); }
    // What the popup sink showed, in order.
    static std::vector<ShownPopup> Popups();
    // The exit codes with which the process would have ended, in order.
    static std::vector<int> ExitCodes();
    // The button the sink answers with (OK unless a test says otherwise).
    static void AnswerPopupsWith(BXPopupButton button);

    // Texts of the recorded print lines, in order.
    std::vector<std::string> PrintedLines() const;

    ReportRecorder reports;
};
