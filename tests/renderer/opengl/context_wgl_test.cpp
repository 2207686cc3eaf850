// The WGL context under Wine: creation on a real window, entry-point lookup, swap interval,
// version attempts and the display-mode list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "renderer/opengl/context_wgl.h"
#include "renderer/opengl/gl_capabilities.h"
#include "renderer/window_link/window_link.h"
#include "support/report_recorder.h"
#include "test_window.h"

namespace {

// Gives each test its own 320 x 240 window, matching windowed video settings and a fresh context
// object. Tests may leave the context initialised or not, since the teardown looks at its ready
// flag.
class WglContextTest : public testing::Test {
protected:
    void SetUp() override {
        window = CreateTestWindow(320, 240);
        ASSERT_NE(window, nullptr);
        video.width = 320;
        video.height = 240;
        video.windowed = 1;
    }
    void TearDown() override {
        // The context goes before the window, because its device context belongs to that window.
        if (context.ready) context.DestroyContext();
        DestroyWindow(window);
    }

    HWND window = nullptr;
    BX_VideoParameters video = {};
    // Its constructor already lists the display modes, before SetUp has made the window.
    ContextImpWGL context;
};

TEST_F(WglContextTest, CreatesACurrentContextWithTheAskedPixelFormat) {
    // Created before the initialisation so that the messages of the start itself are counted.
    ReportRecorder reports;
    ASSERT_TRUE(context.InitializeWindow(window, &video, 0));
    EXPECT_TRUE(context.ready);
    EXPECT_EQ(context.window, window);
    EXPECT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint,
                            "WGL context chose a pixel format with following attributes:\nRed bits: 8\nGreen bits: "
                            "8\nBlue bits: 8\nDepth bits: "),
              1);
    // This text is part of the message that announces the fallback to a plain context, so zero
    // means the version-specific creation succeeded.
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "advanced method"), 0);
    EXPECT_NE(wgl.wglCreateContextAttribsARB, nullptr);
    EXPECT_NE(wgl.wglChoosePixelFormatARB, nullptr);
    EXPECT_FALSE(context.has_swap_control_tear);  // Wine offers swap control without tearing

    // OpenGL 1.1 entry points come from OpenGL32.dll, later ones from the driver.
    auto get_string = reinterpret_cast<const GLubyte*(APIENTRY*)(GLenum)>(context.GetProcAddress("glGetString"));
    ASSERT_NE(get_string, nullptr);
    uint32_t major = 0, minor = 0;
    // Reading the version string needs a current context; without one OpenGL returns no string.
    BXGL_ParseVersion(reinterpret_cast<const char*>(get_string(GL_VERSION)), &major, &minor);
    EXPECT_TRUE(BXGL_AtLeast(major, minor, 4, 4)) << major << "." << minor;
    EXPECT_NE(context.GetProcAddress("glGenerateMipmap"), nullptr);
    // Checked before the deliberate miss below, which must then add exactly one message.
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "failed to get function"), 0);

    EXPECT_EQ(context.GetProcAddress("glNoSuchFunction"), nullptr);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "WGL context failed to get function 'glNoSuchFunction'."), 1);

    context.DestroyContext();
    EXPECT_FALSE(context.ready);
    EXPECT_EQ(context.window, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // A second initialisation uses the extended calls found the first time.
    ASSERT_TRUE(context.InitializeWindow(window, &video, 0));
}

// Global because the replacement below is called through a plain function pointer and has nowhere
// else to keep its record.
std::vector<std::string> attempts;
// Plays a driver that rejects each request. The attribute list is name and value pairs ended by a
// zero, so 1 and 3 are the values of the first two pairs, major and minor version. Index 6 is the
// name of a fourth pair, or the ending zero when there is none.
HGLRC WINAPI RefuseEveryVersion(HDC, HGLRC, const int* attributes) {
    std::string attempt = std::to_string(attributes[1]) + "." + std::to_string(attributes[3]);
    if (attributes[6] != 0) attempt += " no-error";
    attempts.push_back(attempt);
    return nullptr;
}

