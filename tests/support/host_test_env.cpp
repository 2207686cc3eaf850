/*
 * Hosts extension modules in a started-looking engine and collects what they cause: calls in
 * g_calls, events in g_events and printed lines in the fixture's recorder. SetUp resets the
 * engine, lets the file-system fixture build its state, then changes what the host needs and fills
 * the interface tables. Events reach RecordEvent when TakeEvents dispatches the queue. TearDown
 * shuts the modules down first, while the events, databases and file system they may use are still
 * there.
 */
#include "support/host_test_env.h"

#include "base/threading/thread_context.h"
#include "core/api/interface_tables.h"
#include "core/api/service_tables.h"
#include "core/input/events.h"
#include "data/data_manager.h"
#include "filesystem/schemes.h"
#include "platform/popup.h"
#include "platform/shell_folders.h"

std::vector<std::string> g_calls;

namespace {

std::vector<ExtensionHostTest::SeenEvent> g_events;

BXPopupButton IgnorePopup(BXPopupButtons, const char*, const char*) { return BX_POPUP_OK; }

// Null becomes the empty text; the has_ flags of SeenEvent keep the two cases apart.
std::string Copy(const char* text) { return text ? text : ""; }

// Copies the payload's texts and points, because the event's blocks are freed after the dispatch.
// For other event types just the type is filled in and the rest stays zero or empty.
int BX_CALL RecordEvent(BX_Event event) {
    ExtensionHostTest::SeenEvent seen = {};
    seen.type = event.type;
    if (event.type == BX_EVENT_LEADERBOARD_SCORES) {
        const BX_EventLeaderboardScores& p = event.payload.leaderboard_scores;
        seen.success = p.success;
        seen.total = p.total;
        seen.filter = p.filter;
        seen.first_rank = p.first_rank;
        seen.count = p.count;
        seen.has_category = p.category != nullptr;
        seen.has_error = p.error != nullptr;
        seen.has_scores = p.scores != nullptr;
        seen.category = Copy(p.category);
        seen.error = Copy(p.error);
        // A null scores pointer adds no points, even when count is above zero.
        for (int i = 0; p.scores && i < p.count; ++i) seen.points.push_back(p.scores[i].points);
    }
    g_events.push_back(seen);
    return 0;
}

std::string ExecutableFolder() {
    BXString path;
    BXI_NativeGetExecutablePath(path);
    std::string text = path.text ? path.text : "";
    for (char& c : text)
        if (c == '\\') c = '/';
    // With the separators unified, "C:\t\bin\a.exe" gives "C:/t/bin". A path without any separator
    // comes back whole.
    return text.substr(0, text.rfind('/'));
}

}  // namespace

void ExtensionHostTest::SetUp() {
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    FileSystemTest::SetUp();
    BXI_FileSystemState().roots[SCHEME_RES].Set(ExecutableFolder().c_str());
    BraxoState& state = State();
    state.developer_mode = true;
    state.min_log_level = BX_LOG_INFO;
    // As in a running program: popups are logged in order with the other lines.
    state.program_initialized = true;
    state.core_initialized = true;
    state.host_program.event = RecordEvent;
    BXI_SetPopupSink(IgnorePopup);
    BXI_FillInterfaceTables(BXI_GetInterface());
    state.api = BXI_GetInterface();
    g_calls.clear();
    g_events.clear();
}

void ExtensionHostTest::TearDown() {
    BXI_ShutdownExtensionModules();
    BXI_ShutdownEvents();
    // Every database the services listed (the categories, the local scores) goes, as at shutdown.
    BXI_FreeAllDatabases();
    BXI_SetPopupSink(nullptr);
    FileSystemTest::TearDown();
    BXI_ResetEngineState();
}

void ExtensionHostTest::SetFeatures(const char* words) { BXI_SetStateString(State().features[0], words); }

std::vector<std::string> ExtensionHostTest::Lines() const {
    // Popups are left out by kind, since each one also appears as a logged line.
    std::vector<std::string> lines;
    for (const ReportRecorder::Entry& entry : recorder_.Entries())
        if (entry.kind != ReportRecorder::kPopup) lines.push_back(entry.text);
    return lines;
}

std::vector<std::string> ExtensionHostTest::LinesWith(const std::string& fragment) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines())
        if (line.find(fragment) != std::string::npos) found.push_back(line);
    return found;
}

bool ExtensionHostTest::InOrder(const std::vector<std::string>& fragments) const {
    const std::vector<std::string> lines = Lines();
    size_t at = 0;
    for (const std::string& fragment : fragments) {
        while (at < lines.size() && lines[at].find(fragment) == std::string::npos) ++at;
        if (at == lines.size()) {
            ADD_FAILURE() << "missing in order: " << fragment;
            return false;
        }
        // Steps past the matched line, so two fragments found in one line alone do not count as
        // ordered.
        ++at;
    }
    return true;
}

std::vector<ExtensionHostTest::SeenEvent> ExtensionHostTest::TakeEvents() {
    BXI_DispatchPendingEvents();
    std::vector<SeenEvent> events;
    // The swap leaves g_events empty, so the next call returns just the events that come after
    // this one.
    events.swap(g_events);
    return events;
}
