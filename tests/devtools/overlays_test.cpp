// The developer overlays through the recording graphics sub-table: what each key and feature
// draws, what is drawn outside developer mode, the memory graph's rhythm and scale, the
// frame-time graph on small windows and the time-delta test.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/recording_sound_implementation.h"
#include "audio/sound_channels.h"
#include "audio/sound_implementation.h"
#include "audio/sound_records.h"
#include "core/input/input_states.h"
#include "core/api/interface_tables.h"
#include "core/program/program_library.h"
#include "devtools_test_env.h"
#include "filesystem/schemes.h"
#include "graphics/fonts/font_manager.h"

using namespace devtools_test;

namespace {

// The codes double as input-state indices: Hold writes them straight into the input states,
// without sending a key event.
constexpr int kF2 = 113, kF3 = 114, kF4 = 115, kF6 = 117;

// The host link takes a plain function pointer, so the switch has to be a global that ShowFps
// reads.
bool g_show_fps = false;
bool ShowFps() { return g_show_fps; }

// Adds a host link and a usable default font to the base set-up. Tests set keys, features or
// engine state, run a frame and read the recorder.
class OverlaysTest : public DevToolsTest {
protected:
    void SetUp() override {
        DevToolsTest::SetUp();
        g_show_fps = false;
        BXDevToolsHostLink link = {};
        link.show_fps = ShowFps;
        // Installs the tools a second time, replacing the null link that the base set-up passed.
        BXI_InstallDeveloperTools(&link);
        // Record 0 belongs to the engine and outlives the test, so TearDown has to undo the three
        // fields written here. The name points at a literal and is nulled there.
        default_font_ = BXI_GetFontRecord(0);
        default_font_->name = const_cast<char*>("default");
        default_font_->height = 12;
        default_font_->line_height = 14;
    }
    void TearDown() override {
        default_font_->name = nullptr;
        default_font_->height = 0;
        default_font_->line_height = 0;
        // The records go first, while the implementation they are freed through is still
        // installed.
        BXI_ResetSoundRecords();
        BXI_SetSoundImplementation(nullptr);
        for (char*& list : State().features) BXI_SetStateString(list, nullptr);
        DevToolsTest::TearDown();
    }
    // Clearing first means the recorder holds the drawing of the latest frame alone. Tests that
    // call a drawing function directly have to clear by hand.
    static void Frame(float seconds = 0.016f) {
        RecordingGraphics::Clear();
        BXI_DrawDeveloperOverlays(seconds);
    }
    // A key stays down over later frames until it is released with false.
    static void Hold(int key, bool down = true) { BXI_SetInputState(key, down ? 1 : 0); }
    static void Features(const char* list) { BXI_SetStateString(State().features[0], list); }
    // Compares floats exactly, which suits the whole-number positions and sizes passed to it.
    static int CountRects(float x, float y, float w, float h) {
        int n = 0;
        for (const Drawn& d : RecordingGraphics::Of("rect"))
            if (d.x == x && d.y == y && d.w == w && d.h == h) ++n;
        return n;
    }
    FontRecord* default_font_ = nullptr;
    RecordingSoundImplementation sounds_;  // outlives TearDown, which frees the sounds through it
};

// 75 frames of 0.02 s come to a nominal 1.5 s and still leave the value at 0. The next one
// completes the count: 76 frames / 1.52 s = 50.
TEST_F(OverlaysTest, FpsBoxCountsFramesOverOneAndAHalfSeconds) {
    g_show_fps = true;
    for (int i = 0; i < 75; ++i) Frame(0.02f);
    EXPECT_EQ(BXI_GetOverlayView().fps, 0.0f);  // 1.5 s have not passed yet
    Frame(0.02f);
    EXPECT_NEAR(BXI_GetOverlayView().fps, 50.0f, 1e-3f);
    Frame(0.02f);
    // The box is the text plus one pixel on each side: 16 + 2 = 18 wide and 12 + 2 = 14 high. This
    // is also why the text starts at x = 2.
    EXPECT_EQ(CountRects(1.0f, 1.0f, 18.0f, 14.0f), 1);  // "50" is 16 wide, the font 12 high
    const std::vector<Drawn> texts = RecordingGraphics::Of("text");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, "50");
    EXPECT_EQ(texts[0].x, 2.0f);
    EXPECT_EQ(texts[0].font, default_font_);
}

