// The platform-call chain: the host's own commands, the order of the handlers, GameCenter,
// the custom dialog, the resource listing and reloading, and the overlay zoom.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>

#include "audio/sound_implementation.h"
#include "audio/sound_records.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/input/events.h"
#include "core/input/input_imp.h"
#include "devtools_test_env.h"
#include "filesystem/file_api.h"
#include "filesystem/schemes.h"
#include "platform/process.h"
#include "graphics/core/renderer_setup.h"
#include "audio/recording_sound_implementation.h"
#include "support/recording_renderer.h"

using namespace devtools_test;

namespace {

// Turns a null answer into the text "<null>", because building a std::string from a null pointer
// is undefined. It also copies a real answer at once, so a later call cannot change what the test
// compares.
std::string Call(const char* command, const char* argument = nullptr) {
    const char* answer = BX_CallFunction(command, argument);
    return answer ? answer : "<null>";
}

// The renderer factory is a plain function without a context argument, so MakeRenderer hands out
// whatever this global holds. A non-null value also tells TearDown that a renderer has to be taken
// down.
RecordingRenderer* g_renderer = nullptr;
RendererImplementation* MakeRenderer() { return g_renderer; }

// An input implementation that records the name of each command it is asked and answers "PadCount"
// alone. HandlerOrderAndTheEndOfTheChain uses the record to tell a pad that was not reached from
// one that gave no answer.
class PadInput : public InputImp {
public:
    bool IsSupported() override { return true; }
    const char* GetName() override { return "Pad"; }
    bool Initialize(BraxoState*) override { return true; }
    void Shutdown() override {}
    void SetEnabled(bool) override {}
    void Update() override {}
    void EndFrame() override {}
    const char* CallFunction(const char* name, const char* argument) override {
        asked.emplace_back(name);
        // A one-way latch: after one call with a non-null argument it stays false, whatever later
        // calls pass.
        arguments_null = arguments_null && argument == nullptr;
        // The answer is a string literal, so the returned pointer stays valid after the call.
        return std::string(name) == "PadCount" ? "4" : nullptr;
    }
    std::vector<std::string> asked;
    bool arguments_null = true;
};
PadInput* g_pad = nullptr;
// The host link takes plain function pointers. This count of 1 goes with Pad below, which ignores
// its index and returns the same object.
int OnePad() { return 1; }
InputImp* Pad(int) { return g_pad; }
bool g_allowed_all = false;
void AllowAll() { g_allowed_all = true; }

class PlatformCallsTest : public DevToolsTest {
protected:
    // Undoes the global engine state the tests change. The base TearDown runs last, after the
    // renderer, the sounds and the state strings have been dealt with.
    void TearDown() override {
        if (g_renderer) {
            // The renderer is deleted through the engine before its state is overwritten and its
            // factory removed. The fixture has no delete of its own and just forgets the pointer.
            BXI_DeleteRenderer();
            // Resets the whole state, including the ready flag that one test sets by hand, which
            // would otherwise carry over into the next test.
            BXI_GetRendererState() = RendererState{};
            BXI_SetRendererFactory(nullptr);
            g_renderer = nullptr;
        }
        // The records go first because freeing them uses the sound implementation. With the two
        // calls swapped, the implementation would be unset before its sounds were freed.
        BXI_ResetSoundRecords();
        BXI_SetSoundImplementation(nullptr);
        BXI_SetStateString(State().forced_variant, nullptr);
        // The loop variable is a reference to the pointer, so the feature slot itself is changed
        // and not a copy of it.
        for (char*& list : State().features) BXI_SetStateString(list, nullptr);
        DevToolsTest::TearDown();
    }
    // The assertion returns from this helper alone. A test whose renderer fails to load is marked
    // as failed but carries on after the call.
    void BindRenderer() {
        // Must be set before the implementation is loaded, since MakeRenderer returns this global.
        g_renderer = new RecordingRenderer;
        g_renderer->maximum_texture_size = 4096;
        BXI_SetRendererFactory(MakeRenderer);
        ASSERT_TRUE(BXI_LoadRendererImplementation());
    }
    RecordingSoundImplementation sounds_;  // outlives TearDown, which frees the sounds through it
};

TEST_F(PlatformCallsTest, NullCommandAndLanguageFromTheCommandLine) {
    EXPECT_EQ(BX_CallFunction(nullptr, "x"), nullptr);
    // The names are found anywhere in the line and need no switch before them: "German" alone
    // gives "de", and "Mandarin Chinese" gives "zh" although another word comes first.
    const struct {
        const char* command_line;
        const char* answer;
    } cases[] = {
        {"-lang Spanish English", "en"},  // table order, not position in the line
        {"German", "de"},
        {"Mandarin Chinese", "zh"},
        {"-fullscreen", "<null>"},
        {"english", "<null>"},            // case-sensitive
    };
    for (const auto& c : cases) {
        BXI_SetCommandLine(c.command_line);
        EXPECT_EQ(Call("GetLanguage"), c.answer) << c.command_line;
    }
}

TEST_F(PlatformCallsTest, RendererCommandsNeedARenderer) {
    // The same command is asked before and after binding, so this null comes from the missing
    // renderer and not from an unknown name. "Other" below covers the unknown name.
    EXPECT_EQ(Call("Renderer", "EyeMode"), "<null>");
    BindRenderer();
    EXPECT_EQ(Call("Renderer", "EyeMode"), "Mono");
    EXPECT_EQ(Call("Renderer", "MaximumTextureSize"), "4096");
    EXPECT_EQ(Call("Renderer", "Other"), "<null>");
}

TEST_F(PlatformCallsTest, ProgramAndPlatformInformation) {
    BraxoState& state = State();
    // Slots 0 and 2 are filled and slot 1 is left alone. The joined answer has no empty entry for
    // the gap, and the comma inside slot 2 passes through unchanged.
    BXI_SetStateString(state.features[0], "SHOW_FPS");
    BXI_SetStateString(state.features[2], "NO_POPUPS,X");
    std::strcpy(state.device_info.model, "PC");
    std::strcpy(state.device_info.os, "Windows 10.0.19045");
    // Without a forced variant the screen size comes from this class, and 1 reads as "MEDIUM".
    state.device_info.screen_class = 1;
    EXPECT_EQ(Call("ProgramInfo", "ProgramId"), "game");
    EXPECT_EQ(Call("ProgramInfo", "Features"), "SHOW_FPS,NO_POPUPS,X");
    EXPECT_EQ(Call("PlatformInfo", "DeviceModel"), "PC");
    EXPECT_EQ(Call("PlatformInfo", "OS"), "Windows 10.0.19045");
    EXPECT_EQ(Call("PlatformInfo", "PlatformId"), "WINDOWS");
    EXPECT_EQ(Call("PlatformInfo", "ScreenSizeId"), "MEDIUM");

    // A forced variant is a platform, optionally followed by a slash and a size, and it overrides
    // the device's own class 1. A missing size reads as LARGE but an unknown one as SMALL, so
    // "WINDOWS" and "WINDOWS/HUGE" differ. An unknown platform gives "UNKNOWN" and leaves the size
    // part in force.
    const struct {
        const char* variant;
        const char* platform;
        const char* screen;
    } forced[] = {{"WINDOWS", "WINDOWS", "LARGE"}, {"MAC/SMALL", "MAC", "SMALL"}, {"TOASTER/LARGE", "UNKNOWN", "LARGE"},
                  {"WINDOWS/HUGE", "WINDOWS", "SMALL"}, {"WINDOWS/MEDIUM", "WINDOWS", "MEDIUM"}};
    for (const auto& f : forced) {
        BXI_SetStateString(state.forced_variant, f.variant);
        EXPECT_EQ(Call("PlatformInfo", "ScreenSizeId"), f.screen) << f.variant;
        EXPECT_EQ(Call("PlatformInfo", "PlatformId"), f.platform) << f.variant;
    }

    // A removed key answers null like an unknown one, but also raises a popup naming the command
    // and the key.
    EXPECT_EQ(Call("PlatformInfo", "OSMajor"), "<null>");
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "PlatformInfo.OSMajor is removed."), 1);
    // Without a program the answer is the four-letter text "null". A null pointer would have come
    // back from Call as "<null>".
    state.program = nullptr;
    EXPECT_EQ(Call("ProgramInfo", "ProgramId"), "null");
}

