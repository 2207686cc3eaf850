// The log and popup slots: level and developer-mode filtering, the 4095-character cut, and
// BX_Popup's shown-once rule with its deferred queue.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/api/api_test_env.h"
#include "core/api/popup_queue.h"
#include "core/api/root_services.h"
#include "base/report.h"

namespace {

class ReportApi : public ApiTest {};

// An accepted call answers the number of characters in the text, so "error" gives 5 and "system"
// gives 6. A filtered call answers 0, and so does an accepted empty text, which is why the table
// also says whether an entry was written. BX_PrintDebug needs both developer mode and a minimum
// level of 0.
TEST_F(ReportApi, LogSlotsFilterByLevelAndDeveloperMode) {
    const struct {
        const char* name;
        bool developer_mode;
        int min_level;
        bool debug;    // BX_PrintDebug, else BX_Print
        int level;     // BX_Print's level
        const char* text;
        int answer;
        int written_level;  // -1: nothing written
    } cases[] = {
        {"below the default minimum", false, 2, false, 1, "warn", 0, -1},
        {"at the minimum", false, 2, false, 2, "error", 5, 2},
        {"above the minimum", false, 2, false, 3, "system", 6, 3},
        {"info with minimum info", false, 0, false, 0, "info", 4, 0},
        {"debug outside developer mode", false, 0, true, 0, "debug", 0, -1},
        {"debug in developer mode above info", true, 1, true, 0, "debug", 0, -1},
        {"debug in developer mode at info", true, 0, true, 0, "debug", 5, 0},
        {"empty text", false, 2, false, 2, "", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder keeps entries from earlier rows, so it is emptied to make the count below
        // belong to this row alone.
        reports.Clear();
        State().developer_mode = c.developer_mode;
        State().min_log_level = c.min_level;
        const int answer = c.debug ? BX_PrintDebug("%s", c.text) : BX_Print(c.level, "%s", c.text);
        EXPECT_EQ(answer, c.answer);
        const auto entries = reports.Entries();
        if (c.written_level < 0) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        // Stops the test before entries[0] is read from an empty list.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kind, ReportRecorder::kPrint);
        EXPECT_EQ(entries[0].level, c.written_level);
        EXPECT_EQ(entries[0].text, c.text);
    }
}

TEST_F(ReportApi, LongTextsAreCutTo4095Characters) {
    const std::string long_text(5000, 'x');
    EXPECT_EQ(BX_Print(2, "%s", long_text.c_str()), 4095);
    State().developer_mode = true;
    State().min_log_level = 0;
    // The formatted text would be 5001 characters long. The cut applies after formatting, so the
    // exclamation mark falls away and the result equals the one from BX_Print.
    EXPECT_EQ(BX_PrintDebug("%s!", long_text.c_str()), 4095);
    EXPECT_EQ(BX_Popup(2, "%s", long_text.c_str()), 0);  // developer mode before the program's init

    const auto entries = reports.Entries();
    // Two entries for three calls: the popup was shown, not logged, so it appears only in
    // Popups().
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) EXPECT_EQ(entry.text, long_text.substr(0, 4095));
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].text, long_text.substr(0, 4095));
}

TEST_F(ReportApi, NullFormatAnswersMinusOneAndWritesNothing) {
    EXPECT_EQ(BX_Print(2, nullptr), -1);
    EXPECT_TRUE(reports.Entries().empty());
}

// Developer mode is left at its default here. The popup becomes a log line with a "[POPUP] "
// prefix and the call answers 4, while one below the minimum level answers 0 and leaves no trace.
TEST_F(ReportApi, PopupOutsideDeveloperModeIsOnlyLogged) {
    EXPECT_EQ(BX_Popup(2, "bad data in %s", "x.xml"), 4);
    EXPECT_EQ(BX_Popup(2, "bad data in %s", "x.xml"), 4);  // no shown-once rule for the player
    EXPECT_EQ(BX_Popup(1, "below the minimum"), 0);        // the default minimum is ERROR
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "[POPUP] bad data in x.xml"), 2);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "below the minimum"), 0);
}