TEST_F(WglContextTest, TriesVersionsFromTheStartRowDownThenFallsBackToThePlainContext) {
    // A real start first, because it looks up the WGL extension calls that the test then replaces.
    ASSERT_TRUE(context.InitializeWindow(window, &video, 0));
    context.DestroyContext();
    // DestroyContext cleared this handle, and the direct calls below bypass InitializeWindow,
    // which would set it.
    context.window = window;

    struct Case {
        // The row in the version table to start from. Row 5 is 3.3 and row 9 is 2.1, the last; 10
        // is past the end, so no version is tried and the plain context is made at once.
        int32_t index;
        std::vector<std::string> expected;
    } cases[] = {
        {5, {"3.3", "3.2", "3.1", "3.0", "2.1"}},  // opengl_version 3.3: never 4.x
        {9, {"2.1"}},
        {10, {}},
    };
    auto saved = wgl.wglCreateContextAttribsARB;
    for (const Case& c : cases) {
        ReportRecorder reports;
        // Windows lets a window's pixel format be set only once, so each case needs a new window.
        HWND other = CreateTestWindow(64, 64);
        attempts.clear();
        wgl.wglCreateContextAttribsARB = RefuseEveryVersion;
        context.has_no_error_extension = false;
        context.version_index = c.index;
        // Succeeds although each version was refused, because the plain context creation takes
        // over.
        EXPECT_TRUE(context.SetUpPixelFormatAndContext(other, false));
        EXPECT_EQ(attempts, c.expected) << c.index;
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint,
                                "WGL context failed to create a rendering context with advanced method, attempting "
                                "with simple method..."),
                  1);
        // The context is released from the thread, then deleted, and its window goes last. This
        // leaves the next case without a current context.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context.rendering_context);
        context.rendering_context = nullptr;
        DestroyWindow(other);
    }
    // The no-error attribute only for the real window, when the driver offers it.
    HWND other = CreateTestWindow(64, 64);
    attempts.clear();
    context.has_no_error_extension = true;
    context.version_index = 9;
    EXPECT_TRUE(context.SetUpPixelFormatAndContext(other, false));
    // The start row is 9, so a single attempt is made, now with the fourth attribute pair.
    EXPECT_EQ(attempts, std::vector<std::string>{"2.1 no-error"});
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context.rendering_context);
    context.rendering_context = nullptr;
    DestroyWindow(other);
    // The table of WGL calls is shared by the whole program. Without this, later contexts would
    // still be refused each version.
    wgl.wglCreateContextAttribsARB = saved;
}

std::vector<int> intervals;
// Records each interval and reports failure for 7 alone, which gives the test a value that the
// driver seems to reject.
BOOL WINAPI RecordInterval(int interval) {
    intervals.push_back(interval);
    return interval != 7;
}

TEST_F(WglContextTest, SwapIntervalIsNegatedWithTearControl) {
    ASSERT_TRUE(context.InitializeWindow(window, &video, 0));
    auto saved = wgl.wglSwapIntervalEXT;
    wgl.wglSwapIntervalEXT = RecordInterval;
    intervals.clear();
    context.SetSwapInterval(1);
    context.SetSwapInterval(0);
    context.has_swap_control_tear = true;
    context.SetSwapInterval(1);
    context.SetSwapInterval(0);
    // With tear control 1 is sent as -1, which asks for synchronisation but lets a late frame
    // appear at once. Zero has no negative and stays 0.
    EXPECT_EQ(intervals, (std::vector<int>{1, 0, -1, 0}));
    // Starts recording only now, so the single message counted below belongs to the rejected 7.
    ReportRecorder reports;
    context.has_swap_control_tear = false;
    context.SetSwapInterval(7);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "WGL context failed to set the swap interval."), 1);
    wgl.wglSwapIntervalEXT = saved;
    context.SetSwapInterval(1);  // the driver's own call accepts it
}