TEST_F(PlatformCallsTest, DatesAreTheLocalDate) {
    const std::string date = Call("GetDate");
    const std::string stamp = Call("GetTimeStamp");
    const std::time_t now = std::time(nullptr);
    char expected_date[32], expected_stamp[32];
    // Both expected texts use local time and zero-padded fields. At seven minutes past nine in the
    // morning the stamp ends in ":09-07", with a colon before the time and a hyphen inside it.
    std::strftime(expected_date, sizeof expected_date, "%Y-%m-%d", std::localtime(&now));
    std::strftime(expected_stamp, sizeof expected_stamp, "%Y-%m-%d:%H-%M", std::localtime(&now));
    EXPECT_EQ(date, expected_date);
    EXPECT_EQ(stamp, expected_stamp);
}

TEST_F(PlatformCallsTest, HandlerOrderAndTheEndOfTheChain) {
    // The Windows layer answers before the host's own commands...
    EXPECT_EQ(Call("Clipboard_SetText", "copied"), "<null>");
    // Setting the text answers null, so the effect has to be read from the recorded clipboard and
    // then through the matching get command.
    EXPECT_EQ(clipboard_text, "copied");
    EXPECT_EQ(Call("Clipboard_GetText"), "copied");

    // ...and the input implementations last, with no argument, once a renderer is ready.
    PadInput pad;
    g_pad = &pad;
    // Zero-initialised, so the callbacks not assigned below are null.
    BXDevToolsHostLink link = {};
    link.input_count = OnePad;
    link.input = Pad;
    link.allow_all_resolutions = AllowAll;
    BXI_InstallDeveloperTools(&link);
    // The pad is already installed, yet it is not asked because no renderer is ready. This call
    // produces the "answered by no handler" report counted further down.
    EXPECT_EQ(Call("PadCount", "x"), "<null>");
    EXPECT_TRUE(pad.asked.empty());
    BindRenderer();
    // The ready flag is set by hand here, in addition to binding the renderer.
    BXI_GetRendererState().ready = true;
    EXPECT_EQ(Call("PadCount", "x"), "4");
    // The command was sent with "x", so a null here shows that the chain drops the argument before
    // asking the input implementations.
    EXPECT_TRUE(pad.arguments_null);
    EXPECT_EQ(reports.Count(ReportRecorder::kDebug, "'PadCount' was answered by no handler"), 1);  // the first one

    // A command that goes on down the chain still has its effect.
    g_allowed_all = false;
    EXPECT_EQ(Call("Hacks", "AllowAllResolutions"), "<null>");
    EXPECT_TRUE(g_allowed_all);
    // The pad is a local of this test. Clearing the global keeps Pad from returning a dangling
    // pointer once the test has ended.
    g_pad = nullptr;
}