TEST_F(OverlaysTest, OutsideDeveloperModeOnlyTheFpsBoxAndTheTimeDeltaTestDraw) {
    State().developer_mode = false;
    Features("SHOW_INFO,DRAW_NOTCH");
    // Holds the keys as well as setting the features, so both ways of switching an overlay on are
    // shown to be ignored.
    for (int key : {112, kF2, kF3, kF4, kF6}) Hold(key);
    Frame();
    BXI_DrawSoundChannelsAndNotch();
    EXPECT_TRUE(RecordingGraphics::Calls().empty());
    EXPECT_FALSE(BXI_GetOverlayView().memory_graph_exists);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Listing Resource Usage."), 0);

    g_show_fps = true;
    Frame();
    // The keys are still held here, so exactly one rectangle and one text prove that the box came
    // alone.
    EXPECT_EQ(RecordingGraphics::Of("rect").size(), 1u);
    EXPECT_EQ(RecordingGraphics::Of("text").size(), 1u);

    RecordingGraphics::Clear();
    const float step = 1.0f / 60.0f;
    BXI_DrawTimeDeltaTest(&step);
    EXPECT_FALSE(RecordingGraphics::Of("rect").empty());
}

TEST_F(OverlaysTest, TimeDeltaBarsOfASixtiethEndOnTheLowerLine) {
    // The bar count follows the program record's width, not State().video.width. Five steps into
    // room for three show that the count stops at the width.
    State().host_program.video.width = 3;
    const float step = 1.0f / 60.0f;
    for (int i = 0; i < 5; ++i) {
        RecordingGraphics::Clear();
        BXI_DrawTimeDeltaTest(&step);
    }
    EXPECT_EQ(BXI_GetOverlayView().time_delta_count, 3);  // as many as the program is wide
    const std::vector<Drawn> rects = RecordingGraphics::Of("rect");
    ASSERT_EQ(rects.size(), 6u);  // three bars, two lines, the sweep square
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rects[i].x, static_cast<float>(i));
        // A step of 1/60 s gives 50 pixels, or 3000 pixels a second. The bars therefore run from
        // about y = 5 to the line at 55.
        EXPECT_NEAR(rects[i].h, 50.0f, 1e-3f);
        EXPECT_FLOAT_EQ(rects[i].a, 0.8f);
    }
    EXPECT_FLOAT_EQ(rects[3].y, 105.00001f);
    EXPECT_FLOAT_EQ(rects[4].y, 55.000004f);
    EXPECT_NEAR(rects[0].y + rects[0].h, rects[4].y, 1e-3f);
    EXPECT_EQ(rects[4].g, 1.0f);
    EXPECT_EQ(rects[5].w, 23.0f);
    // The sweep adds up all five steps, although only three bars are kept.
    EXPECT_NEAR(BXI_GetOverlayView().sweep, 5.0 / 60.0, 1e-6);

    // The sweep restarts after three seconds.
    const float long_step = 1.0f;
    // From 0.083 the steps lead to 1.083, 2.083 and then 3.083, which is past three seconds. The
    // sweep goes back to exactly 0 and does not keep the 0.083 left over.
    for (int i = 0; i < 3; ++i) BXI_DrawTimeDeltaTest(&long_step);
    EXPECT_EQ(BXI_GetOverlayView().sweep, 0.0);
}

