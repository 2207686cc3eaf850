#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/config/platform_tables.h"
#include "engine_files_env.h"
#include "platform/device_info.h"
#include "platform/popup.h"
#include "support/report_recorder.h"
#ifdef _WIN32
#include "platform/windows/device_info_win32.h"
#endif

namespace {

TEST(PlatformTables, NamesAndFormatsPerId) {
    struct Case {
        int id;
        const char* name;
        const char* sound;
        const char* music;
    };
    const Case cases[] = {
        {0, "UNKNOWN", "UNKNOWN", "UNKNOWN"},
        {1, "WINDOWS", "OGG_44100", "OGG_44100"},
        {2, "MAC", "OGG_44100", "OGG_44100"},
        {3, "IOS", "WAV_22050", "MP3_44100"},
        {4, "UNKNOWN", "UNKNOWN", "UNKNOWN"},
        {5, "ANDROID", "WAV_22050_MONO", "MP3_44100"},
        {6, "UNKNOWN", "UNKNOWN", "UNKNOWN"},
        {7, "WEBOS", "WAV_22050_MONO", "MP3_22050_STEREO"},
        {8, "QNX", "WAV_22050_MONO", "MP3_22050_STEREO"},
        {9, "PS3", "MP3_44100", "MP3_44100"},
        {10, "PS_VITA", "WAV_22050_MONO", "OGG_44100"},
        {11, "PS4", "MP3_44100", "MP3_44100"},
        {12, "LINUX", "OGG_44100", "OGG_44100"},
        {13, "WINDOWS_RT", "OGG_44100", "OGG_44100"},
        {14, "WINDOWS_PHONE", "WAV_22050_MONO", "MP3_22050_STEREO"},
        {15, "FLASH", "MP3_44100", "MP3_44100"},
        {16, "TIZEN", "WAV_22050_MONO", "MP3_22050_STEREO"},
        {17, "XBOX_ONE", "OGG_44100", "OGG_44100"},
        {18, "APPLE_TV", "WAV_22050", "MP3_44100"},
        {19, "ANDROID_TV", "WAV_22050_MONO", "MP3_44100"},
        {20, "SWITCH", "ADPCM", "ADPCM"},
        {21, "WINDOWS_GAME_CORE", "OGG_44100", "OGG_44100"},
        {22, "XBOX_ONE_GAME_CORE", "OGG_44100", "OGG_44100"},
        {23, "XBOX_SERIES_X", "OGG_44100", "OGG_44100"},
        {24, "UNKNOWN", "UNKNOWN", "UNKNOWN"},
        {-1, "UNKNOWN", "UNKNOWN", "UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(BXI_GetPlatformName(c.id), c.name);
        EXPECT_STREQ(BXI_GetSoundFormatName(c.id), c.sound);
        EXPECT_STREQ(BXI_GetMusicFormatName(c.id), c.music);
        const bool named = std::string(c.name) != "UNKNOWN";
        EXPECT_EQ(BXI_GetPlatformIdFromName(c.name), named ? c.id : 0);
    }
    const std::pair<const char*, int> ids[] = {{"windows", 0}, {"WINDOWS/LARGE", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : ids) EXPECT_EQ(BXI_GetPlatformIdFromName(c.first), c.second);
    const std::pair<const char*, int> screens[] = {
        {"SMALL", 0}, {"MEDIUM", 1}, {"LARGE", 2}, {"large", 3}, {"HUGE", 3}, {"", 3}, {nullptr, 3}};
    for (const auto& c : screens) EXPECT_EQ(BXI_GetScreenSizeIdFromName(c.first), c.second);
}

TEST(DeviceInfo, ThisDeviceIsAWindowsPcWithALargeScreen) {
    DeviceInfo info = {};
    BXI_GatherDeviceInfo(info);
    EXPECT_EQ(info.platform_id, 1);
    EXPECT_EQ(info.screen_class, 2);
    EXPECT_STREQ(info.model, "PC");
    EXPECT_STREQ(info.cpu, "");
#ifdef _WIN32
    EXPECT_EQ(std::string(info.os).rfind("Windows ", 0), 0u) << info.os;
    // The adapter number and address as 14 lower-case hex digits and a line feed, or, when no
    // adapter answers, the time-based id.
    const std::string id = info.unique_id;
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{14}\n")) || std::regex_match(id, std::regex("TIME[0-9a-f]+x[0-9a-f]+")))
        << id;
    EXPECT_STRNE(info.gpu, "");
#else
    EXPECT_STREQ(info.unique_id, "UNKNOWN");
#endif
}

#ifdef _WIN32
// A machine described by the test: its adapter answer, its display devices, its random numbers.
struct FakeMachine {
    bool adapter = false;
    std::vector<std::string> devices;
    unsigned random = 0;
};
FakeMachine g_machine;
const BXDeviceInfoCalls kFakeCalls = {
    [](char* out, size_t size) {
        if (!g_machine.adapter) return false;
        std::snprintf(out, size, "%s", "00a1b2c3d4e5f6\n");
        return true;
    },
    [](unsigned number, char* out, size_t size) {
        if (number >= g_machine.devices.size()) return false;
        std::snprintf(out, size, "%s", g_machine.devices[number].c_str());
        return true;
    },
    [] { return g_machine.random; }};

TEST(DeviceInfo, WithoutAdapterTheIdComesFromTimeAndRandomNumber) {
    g_machine = {};
    g_machine.random = 0x1234;
    DeviceInfo first = {};
    BXI_GatherDeviceInfoWith(first, kFakeCalls);
    EXPECT_TRUE(std::regex_match(std::string(first.unique_id), std::regex("TIME[0-9a-f]+x1234"))) << first.unique_id;
    EXPECT_STREQ(first.gpu, "");  // no display device: nothing to describe

    g_machine.adapter = true;
    DeviceInfo second = {};
    BXI_GatherDeviceInfoWith(second, kFakeCalls);
    EXPECT_STREQ(second.unique_id, "00a1b2c3d4e5f6\n");
}

TEST(DeviceInfo, TheMachinesRandomNumbersDifferBetweenCalls) {
    // Two ids made in the same second must still differ.
    const unsigned a = BXI_GetSystemDeviceInfoCalls().random();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const unsigned b = BXI_GetSystemDeviceInfoCalls().random();
    EXPECT_NE(a, b);
}

TEST(DeviceInfo, DisplayDevicesSkipLongDescriptionsAndLogAtMostFive) {
    ReportRecorder recorder;
    g_machine = {};
    g_machine.adapter = true;
    g_machine.devices = {std::string(127, 'L'), "Second Adapter", "Third", "Fourth", "Fifth", "Sixth"};
    DeviceInfo info = {};
    BXI_GatherDeviceInfoWith(info, kFakeCalls);
    EXPECT_STREQ(info.gpu, "Second Adapter");
    EXPECT_EQ(recorder.Count(ReportRecorder::kPrint, "Display Device #"), 5);
    EXPECT_EQ(recorder.Count(ReportRecorder::kPrint, "Display Device #1: 'Second Adapter'"), 1);
    EXPECT_EQ(recorder.Count(ReportRecorder::kPrint, "Sixth"), 0);

    g_machine.devices = {std::string(126, 'S')};
    DeviceInfo shorter = {};
    BXI_GatherDeviceInfoWith(shorter, kFakeCalls);
    EXPECT_EQ(std::string(shorter.gpu), std::string(126, 'S'));
}
#endif

class PopupTest : public EngineFilesTest {};

const char* g_title = nullptr;
const char* Title() { return g_title; }

TEST_F(PopupTest, CaptionButtonsAndAnswers) {
    struct Case {
        int kind;
        const char* title;
        BXPopupButton pressed;
        const char* caption;
        BXPopupButtons buttons;
        int answer;
    };
    const Case cases[] = {
        {0, nullptr, BX_POPUP_OK, "BRAXO", BX_POPUP_BUTTONS_OK, 1},
        {1, nullptr, BX_POPUP_OK, "BRAXO - Warning", BX_POPUP_BUTTONS_OK_CANCEL, 1},
        {2, "", BX_POPUP_OK, "BRAXO - Error", BX_POPUP_BUTTONS_OK_CANCEL, 1},
        {2, "Sky Hop", BX_POPUP_OK, "Sky Hop - Error", BX_POPUP_BUTTONS_OK_CANCEL, 1},
        {3, "Sky Hop", BX_POPUP_YES, "Sky Hop - Error", BX_POPUP_BUTTONS_YES_NO_CANCEL, 5},
        {3, "Sky Hop", BX_POPUP_NO, "Sky Hop - Error", BX_POPUP_BUTTONS_YES_NO_CANCEL, 6},
        {7, "Sky Hop", BX_POPUP_CLOSED, "Sky Hop", BX_POPUP_BUTTONS_OK, 0},
    };
    BXI_SetPopupTitleSource(Title);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        popups.clear();
        g_title = c.title;
        popup_answer = c.pressed;
        EXPECT_EQ(BXI_ShowPopup(c.kind, "text"), c.answer);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].caption, c.caption);
        EXPECT_EQ(popups[0].buttons, c.buttons);
        EXPECT_EQ(popups[0].text, "text");
    }
    EXPECT_TRUE(exit_codes.empty());
    const std::string long_title(600, 't');
    g_title = long_title.c_str();
    char caption[512];
    BXI_MakePopupCaption(2, caption, sizeof(caption));
    EXPECT_EQ(std::string(caption), std::string(511, 't'));
}

TEST_F(PopupTest, CancelEndsTheProcessWithMinusOne) {
    popup_answer = BX_POPUP_CANCEL;
    BXI_ShowPopup(2, "Failed.");
    EXPECT_EQ(exit_codes, std::vector<int>{-1});
}

}  // namespace
