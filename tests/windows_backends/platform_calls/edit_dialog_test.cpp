// The edit dialogs under Wine, from the program's own templates, driven from a second thread.
#include <gtest/gtest.h>

#include <string>

#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "dialog_driver.h"
#include "windows_backends/platform_calls/edit_dialogs.h"
#include "windows_backends/platform_calls/windows_platform_call.h"

namespace {

// The client size a template of that many dialog units gets in the dialog.
SIZE DialogUnits(HWND dialog, int width, int height) {
    // The rectangle starts at 0,0, so after MapDialogRect has scaled it by the dialog's font,
    // right and bottom are the width and height in pixels.
    RECT rect = {0, 0, width, height};
    MapDialogRect(dialog, &rect);
    return {rect.right, rect.bottom};
}

SIZE ClientSize(HWND dialog) {
    RECT rect;
    GetClientRect(dialog, &rect);
    return {rect.right, rect.bottom};
}

// Filled on the driver's thread while the dialog is open. The test reads it after Run has joined
// that thread.
struct Observed {
    std::string title;
    std::string text;
    LONG edit_style = 0;
    SIZE client = {};
    SIZE expected = {};
};

class EditDialogTest : public testing::Test {
protected:
    void SetUp() override {
        BXI_InitializeMainThread();
        BXI_ResetEngineState();
    }
    // Runs the command while a driver observes the dialog, then presses the button.
    const char* Run(const char* command, const char* argument, int width, int height, Observed* seen,
                    const std::function<void(HWND)>& edit, int button) {
        // The driver starts first, because the platform call blocks until the dialog closes. The
        // command doubles as the caption the driver looks for. The steps capture by reference, so
        // the thread must be joined before Run returns.
        DialogDriver driver(command, [&](HWND dialog) {
            seen->title = DialogDriver::WindowText(dialog);
            seen->text = DialogDriver::ControlText(dialog, BX_DIALOG_EDIT_CONTROL);
            seen->client = ClientSize(dialog);
            seen->expected = DialogUnits(dialog, width, height);
            seen->edit_style = GetWindowLongA(GetDlgItem(dialog, BX_DIALOG_EDIT_CONTROL), GWL_STYLE);
            // Runs after the observations above, so seen describes the dialog as it opened and not
            // as edited.
            if (edit) edit(dialog);
            // No button: the steps end the dialog themselves.
            if (button) DialogDriver::Press(dialog, button);
        });
        const char* answer = BXI_WindowsPlatformCall(command, argument);
        driver.Join();
        // False when no window with that caption turned up before the driver's wait ran out.
        EXPECT_TRUE(driver.found()) << command;
        return answer;
    }
};

// Compares pixels with pixels: expected holds the template's dialog units already converted for
// the same dialog.
void ExpectSize(const Observed& seen) {
    EXPECT_EQ(seen.client.cx, seen.expected.cx);
    EXPECT_EQ(seen.client.cy, seen.expected.cy);
}

// Template 0 means the command is no edit command. Names match by prefix and by case:
// "EditCodeShader" gets 107 like "EditCode", while "Edit" and "editvalue" get 0. A line feed in
// the argument moves "EditValue" from 104 to 105.
TEST(EditDialogRules, TemplateChoiceAndLineEnds) {
    const struct {
        const char* command;
        const char* argument;
        WORD dialog;
    } cases[] = {
        {"EditValue", "one line", 104},           {"EditValue", "two\nlines", 105},
        {"EditValueMultiline", "one line", 105},  {"EditValue Player name", nullptr, 104},
        {"EditCode", "x", 107},                   {"EditCodeShader", nullptr, 107},
        {"SelectValue", "a,b", 106},              {"Edit", "x", 0},
        {"editvalue", "x", 0},                    {"Clipboard_GetText", nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(BXI_GetEditDialogTemplate(c.command, c.argument), c.dialog) << c.command;

    const struct {
        const char* in;
        const char* out;
    } ends[] = {{"a\r\nb", "a\nb"}, {"a\rb", "a\nb"}, {"a\r\r\nb\r", "a\n\nb\n"}, {"", ""}, {"a\nb", "a\nb"}};
    // The conversion works in place, hence the writable copy. In "a\r\r\nb\r" the first \r stands
    // alone and becomes \n, the pair \r\n becomes one \n, and the last \r becomes \n, giving
    // "a\n\nb\n".
    for (const auto& e : ends) {
        char text[32];
        std::snprintf(text, sizeof(text), "%s", e.in);
        BXI_ToUnixLineEnds(text);
        EXPECT_STREQ(text, e.out);
    }
}

TEST_F(EditDialogTest, OneLineValueIsTitledWithTheCommandAndAnswersTheTypedText) {
    Observed seen;
    const char* answer = Run("EditValue Player name", "abc", 453, 181, &seen, [](HWND dialog) {
        // The text starts selected, so typing replaces it.
        SendDlgItemMessageA(dialog, BX_DIALOG_EDIT_CONTROL, WM_CHAR, 'x', 0);
    }, IDOK);
    EXPECT_EQ(seen.title, "EditValue Player name");
    EXPECT_EQ(seen.text, "abc");
    ExpectSize(seen);
    // Without ES_WANTRETURN the control leaves Enter to the dialog, which is what lets Enter press
    // OK further down.
    EXPECT_EQ(seen.edit_style & (ES_MULTILINE | ES_WANTRETURN), ES_MULTILINE);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "x");

    // Enter in the one-line dialog presses OK.
    answer = Run("EditValue Enter", "typed", 453, 181, &seen, [](HWND dialog) {
        HWND edit = GetDlgItem(dialog, BX_DIALOG_EDIT_CONTROL);
        // Posted, not sent: a sent message would go straight to the edit control and bypass the
        // dialog's message loop, which turns Enter into OK.
        PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
    }, 0);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "typed");

    // Cancel answers null, which sets it apart from OK on an empty text.
    EXPECT_EQ(Run("EditValue Player name", "abc", 453, 181, &seen, nullptr, IDCANCEL), nullptr);
}

TEST_F(EditDialogTest, MultiLineValueKeepsLinesAndTurnsCarriageReturnsIntoLineFeeds) {
    Observed seen;
    const char* answer = Run("EditValue", "first\nsecond", 535, 226, &seen, nullptr, IDOK);
    // An edit control breaks lines at "\r\n", so the argument's line feed is widened for display
    // and narrowed again in the answer.
    EXPECT_EQ(seen.text, "first\r\nsecond");
    ExpectSize(seen);
    EXPECT_EQ(seen.edit_style & (ES_MULTILINE | ES_WANTRETURN), ES_MULTILINE | ES_WANTRETURN);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "first\nsecond");