TEST_F(PlatformCallsTest, ConsoleCommandsAndTestExtensions) {
    EXPECT_EQ(Call("Console_AddCommand", "spawn/enemy"), "<null>");
    // The completion returns the whole stored text, slash included, for the prefix "spa".
    EXPECT_STREQ(BXI_FindConsoleCompletion("spa"), "spawn/enemy");
    EXPECT_EQ(Call("Twitter_IsAvailable"), "YES");
    // This is the developer mode in the program's video settings, a different field from the one
    // ReloadTakesOnlyChangedFiles switches off. With it at 0 the test extensions answer again only
    // once the TEST_EXTENSIONS feature is set.
    State().host_program.video.developer_mode = 0;
    EXPECT_EQ(Call("Twitter_IsAvailable"), "<null>");
    BXI_SetStateString(State().features[0], "TEST_EXTENSIONS");
    EXPECT_EQ(Call("Facebook_IsAvailable"), "YES");
}

// What the two service functions report: -1 means there is no implementation, 0 that one exists
// but is not available, and 1 that it is available.
int g_achievements = -1, g_leaderboards = -1;
int Achievements() { return g_achievements; }
int Leaderboards() { return g_leaderboards; }
std::vector<std::string> g_service_calls;
void BX_CALL Unlock(int player, const char* id) { g_service_calls.push_back("Unlock " + std::to_string(player) + " " + id); }
void BX_CALL Progress(int player, const char* id, int percent) {
    g_service_calls.push_back("Progress " + std::to_string(player) + " " + id + " " + std::to_string(percent));
}
// The category may be null, as the overlong name in the test below shows, so it is replaced by a
// text before a std::string is built from it.
void BX_CALL Submit(int, LeaderboardScore score, const char* category) {
    g_service_calls.push_back("Submit " + std::string(category ? category : "<null>") + " " + std::to_string(score.points));
}
void BX_CALL ShowBoards(int, const char* category) { g_service_calls.push_back("Show " + std::string(category ? category : "<null>")); }

