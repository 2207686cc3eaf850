/*
 * Sets up and undoes the process-wide engine state around the API tests. SetUp resets the engine,
 * makes the calling thread the main thread, creates the core locks and then installs functions
 * that record popups and exit codes instead of showing or ending anything; TearDown removes them
 * and resets again. The recorders have no context argument, so they write to globals, and one
 * mutex guards these because a test's program may start threads. The accessors return copies made
 * under that lock.
 */
#include "core/api/api_test_env.h"

#include <mutex>

#include "core/api/api_hooks.h"
#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace {

std::mutex g_mutex;
std::vector<ShownPopup> g_popups;
std::vector<int> g_exit_codes;
BXPopupButton g_answer = BX_POPUP_OK;

BXPopupButton RecordPopup(BXPopupButtons buttons, const char* caption, const char* text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_popups.push_back({buttons, caption ? caption : "", text ? text : ""});
    return g_answer;
}

void RecordExit(int code) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_exit_codes.push_back(code);
}

}  // namespace

void ApiTest::SetUp() {
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    BXI_CreateCoreMutexes();
    BXI_CreateThreadRegistryLock();  // as pre-initialisation does: threads a test's program starts
    {
        // These globals outlive a single test, so they are cleared before the recorders are
        // installed.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_popups.clear();
        g_exit_codes.clear();
        g_answer = BX_POPUP_OK;
    }
    BXI_SetPopupsDisabled(false);
    BXI_SetPopupSink(RecordPopup);
    BXI_SetProcessExitHandler(RecordExit);
    BXI_SetApiHooks(nullptr);
    BXI_SetClockSource(nullptr);
}

void ApiTest::TearDown() {
    // The recorders come out before the engine state is reset.
    BXI_SetPopupSink(nullptr);
    BXI_SetProcessExitHandler(nullptr);
    BXI_SetApiHooks(nullptr);
    BXI_SetClockSource(nullptr);
    BXI_ResetEngineState();
    // Locks the tests' programs and databases asked for by name.
    BXI_DestroyNamedMutexes();
}

std::vector<ShownPopup> ApiTest::Popups() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_popups;
}

std::vector<int> ApiTest::ExitCodes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_exit_codes;
}

void ApiTest::AnswerPopupsWith(BXPopupButton button) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answer = button;
}

std::vector<std::string> ApiTest::PrintedLines() const {
    std::vector<std::string> lines;
    for (const ReportRecorder::Entry& entry : reports.Entries())
        if (entry.kind == ReportRecorder::kPrint) lines.push_back(entry.text);
    return lines;
}
