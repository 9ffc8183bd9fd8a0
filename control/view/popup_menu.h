// Shows a popup menu in the system's modal menu loop. A WM_QUIT arriving
// while the menu shows ends the menu and stays in the queue for the thread's
// own loop (the system's loop would take it and show on).
#pragma once

#include <windows.h>

// TrackPopupMenu's result. The owner may be gone when it returns.
BOOL TrackPopupMenuEndingOnQuit(HMENU popup, UINT flags, POINT screen, HWND owner);