TEST_F(PlatformCallsTest, GameCenterMapsOntoTheServices) {
    // The fakes are written straight into the shared interface tables, which is why the test
    // refills the tables at its end.
    BX_Interface* api = BXI_GetInterface();
    api->achievements->BX_Achievements_UnlockAchievement = Unlock;
    api->achievements->BX_Achievements_SetAchievementProgress = Progress;
    api->leaderboards->BX_Leaderboards_SubmitScore = Submit;
    api->leaderboards->BX_Leaderboards_ShowLeaderboards = ShowBoards;
    const BXGameCenterServices services = {Achievements, Leaderboards};
    BXI_SetGameCenterServices(&services);
    g_service_calls.clear();

    g_achievements = 1;
    g_leaderboards = -1;
    // The achievements are available here, so the missing GAME_CENTER feature is what makes this
    // null.
    EXPECT_EQ(Call("GameCenter", "IsAvailable"), "<null>");  // without the feature
    BXI_SetStateString(State().features[0], "GAME_CENTER");
    // A percentage that is negative or missing is refused before the service is called. Of the
    // three progress rows, only the one with 50 appears in the expected calls below.
    const struct {
        const char* argument;
        const char* answer;
    } cases[] = {
        {"IsAvailable", "YES"},
        {"UnlockAchievement,first_blood", "OK"},
        {"SetAchievementProgress,collector,-5", "<null>"},
        {"SetAchievementProgress,collector", "<null>"},
        {"SetAchievementProgress,collector,50", "OK"},
        {"SubmitScore,arcade,100", "<null>"},  // no leaderboards implementation
        {"Nonsense", "<null>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Call("GameCenter", c.argument), c.answer) << c.argument;
    EXPECT_EQ(Call("GameCenter"), "<null>");

    g_achievements = 0;  // exists, not available: achievement commands fall through
    g_leaderboards = 1;
    EXPECT_EQ(Call("GameCenter", "UnlockAchievement,second"), "<null>");
    EXPECT_EQ(Call("GameCenter", "SubmitScore,arcade,1200"), "OK");
    // An overlong category is dropped rather than cut short. The command still answers "OK", and
    // the service receives null, recorded as "Show <null>".
    const std::string long_category = "ShowLeaderboards," + std::string(300, 'c');  // too long for its buffer
    EXPECT_EQ(Call("GameCenter", long_category.c_str()), "OK");
    // Comparing the whole list also shows that the refused commands left no call behind, such as
    // the progress of -5, the score of 100 and the unlocking of "second".
    const std::vector<std::string> expected = {"Unlock 0 first_blood", "Progress 0 collector 50", "Submit arcade 1200",
                                               "Show <null>"};
    EXPECT_EQ(g_service_calls, expected);

    g_achievements = g_leaderboards = -1;
    EXPECT_EQ(Call("GameCenter", "IsAvailable"), "<null>");
    // Puts the regular functions back in place of the fakes, which later tests would otherwise
    // still reach through the shared tables.
    BXI_FillInterfaceTables(api);
}

TEST_F(PlatformCallsTest, CustomDialogShowsTheAlertAndAnswersSendOk) {
    // The limit is 160 KB, or 163840 bytes. This file has 204800 bytes and is refused, while the
    // 1024 bytes of the next one pass.
    Put(SCHEME_RES, "big.png", std::string(200 * 1024, 'x'));
    Put(SCHEME_RES, "small.png", std::string(1024, 'x'));
    // The fields are data name, detail, message and image file, separated by semicolons. The alert
    // prints the message first.
    EXPECT_EQ(Call("GameCustomDialogSend", "level;detail;hello;res://big.png"), "<null>");
    EXPECT_EQ(Call("GameCustomDialogSend", "level;detail;hello;res://small.png"), "<null>");
    EXPECT_EQ(Call("GameCustomDialogSend", "only-a-name"), "<null>");
    // A refused image still uses up an alert number, so the next dialog is #2.
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "Game Alert #1\n\nFile 'res://big.png' is too large! It can be max 160KB."), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "is too large"), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup,
                            "Game Alert #2\n\nUser message: 'hello'\nData name: 'level'\nData detail: 'detail'\nImage file name: 'res://small.png'"),
              1);
    // Missing fields read as empty texts.
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup,
                            "Game Alert #3\n\nUser message: ''\nData name: 'only-a-name'\nData detail: ''\nImage file name: ''"),
              1);
    // The dialog answers are delivered as events, so the queue is dispatched before they are read.
    // The dialog with the oversized image is answered with "SEND_OK" too.
    BXI_DispatchPendingEvents();
    EXPECT_EQ(heard_dialog_texts, std::vector<std::string>(3, "SEND_OK"));
}

