// Popups asked for on threads other than the main thread: logged, never shown there, and
// queued for the main loop once core initialisation has finished.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/api/api_test_env.h"
#include "core/api/popup_queue.h"
#include "core/api/root_services.h"
#include "support/engine_files_env.h"
#include "platform/popup.h"

namespace {

class ReportApi : public ApiTest {};

TEST_F(ReportApi, PopupsWaitForTheMainThreadAfterCoreInitialisation) {
    State().developer_mode = true;
    State().program_initialized = true;
    State().min_log_level = 1;
    // The shown list lasts as long as the process: each repetition of the test
    // (--gtest_repeat) needs texts that were never shown.
    static int repetition = 0;
    const std::string run = " " + std::to_string(++repetition);
    const std::string early = "queued early" + run, a = "from worker A" + run, b = "from worker B" + run;

    // Before core initialisation even the main thread queues.
    EXPECT_EQ(BX_Popup(1, "%s", early.c_str()), 4);
    BXI_ShowDeferredPopups();  // nothing is shown before core initialisation
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(BXI_GetDeferredPopupCount(), 1);

    State().core_initialized = true;
    int worker_answers[2] = {};
    std::thread first([&] { worker_answers[0] = BX_Popup(2, "%s", a.c_str()); });
    first.join();
    std::thread second([&] { worker_answers[1] = BX_Popup(2, "%s", b.c_str()); });
    second.join();
    EXPECT_EQ(worker_answers[0], 4);
    EXPECT_EQ(worker_answers[1], 4);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "[POPUP] from worker"), 2);

    BXI_ShowDeferredPopups();  // the main loop, between frames
    const auto shown = Popups();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, early);
    EXPECT_EQ(shown[0].caption, "BRAXO - Warning");
    EXPECT_EQ(shown[1].text, a);
    EXPECT_EQ(shown[2].text, b);
    EXPECT_EQ(BXI_GetDeferredPopupCount(), 0);
    BXI_ShowDeferredPopups();
    EXPECT_EQ(Popups().size(), 3u);
}

class PopupTest : public EngineFilesTest {};

TEST_F(PopupTest, SwitchedOffOrOffTheMainThread) {
    BXI_SetPopupsDisabled(true);
    EXPECT_EQ(BXI_ShowPopup(2, "hidden"), BX_POPUP_ANSWER_NOT_SHOWN);
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(reports.Entries().empty());

    BXI_SetPopupsDisabled(false);
    int answer = 0;
    std::thread([&] { answer = BXI_ShowPopup(1, "from a worker"); }).join();
    EXPECT_EQ(answer, BX_POPUP_ANSWER_NOT_SHOWN);
    EXPECT_TRUE(popups.empty());
    const auto entries = reports.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, ReportRecorder::kPrint);
    EXPECT_EQ(entries[0].level, 1);
    EXPECT_EQ(entries[0].text, "from a worker");
}


}  // namespace
