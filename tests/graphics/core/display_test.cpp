// Resolution choice, the "*" list, autoscaling and pointer mapping, the frame's orientation and
// base transform, and the letterbox bars.
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics_test_env.h"

namespace {

// The desktop size that the provider reports. The hooks are plain functions without a context
// argument, so what they answer and record lives in globals.
int g_desktop_w = 0, g_desktop_h = 0;
void DesktopSize(int* w, int* h) {
    *w = g_desktop_w;
    *h = g_desktop_h;
}

// Not cleared by the fixture: a test that depends on the check sets its own list, as an earlier
// one may have left entries here.
std::vector<std::string> g_supported;  // "WxH" pairs the check accepts
// Compares text, so an entry must be written exactly as "1280x720". The windowed flag plays no
// part in the answer.
bool Supported(int w, int h, bool) {
    std::string key = std::to_string(w) + "x" + std::to_string(h);
    for (const std::string& s : g_supported)
        if (s == key) return true;
    return false;
}

// One {x, y, w, h} entry for each rectangle drawn, in drawing order, which the tests compare as
// well.
std::vector<std::vector<float>> g_rectangles;
void BX_CALL Rectangle(const float* x, const float* y, const float* w, const float* h) {
    g_rectangles.push_back({*x, *y, *w, *h});
}

class DisplayTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        BXI_SetDesktopSizeProvider(DesktopSize);
        BXI_SetResolutionCheck(Supported);
        BXI_SetRectangleDrawer(Rectangle);
        // The list is global and would otherwise still hold the bars of the previous test.
        g_rectangles.clear();
    }
    void TearDown() override {
        BXI_SetDesktopSizeProvider(nullptr);
        BXI_SetResolutionCheck(nullptr);
        BXI_SetRectangleDrawer(nullptr);
        GraphicsTest::TearDown();
    }
    // Sets what the provider answers and then has the engine read it; changing the two globals
    // alone would leave the engine with the size it read before.
    void Desktop(int w, int h) {
        g_desktop_w = w;
        g_desktop_h = h;
        BXI_ReadDesktopSize();
    }
};