TEST_F(PlatformCallsTest, OverlayZoomRefusesZeroNegativeAndNonNumbers) {
    EXPECT_EQ(Call("SetOverlayZoom", "2.5"), "<null>");
    EXPECT_EQ(Call("GetOverlayZoom"), "2.5");
    // Every bad value must leave the earlier 2.5 in place, so the zoom is read back after each
    // one. The five values add up to the five printed lines counted below.
    for (const char* bad : {"0", "-1", "nan", "inf", "abc"}) {
        EXPECT_EQ(Call("SetOverlayZoom", bad), "<null>");
        EXPECT_EQ(Call("GetOverlayZoom"), "2.5") << bad;
    }
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "is not a positive zoom"), 5);
    // Leaving out the argument is not an error: it resets the zoom to 1.
    EXPECT_EQ(Call("SetOverlayZoom"), "<null>");
    EXPECT_EQ(Call("GetOverlayZoom"), "1");
    EXPECT_EQ(State().overlay_zoom, 1.0f);
}

TEST_F(PlatformCallsTest, ResourceListingNamesTheEightyLargestFirst) {
    for (int i = 0; i < 100; ++i) {
        SoundRecord* sound = BX_Audio_GetSoundWithCacheMode(("snd" + std::to_string(i) + ".wav").c_str(), 0);
        ASSERT_NE(sound, nullptr);
        // 37 and 100 share no factor, so i * 37 % 100 takes each value from 0 to 99 once. The
        // sizes run from 10240 to 1024000 bytes; i = 1 gives 38 units and i = 3 gives 12.
        sound->data_length = (i * 37 % 100 + 1) * 10240;  // all different, in no order
    }
    // Drops what creating the sounds may have reported, so the counts below belong to the listing.
    reports.Clear();
    EXPECT_EQ(Call("ListResourceUsage"), "<null>");
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Listing Resource Usage."), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kDebug, "TOP80 Memory Hogs"), 1);
    static const std::regex hog(R"(^#(\d{3}) SND ([0-9.]+)MB snd\d+\.wav$)");
    std::vector<double> sizes;
    for (const auto& entry : reports.Entries()) {
        std::smatch m;
        if (entry.kind == ReportRecorder::kDebug && std::regex_match(entry.text, m, hog)) {
            // The ranks must run from 1 without a gap. The size before the push is the number of
            // lines seen so far, so the first line has to be #001.
            EXPECT_EQ(std::stoi(m[1]), static_cast<int>(sizes.size()) + 1);
            sizes.push_back(std::stod(m[2]));
        }
    }
    ASSERT_EQ(sizes.size(), 80u);
    // 1024000 bytes are about 0.98 MB of 1048576 bytes, which prints as 1.0 with one decimal.
    EXPECT_DOUBLE_EQ(sizes.front(), 1.0);  // 100 x 10 KB
    // Ascending order read from the back is descending order read from the front. Equal neighbours
    // are allowed, as rounding makes them: 99 and 100 units both print as 1.0.
    EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend()));
    // The total covers all 100 sounds, not just the 80 listed: 5050 units of 10240 bytes are 49.3
    // MB, while the 80 largest alone would give 47.3.
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Total 49.3MB allocated for sounds in system memory."), 1);
}

