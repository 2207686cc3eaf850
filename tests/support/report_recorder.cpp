/*
 * Collects reports in memory for tests. The constructor publishes this object in one global
 * pointer, through which the static handlers reach it, since plain function pointers carry no
 * object. Handlers append and readers copy or count under the same mutex, so reports may come from
 * other threads.
 */
#include "support/report_recorder.h"

#include <atomic>

namespace {
std::atomic<ReportRecorder*> g_active{nullptr};
}

ReportRecorder::ReportRecorder(bool developer_mode) : developer_mode_(developer_mode) {
    // Stored before the handlers go in, so the first report already finds its recorder.
    g_active.store(this);
    BXReportHandlers handlers{OnPrint, OnDebug, OnPopup, OnIsDeveloperMode};
    BXI_SetReportHandlers(&handlers);
}

ReportRecorder::~ReportRecorder() {
    // Handlers are taken out before the pointer they read is cleared.
    BXI_SetReportHandlers(nullptr);
    g_active.store(nullptr);
}

std::vector<ReportRecorder::Entry> ReportRecorder::Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

int ReportRecorder::Count(Kind kind, const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const Entry& e : entries_)
        if (e.kind == kind && e.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void ReportRecorder::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

void ReportRecorder::Add(Kind kind, int level, const char* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null text is kept as an empty one.
    entries_.push_back({kind, level, text ? text : ""});
}

void ReportRecorder::OnPrint(int level, const char* text) {
    if (ReportRecorder* r = g_active.load()) r->Add(kPrint, level, text);
}
void ReportRecorder::OnDebug(const char* text) {
    if (ReportRecorder* r = g_active.load()) r->Add(kDebug, BX_LOG_INFO, text);
}
void ReportRecorder::OnPopup(int level, const char* text) {
    if (ReportRecorder* r = g_active.load()) r->Add(kPopup, level, text);
}
bool ReportRecorder::OnIsDeveloperMode() {
    ReportRecorder* r = g_active.load();
    return r && r->developer_mode_;
}