TEST_F(OverlaysTest, SteadyMemoryTotalStopsAddingAfterFourEqualValues) {
    // Six batches of 30 frames with an unchanged total leave just four values. Below, each further
    // batch adds one, because the total has changed by then.
    for (int i = 0; i < 30 * 6; ++i) Frame();
    EXPECT_EQ(BXI_GetOverlayView().memory_values, 4);

    BXI_SetSoundImplementation(&sounds_);
    SoundRecord* sound = BX_Audio_GetSoundWithCacheMode("sfx.wav", 0);
    ASSERT_NE(sound, nullptr);
    // Only the length field is set; no 4 MB are allocated. 4 * 1024 * 1024 = 4194304 is the
    // largest length still counted, and one byte more drops the sound from the estimate.
    sound->data_length = 4194304;  // 4 MB: still counted as a sound
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(BXI_GetOverlayView().memory_values, 5);
    EXPECT_EQ(BXI_GetInputState(2004), 4194304);
    EXPECT_EQ(BXI_GetInputState(2000), 4194304);
    sound->data_length = 4194305;  // music: not counted
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(BXI_GetInputState(2004), 0);
    EXPECT_EQ(BXI_GetOverlayView().memory_values, 6);
}

TEST_F(OverlaysTest, MemoryGraphGrowsItsScaleAndDrawsTheLegend) {
    BXI_SetSoundImplementation(&sounds_);
    for (int i = 0; i < 10; ++i) {
        SoundRecord* sound = BX_Audio_GetSoundWithCacheMode(("s" + std::to_string(i) + ".wav").c_str(), 0);
        ASSERT_NE(sound, nullptr);
        // Each sound sits exactly at the counting limit, so all ten count: 10 * 4194304 = 41943040
        // bytes, the 40 MB expected below.
        sound->data_length = 4194304;
    }
    Frame();  // the first overlay frame samples the estimates: 40 MB
    Hold(kF2);
    Frame();
    // 32 MB + 20 MB = 52 MB, enough to hold the total of 40 MB.
    EXPECT_EQ(BXI_GetOverlayView().memory_scale, 33554432 + 20971520);
    EXPECT_TRUE(RecordingGraphics::DrewText("Sound 40.0 MB (peak 40.0 MB)"));
    EXPECT_TRUE(RecordingGraphics::DrewText("Total 40.0 MB (peak 40.0 MB)"));
    // The legend's "40.0 MB" does not contain "40 MB", so this can only match a grid label.
    EXPECT_TRUE(RecordingGraphics::DrewText("40 MB"));  // five grid lines of 10 MB, the first unlabelled
    EXPECT_FALSE(RecordingGraphics::DrewText("50 MB"));
    // 50 pixels are left free on each side: 1280 - 100 = 1180 and 720 - 100 = 620.
    EXPECT_EQ(CountRects(50.0f, 50.0f, 1180.0f, 620.0f), 1);  // the graph's background
}

TEST_F(OverlaysTest, FrameTimeGraphWrapsAtItsWidthAndSkipsTinyWindows) {
    // A margin of 10 on both sides leaves 500 - 20 = 480 pixels, one for each stored frame time.
    // The first frame already draws all 480 segments.
    State().video.width = 500;
    Hold(kF3);
    Frame();
    EXPECT_EQ(CountRects(10.0f, 10.0f, 480.0f, 100.0f), 1);
    EXPECT_EQ(RecordingGraphics::Of("line").size(), 481u);  // the 1/30 s line and 480 segments
    EXPECT_TRUE(RecordingGraphics::DrewText("High: 100ms"));
    // One frame has run, and 478 more bring the index to 479, the last valid one. The frame after
    // that wraps it to 0.
    for (int i = 1; i < 479; ++i) Frame();
    EXPECT_EQ(BXI_GetOverlayView().frame_time_index, 479);
    Frame();
    EXPECT_EQ(BXI_GetOverlayView().frame_time_index, 0);

    // A width of 20 leaves 20 - 20 = 0 pixels and the others leave less than none. F3 is still
    // held, so it is the width that stops both the drawing and the index.
    for (int width : {20, 5, 0, -100}) {
        State().video.width = width;
        Frame();
        EXPECT_TRUE(RecordingGraphics::Of("line").empty()) << width;
        EXPECT_EQ(BXI_GetOverlayView().frame_time_index, 0) << width;
    }
}

TEST_F(OverlaysTest, ListingKeyLogsEveryFrameWhileHeld) {
    // The listing follows the held state and not the press: three held frames give three listings,
    // and the frame after the release adds none.
    Hold(kF4);
    for (int i = 0; i < 3; ++i) Frame();
    Hold(kF4, false);
    Frame();
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Listing Resource Usage."), 3);
}