TEST_F(PlatformCallsTest, ReloadTakesOnlyChangedFiles) {
    RecordingSoundImplementation& sound_implementation = sounds_;
    BXI_SetSoundImplementation(&sound_implementation);
    // Each sound exists twice: as a file on disk, which supplies the modification time, and as an
    // entry in the recording implementation, which lets the load succeed.
    Put(SCHEME_RES, "a.wav", "a");
    Put(SCHEME_RES, "b.wav", "b");
    sound_implementation.AddFile("res://a.wav", 1.0f);
    sound_implementation.AddFile("res://b.wav", 1.0f);
    SoundRecord* a = BX_Audio_LoadSound("res://a.wav");
    SoundRecord* b = BX_Audio_LoadSound("res://b.wav");
    ASSERT_TRUE(a && b && a->loaded && b->loaded);
    for (SoundRecord* sound : {a, b}) {
        BX_FileInfo info{};
        ASSERT_TRUE(BX_FileSystem_GetFileInfo(sound->resolved_path, &info));
        // Gives both records the time their file has now, so that neither counts as changed until
        // b.wav is moved on below.
        sound->file_time = static_cast<uint32_t>(info.modification_time);
    }
    namespace fs = std::filesystem;
    const fs::path b_path = Root(SCHEME_RES) + "/b.wav";
    // Only the time stamp moves, not the content. Ten seconds are far more than any rounding of
    // the stored time could hide.
    fs::last_write_time(b_path, fs::last_write_time(b_path) + std::chrono::seconds(10));

    // The two first loads were recorded as well and would spoil the count of reloads.
    sound_implementation.calls.clear();
    reports.Clear();
    EXPECT_EQ(Call("Cache", "ReloadResources"), "<null>");
    EXPECT_EQ(sound_implementation.CountCalls("LoadSound"), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kDebug, "Reloading sound 'res://b.wav'..."), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kDebug, "Reloading sound 'res://a.wav'..."), 0);
    EXPECT_EQ(reports.Count(ReportRecorder::kDebug, "Reloading 1 changed sound in"), 1);
    EXPECT_TRUE(b->loaded);

    // Outside developer mode every resource counts as changed.
    State().developer_mode = false;
    sound_implementation.calls.clear();
    BX_CallFunction("Cache", "ReloadResources");
    // Both sounds load again, although a.wav still has the time stored in its record.
    EXPECT_EQ(sound_implementation.CountCalls("LoadSound"), 2);
}

}  // namespace