    answer = Run("EditValueMultiline", "one", 535, 226, &seen, [](HWND dialog) {
        // Mixes a lone \r with a \r\n pair; each must come back as a single line feed.
        SetDlgItemTextA(dialog, BX_DIALOG_EDIT_CONTROL, "a\rb\r\nc");
    }, IDOK);
    ExpectSize(seen);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "a\nb\nc");
}

TEST_F(EditDialogTest, LongTextsAreCutWhenReadAndRefusedWhenTheyCannotBeShown) {
    Observed seen;
    const std::string typed(5000, 'q');
    const char* answer = Run("EditValue Long", "short", 453, 181, &seen, [&](HWND dialog) {
        SetDlgItemTextA(dialog, BX_DIALOG_EDIT_CONTROL, typed.c_str());
    }, IDOK);
    ASSERT_NE(answer, nullptr);
    // Of the 5000 characters in the control, the first 4094 are answered.
    EXPECT_EQ(std::string(answer), std::string(4094, 'q'));

    // 2048 line feeds need 4096 characters as "\r\n": no room for the terminating zero.
    const std::string too_long(2048, '\n');
    // Called directly and not through Run: no dialog appears, so a driver would wait out its full
    // minute.
    EXPECT_EQ(BXI_WindowsPlatformCall("EditValue Refused", too_long.c_str()), nullptr);
    const std::string fits(2047, '\n');
    // 2047 line feeds widen to 4094 characters, which still leaves room for the terminating zero.
    // They also select the multi-line template, hence the larger size.
    answer = Run("EditValue Fits", fits.c_str(), 535, 226, &seen, nullptr, IDOK);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::string(answer), fits);
}

