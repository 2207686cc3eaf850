// A headless host for the lifecycle tests: the engine runs for real (file systems, log,
// configuration, the sample game's prog.so beside the test executable) over a scripted window
// layer and a recording graphics link. res:// is the test executable's folder, so each test
// writes its prog.xml and developer.xml there; the user folders go to a fresh XDG_DATA_HOME.
// Popups and process exits are recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lifecycle/devices.h"
#include "platform/popup.h"

struct ScriptedDevices {
    bool window_fails = false;
    bool renderer_fails = false;
    bool ready_to_render = true;
    bool quick_reinit_works = true;
    bool other_instance = false;
    int32_t desktop_width = 1920, desktop_height = 1080;
    std::vector<std::pair<int32_t, int32_t>> modes = {{1920, 1080}, {1280, 720}};
    int world_pushes_per_draw = 0;      // unbalanced world transforms left by each draw
    int renderer_inits_failing_after = -1;  // >= 0: initialisations after this many fail
    int upload_ms = 0;                  // extra time the frame's resource queues take
    std::vector<std::string> calls;     // window and graphics calls, in order
    std::vector<std::pair<int32_t, int32_t>> window_sizes;  // the current video size at each window creation
    int renderer_inits = 0;
};

class LifecycleTest : public testing::Test {
public:
    static ScriptedDevices devices;
    static std::vector<std::string> popups;
    static std::vector<int> exit_codes;

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes res://<name> (the test executable's folder).
    void PutResource(const std::string& name, const std::string& text);
    // prog.xml with the sample game's identity, the APPLICATION attributes given and a WINDOWS
    // variant; developer.xml with developer mode and the DEVELOPER attributes given.
    void PutGame(const std::string& application_attributes = "", const std::string& developer_attributes = "");
    // BXI_PreInitialize, BXI_InitializeCore, frames until the quit flag (at most max_frames),
    // BXI_Shutdown. Answers false when a start-up step failed (the run stops there).
    bool RunGame(int max_frames = 1000);
    // Frames until the quit flag, at most max_frames.
    static void RunFrames(int max_frames);
    // This run's log file, read after shutdown.
    std::string LogText() const;
    // True when the fragments appear in the log in this order.
    static bool InOrder(const std::string& text, const std::vector<std::string>& fragments);
    int Count(const std::string& fragment) const;

    std::string data_home_;
    std::vector<std::string> written_;
};
