/*
 * Runs a popup menu with two thread hooks around it, one watching the menu loop for WM_QUIT and
 * one watching for the owner's destruction; either ends the menu. The hooks share thread-local
 * state with ShowPopupMenu, which resets it first and afterwards puts a consumed quit back.
 */
#include "view/popup_menu.h"

namespace {

// The menu showing on this thread: its owner, and the code of a WM_QUIT
// that ended it.
thread_local HWND t_owner = nullptr;
thread_local bool t_quitSeen = false;
thread_local WPARAM t_quitCode = 0;

LRESULT CALLBACK WatchMenuLoop(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    // Only the first WM_QUIT is recorded, so its exit code is kept and EndMenu is called once for
    // it.
    if (code == MSGF_MENU && message && message->message == WM_QUIT && !t_quitSeen) {
        t_quitSeen = true;
        t_quitCode = message->wParam;
        EndMenu();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK WatchOwner(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent && sent->message == WM_DESTROY && sent->hwnd == t_owner)
        EndMenu();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

BOOL ShowPopupMenu(HMENU popup, UINT flags, POINT screen, HWND owner)
{
    t_owner = owner;
    t_quitSeen = false;
    const DWORD thread = GetCurrentThreadId();
    HHOOK loop = SetWindowsHookExA(WH_MSGFILTER, WatchMenuLoop, nullptr, thread);
    HHOOK destroy = SetWindowsHookExA(WH_CALLWNDPROC, WatchOwner, nullptr, thread);
    const BOOL result = TrackPopupMenu(popup, flags, screen.x, screen.y, 0, owner, nullptr);
    if (destroy)
        UnhookWindowsHookEx(destroy);
    if (loop)
        UnhookWindowsHookEx(loop);
    t_owner = nullptr;
    if (t_quitSeen) {
        t_quitSeen = false;
        MSG pending;
        // Posting only when no WM_QUIT is waiting avoids a second quit for the caller's loop.
        if (!PeekMessageA(&pending, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
            PostQuitMessage(static_cast<int>(t_quitCode));
    }
    return result;
}
