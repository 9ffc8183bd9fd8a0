// What a window shows, saved as a PNG image.
#pragma once

#include <windows.h>

#include <string>

// The window's client area as it is on the screen now, painted first;
// false with `error` set (nothing is left at `path` then).
bool SaveWindowPng(HWND window, const std::wstring& path, std::string& error);