TEST_F(OverlaysTest, InformationPanelShowsTheTablesAndZoomRowsOnlyWhenZoomed) {
    BXI_SetSoundImplementation(&sounds_);
    ASSERT_NE(BX_Audio_GetSoundWithCacheMode("a.wav", 0), nullptr);
    ASSERT_NE(BX_Audio_GetSoundWithCacheMode("b.wav", 0), nullptr);
    Hold(kF6);
    Frame();
    for (const char* row : {"Device Info:", "Boot Settings:", "Program:", "System:", "Resources:", "Bitmaps: 0 / 3072",
                            "Sounds: 2 / 512", "Fonts: 0 / 32", "Shaders: 0 / 128", "Native platform: WINDOWS",
                            "Current size 1280x720", "Title: Game", "Not autoscaling"})
        EXPECT_TRUE(RecordingGraphics::DrewText(row)) << row;
    EXPECT_FALSE(RecordingGraphics::DrewText("Overlay Zoom"));
    // The background may be 0 or 1280 wide; the sum accepts either, but exactly one of them.
    EXPECT_EQ(CountRects(0.0f, 0.0f, 0.0f, 210.0f) + CountRects(0.0f, 0.0f, 1280.0f, 210.0f), 1);

    State().overlay_zoom = 2.0f;
    // The key is released first, so the panel in the next frame comes from the feature alone.
    Hold(kF6, false);
    Features("SHOW_INFO");
    Frame();
    EXPECT_TRUE(RecordingGraphics::DrewText("Overlay Zoom"));
    EXPECT_TRUE(RecordingGraphics::DrewText("Zoom 2.000"));
}

