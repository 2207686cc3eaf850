// Shared set-up of the configuration and logging tests: a fresh engine state on the device of
// the Windows build (platform WINDOWS, screen class LARGE), every folder scheme rooted in a
// fresh temporary folder served by one folder system, popups and process exits recorded
// instead of shown and performed, image manifests and the engine's reports recorded. All of
// it is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "filesystem/file_system.h"
#include "platform/popup.h"
#include "support/report_recorder.h"

class EngineFilesTest : public testing::Test {
protected:
    struct Popup {
        int buttons;
        std::string caption;
        std::string text;
    };

    void SetUp() override;
    void TearDown() override;

    static BraxoState& State() { return BXI_GetEngineState(); }
    // "<tmp>/res", "<tmp>/logs", ...
    std::string Root(int scheme) const;
    // Writes a file below a scheme root, creating its folders.
    void Put(int scheme, const std::string& relative, const std::string& bytes) const;
    // Copies tests/core/config/fixtures/<fixture> to res://<as> (the fixture's name by default).
    void PutFixture(const std::string& fixture, const std::string& as = "") const;
    // The names of the files directly below a scheme root.
    std::vector<std::string> ListRoot(int scheme) const;

    // Events from now on go to the callback through the event queue of a started core (no input
    // hooks, the queue emptied).
    static void QueueEventsTo(int(BX_CALL* record_event)(BX_Event));

    static std::string ReadNative(const std::string& path);
    static bool NativeExists(const std::string& path);

    // Recorded by the sink and the exit handler; the sink answers popup_answer.
    static std::vector<Popup> popups;
    static std::vector<int> exit_codes;
    static std::vector<std::string> manifests;
    static BXPopupButton popup_answer;

    ReportRecorder reports;
    std::string base_;

private:
    static BXPopupButton RecordPopup(BXPopupButtons buttons, const char* caption, const char* text);
    static void RecordExit(int code);
    static void RecordManifest(const char* path);

    BXFileSystem::System* system_ = nullptr;
    void (*saved_manifest_receiver_)(const char*) = nullptr;
};

// The lines of a text, without their line breaks.
std::vector<std::string> SplitLines(const std::string& text);