// A fullscreen start at a size the display does not list fails; the host then rolls back and
// starts again, so a failed start must leave no context behind, current or not.
TEST_F(WglContextTest, FailedFullscreenStartLeavesNoContextBehind) {
    video.width = 123;
    video.height = 45;
    video.windowed = 0;
    // The second round on the same window would expose anything the first failure left behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(context.InitializeWindow(window, &video, 0)) << attempt;
        EXPECT_FALSE(context.ready) << attempt;
        EXPECT_EQ(context.window, nullptr) << attempt;
        EXPECT_EQ(wglGetCurrentContext(), nullptr) << attempt;
        EXPECT_EQ(context.rendering_context, nullptr) << attempt;
        EXPECT_EQ(context.device_context, nullptr) << attempt;
    }
    // The roll-back's windowed start on the same window works.
    video.width = 320;
    video.height = 240;
    video.windowed = 1;
    ASSERT_TRUE(context.InitializeWindow(window, &video, 0));
    // The current context must be the one this object holds, not a leftover from the failed
    // starts.
    EXPECT_EQ(wglGetCurrentContext(), context.rendering_context);
}

TEST(WglWithoutWindow, FailsWithoutTouchingTheScreen) {
    ReportRecorder reports;
    // With an empty link and a null window argument there is no window to be found. Windows
    // answers a device context request for a null window with the whole screen, so the start has
    // to fail before it uses one.
    BXI_SetRendererWindowLink(BXRendererWindowLink{});
    ContextImpWGL context;
    BX_VideoParameters video = {};
    video.windowed = 1;
    EXPECT_FALSE(context.Initialize(nullptr, &video, 0));
    EXPECT_FALSE(context.ready);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "WGL context failed to get the device context handle of the window."), 1);
}

TEST(WglDisplayModes, TheTestDisplayListsOneMode) {
    ContextImpWGL context;
    ASSERT_EQ(context.display_modes.Count(), 1);
    EXPECT_EQ(context.display_modes[0].width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(context.display_modes[0].height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(context.desktop_mode_listed);
    EXPECT_EQ(context.desktop_mode_index, 0);
    BXDisplayModeList copy;
    // A made-up entry that the listing must discard. If it only appended, the count would be 2 and
    // the first width 1.
    copy.Push(DisplayMode{1, 1});
    context.EnumerateDisplayModes(&copy);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy[0].width, context.display_modes[0].width);
}

struct ScriptedMode {
    DWORD width, height, bits, frequency;
};
std::vector<ScriptedMode> scripted_modes;
ScriptedMode scripted_current;
// Follows the Windows contract: the special number asks for the current mode, other numbers are
// positions in the list, and FALSE past the end stops the enumeration. Only the four scripted
// fields are written.
BOOL WINAPI EnumerateScripted(LPCSTR, DWORD number, DEVMODEA* out) {
    const ScriptedMode* mode = nullptr;
    if (number == ENUM_CURRENT_SETTINGS) mode = &scripted_current;
    else if (number < scripted_modes.size()) mode = &scripted_modes[number];
    if (!mode) return FALSE;
    out->dmPelsWidth = mode->width;
    out->dmPelsHeight = mode->height;
    out->dmBitsPerPel = mode->bits;
    out->dmDisplayFrequency = mode->frequency;
    return TRUE;
}

TEST(WglDisplayModes, Only32BitModesAtTheDesktopRateEachSizeOnce) {
    // The rate of 60 is the filter for the list below. 640 x 480 fails once on its 16 bits and
    // once on 75 Hz, 1024 x 768 on its 8 bits, and the second 1920 x 1080 on 144 Hz. The repeated
    // 800 x 600 is dropped, which leaves two modes.
    scripted_current = {1920, 1080, 32, 60};
    scripted_modes = {{640, 480, 16, 60},  {640, 480, 32, 75},  {800, 600, 32, 60},   {800, 600, 32, 60},
                      {1920, 1080, 32, 60}, {1024, 768, 8, 60}, {1920, 1080, 32, 144}};
    ContextImpWGL context(EnumerateScripted);
    ASSERT_EQ(context.display_modes.Count(), 2);
    EXPECT_EQ(context.display_modes[0].width, 800);
    EXPECT_EQ(context.display_modes[1].width, 1920);
    // The full records run parallel to the short list, so one index serves both.
    EXPECT_EQ(context.display_mode_records.Count(), 2);
    EXPECT_EQ(context.display_mode_records[1].dmFields,
              DWORD(DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY));
    EXPECT_TRUE(context.desktop_mode_listed);
    // The position in the filtered list, not the driver's number, which would be 4.
    EXPECT_EQ(context.desktop_mode_index, 1);
    // A size the monitor offers only at another rate cannot be switched to.
    EXPECT_FALSE(context.SetDisplayMode(640, 480, false));

    // A desktop mode that is not listed (16 bits per pixel) is never restored by index.
    scripted_current = {1280, 720, 16, 60};
    // The desktop's own mode is filtered out for its 16 bits, so only 800 x 600 remains.
    scripted_modes = {{1280, 720, 16, 60}, {800, 600, 32, 60}};
    ContextImpWGL unlisted(EnumerateScripted);
    EXPECT_EQ(unlisted.display_modes.Count(), 1);
    EXPECT_FALSE(unlisted.desktop_mode_listed);

    // A failing enumeration of the current mode leaves the lists empty.
    scripted_modes.clear();
    ContextImpWGL none([](LPCSTR, DWORD, DEVMODEA*) -> BOOL { return FALSE; });
    EXPECT_EQ(none.display_modes.Count(), 0);
}

}  // namespace

