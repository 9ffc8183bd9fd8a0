// Window style bits and the status bar of the thread's main window.
#pragma once

#include <windows.h>

// Clears `remove` and sets `add` in the GWL_STYLE or GWL_EXSTYLE value;
// false when that changes nothing. With flags, the frame is refreshed by
// SetWindowPos with the flags plus no size, move, z-order or activation.
bool ModifyWindowLong(HWND window, int index, DWORD remove, DWORD add, UINT flags);
// The text of the status bar (id 59393) below the thread's main window;
// nothing without one.
void SetStatusText(const char* text);
void SetStatusTextById(UINT id);

inline constexpr int kStatusBarId = 59393;
