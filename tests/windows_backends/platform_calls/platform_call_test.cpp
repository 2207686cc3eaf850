// The Windows platform calls under Wine: the command table, the clipboard, cursor commands,
// links (only web, Steam and mail links reach the shell), paths, accounts, popups and file dialogs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/input_states.h"
#include "dialog_driver.h"
#include "filesystem/schemes.h"
#include "platform/popup.h"
#include "support/report_recorder.h"
#include "windows_backends/platform_calls/windows_platform_call.h"
#include "windows_program/back_ends.h"
#include "windows_program/window.h"

namespace {

// Filled by RecordEvent, which the engine calls through a plain function pointer and which
// therefore needs a global to write to.
std::vector<BX_Event> g_events;
int BX_CALL RecordEvent(BX_Event event) {
    g_events.push_back(event);
    return 0;
}

std::vector<std::string> g_opened;
// Takes the place of the shell, so no link is really opened. The 42 it returns shows up as
// hexadecimal 2a in the report that the link test looks for.
intptr_t RecordOpen(const char* target) {
    g_opened.push_back(target);
    return 42;
}

// Gives each test a reset engine state whose events go to RecordEvent, and a real but hidden
// window that serves as the main window. The tests then go through BXI_WindowsPlatformCall and
// check its answer and its side effects.
class PlatformCallTest : public testing::Test {
protected:
    void SetUp() override {
        BXI_InitializeMainThread();
        BXI_ResetEngineState();
        BraxoState& state = BXI_GetEngineState();
        // Events reach RecordEvent through the program pointer, which is aimed at the host program
        // inside the same state.
        state.host_program.event = RecordEvent;
        state.program = &state.host_program;
        state.core_initialized = true;
        g_events.clear();
        g_opened.clear();
        WNDCLASSA window_class = {};
        window_class.lpfnWndProc = DefWindowProcA;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.lpszClassName = "PlatformCallTestWindow";
        // From the second test in one process on, the class already exists and registering it
        // fails. The result is ignored because the earlier registration still serves
        // CreateWindowExA.
        RegisterClassA(&window_class);
        window_ = CreateWindowExA(0, "PlatformCallTestWindow", "Platform calls", WS_OVERLAPPEDWINDOW, 100,
                                  100, 400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // The cursor tests measure against this window, so it must be set before they issue their
        // commands.
        BXI_GetWindowsLayerState().main_window = window_;
        BXI_InstallPlatformCalls();
        // Tests then set the roots they need, without paths left over from another test.
        for (BXString& root : BXI_FileSystemState().roots) root.Set("");
    }
    void TearDown() override {
        // Clipping belongs to the desktop and not to the window, so it is released here, or it
        // would stay in force for later tests.
        ClipCursor(nullptr);
        // Cleared before the window is destroyed, so the layer is not left with a dead handle.
        BXI_GetWindowsLayerState().main_window = nullptr;
        DestroyWindow(window_);
        BXI_SetShellOpen(nullptr);
        BXI_GetEngineState().core_initialized = false;
    }
    static std::vector<BX_Event> DispatchEvents() {
        // Emptied first, so the result holds just what this dispatch delivered. Events queued by a
        // platform call arrive here and not during the call itself.
        g_events.clear();
        BXI_DispatchPendingEvents();
        return g_events;
    }
    HWND window_ = nullptr;
};

TEST_F(PlatformCallTest, FixedAnswersAndUnknownCommands) {
    // The command takes no notice of a missing argument and gives a fixed text.
    EXPECT_STREQ(BXI_WindowsPlatformCall("SystemInfo", nullptr), "DEPRECATED");
    EXPECT_EQ(BXI_WindowsPlatformCall("NoSuchCommand", "x"), nullptr);
    EXPECT_EQ(BXI_WindowsPlatformCall(nullptr, "x"), nullptr);
    // Exact names only (the edit commands alone go by prefix).
    EXPECT_EQ(BXI_WindowsPlatformCall("SystemInfo2", nullptr), nullptr);
    EXPECT_EQ(BXI_WindowsPlatformCall("systeminfo", nullptr), nullptr);

    const char* region = BXI_WindowsPlatformCall("GetRegion", nullptr);
    ASSERT_NE(region, nullptr);
    // The region is a code of two upper-case letters. Asserted, because the next line reads both
    // characters.
    ASSERT_EQ(std::strlen(region), 2u) << region;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(region[0])) && std::isupper(static_cast<unsigned char>(region[1])));
    const char* user = BXI_WindowsPlatformCall("GetUserName", nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_GT(std::strlen(user), 0u);
    // Compared only where the environment names the user; otherwise a non-empty answer is enough.
    if (const char* expected = std::getenv("USERNAME")) {
        EXPECT_STREQ(user, expected);
    }
}

TEST_F(PlatformCallTest, ClipboardRoundTripsTextsShorterThan1023Characters) {
    EXPECT_EQ(BXI_WindowsPlatformCall("Clipboard_SetText", "hello clipboard"), nullptr);
    EXPECT_STREQ(BXI_WindowsPlatformCall("Clipboard_GetText", nullptr), "hello clipboard");

    // 1022 characters is the longest text that comes back whole. With one more the answer is
    // empty, not a shortened text.
    const std::string longest(1022, 'c');
    BXI_WindowsPlatformCall("Clipboard_SetText", longest.c_str());
    EXPECT_EQ(std::string(BXI_WindowsPlatformCall("Clipboard_GetText", nullptr)), longest);
    const std::string too_long(1023, 'c');
    BXI_WindowsPlatformCall("Clipboard_SetText", too_long.c_str());
    EXPECT_STREQ(BXI_WindowsPlatformCall("Clipboard_GetText", nullptr), "");

    // A null text changes nothing; the empty text empties the clipboard.
    BXI_WindowsPlatformCall("Clipboard_SetText", "kept");
    BXI_WindowsPlatformCall("Clipboard_SetText", nullptr);
    EXPECT_STREQ(BXI_WindowsPlatformCall("Clipboard_GetText", nullptr), "kept");
    BXI_WindowsPlatformCall("Clipboard_SetText", "");
    // Checked with the system directly, because an empty answer alone could also mean a text that
    // was too long.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_STREQ(BXI_WindowsPlatformCall("Clipboard_GetText", nullptr), "");
}

// Run by clipboard_x11.sh, which checks the X clipboard with xclip between the steps.
TEST(ClipboardX11, Step) {
    const char* mode = std::getenv("BRAXO_CLIPBOARD_MODE");
    // An ordinary test run does not set the mode, so the step is skipped there.
    if (!mode) GTEST_SKIP() << "run by clipboard_x11.sh";
    // This test does not use the fixture, so it prepares the main thread itself.
    BXI_InitializeMainThread();
    if (std::string(mode) == "set") {
        BXI_WindowsPlatformCall("Clipboard_SetText", "hello clipboard");
    } else {
        // In any mode but "set" the step reads: the clipboard must already hold the text named by
        // the environment.
        const char* expected = std::getenv("BRAXO_CLIPBOARD_EXPECT");
        ASSERT_NE(expected, nullptr);
        EXPECT_STREQ(BXI_WindowsPlatformCall("Clipboard_GetText", nullptr), expected);
    }
}

TEST_F(PlatformCallTest, ClipCursorClipsToTheClientAreaOnlyWhenAskedTo) {
    // Accepted are "1" and "true" in any mix of the cases tried here. The whole word must match,
    // so "truex" is no request.
    EXPECT_TRUE(BXI_IsClipRequest("1"));
    EXPECT_TRUE(BXI_IsClipRequest("true"));
    EXPECT_TRUE(BXI_IsClipRequest("TRUE"));
    EXPECT_TRUE(BXI_IsClipRequest("True"));
    EXPECT_FALSE(BXI_IsClipRequest("yes"));
    EXPECT_FALSE(BXI_IsClipRequest("truex"));
    EXPECT_FALSE(BXI_IsClipRequest(""));
    EXPECT_FALSE(BXI_IsClipRequest(nullptr));

    RECT client;
    GetClientRect(window_, &client);
    POINT origin = {0, 0};
    // A client rectangle starts at 0,0 in its own coordinates, while the clip rectangle is in
    // screen coordinates, so the origin has to be converted.
    ClientToScreen(window_, &origin);
    RECT full;
    // Taken before the first clip, as the rectangle that a release must restore.
    GetClipCursor(&full);

    for (const char* on : {"TRUE", "True", "1"}) {
        EXPECT_EQ(BXI_WindowsPlatformCall("ClipCursor", on), nullptr);
        RECT clip;
        GetClipCursor(&clip);
        EXPECT_EQ(clip.left, origin.x) << on;
        EXPECT_EQ(clip.top, origin.y) << on;
        EXPECT_EQ(clip.right - clip.left, client.right) << on;
        EXPECT_EQ(clip.bottom - clip.top, client.bottom) << on;
        // The cast gives both list elements the type const char*, which the loop needs to deduce
        // its list.
        for (const char* off : {"yes", static_cast<const char*>(nullptr)}) {
            // Clips again before each release; otherwise the second pass would find the cursor
            // already free and prove nothing.
            BXI_WindowsPlatformCall("ClipCursor", on);
            BXI_WindowsPlatformCall("ClipCursor", off);
            GetClipCursor(&clip);
            EXPECT_TRUE(EqualRect(&clip, &full)) << (off ? off : "null");
        }
    }
}

TEST_F(PlatformCallTest, ReadMouseDeltaMeasuresFromTheWindowCentreAndRecentres) {
    RECT rect;
    GetWindowRect(window_, &rect);
    // The centre of the whole window, frame included, not of its client area. For a window at
    // 100,100 of 400 by 300 it is 300,250, and the cursor is then placed at 317,241.
    const POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ASSERT_TRUE(SetCursorPos(centre.x + 17, centre.y - 9));
    EXPECT_EQ(BXI_WindowsPlatformCall("ReadMouseDelta", nullptr), nullptr);
    // The command itself answers null; the distance is left in input states 508 (across) and 509
    // (down). Up is negative, so 9 pixels above the centre reads -9.
    EXPECT_EQ(BXI_GetInputState(508), 17);
    EXPECT_EQ(BXI_GetInputState(509), -9);
    POINT now;
    GetCursorPos(&now);
    // Back at the centre, the next reading starts from zero again.
    EXPECT_EQ(now.x, centre.x);
    EXPECT_EQ(now.y, centre.y);
}

TEST_F(PlatformCallTest, OnlyWebStoreAndMailLinksReachTheShell) {
    ReportRecorder report(true);
    // Installed before the first case, so that links which pass the check end in g_opened.
    BXI_SetShellOpen(RecordOpen);
    const struct {
        const char* command;
        const char* link;
        bool opened;
        bool answers_ok;
    } cases[] = {
        {"OpenURL", "https://example.com/page?a=1", true, true},
        {"OpenURL", "HTTP://EXAMPLE.COM", true, true},
        {"IPHONE_OpenURL", "http://example.com", true, true},
        {"OpenURL", "steam://purchase/480", true, true},
        {"OpenURL", "Steam://purchase/", true, true},
        {"OpenURL", "STEAM://Store/480", true, true},
        {"OpenURL", "steam://purchase/my-game_2", true, true},
        // The client's other commands run and install games and open its console.
        {"OpenURL", "steam://run/480//-probe", false, true},
        {"OpenURL", "STEAM://nav/console?x", false, true},
        {"OpenURL", "steam://purchase/480//../run/480?x", false, true},
        {"OpenURL", "steam://purchase/480 -x", false, true},
        {"OpenURL", "steam:purchase/480", false, true},
        {"OpenURL", "steam://install/480", false, true},
        {"OpenURL", "steamx://purchase/480", false, true},
        {"OpenURL", "steam.exe", false, true},
        {"OpenURL", "C:\\windows\\system32\\calc.exe", false, true},
        {"OpenURL", "file:///C:/windows/notepad.exe", false, true},
        {"OpenURL", "\\\\server\\share\\tool.exe", false, true},
        {"OpenURL", "mailto:someone@example.com", false, true},
        {"OpenURL", "httpx://example.com", false, true},
        {"OpenURL", nullptr, false, true},
        {"ComposeMail", "mailto:someone@example.com?subject=Hi", true, false},
        {"ComposeMail", "MAILTO:someone@example.com", true, false},
        {"ComposeMail", "notepad.exe", false, false},
        {"ComposeMail", "https://example.com", false, false},
        {"ComposeMail", "steam://purchase/480", false, false},
    };
    for (const auto& c : cases) {
        g_opened.clear();
        // Both records are emptied per case, so that the counts of exactly one below belong to
        // this link.
        report.Clear();
        const char* answer = BXI_WindowsPlatformCall(c.command, c.link);
        if (c.answers_ok) {
            ASSERT_NE(answer, nullptr);
            EXPECT_STREQ(answer, "OK");
        } else {
            EXPECT_EQ(answer, nullptr);
        }
        // A refused null link is reported under this name.
        const std::string link = c.link ? c.link : "(null)";
        if (c.opened) {
            ASSERT_EQ(g_opened.size(), 1u) << link;
            // The link is handed on unchanged, its letter case included.
            EXPECT_EQ(g_opened[0], link);
            EXPECT_EQ(report.Count(ReportRecorder::kDebug, "ShellExecute open '" + link + "' returned 2a"), 1) << link;
        } else {
            EXPECT_TRUE(g_opened.empty()) << link;
            EXPECT_EQ(report.Count(ReportRecorder::kPrint, "refused '" + link + "'"), 1) << link;
        }
    }
}

TEST_F(PlatformCallTest, PathConversionsAndTheUgcFolder) {
    BXFileSystemState& files = BXI_FileSystemState();
    files.roots[SCHEME_RES].Set("C:/game");
    EXPECT_STREQ(BXI_WindowsPlatformCall("GetNativeOSPath", "res://levels/a.xml"), "C:/game/levels/a.xml");
    EXPECT_STREQ(BXI_WindowsPlatformCall("ConvertStaticPathToNativeOSPath", "res://b.png"), "C:/game/b.png");
    // A path that climbs out with ".." gets an empty answer, not null.
    EXPECT_STREQ(BXI_WindowsPlatformCall("ConvertStaticPathToNativeOSPath", "res://../x"), "");
    EXPECT_STREQ(BXI_WindowsPlatformCall("ConvertNativeOSPathToStaticPath", "C:/game/levels/a.xml"), "res://levels/a.xml");
    // A file outside the roots has no static path, which is also answered with an empty string.
    EXPECT_STREQ(BXI_WindowsPlatformCall("ConvertNativeOSPathToStaticPath", "D:/elsewhere/a.xml"), "");
    // An answer that does not fit its 512-byte buffer is refused, never cut into another path.
    const std::string deep = "C:/game/" + std::string(600, 'd');
    EXPECT_STREQ(BXI_WindowsPlatformCall("ConvertNativeOSPathToStaticPath", deep.c_str()), "");

    ReportRecorder report;
    // A known value to begin with, so the first check proves that the command replaced it.
    files.roots[SCHEME_UGC].Set("C:/old");
    EXPECT_STREQ(BXI_WindowsPlatformCall("SetUGCBasePath", "C:/Games/workshop/content/1/"), "OK");
    // The trailing slash is dropped; in the next case the backslash becomes a forward slash.
    EXPECT_STREQ(files.roots[SCHEME_UGC].text, "C:/Games/workshop/content/1");
    EXPECT_STREQ(BXI_WindowsPlatformCall("SetUGCBasePath", "D:\\items"), "OK");
    EXPECT_STREQ(files.roots[SCHEME_UGC].text, "D:/items");
    // Paths with "." or ".." parts, relative paths and null are refused. In "a\\b" the backslash
    // is not the reason, since "D:\\items" was accepted above.
    for (const char* bad : {"C:/a/../../Windows", "C:/a/./b", "../up", static_cast<const char*>(nullptr), "a\\b"}) {
        report.Clear();
        EXPECT_EQ(BXI_WindowsPlatformCall("SetUGCBasePath", bad), nullptr) << (bad ? bad : "null");
        // A refused path leaves the last good root in place.
        EXPECT_STREQ(files.roots[SCHEME_UGC].text, "D:/items");
        EXPECT_EQ(report.Count(ReportRecorder::kPrint, "SetUGCBasePath new path is invalid."), 1);
    }
}

TEST_F(PlatformCallTest, AccountsQueueTheAccountEvent) {
    // The text before the first comma decides and further fields are ignored: "PairGamepad" and
    // "PairGamepad,1" both give 1. Letter case counts, so "logout" queues nothing.
    const struct {
        const char* argument;
        int value;  // -1: no event
    } cases[] = {{"Logout,extra,fields", 0}, {"PairGamepad", 1}, {"PairGamepad,1", 1},
                 {"Other", -1},              {"", -1},           {"logout", -1}};
    for (const auto& c : cases) {
        // The answer is null whether or not an event is queued, so the queue has to be checked.
        EXPECT_EQ(BXI_WindowsPlatformCall("Accounts", c.argument), nullptr);
        const std::vector<BX_Event> events = DispatchEvents();
        if (c.value < 0) {
            EXPECT_TRUE(events.empty()) << c.argument;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << c.argument;
        EXPECT_EQ(events[0].type, BX_EVENT_ACCOUNT);
        EXPECT_EQ(events[0].payload.account.value, c.value);
        // Every other payload byte is zero.
        BX_Event expected;
        BXI_InitEvent(&expected, BX_EVENT_ACCOUNT);
        expected.payload.account.value = c.value;
        // Compares the whole structure, so a stray value in any field of the event fails the test,
        // not just one in the fields named above.
        EXPECT_EQ(std::memcmp(&events[0], &expected, sizeof(BX_Event)), 0);
    }
    EXPECT_EQ(BXI_WindowsPlatformCall("Accounts", nullptr), nullptr);
    EXPECT_TRUE(DispatchEvents().empty());
}

// One popup as the sink saw it. The button set is kept as a number to compare with the table's
// column.
struct Box {
    int buttons;
    std::string text;
};
std::vector<Box> g_boxes;
BXPopupButton g_pressed = BX_POPUP_OK;
// Shows nothing and answers at once with the button the test chose. The text is copied into a
// string, so the checks do not depend on the caller's buffer after the call.
BXPopupButton RecordBox(BXPopupButtons buttons, const char*, const char* text) {
    g_boxes.push_back({buttons, text});
    return g_pressed;
}
// Read through a plain function pointer in the popup policy, hence a global that each case sets.
bool g_developer = false;
bool AllowInDeveloperMode(int) { return g_developer; }

TEST_F(PlatformCallTest, ShowPopupOffersTheNamedButtonsAndAnswersThePressedOne) {
    BXI_SetPopupSink(RecordBox);
    // A local object, so the policy is reset at the end of the test before it goes out of scope.
    const BXPopupPolicy policy = {nullptr, AllowInDeveloperMode, nullptr};
    BXI_SetPopupPolicy(&policy);
    // The argument splits at its first comma, so "OK_CANCEL,a,b" shows the text "a,b", and "ok"
    // without a comma shows an empty text. Known sets appear only when the policy allows it:
    // "OK,Saved" shows nothing with developer off, while the unknown "XX" does. A set name of one
    // character or none shows no box.
    const struct {
        bool developer;
        const char* argument;
        BXPopupButton pressed;
        int shown;  // button set of the box, 0 none
        const char* text;
        const char* answer;
    } cases[] = {
        {false, "OK,Saved", BX_POPUP_OK, 0, "", nullptr},
        {true, "OK,Saved", BX_POPUP_OK, 1, "Saved", "OK"},
        {true, "YES_NO_CANCEL,Quit?", BX_POPUP_YES, 3, "Quit?", "YES"},
        {true, "YES_NO_CANCEL,Quit?", BX_POPUP_NO, 3, "Quit?", "NO"},
        {true, "OK_CANCEL,a,b", BX_POPUP_OK, 2, "a,b", "OK"},
        {true, "CANCEL_TRY_CONTINUE,x", BX_POPUP_TRY_AGAIN, 4, "x", "TRY_AGAIN"},
        {true, "CANCEL_TRY_CONTINUE,x", BX_POPUP_CONTINUE, 4, "x", "CONTINUE"},
        // An unknown set of two or more characters shows OK alone, in any mode.
        {false, "XX,Plain", BX_POPUP_OK, 1, "Plain", "OK"},
        {true, "ok", BX_POPUP_OK, 1, "", "OK"},
        {true, "A,short", BX_POPUP_OK, 0, "", nullptr},
        {true, ",text", BX_POPUP_OK, 0, "", nullptr},
    };
    for (const auto& c : cases) {
        // Set before the call, because the policy and the sink read these while it runs.
        g_developer = c.developer;
        g_pressed = c.pressed;
        g_boxes.clear();
        const char* answer = BXI_WindowsPlatformCall("ShowPopup", c.argument);
        if (c.answer) {
            ASSERT_NE(answer, nullptr) << c.argument;
            EXPECT_STREQ(answer, c.answer) << c.argument;
        } else {
            EXPECT_EQ(answer, nullptr) << c.argument;
        }
        if (!c.shown) {
            // No box may have been recorded, and the checks below would have no entry to look at.
            EXPECT_TRUE(g_boxes.empty()) << c.argument;
            continue;
        }
        ASSERT_EQ(g_boxes.size(), 1u) << c.argument;
        EXPECT_EQ(g_boxes[0].buttons, c.shown) << c.argument;
        EXPECT_EQ(g_boxes[0].text, c.text);
    }
    EXPECT_EQ(BXI_WindowsPlatformCall("ShowPopup", nullptr), nullptr);
    // With popups off nothing shows.
    g_boxes.clear();
    // This outranks the rule that an unknown set shows in any mode, which is why "XX,Plain" is
    // tried again here.
    BXI_SetPopupsDisabled(true);
    EXPECT_EQ(BXI_WindowsPlatformCall("ShowPopup", "XX,Plain"), nullptr);
    EXPECT_EQ(BXI_WindowsPlatformCall("ShowPopup", "YES_NO_CANCEL,q"), nullptr);
    BXI_SetPopupsDisabled(false);
    EXPECT_TRUE(g_boxes.empty());
    // Policy and sink are global and would otherwise stay in force for later tests.
    BXI_SetPopupPolicy(nullptr);
    BXI_SetPopupSink(nullptr);
}

TEST_F(PlatformCallTest, FileDialogArgumentsGiveFilterFolderAndFileName) {
    BXI_FileSystemState().roots[SCHEME_RES].Set("C:/game");
    // The filter's pairs are zero-separated: it is handed on in place.
    static const char kArgument[] = "res://levels/a.xml;Levels\0*.xml\0\0";
    BXFileDialogSetup setup;
    ASSERT_TRUE(BXI_PrepareFileDialog(kArgument, &setup));
    EXPECT_EQ(setup.filter, kArgument + 19);
    EXPECT_STREQ(setup.filter, "Levels");
    // "Levels" and its zero take 7 characters, so the pattern of the first pair starts there.
    EXPECT_STREQ(setup.filter + 7, "*.xml");
    // Root and path are joined and turned to backslashes. The folder is the file's path cut behind
    // its last separator.
    EXPECT_STREQ(setup.folder, "C:\\game\\levels\\");
    EXPECT_STREQ(setup.file_name, "C:\\game\\levels\\a.xml");

    // A folder (ending in '/') opens with no file name.
    ASSERT_TRUE(BXI_PrepareFileDialog("res://levels/;*.xml", &setup));
    // For a folder argument the closing slash is dropped, unlike in the case above.
    EXPECT_STREQ(setup.folder, "C:\\game\\levels");
    EXPECT_STREQ(setup.file_name, "");
    // No ';': the whole argument is the filter, no initial folder.
    ASSERT_TRUE(BXI_PrepareFileDialog("All\0*.*\0", &setup));
    EXPECT_STREQ(setup.filter, "All");
    EXPECT_STREQ(setup.folder, "");
    EXPECT_STREQ(setup.file_name, "");
    // A path that names nothing: no folder either.
    ASSERT_TRUE(BXI_PrepareFileDialog("nowhere://x;*.*", &setup));
    EXPECT_STREQ(setup.folder, "");
    // Without an argument there is no filter to hand on, so preparation fails and the command
    // answers null without opening a dialog.
    EXPECT_FALSE(BXI_PrepareFileDialog(nullptr, &setup));
    EXPECT_EQ(BXI_WindowsPlatformCall("OpenFileDialog", nullptr), nullptr);
}

TEST_F(PlatformCallTest, FileDialogAnswersTheChosenFileAsAStaticPathOrNullWhenCancelled) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof(folder), folder);
    // The process id keeps runs that share the temporary folder apart. The path from GetTempPathA
    // already ends in a backslash.
    std::string root = std::string(folder) + "braxo_file_dialog_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string file = root + "\\pick.txt";
    std::ofstream(file) << "x";
    // Roots are written with forward slashes, while the Windows calls here use the form with
    // backslashes.
    std::string slashed = root;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    BXI_FileSystemState().roots[SCHEME_RES].Set(slashed.c_str());

    {
        // The dialog is found by its caption "Open", so the driver must be running before the call
        // below blocks.
        DialogDriver driver("Open", [](HWND dialog) { DialogDriver::Press(dialog, IDCANCEL); });
        EXPECT_EQ(BXI_WindowsPlatformCall("OpenFileDialog", "res://;Text\0*.txt\0\0"), nullptr);
        driver.Join();
        EXPECT_TRUE(driver.found());
    }
    {
        DialogDriver driver("Open", [&](HWND dialog) {
            // The file name box (edt1, or the combo box cmb13 of newer dialogs).
            HWND name = GetDlgItem(dialog, 0x480);
            if (!name) name = GetDlgItem(dialog, 0x47c);
            // Types the full native path, so the result does not depend on the folder the dialog
            // shows.
            SetWindowTextA(name, file.c_str());
            DialogDriver::Press(dialog, IDOK);
        });
        const char* answer = BXI_WindowsPlatformCall("OpenFileDialog", "res://;Text\0*.txt\0\0");
        driver.Join();
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer, "res://pick.txt");
    }
    // The file goes first, since RemoveDirectoryA removes only empty folders.
    DeleteFileA(file.c_str());
    RemoveDirectoryA(root.c_str());
}

}  // namespace