namespace {

HWND link_window = nullptr;
std::vector<std::string> placements;
HWND LinkWindow() { return link_window; }
// Logs each request and answers it: a captioned window at 10, 10 or a borderless popup at 0, 0.
// The differing styles let the test tell from the window itself which placement was applied.
void RecordPlacement(int32_t width, int32_t height, bool windowed, BXRendererWindowPlacement* out) {
    placements.push_back(std::to_string(width) + "x" + std::to_string(height) + (windowed ? " windowed" : " fullscreen"));
    *out = BXRendererWindowPlacement{windowed ? 10 : 0, windowed ? 10 : 0, width, height,
                               uint32_t(windowed ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP), 0};
}

TEST(WglFullscreen, LosingActivationLeavesFullscreenAndRegainingReturns) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // Uses the screen's current size, the one mode the test display lists, so going fullscreen
    // does not change the resolution.
    link_window = CreateTestWindow(width, height);
    BXI_SetRendererWindowLink(BXRendererWindowLink{LinkWindow, RecordPlacement});
    placements.clear();
    BX_VideoParameters video = {};
    video.width = width;
    video.height = height;
    video.windowed = 0;
    ContextImpWGL context;
    // No window is passed, so the context has to get it through the link.
    ASSERT_TRUE(context.Initialize(nullptr, &video, 0));
    EXPECT_EQ(context.window, link_window);
    EXPECT_TRUE(context.fullscreen);
    EXPECT_EQ(uint32_t(GetWindowLongA(link_window, GWL_STYLE)) & WS_POPUP, uint32_t(WS_POPUP));

    context.SetWindowActive(false);
    EXPECT_FALSE(context.fullscreen);
    // Remembers that fullscreen was left because of the lost activation. The return below clears
    // it again.
    EXPECT_TRUE(context.left_fullscreen_on_deactivation);
    EXPECT_EQ(uint32_t(GetWindowLongA(link_window, GWL_STYLE)) & WS_CAPTION, uint32_t(WS_CAPTION));
    context.SetWindowActive(true);
    EXPECT_TRUE(context.fullscreen);
    EXPECT_FALSE(context.left_fullscreen_on_deactivation);
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Windowed placement is asked twice: once for the styles, once to move the window.
    EXPECT_EQ(placements, (std::vector<std::string>{size + " fullscreen", size + " windowed", size + " windowed",
                                                    size + " fullscreen"}));

    // Windowed, activation changes move nothing.
    ASSERT_TRUE(context.SetDisplayMode(width, height, true));
    // Drops the entries of the switch to windowed mode, so that only activation changes could add
    // new ones.
    placements.clear();
    context.SetWindowActive(false);
    context.SetWindowActive(true);
    EXPECT_TRUE(placements.empty());
    EXPECT_FALSE(context.SetDisplayMode(width - 1, height, false));  // not a listed mode

    context.DestroyContext();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
    EXPECT_EQ(context.window, nullptr);
    // The link is global, so it is emptied before its window is destroyed. Otherwise later
    // contexts would be given a dead handle.
    BXI_SetRendererWindowLink(BXRendererWindowLink{});
    DestroyWindow(link_window);
}

}  // namespace
