// Shows a popup menu in the system's modal menu loop, which ends when the
// menu is chosen or cancelled, and here also when the thread is told to quit
// (the WM_QUIT stays in the queue for the thread's own loop) or the owner
// window is destroyed. Wine's loop would take the WM_QUIT and show on, and
// shows on over a destroyed child owner.
#pragma once

#include <windows.h>

// TrackPopupMenu's result. The owner may be gone when it returns.
BOOL ShowPopupMenu(HMENU popup, UINT flags, POINT screen, HWND owner);
