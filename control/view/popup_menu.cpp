#include "view/popup_menu.h"

namespace {

// The code of a WM_QUIT that ended the menu showing on this thread.
thread_local bool t_quitSeen = false;
thread_local WPARAM t_quitCode = 0;

LRESULT CALLBACK WatchMenuLoop(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_MENU && message && message->message == WM_QUIT && !t_quitSeen) {
        t_quitSeen = true;
        t_quitCode = message->wParam;
        EndMenu();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

BOOL TrackPopupMenuEndingOnQuit(HMENU popup, UINT flags, POINT screen, HWND owner)
{
    t_quitSeen = false;
    HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, WatchMenuLoop, nullptr, GetCurrentThreadId());
    const BOOL result = TrackPopupMenu(popup, flags, screen.x, screen.y, 0, owner, nullptr);
    if (hook)
        UnhookWindowsHookEx(hook);
    if (t_quitSeen) {
        t_quitSeen = false;
        MSG pending;
        if (!PeekMessageA(&pending, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
            PostQuitMessage(static_cast<int>(t_quitCode));
    }
    return result;
}
