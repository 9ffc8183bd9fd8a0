// Per-thread application state: the main window of the calling thread.
#pragma once

#include <windows.h>

// Null when the thread has none.
HWND AfxGetMainWnd();
void AfxSetMainWnd(HWND window);
