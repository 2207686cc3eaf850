// Records what the engine reported through its reporting hook, for tests to inspect.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/report.h"

class ReportRecorder {
public:
    enum Kind { kPrint, kDebug, kPopup };
    struct Entry {
        Kind kind;
        int level;
        std::string text;
    };

    explicit ReportRecorder(bool developer_mode = false);
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    std::vector<Entry> Entries() const;
    // Number of entries of that kind whose text contains the fragment.
    int Count(Kind kind, const std::string& fragment) const;
    void Clear();

private:
    static void OnPrint(int level, const char* text);
    static void OnDebug(const char* text);
    static void OnPopup(int level, const char* text);
    static bool OnIsDeveloperMode();
    void Add(Kind kind, int level, const char* text);

    bool developer_mode_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};