// program_initialized is not set in this test, so the shown-once rule is not yet in force and the
// same text appears twice.
TEST_F(ReportApi, DeveloperPopupsBeforeTheProgramsInitShowEveryTime) {
    State().developer_mode = true;
    EXPECT_EQ(BX_Popup(2, "start-up trouble"), 0);
    EXPECT_EQ(BX_Popup(2, "start-up trouble"), 0);
    ASSERT_EQ(Popups().size(), 2u);
    EXPECT_EQ(Popups()[0].text, "start-up trouble");
    EXPECT_EQ(Popups()[0].caption, "BRAXO - Error");
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "[POPUP]"), 0);

    BXI_SetPopupsDisabled(true);  // NO_POPUPS: neither shown nor logged
    EXPECT_EQ(BX_Popup(2, "start-up trouble"), 0);
    // Still the two popups from before the switch; the third call added none.
    EXPECT_EQ(Popups().size(), 2u);
    EXPECT_TRUE(reports.Entries().empty());
}

// The rule compares the formatted text, not the format string: "shown once %d" with 1 and with 2
// count as two different texts, so each gets its own dialog.
TEST_F(ReportApi, AfterInitEachTextIsShownOnce) {
    State().developer_mode = true;
    State().program_initialized = true;
    State().core_initialized = true;
    AnswerPopupsWith(BX_POPUP_NO);

    EXPECT_EQ(BX_Popup(3, "shown once %d", 1), 6);  // the dialog's answer (No)
    EXPECT_EQ(BX_Popup(3, "shown once %d", 1), 1);  // shown before: only logged
    EXPECT_EQ(BX_Popup(3, "shown once %d", 2), 6);  // another text
    ASSERT_EQ(Popups().size(), 2u);
    EXPECT_EQ(Popups()[0].text, "shown once 1");
    EXPECT_EQ(Popups()[0].buttons, BX_POPUP_BUTTONS_YES_NO_CANCEL);
    EXPECT_EQ(Popups()[1].text, "shown once 2");
    // Both calls with this text are in the log, the one that opened a dialog and the one that was
    // held back.
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "[POPUP] shown once 1"), 2);
    EXPECT_EQ(BXI_GetDeferredPopupCount(), 0);
}

TEST_F(ReportApi, EngineReportsReachBXPopupOnceInstalled) {
    // Has to come after the recorder's handlers are in place, because it replaces the popup route
    // while the print route still ends in the recorder. An engine popup then goes through BX_Popup
    // and comes back as a "[POPUP]" print entry, with nothing recorded as kPopup.
    BXI_InstallPopupReportHandler();  // on top of the recorder's handlers
    BXI_Popup(2, "engine says %d", 7);
    BXI_Print(2, "plain line");
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "[POPUP] engine says 7"), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "engine says"), 0);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "plain line"), 1);
}

TEST_F(ReportApi, SignalShutdownWritesOneLineAndSetsTheFlags) {
    BX_ProgramInterface record = {};
    // BX_SignalShutdown sets exit_requested through this pointer, so the test can watch the flag
    // in its own record.
    State().program = &record;
    EXPECT_FALSE(BX_IsShutdownSignalled());
    for (int call = 0; call < 3; ++call) {
        // Reset in each round to show that every call sets the flag again, although only the first
        // of the three writes the log line.
        record.video.exit_requested = 0;
        BX_SignalShutdown();
        EXPECT_EQ(record.video.exit_requested, 1) << call;
        EXPECT_TRUE(BX_IsShutdownSignalled());
    }
    const auto lines = PrintedLines();
    ASSERT_EQ(lines.size(), 1u);
    // Month and day may have one digit, hours and minutes have two, and the seconds follow a dot
    // and may be padded with a space: "2024-3-7 14:05. 9" fits the pattern.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Signalling shutdown at \d{4}-\d{1,2}-\d{1,2} \d\d:\d\d\.[ \d]\d)")))
        << lines[0];
    EXPECT_EQ(reports.Entries()[0].level, BX_LOG_SYSTEM);
}

}  // namespace