TEST_F(EditDialogTest, CodeEditTakesTabAndEnterIntoTheTextWithAFixedPitchFont) {
    Observed seen;
    LRESULT code = 0;
    HGDIOBJ font = nullptr;
    bool typed = false;
    const char* answer = Run("EditCode shader.bxsl", "code", 745, 315, &seen, [&](HWND dialog) {
        HWND edit = GetDlgItem(dialog, BX_DIALOG_EDIT_CONTROL);
        // With this answer the control tells the dialog which keys it wants itself. Unless it
        // claims Tab and Enter, the dialog would move the focus or press a button.
        code = SendMessageA(edit, WM_GETDLGCODE, 0, 0);
        font = reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0));
        // Puts the caret behind the four characters of "code" and drops any selection, so the keys
        // append and do not replace.
        SendMessageA(edit, EM_SETSEL, 4, 4);
        // Keys as the keyboard sends them: the dialog's message loop sees them first.
        for (WPARAM key : {VK_TAB, VK_RETURN}) {
            PostMessageA(edit, WM_KEYDOWN, key, 1);
            PostMessageA(edit, WM_KEYUP, key, 0xC0000001);
        }
        // The characters are produced only as the dialog's loop works through the posted keys.
        // Waiting for them here keeps the OK that Run posts next from closing the dialog too
        // early.
        typed = DialogDriver::WaitFor([&] { return DialogDriver::ControlText(dialog, BX_DIALOG_EDIT_CONTROL) == "code\t\r\n"; });
    }, IDOK);
    ExpectSize(seen);
    EXPECT_EQ(seen.title, "EditCode shader.bxsl");
    EXPECT_EQ(code, 135);
    // Stock objects are shared handles, so comparing the handles is enough.
    EXPECT_EQ(font, GetStockObject(SYSTEM_FIXED_FONT));
    EXPECT_TRUE(typed);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "code\t\n");
}

TEST_F(EditDialogTest, SelectValueListsItemsInOrderAndAnswersTheChosenOne) {
    std::string title, items;
    LONG style = 0;
    const auto select = [&](int entry) {
        // The entry is captured by value, since the parameter is gone by the time the driver's
        // thread runs the steps. The other captures outlive both drivers.
        return [&, entry](HWND dialog) {
            title = DialogDriver::WindowText(dialog);
            HWND list = GetDlgItem(dialog, BX_DIALOG_LIST_CONTROL);
            style = GetWindowLongA(list, GWL_STYLE);
            items.clear();
            const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[64] = "";
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                items += std::string(text) + "|";
            }
            // A negative entry leaves the list without a selection, for the second case below.
            if (entry >= 0) SendMessageA(list, LB_SETCURSEL, entry, 0);
            DialogDriver::Press(dialog, IDOK);
        };
    };
    {
        DialogDriver driver("SelectValue Level", select(1));
        const char* answer = BXI_WindowsPlatformCall("SelectValue Level", "zeta,alpha,mid");
        driver.Join();
        // The items are deliberately out of alphabetical order: a sorting list would put alpha
        // first.
        EXPECT_EQ(items, "zeta|alpha|mid|");
        EXPECT_EQ(title, "SelectValue Level");
        EXPECT_EQ(style & LBS_SORT, 0);
        EXPECT_EQ(style & LBS_NOTIFY, LBS_NOTIFY);
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer, "alpha");
    }
    {
        DialogDriver driver("SelectValue Level", select(-1));
        const char* answer = BXI_WindowsPlatformCall("SelectValue Level", "zeta,alpha,mid");
        driver.Join();
        ASSERT_NE(answer, nullptr);
        // OK with nothing chosen answers an empty string, not null.
        EXPECT_STREQ(answer, "");
    }
}

}  // namespace
