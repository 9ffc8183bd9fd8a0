/*
 * Changes window style bits and writes to the status bar, which is searched for again by control
 * id on each call.
 */
#include "window_utils.h"

#include "app_state.h"
#include "narrow_string.h"

namespace {

BOOL CALLBACK FindStatusBar(HWND window, LPARAM found)
{
    if (GetDlgCtrlID(window) != kStatusBarId)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    // FALSE ends the enumeration at the first match. EnumChildWindows also visits nested children,
    // so the bar need not be a direct child.
    return FALSE;
}

}  // namespace

bool ModifyWindowLong(HWND window, int index, DWORD remove, DWORD add, UINT flags)
{
    DWORD old = static_cast<DWORD>(GetWindowLongA(window, index));
    DWORD value = (old & ~remove) | add;
    if (value == old)
        return false;
    SetWindowLongA(window, index, static_cast<LONG>(value));
    // Changed frame styles show only after a SetWindowPos with SWP_FRAMECHANGED, which the caller
    // has to include in flags.
    if (flags)
        SetWindowPos(window, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void SetStatusText(const char* text)
{
    HWND main = AfxGetMainWnd();
    if (!main)
        return;
    HWND statusBar = nullptr;
    EnumChildWindows(main, FindStatusBar, reinterpret_cast<LPARAM>(&statusBar));
    if (statusBar)
        SetWindowTextA(statusBar, text);
}

void SetStatusTextById(UINT id)
{
    CString text;
    text.LoadString(id);
    SetStatusText(text);
}