TEST_F(OverlaysTest, NotchBarsAndSoundChannels) {
    Features("DRAW_NOTCH,DRAW_SOUND_CHANNELS");
    // Both features are on but no sound plays yet, so the single rectangle asserted below is the
    // notch bar.
    BXI_DrawSoundChannelsAndNotch();
    std::vector<Drawn> rects = RecordingGraphics::Of("rect");
    ASSERT_EQ(rects.size(), 1u);  // landscape: at the left edge
    EXPECT_EQ(rects[0].x, 0.0f);
    // The bar is centred on the left edge: 720 * 0.5573 = 401.256 high, so it starts at 360 -
    // 200.628 = 159.372. In portrait the same factor 0.0369 gives the height instead of the width.
    EXPECT_FLOAT_EQ(rects[0].y, 360.0f - 720.0f * 0.5573f * 0.5f);
    EXPECT_FLOAT_EQ(rects[0].w, 1280.0f * 0.0369f);
    EXPECT_EQ(rects[0].r + rects[0].g + rects[0].b, 0.0f);

    State().video.width = 720;
    State().video.height = 1280;
    RecordingGraphics::Clear();
    BXI_DrawSoundChannelsAndNotch();
    rects = RecordingGraphics::Of("rect");
    ASSERT_EQ(rects.size(), 1u);  // portrait: at the top edge
    EXPECT_EQ(rects[0].y, 0.0f);
    EXPECT_FLOAT_EQ(rects[0].h, 1280.0f * 0.0369f);

    BXI_SetSoundImplementation(&sounds_);
    // The file is put below the scheme root and also made known to the recording implementation
    // under the same path, before it is loaded.
    Put(SCHEME_RES, "beep.wav", "x");
    sounds_.AddFile("res://beep.wav", 10.0f);
    SoundRecord* beep = BX_Audio_LoadSound("res://beep.wav");
    ASSERT_NE(beep, nullptr);
    const int32_t handle = BX_Audio_PlaySound(beep, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(handle, 0);
    RecordingGraphics::Clear();
    BXI_DrawSoundChannelsAndNotch();
    EXPECT_TRUE(RecordingGraphics::DrewText("1 / 256"));
    EXPECT_TRUE(RecordingGraphics::DrewText("#" + std::to_string(handle) + " - 'res://beep.wav'"));
    // Ends the playing channel while the implementation is still installed; TearDown takes that
    // away later.
    BXI_ClearSoundChannels();
}

TEST_F(OverlaysTest, ConsoleIsDrawnLastOnceLoggingRuns) {
    // Toggles directly, because OpenConsole would set the amount to 1 itself and hide whether one
    // frame of 0.25 s is enough to open the console fully.
    BXI_ToggleConsole();
    Frame(0.25f);
    EXPECT_FLOAT_EQ(BXI_GetConsoleView().open_amount, 1.0f);
    ASSERT_FALSE(RecordingGraphics::Calls().empty());
    EXPECT_EQ(RecordingGraphics::Calls().front().kind, "rect");
    // No key, feature or FPS box is active, so the first recorded call is the console's own panel:
    // 0.8 * 720 = 576.
    EXPECT_EQ(RecordingGraphics::Calls().front().h, 576.0f);  // the panel, fully open
}

TEST_F(OverlaysTest, DeveloperFontIsAskedForOnlyWhenTheGameShipsItOrItsSource) {
    // Asking the font loader for a font the game does not ship raises its error popups; the
    // console and the information panel then write with the default font without asking.
    std::remove((Root(SCHEME_RES) + "/core/console.mft").c_str());
    // The order matters, as files written in one round stay for the next. The round without a file
    // must come first, and the last one has both the source and the font.
    const struct {
        const char* file;  // written below res:// before the frame (null: none)
        bool asked;
    } cases[] = {{nullptr, false}, {"core/console.mft.xml", true}, {"core/console.mft", true}};
    for (const auto& c : cases) {
        if (c.file) Put(SCHEME_RES, c.file, "x");
        BXI_ResetConsole();
        BXI_ResetOverlays();
        // Emptied by hand, since the Clear inside Frame keeps the requests.
        RecordingGraphics::font_requests.clear();
        // Gives the console a line to draw, so that its font can be checked.
        Log(0, "a line");
        OpenConsole();
        Hold(kF6);
        Frame();
        Hold(kF6, false);
        const std::vector<std::string>& asked = RecordingGraphics::font_requests;
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "core/console.mft") > 0, c.asked) << (c.file ? c.file : "none");
        // Asking and drawing must agree: the answered record when the font was asked for, record 0
        // when it was not.
        FontRecord* expected = c.asked ? &console_font_ : default_font_;
        int console_texts = 0, panel_texts = 0, other = 0;
        for (const Drawn& d : RecordingGraphics::Of("text")) {
            // A text in the wrong font counts as other whatever it says, and the check below wants
            // none of those.
            if (d.font != expected) ++other;
            else if (d.text == "Device Info:") ++panel_texts;
            else if (d.text.find("[MAIN]>") != std::string::npos) ++console_texts;
        }
        EXPECT_EQ(panel_texts, 1) << (c.file ? c.file : "none");
        EXPECT_GT(console_texts, 0) << (c.file ? c.file : "none");
        EXPECT_EQ(other, 0) << (c.file ? c.file : "none");
        EXPECT_TRUE(popups.empty());
    }
}

// The stand-by record draws its green picture at full alpha, whatever was set before.
TEST_F(OverlaysTest, StandbyRecordDrawsPlainGreen) {
    BX_ProgramInterface record;
    BXI_MakeStandbyRecord(&record);
    const float half = 0.5f;
    // Sets a grey, half-transparent state through the recorder. The clear's colour comes from its
    // own arguments, so the alpha of 1 checked at the end shows that the record's draw set it
    // again.
    BXI_GetInterface()->graphics->BX_Graphics_SetColor(&half, &half, &half);
    BXI_GetInterface()->graphics->BX_Graphics_SetAlpha(&half);
    ASSERT_NE(record.draw, nullptr);
    record.draw(0.016f);
    const std::vector<Drawn> clears = RecordingGraphics::Of("clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].r, 0.0f);
    EXPECT_EQ(clears[0].g, 1.0f);
    EXPECT_EQ(clears[0].b, 0.0f);
    EXPECT_EQ(clears[0].a, 1.0f);  // the alpha in force at the clear
}

}  // namespace
