// Per-thread application state: the main window of the calling thread and
// the wait cursor.
#pragma once

#include <windows.h>

// Null when the thread has none.
HWND AfxGetMainWnd();
void AfxSetMainWnd(HWND window);

// The wait cursor; the calls nest, the last end restores the cursor.
void AfxBeginWaitCursor();
void AfxEndWaitCursor();
int AfxWaitCursorDepth();

// The module's lock count: objects that keep the server loaded while they live.
void AfxOleLockApp();
void AfxOleUnlockApp();
long AfxOleLockCount();