TEST_F(DisplayTest, ResolutionChoice) {
    // One choice: the desktop, the configured list, the sizes the check accepts, and the expected
    // result with a line that must be printed. For a 1920x1080 desktop the aspect is 1.778, so
    // 1280x720 (1.778) beats 1920x1200 (1.6) and 1024x768 (1.333). 1366x768 is 1.779, too small a
    // difference to displace an earlier 1280x720.
    struct Case {
        const char* name;
        int desktop_w, desktop_h;
        const char* list;
        std::vector<std::string> supported;
        bool windowed;
        bool answer;
        int w, h;
        const char* log;
    } cases[] = {
        {"closest aspect", 1920, 1080, "1024x768,1280x720,1920x1200", {"1024x768", "1280x720", "1920x1200"}, true,
         true, 1280, 720, "Closest supported aspect ratio is 1280x720 (aspect 1.78 vs desktop 1.78)"},
        {"within 0.03 the first stays", 1920, 1080, "1280x720,1366x768", {"1280x720", "1366x768"}, true, true, 1280,
         720, "Closest supported aspect ratio is 1280x720"},
        {"unsupported entries are passed", 1920, 1080, "1280x720,1024x768", {"1024x768"}, true, true, 1024, 768,
         "Closest supported aspect ratio is 1024x768"},
        {"all larger, window: the smallest", 1280, 720, "2560x1440,1920x1080,1920x1200", {}, true, true, 1920,
         1080, "Trying to select the smallest possible resolution."},
        {"all larger, fullscreen: the desktop", 1280, 720, "2560x1440,1920x1080", {"1280x720"}, false, true, 1280,
         720, "Selecting desktop resolution for fullscreen."},
        {"nothing fits fullscreen", 1280, 720, "2560x1440", {}, false, false, 0, 0,
         "No resolution found in BXI_SelectOptimalResolution!"},
        {"no positive entry, window", 1280, 720, "0x0,x", {}, true, false, 0, 0,
         "No resolution found in BXI_SelectOptimalResolution!"},
        {"unknown desktop: any supported", 0, 0, "1920x1080,1280x720", {"1280x720"}, false, true, 1280, 720,
         "Selected resolution 1280x720."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports->Clear();
        Desktop(c.desktop_w, c.desktop_h);
        g_supported = c.supported;
        BXI_SetStateString(BXI_GetEngineState().resolutions, c.list);
        RendererState& r = BXI_GetRendererState();
        // The request outlives a case. Zeroed here, it shows 0x0 after a failed choice instead of
        // the size chosen by the case before.
        r.requested_width = r.requested_height = 0;
        EXPECT_EQ(BXI_SelectOptimalResolution(c.windowed, false), c.answer);
        EXPECT_EQ(r.requested_width, c.w);
        EXPECT_EQ(r.requested_height, c.h);
        // Holds for failed choices too: the windowed flag is stored even when no size is found.
        EXPECT_EQ(r.requested_windowed, c.windowed);
        EXPECT_GE(reports->Count(ReportRecorder::kPrint, c.log), 1);
    }
    // With no list at all the choice fails, even for a window.
    BXI_SetStateString(BXI_GetEngineState().resolutions, nullptr);
    EXPECT_FALSE(BXI_SelectOptimalResolution(true, false));
}

// Three forced choices in a row on the same engine state: by variant, by forced size with a list
// present, and by forced size without a list. Each step builds on the settings of the one before,
// so their order matters.
TEST_F(DisplayTest, ForcedChoices) {
    Desktop(1920, 1080);
    BraxoState& engine = BXI_GetEngineState();
    BXI_SetStateString(engine.resolutions, "*,1024x768");
    BXI_SetStateString(engine.forced_variant, "IOS/SMALL");
    // The check accepts no size in this test, yet each forced choice below answers true,
    // fullscreen included.
    g_supported = {};
    // Forcing takes the first entry; "*" without a screen size uses the variant's typical size.
    EXPECT_TRUE(BXI_SelectOptimalResolution(true, false));
    EXPECT_EQ(BXI_GetRendererState().requested_width, 960);
    EXPECT_EQ(BXI_GetRendererState().requested_height, 640);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Device screen size not set. Using typical fallback resolution 960x640."), 1);
    engine.forced_resolution = true;
    engine.forced_width = 800;
    engine.forced_height = 480;
    EXPECT_TRUE(BXI_SelectOptimalResolution(false, true));
    EXPECT_EQ(BXI_GetRendererState().requested_width, 800);
    // The configuration leaves the resolutions unread under force_resolution: the forced size
    // is the choice all the same.
    BXI_SetStateString(engine.resolutions, nullptr);
    // A 0x0 request is made between the two choices, so the 800x480 and the requester's name read
    // below come from the second choice and are not left over from the first.
    BXI_RequestDisplay(0, 0, true, nullptr);
    EXPECT_TRUE(BXI_SelectOptimalResolution(true, false));
    EXPECT_EQ(BXI_GetRendererState().requested_width, 800);
    EXPECT_EQ(BXI_GetRendererState().requested_height, 480);
    EXPECT_STREQ(BXI_GetRendererState().requested_by, "force_resolution in developer.xml");

    // A variant may carry a size suffix after a slash. An unknown name and a null one both give
    // 800x600.
    struct Typical {
        const char* variant;
        int w, h;
    } typical[] = {{"WINDOWS", 1280, 720}, {"IOS", 1024, 768}, {"WEBOS/SMALL", 480, 320}, {"ANDROID/LARGE", 854, 480},
                   {"PS_VITA", 960, 544}, {"NOPE", 800, 600},  {nullptr, 800, 600}};
    for (const Typical& t : typical) {
        int w = 0, h = 0;
        BXI_GetTypicalResolution(t.variant, &w, &h);
        EXPECT_EQ(w, t.w) << (t.variant ? t.variant : "null");
        EXPECT_EQ(h, t.h);
    }
}

TEST_F(DisplayTest, StarListsRendererModesAndBuiltInSizesLargestFirst) {
    // Two of these modes are also built-in sizes and must not be listed twice; only 3000x2000 is
    // new, and as the largest it goes to the front, although it stands second here.
    renderer->modes = {{1024, 768}, {3000, 2000}, {1280, 720}};
    ASSERT_TRUE(BindRenderer());
    BraxoState& engine = BXI_GetEngineState();
    BXI_SetStateString(engine.resolutions, "*");
    BXI_ExpandResolutionList();
    // A copy, because the state string is replaced further down.
    std::string list = engine.resolutions;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(list.rfind("3000x2000,2560x1440,1920x1440,1920x1200,1920x1080,1856x1392,", 0), 0u) << list;
    // The last 15 characters are two sizes of 7 and the comma between them.
    EXPECT_EQ(list.substr(list.size() - 15), "800x600,640x480");
    int entries = 1;
    for (char ch : list) entries += ch == ',';
    EXPECT_EQ(entries, 27);  // the 26 sizes and the one mode that is not among them
    // A list without "*" passes through unchanged, with none of the renderer's modes added.
    BXI_SetStateString(engine.resolutions, "1280x720");
    BXI_ExpandResolutionList();
    EXPECT_STREQ(engine.resolutions, "1280x720");
}

TEST_F(DisplayTest, AutoscaleFactorsOffsetsAndBars) {
    BraxoState& engine = BXI_GetEngineState();
    // Worked from a 1280x720 reference. 1920x1200 gives factors 1.5 and 1.667; keeping the aspect
    // takes the smaller for both, so the area is 1080 high and (1200 - 1080) / 2 = 60 remains
    // above and below. 2000x1080 gives 1.5625 and 1.5, an area 1920 wide and 40 at each side.
    // Without that feature each axis keeps its own factor and there are no bars.
    struct Case {
        int w, h;
        const char* features;
        bool enabled;
        float sx, sy, ox, oy;
        int bars;
    } cases[] = {
        {1920, 1080, "AUTOSCALE", true, 1.5f, 1.5f, 0, 0, 0},
        {1920, 1200, "AUTOSCALE_RETAIN_ASPECT_RATIO", true, 1.5f, 1.5f, 0, 60, 2},
        {1920, 1200, "", true, 1.5f, 1200.0f / 720.0f, 0, 0, 0},
        {2000, 1080, "AUTOSCALE_RETAIN_ASPECT_RATIO", true, 1.5f, 1.5f, 40, 0, 2},
        {1280, 720, "", false, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.features);
        reports->Clear();
        g_rectangles.clear();
        SetFeatures(c.features);
        // On for every case, the last one included: there it is the matching size that leaves
        // scaling disabled, not this switch.
        engine.autoscale = true;
        engine.video.width = c.w;
        engine.video.height = c.h;
        DeviceScreenState& screen = BXI_GetDeviceScreenState();
        screen.width = c.w;
        screen.height = c.h;
        screen.orientation = BX_ORIENTATION_LANDSCAPE;
        BXI_SetupAutoscale();
        const AutoscaleState& a = BXI_GetAutoscaleState();
        EXPECT_EQ(a.enabled, c.enabled);
        EXPECT_FLOAT_EQ(a.sx, c.sx);
        EXPECT_FLOAT_EQ(a.sy, c.sy);
        EXPECT_EQ(a.ox, c.ox);
        EXPECT_EQ(a.oy, c.oy);
        EXPECT_FLOAT_EQ(a.inverse_sx, 1.0f / c.sx);
        if (c.enabled) {
            // The program draws in reference coordinates; the chosen size stays current.
            EXPECT_EQ(engine.host_program.video.width, 1280);
            EXPECT_EQ(engine.host_program.video.height, 720);
            EXPECT_EQ(engine.video.width, c.w);
            EXPECT_EQ(engine.video.height, c.h);
        } else {
            EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Target resolution matches source, no need for scaling."), 1);
        }
        BXI_DrawLetterboxBars();
        EXPECT_EQ(static_cast<int>(g_rectangles.size()), c.bars);
        // The bars are in program coordinates, each three program widths wide (-1280 to 2560) and
        // one program height high. One starts at the bottom edge, y = 720, and the other ends at
        // the top edge, y = 0, so neither covers the program area.
        if (c.bars == 2 && c.oy > 0) {
            EXPECT_EQ(g_rectangles[0], (std::vector<float>{-1280, 720, 3840, 720}));
            EXPECT_EQ(g_rectangles[1], (std::vector<float>{-1280, -720, 3840, 720}));
        }
        float white[4];
        BX_Graphics_GetColor(white);
        EXPECT_EQ(white[0], 1.0f);  // the bars leave the colour white
    }
}

// Window positions back to the program's coordinates while autoscaling: the offset off, then
// the inverse factor, each truncated; untouched while autoscaling is off.
TEST_F(DisplayTest, PointerPositionsMapBackThroughTheAutoscale) {
    // The state is filled in by hand, without BXI_SetupAutoscale, so only the mapping itself is
    // tested.
    AutoscaleState& a = BXI_GetAutoscaleState();
    a.enabled = true;
    a.ox = 0.0f;
    a.oy = 60.0f;
    a.inverse_sx = a.inverse_sy = 1.0f / 1.5f;
    // (960, 600) becomes 960 / 1.5 = 640 and (600 - 60) / 1.5 = 360. (1, 0) becomes 0.67, cut to
    // 0, and -60 / 1.5 = -40: a pointer over the upper bar gives a negative position, which is not
    // clamped.
    const struct {
        bool enabled;
        int x, y, px, py;
    } cases[] = {{true, 960, 600, 640, 360}, {true, 0, 60, 0, 0}, {true, 1, 0, 0, -40}, {false, 961, 601, 961, 601}};
    for (const auto& c : cases) {
        // The offset and factors stay set when this is false, so the unchanged position in the
        // last case is due to the flag alone.
        a.enabled = c.enabled;
        int x = c.x, y = c.y;
        BXI_MapPointerThroughAutoscale(&x, &y);
        EXPECT_EQ(x, c.px) << c.x << "," << c.y;
        EXPECT_EQ(y, c.py) << c.x << "," << c.y;
    }
}

// Core initialisation's order (the engine's graphics link calls these): autoscaling is set up,
// then the window is made from the current parameters and the renderer brought up at them.
// The reference size must reach only the program's record.
TEST_F(DisplayTest, AutoscaleKeepsTheChosenSizeForWindowAndBackBuffer) {
    BraxoState& engine = BXI_GetEngineState();
    // Against 640x480, 800x600 scales by 1.25 on both axes and fills the window. 1000x600 gives
    // 1.5625 and 1.25; with the aspect kept, 1.25 makes the area 640 * 1.25 = 800 wide, leaving
    // 100 at each side, so the corner lands at 100 + 800 = 900. The side bars reach one unit past
    // the top and bottom, from -1 to 481.
    struct Case {
        int w, h;
        const char* features;
        float program_corner[2];                   // where program (640, 480) lands
        std::vector<std::vector<float>> bars;      // in program coordinates
    } cases[] = {
        {800, 600, "", {800, 600}, {}},
        {1000, 600, "AUTOSCALE_RETAIN_ASPECT_RATIO", {900, 600}, {{640, -1, 640, 482}, {-640, -1, 640, 482}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Each case starts a renderer, so the fixture is taken down and set up again first. The
        // features and sizes must be set after this, and the engine reference from above is used
        // across it.
        TearDown();
        SetUp();
        SetFeatures(c.features);
        engine.autoscale = true;
        engine.video.reference_width = 640;
        engine.video.reference_height = 480;
        // Both records start at the chosen size; the set-up below must then change only the
        // program's.
        engine.video.width = engine.host_program.video.width = c.w;
        engine.video.height = engine.host_program.video.height = c.h;
        BXI_SetupAutoscale();
        EXPECT_EQ(engine.video.width, c.w);  // what the window is created from
        EXPECT_EQ(engine.video.height, c.h);
        EXPECT_EQ(engine.host_program.video.width, 640);
        EXPECT_EQ(engine.host_program.video.height, 480);
        // Takes the size from the engine's record. The program's record already holds 640x480
        // here, which would make the back buffer too small.
        ASSERT_TRUE(StartRenderer(engine.video.width, engine.video.height));
        int bw = 0, bh = 0;
        BXI_GetBackBufferSize(&bw, &bh);
        EXPECT_EQ(bw, c.w);
        EXPECT_EQ(bh, c.h);

        BXI_UpdateAutoscale();
        BXI_SetupFrameProjection();
        float m[16];
        BX_Graphics_PeekWorldTransform(m);
        // The translation sits in m[3] and m[7], so m[0], m[1] and m[3] give the screen x and
        // m[4], m[5] and m[7] the screen y.
        EXPECT_FLOAT_EQ(m[0] * 640 + m[1] * 480 + m[3], c.program_corner[0]);
        EXPECT_FLOAT_EQ(m[4] * 640 + m[5] * 480 + m[7], c.program_corner[1]);
        // A centred area leaves the same margin on both sides, so the origin is the window size
        // less the far corner: 1000 - 900 = 100, or 0 when the window is filled.
        EXPECT_FLOAT_EQ(m[3], c.w - c.program_corner[0]);  // program (0, 0)
        EXPECT_FLOAT_EQ(m[7], c.h - c.program_corner[1]);
        g_rectangles.clear();
        BXI_DrawLetterboxBars();
        EXPECT_EQ(g_rectangles, c.bars);
        // The frame projection leaves its transform on the world stack, and the test takes it off
        // again.
        BX_Graphics_PopWorldTransform();
    }
}

TEST_F(DisplayTest, FrameProjectionCentresTheProgramArea) {
    BraxoState& engine = BXI_GetEngineState();
    SetFeatures("AUTOSCALE_RETAIN_ASPECT_RATIO");
    engine.autoscale = true;
    engine.video.width = 1920;
    engine.video.height = 1200;
    DeviceScreenState& screen = BXI_GetDeviceScreenState();
    screen.width = 1920;
    screen.height = 1200;
    screen.orientation = BX_ORIENTATION_LANDSCAPE;
    // The screen size and orientation have to be in place before this, and the projection after
    // it, as the projection uses the factors and offsets worked out here.
    BXI_SetupAutoscale();
    BXI_SetupFrameProjection();
    float m[16];
    BX_Graphics_PeekWorldTransform(m);
    // Program (0, 0) lands at the top of the centred area, (1280, 720) at its bottom right.
    struct Case {
        // A program point and where it must land: scaled by 1.5, then moved down by 60. For (1280,
        // 720) that is 1920 and 1080 + 60 = 1140.
        float x, y, sx, sy;
    } cases[] = {{0, 0, 0, 60}, {1280, 720, 1920, 1140}, {640, 360, 960, 600}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(m[0] * c.x + m[1] * c.y + m[3], c.sx);
        EXPECT_FLOAT_EQ(m[4] * c.x + m[5] * c.y + m[7], c.sy);
    }
    BX_Graphics_PopWorldTransform();
}

// The frame's orientation: the allowed pair from the program's size, the angle of each
// orientation and its blend while turning, and the end of a turn.
TEST_F(DisplayTest, FrameOrientationAllowedPairAndAngle) {
    BraxoState& engine = BXI_GetEngineState();
    OrientationState& o = BXI_GetOrientationState();
    // The mask is the sum of the allowed orientation values: 12 is 4 + 8 for a wide program and 3
    // is 1 + 2 for a tall one. A square program counts as tall.
    const struct {
        int w, h, mask;
    } sizes[] = {{800, 600, 12}, {600, 800, 3}, {600, 600, 3}};
    for (const auto& c : sizes) {
        engine.host_program.video.width = c.w;
        engine.host_program.video.height = c.h;
        BXI_UpdateFrameOrientation();
        EXPECT_EQ(o.program_mask, c.mask) << c.w << "x" << c.h;
    }
    // The last two entries are not single orientations: a combination, 3, and none, 0, both give
    // an angle of 0.
    const struct {
        int orientation;
        float angle;
    } angles[] = {{1, 0}, {2, 180}, {4, -90}, {8, 90}, {3, 0}, {0, 0}};
    for (const auto& c : angles) {
        // With current and target equal there is no turn, so the angle is the orientation's own
        // and not a blend.
        o.program_current = o.program_target = c.orientation;
        BXI_UpdateFrameOrientation();
        EXPECT_EQ(o.angle, c.angle) << c.orientation;
    }
    // From 4 (-90) to 8 (90) over one second, smoothstep: s(0.25) = 0.15625, s(0.5) = 0.5.
    o.program_current = BX_ORIENTATION_LANDSCAPE;
    o.program_target = BX_ORIENTATION_LANDSCAPE_FLIPPED;
    o.transition_duration = 1.0f;
    o.transition_time = 0.0f;
    // Advancing moves only the clock; the angle follows at the next BXI_UpdateFrameOrientation, so
    // the two are called in pairs. At 0.25 the blend is 3 * 0.0625 - 2 * 0.015625 = 0.15625, an
    // angle of -61.875.
    BXI_AdvanceOrientationTransition(0.25f);
    BXI_UpdateFrameOrientation();
    EXPECT_FLOAT_EQ(o.angle, -90.0f * 0.84375f + 90.0f * 0.15625f);
    BXI_AdvanceOrientationTransition(0.25f);
    BXI_UpdateFrameOrientation();
    EXPECT_NEAR(o.angle, 0.0f, 1e-4f);
    // Halfway through, the current orientation is still the old one; it changes only when the turn
    // ends.
    EXPECT_EQ(o.program_current, BX_ORIENTATION_LANDSCAPE);
    BXI_AdvanceOrientationTransition(0.5f);  // the duration is reached: the turn ends
    EXPECT_EQ(o.program_current, BX_ORIENTATION_LANDSCAPE_FLIPPED);
    EXPECT_EQ(o.transition_time, 0.0f);
    BXI_AdvanceOrientationTransition(0.5f);  // nothing turns any more
    EXPECT_EQ(o.transition_time, 0.0f);
}

// A fixed-size portrait screen buffer under a landscape program: the base transform turns the
// program area by the orientation's angle about the buffer's centre; a buffer that is not
// fixed is never turned.
TEST_F(DisplayTest, FrameProjectionTurnsOnlyAFixedScreenBufferOfTheOtherOrientation) {
    BraxoState& engine = BXI_GetEngineState();
    // Reference, chosen and program sizes are all the same, so no scaling mixes into the turned
    // positions.
    engine.video.reference_width = engine.video.width = engine.host_program.video.width = 800;
    engine.video.reference_height = engine.video.height = engine.host_program.video.height = 600;
    DeviceScreenState& screen = BXI_GetDeviceScreenState();
    screen.width = 600;
    screen.height = 800;
    screen.orientation = BX_ORIENTATION_PORTRAIT;
    OrientationState& o = BXI_GetOrientationState();
    o.program_current = o.program_target = BX_ORIENTATION_LANDSCAPE_FLIPPED;
    // Set by hand to the angle of this orientation, since BXI_UpdateFrameOrientation is not called
    // here.
    o.angle = 90.0f;
    // The program's centre (400, 300) goes to the buffer's centre (300, 400). The top left is
    // (-400, -300) from it; turned by 90 degrees that is (300, -400), which lands at (600, 0).
    // Without the turn it lands at (300 - 400, 400 - 300) = (-100, 100), partly outside the
    // buffer.
    struct Case {
        bool fixed;
        float x, y, sx, sy;
    } cases[] = {
        {true, 0, 0, 600, 0},       // the program's top left at the buffer's top right
        {true, 800, 600, 0, 800},
        {true, 400, 300, 300, 400},
        {false, 0, 0, -100, 100},   // centred, not turned
    };
    for (const Case& c : cases) {
        // Must come before the projection is set up, which decides from this flag whether to turn.
        screen.size_fixed = c.fixed;
        BXI_SetupFrameProjection();
        float m[16];
        BX_Graphics_PeekWorldTransform(m);
        EXPECT_NEAR(m[0] * c.x + m[1] * c.y + m[3], c.sx, 1e-3f) << c.fixed << " " << c.x;
        EXPECT_NEAR(m[4] * c.x + m[5] * c.y + m[7], c.sy, 1e-3f) << c.fixed << " " << c.x;
        BX_Graphics_PopWorldTransform();
    }
    // The device screen state is global, so the flag is put back to 0 before the test ends.
    screen.size_fixed = 0;
}

}  // namespace
