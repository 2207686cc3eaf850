// The reporting hook: handlers are installed independently and long texts arrive whole.
#include <gtest/gtest.h>

#include <string>

#include "base/report.h"
#include "support/report_recorder.h"

namespace {

// A report handler is a plain function pointer with no context argument, so what CapturePrint
// receives has to be left in file-level variables.
std::string g_last_print;
int g_last_level = -1;
void CapturePrint(int level, const char* text) {
    g_last_level = level;
    g_last_print = text;
}
bool AlwaysDeveloper() { return true; }

}  // namespace

// A null member in the handler set leaves the handler installed earlier in place, so popups still
// reach the recorder after prints have moved to CapturePrint.
TEST(Report, PartialInstallKeepsTheOtherHandlers) {
    ReportRecorder recorder(false);
    BXReportHandlers print_only{CapturePrint, nullptr, nullptr, nullptr};
    BXI_SetReportHandlers(&print_only);

    BXI_Print(BX_LOG_WARNING, "value %d", 7);
    BXI_Popup(BX_LOG_ERROR, "popup %s", "text");
    EXPECT_EQ(g_last_print, "value 7");
    EXPECT_EQ(g_last_level, BX_LOG_WARNING);
    EXPECT_EQ(recorder.Count(ReportRecorder::kPopup, "popup text"), 1);
    // The new print handler replaces the recorder's one; a zero count shows the text was not sent
    // to both.
    EXPECT_EQ(recorder.Count(ReportRecorder::kPrint, "value 7"), 0);
    EXPECT_FALSE(BXI_IsDeveloperMode());

    BXReportHandlers developer_only{nullptr, nullptr, nullptr, AlwaysDeveloper};
    BXI_SetReportHandlers(&developer_only);
    EXPECT_TRUE(BXI_IsDeveloperMode());
    BXI_Print(BX_LOG_INFO, "still captured");
    EXPECT_EQ(g_last_print, "still captured");
}

TEST(Report, NullRestoresDefaults) {
    {
        ReportRecorder recorder(true);
        EXPECT_TRUE(BXI_IsDeveloperMode());
    }
    EXPECT_FALSE(BXI_IsDeveloperMode());
    // An earlier test may have left text here, which would make the emptiness check below fail for
    // the wrong reason.
    g_last_print.clear();
    BXI_Print(BX_LOG_INFO, "to standard error only");
    EXPECT_TRUE(g_last_print.empty());
}

TEST(Report, LongTextsArriveWhole) {
    ReportRecorder recorder;
    const std::string long_text(10000, 'x');
    // The bar after the long text would be the first thing lost if the end were cut off.
    BXI_Print(BX_LOG_ERROR, "%s|", long_text.c_str());
    BXI_PrintDebug("%s", long_text.c_str());
    auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, long_text + "|");
    EXPECT_EQ(entries[1].kind, ReportRecorder::kDebug);
    EXPECT_EQ(entries[1].text, long_text);
}
