/*
 * Checks the lookup tables for platform, format and screen size names, then the caption, buttons
 * and return value of popups. The table test needs no engine. The popup tests use a fixture that
 * records each popup, answers it with popup_answer and collects exit codes, so both the answer and
 * the title have to be set before the popup is shown.
 */
#include <string>
#include <vector>

#include "core/config/platform_tables.h"
#include "support/engine_files_env.h"
#include "platform/popup.h"
#include "support/report_recorder.h"

namespace {

TEST(PlatformTables, NamesAndFormatsPerId) {
    struct Case {
        int id;
        const char* name;
        const char* sound;
        const char* music;
    };
    // The gaps at 4 and 6, the id 24 after the last entry and the negative id all give UNKNOWN for
    // the name and both formats.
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
        // Several ids share the name UNKNOWN, so it cannot lead back to its row and must give 0,
        // whereas "PS4" must give 11 again.
        const bool named = std::string(c.name) != "UNKNOWN";
        EXPECT_EQ(BXI_GetPlatformIdFromName(c.name), named ? c.id : 0);
    }
    // Names match exactly: lower case, trailing text, an empty string and null all fall back to 0.
    const std::pair<const char*, int> ids[] = {{"windows", 0}, {"WINDOWS/LARGE", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : ids) EXPECT_EQ(BXI_GetPlatformIdFromName(c.first), c.second);
    // The fallback here is 3, since 0 already means SMALL.
    const std::pair<const char*, int> screens[] = {
        {"SMALL", 0}, {"MEDIUM", 1}, {"LARGE", 2}, {"large", 3}, {"HUGE", 3}, {"", 3}, {nullptr, 3}};
    for (const auto& c : screens) EXPECT_EQ(BXI_GetScreenSizeIdFromName(c.first), c.second);
}

class PopupTest : public EngineFilesTest {};

// Title() takes no arguments, so a test passes it the title through this global.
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
    // A null or empty title falls back to BRAXO. Kinds 2 and 3 share the "- Error" suffix and
    // differ in their buttons, and kind 7 gets the bare title with a single OK button. OK answers
    // 1, yes 5, no 6 and a closed popup 0.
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
    // 600 letters do not fit into 512 bytes: 511 of them and the terminator remain, and the " -
    // Error" suffix is lost.
    const std::string long_title(600, 't');
    g_title = long_title.c_str();
    char caption[512];
    BXI_MakePopupCaption(2, caption, sizeof(caption));
    EXPECT_EQ(std::string(caption), std::string(511, 't'));
}

TEST_F(PopupTest, CancelEndsTheProcessWithMinusOne) {
    // The fixture only records the exit, so BXI_ShowPopup returns here and the code can be
    // checked.
    popup_answer = BX_POPUP_CANCEL;
    BXI_ShowPopup(2, "Failed.");
    EXPECT_EQ(exit_codes, std::vector<int>{-1});
}

}  // namespace
