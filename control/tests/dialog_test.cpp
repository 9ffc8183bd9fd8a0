// The message dialog under the X server: collapsed at the divider, the
// toggle's captions, enabled controls, the details font and data exchange.
#include "dlg_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Outer size in screen pixels, caption and borders included, so heights taken before and after a
// toggle compare directly.
int Height(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

// A caption longer than 127 characters comes back cut, with its terminator kept.
std::string Text(HWND window)
{
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST(CDlgError, CollapsesAndExpands)
{
    CDlgError dialog(nullptr);
    // Enough lines to overflow the details box; the check on the first visible line further down
    // depends on it.
    for (int i = 0; i < 80; ++i)
        dialog.m_details += "line of the details\r\n";
    ASSERT_TRUE(dialog.Create());
    HWND window = dialog.GetSafeHwnd();
    HWND divider = dialog.GetDlgItem(kErrorDivider);
    HWND toggle = dialog.GetDlgItem(kErrorToggle);
    HWND details = dialog.GetDlgItem(kErrorDetails);
    RECT dialogRect, dividerRect;
    GetWindowRect(window, &dialogRect);
    GetWindowRect(divider, &dividerRect);
    EXPECT_EQ(dialogRect.bottom, dividerRect.bottom) << "opens collapsed to the divider's bottom";
    EXPECT_FALSE(dialog.IsExpanded());
    EXPECT_EQ(Text(toggle), "Advanced >>");
    // A control beyond the collapsed edge could still take the focus by Tab if it stayed enabled.
    EXPECT_FALSE(IsWindowEnabled(details));
    EXPECT_TRUE(IsWindowEnabled(dialog.GetDlgItem(IDOK)));
    int collapsed = Height(window);

    // The click is sent, not posted, so the toggle's handler has finished when the next line reads
    // its effects.
    SendMessageA(toggle, BM_CLICK, 0, 0);
    EXPECT_TRUE(dialog.IsExpanded());
    EXPECT_EQ(Text(toggle), "Advanced <<");
    EXPECT_TRUE(IsWindowEnabled(details));
    int expanded = Height(window);
    EXPECT_GT(expanded, collapsed + 50);

    SendMessageA(toggle, BM_CLICK, 0, 0);
    EXPECT_EQ(Height(window), collapsed);
    EXPECT_EQ(Text(toggle), "Advanced >>");
    SendMessageA(toggle, BM_CLICK, 0, 0);
    EXPECT_EQ(Height(window), expanded) << "the saved full size";

    // The end of the details is in view, in the fixed font.
    EXPECT_GT(SendMessageA(details, EM_GETFIRSTVISIBLELINE, 0, 0), 40);
    // The font is only borrowed from the control, so the test reads it and does not delete it.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(details, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTA logical = {};
    GetObjectA(font, sizeof logical, &logical);
    // A positive height asks for the cell height; a negative one would mean the character height.
    EXPECT_EQ(logical.lfHeight, 10);
    EXPECT_STREQ(logical.lfFaceName, "Courier");
    dialog.DestroyWindow();
}

// Clears the check box and presses OK once the modal dialog shows.
LRESULT CALLBACK AnswerDialog(int code, WPARAM wParam, LPARAM lParam)
{
    // Here wParam is the window about to be activated. The check box changes at once by a sent
    // message, while OK is posted, so that the modal loop handles it after the activation is over.
    if (code == HCBT_ACTIVATE) {
        HWND dialog = reinterpret_cast<HWND>(wParam);
        SendDlgItemMessageA(dialog, kErrorClearLog, BM_SETCHECK, BST_UNCHECKED, 0);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    // A nonzero result from this hook would stop the activation.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(CDlgError, ModalRunExchangesData)
{
    CDlgError dialog(nullptr);
    dialog.m_details = "a.cgm(12) : Error -35: x\r\n";
    ASSERT_EQ(dialog.m_clearLog, 1);
    // DoModal returns only once the dialog closes, so the hook that answers it has to be in place
    // first; it covers this thread alone.
    HHOOK hook = SetWindowsHookExA(WH_CBT, AnswerDialog, nullptr, GetCurrentThreadId());
    INT_PTR result = dialog.DoModal();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_clearLog, 0);
    EXPECT_EQ(dialog.m_details, "a.cgm(12) : Error -35: x\r\n");
}

}  // namespace
